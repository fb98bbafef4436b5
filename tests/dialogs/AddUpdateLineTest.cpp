/*
 * Tests a dialog that adds or updates one rule of a package: a file rule (folder, file format,
 * number of files, recursion) or a registry rule (a key path). Each test builds a RuleDialog,
 * which writes a small hive into a working folder, sets the dialog's fields the way a caller
 * would, and opens it on a scripted screen whose message boxes are recorded. The tests then set
 * control text or values on the screen and call handlers such as OnOK, OnFileFormatChanged or the
 * browse handlers. After that they compare the recorded boxes, the end result and the fields the
 * dialog hands back.
 */
#include "AddUpdateLine.h"
#include "BrowseReg.h"
#include "FolderDialog.h"
#include "ScriptedMessageBoxes.h"
#include "ScriptedScreen.h"

#include "WorkingFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr char InvalidFileFormat[] = "Missing or invalid value in the File Format field.";
constexpr char InvalidFolder[] = "Missing or invalid value in the Folder field.";
constexpr char InvalidNumberOfFiles[] = "Missing or invalid value in the Number of Files field.";
constexpr char InvalidRegistryPath[] = "Missing or invalid value in the Registry Path.";
constexpr char PathTooLong[] = "The path is too long.";

// Registry-path cases are judged against these keys. Vendor under HKEY_LOCAL_MACHINE holds the
// value Id, so a path ending in "\\Id" names a value rather than a key, and no key named Other
// exists.
constexpr char Hive[] = "Windows Registry Editor Version 5.00\r\n"
                        "\r\n"
                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor]\r\n"
                        "\"Id\"=\"PC-7\"\r\n"
                        "\r\n"
                        "[HKEY_CURRENT_USER\\Software\\Vendor]\r\n";

// A rule dialog for the package "Logs" on a scripted screen, over a small hive.
struct RuleDialog {
    // Writes the hive before any dialog opens, so every test sees the keys listed in Hive.
    RuleDialog() { folder.write("MorvaneRegistry.reg", Hive); }

    // A negative index means adding, and initial is then ignored. Otherwise its Filenum, Recursive
    // ("1" gives 1, anything else 0), Directory and FileFormat prefill the dialog as the rule
    // being updated.
    void openFileRule(int index, const FileRule& initial, std::vector<FileRule> existing)
    {
        dialog.mode = AddUpdateLine::FileRuleMode;
        dialog.adding = index < 0 ? 1 : 0;
        dialog.ruleIndex = index;
        if (index >= 0) {
            dialog.numberOfFiles = initial.Filenum;
            dialog.recursive = initial.Recursive == "1" ? 1 : 0;
            dialog.folder = initial.Directory;
            dialog.fileFormat = initial.FileFormat;
        }
        // The rules the package already holds, which OnOK compares against for duplicates.
        dialog.existingFileRules = std::move(existing);
        open();
    }

    void openRegistryRule(int index, const std::string& initial, std::vector<RegistryRule> existing)
    {
        dialog.mode = AddUpdateLine::RegistryRuleMode;
        dialog.adding = index < 0 ? 1 : 0;
        dialog.ruleIndex = index;
        if (index >= 0)
            dialog.registryPath = initial;
        dialog.existingRegistryRules = std::move(existing);
        open();
    }

    // Copies packageName only here, so a case can change it before opening, as the "New Logs" case
    // does. The screen is attached before OnInitDialog so that initialisation can fill its
    // controls.
    void open()
    {
        dialog.packageName = packageName;
        dialog.attach(&screen);
        dialog.OnInitDialog();
    }

    // The user types into the file format, one character at a time.
    void typeFileFormat(const std::string& text)
    {
        for (char c : text) {
            screen.setControlText(AddUpdateLine::FileFormatField, screen.controlText(AddUpdateLine::FileFormatField) + c);
            dialog.OnFileFormatChanged();
        }
    }

    // Sets both fields directly, without change notifications, as if pasted in before OK.
    void enter(const std::string& fileFormat, const std::string& folderText)
    {
        screen.setControlText(AddUpdateLine::FileFormatField, fileFormat);
        screen.setControlText(AddUpdateLine::FolderField, folderText);
    }

    std::string packageName = "Logs";
    testsupport::WorkingFolder folder;
    PackageStore store;
    ScriptedMessageBoxes boxes;
    ScriptedScreen screen;
    // Declared after boxes and store because members are built in declaration order, so the dialog
    // gets objects that already exist.
    AddUpdateLine dialog{store, &boxes};
};

// Rule 1 is the only recursive one; cases below reuse its folder and format as the duplicate to
// hit.
const std::vector<FileRule> FourRules = {
    {"2", "0", "C:\\var\\log\\", "*.log"},
    {"1", "1", "C:\\Logs\\", "trace.txt"},
    {"3", "0", "C:\\opt\\app\\", "*.ini"},
    {"4", "0", "C:\\srv\\", "*.dat"},
};

// Each case gets a fresh dialog, then one OnOK. The expected texts must appear in that order and
// all with the caption "Error". With no boxes, the dialog must end with AnswerOk; with any box, it
// must not have ended.
TEST(AddUpdateLine, OKChecksTheRuleInOrderAndRefusesWhatThePackageHolds)
{
    struct Case {
        const char* name;
        std::function<void(RuleDialog&)> act;
        std::vector<std::string> boxes; // empty: the dialog ends with OK
    };
    const Case cases[] = {
        {"a rule updated unchanged",
         [](RuleDialog& d) { d.openFileRule(1, FourRules[1], FourRules); }, {}},
        {"the same folder and format in other letter case",
         [](RuleDialog& d) {
             // The stored rule differs only in letter case from what is entered, so the duplicate
             // check ignores case in both folder and format.
             d.openFileRule(-1, {}, {{"1", "0", "c:\\logs\\", "*.log"}});
             d.enter("*.LOG", "C:\\Logs\\");
         },
         {"file already exists in package 'Logs'"}},
        {"rule 3 updated to the values of rule 1",
         [](RuleDialog& d) {
             // Updating rule 3 to values another rule holds is refused, even though rule 3 itself
             // differs.
             d.openFileRule(3, FourRules[3], FourRules);
             d.enter("trace.txt", "C:\\Logs\\");
         },
         {"file already exists in package 'Logs'"}},
        {"rule 3 that already held the values of rule 1",
         [](RuleDialog& d) {
             // Rule 3 already matches rule 1. Pressing OK with rule 3's own values unchanged
             // passes, even though rule 1 holds the same values.
             std::vector<FileRule> rules = FourRules;
             rules[3] = rules[1];
             d.openFileRule(3, rules[3], rules);
         },
         {}},
        {"a package name with New in it is kept whole",
         [](RuleDialog& d) {
             d.packageName = "New Logs";
             d.openFileRule(-1, {}, FourRules);
             // Matches rule 2 apart from case; the message names the package in full, "New"
             // included.
             d.enter("*.ini", "C:\\OPT\\APP\\");
         },
         {"file already exists in package 'New Logs'"}},
        {"an empty file format",
         [](RuleDialog& d) {
             d.openFileRule(-1, {}, {});
             d.enter("", "C:\\Logs\\");
         },
         {InvalidFileFormat}},
        {"a forbidden character",
         [](RuleDialog& d) {
             d.openFileRule(-1, {}, {});
             d.enter("a|b:c", "C:\\Logs\\");
         },
         {"Invalid character ':' in File Format field."}},
        {"a file format of 29 characters",
         [](RuleDialog& d) {
             d.openFileRule(-1, {}, {});
             // 29 characters pass and 30 fail, so the format must stay under 30.
             d.enter(std::string(29, 'f'), "C:\\Logs\\");
         },
         {}},
        {"a file format of 30 characters",
         [](RuleDialog& d) {
             d.openFileRule(-1, {}, {});
             d.enter(std::string(30, 'f'), "C:\\Logs\\");
             // An extra OK inside the case: the first refusal empties the format field. The loop's
             // own OK then refuses the now empty field, which is why the box appears twice.
             d.dialog.OnOK();
             EXPECT_EQ(d.screen.controlText(AddUpdateLine::FileFormatField), "");
         },
         {InvalidFileFormat, InvalidFileFormat}},
        {"a folder without a drive",
         [](RuleDialog& d) {
             d.openFileRule(-1, {}, {});
             // A server share path without a drive letter is refused as a folder.
             d.enter("*.log", "\\\\server\\logs\\");
         },
         {InvalidFolder}},
        {"no number of files",
         [](RuleDialog& d) {
             // Filenum "25" is not among the list items "1" to "24", so nothing is selected (-1)
             // and OK refuses.
             d.openFileRule(0, {"25", "0", "C:\\Logs\\", "*.log"}, {});
             EXPECT_EQ(d.screen.controlValue(AddUpdateLine::NumberOfFilesList), -1);
         },
         {InvalidNumberOfFiles}},
        {"a registry path that is a duplicate but for its trailing backslash",
         [](RuleDialog& d) {
             // The stored paths end in a backslash while the typed one is lower case and has none;
             // both differences are ignored when looking for duplicates.
             d.openRegistryRule(-1, "", {{"HKEY_CURRENT_USER\\Software\\"}, {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\"}});
             d.screen.setControlText(AddUpdateLine::RegistryPathField, "hkey_local_machine\\software\\vendor");
         },
         {"Registry path already exists in package 'Logs'"}},
        {"a registry rule updated unchanged",
         [](RuleDialog& d) {
             d.openRegistryRule(1, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\",
                                {{"HKEY_CURRENT_USER\\Software\\"}, {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\"}});
         },
         {}},
        {"a value path in registry mode",
         [](RuleDialog& d) {
             d.openRegistryRule(-1, "", {});
             d.screen.setControlText(AddUpdateLine::RegistryPathField, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Id");
         },
         {InvalidRegistryPath}},
        {"a key that does not exist",
         [](RuleDialog& d) {
             d.openRegistryRule(-1, "", {});
             d.screen.setControlText(AddUpdateLine::RegistryPathField, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Other");
         },
         {InvalidRegistryPath}},
        {"a registry path without a backslash",
         [](RuleDialog& d) {
             d.openRegistryRule(-1, "", {});
             d.screen.setControlText(AddUpdateLine::RegistryPathField, "HKEY_LOCAL_MACHINE");
         },
         {InvalidRegistryPath}},
        {"a registry path with a doubled backslash",
         [](RuleDialog& d) {
             d.openRegistryRule(-1, "", {});
             d.screen.setControlText(AddUpdateLine::RegistryPathField, "HKEY_LOCAL_MACHINE\\\\SOFTWARE");
         },
         {InvalidRegistryPath}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleDialog d;
        c.act(d);
        d.dialog.OnOK();
        EXPECT_EQ(d.boxes.texts(), c.boxes);
        for (const ShownMessageBox& box : d.boxes.shown())
            EXPECT_EQ(box.caption, "Error");
        if (c.boxes.empty())
            EXPECT_EQ(d.screen.endResult, box::AnswerOk);
        else
            EXPECT_FALSE(d.screen.endResult.has_value());
    }
}

// The number of files comes back as the selected index plus one: index 11 gives "12".
TEST(AddUpdateLine, HandsBackTheValuesOfTheRule)
{
    RuleDialog file;
    file.openFileRule(-1, {}, FourRules);
    file.enter("*.txt", "C:\\Logs\\");
    file.screen.setControlValue(AddUpdateLine::NumberOfFilesList, 11);
    file.screen.setControlValue(AddUpdateLine::RecursiveCheck, 1);
    file.dialog.OnOK();
    ASSERT_EQ(file.screen.endResult, box::AnswerOk);
    EXPECT_EQ(file.dialog.fileFormat, "*.txt");
    EXPECT_EQ(file.dialog.folder, "C:\\Logs\\");
    EXPECT_EQ(file.dialog.numberOfFiles, "12");
    EXPECT_EQ(file.dialog.recursive, 1);

    RuleDialog registry;
    registry.openRegistryRule(-1, "", {});
    // On a registry rule, OK writes the path back with HKEY_LOCAL_MACHINE in capitals, both into
    // registryPath and into the field.
    registry.screen.setControlText(AddUpdateLine::RegistryPathField, "hkey_local_machine\\SOFTWARE\\Vendor");
    registry.dialog.OnOK();
    ASSERT_EQ(registry.screen.endResult, box::AnswerOk);
    EXPECT_EQ(registry.dialog.registryPath, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor");
    EXPECT_EQ(registry.screen.controlText(AddUpdateLine::RegistryPathField), "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor");
}

// A Filenum the list lacks ("x") leaves nothing selected. The first OK refuses and selects index
// 0, so a second OK passes with "1".
TEST(AddUpdateLine, ARuleWithoutANumberOfFilesGetsOneSelectedWhenRefused)
{
    RuleDialog d;
    d.openFileRule(0, {"x", "0", "C:\\Logs\\", "*.log"}, {});
    ASSERT_EQ(d.screen.controlValue(AddUpdateLine::NumberOfFilesList), -1);
    d.dialog.OnOK();
    EXPECT_EQ(d.boxes.texts(), std::vector<std::string>{InvalidNumberOfFiles});
    EXPECT_EQ(d.screen.controlValue(AddUpdateLine::NumberOfFilesList), 0);
    d.dialog.OnOK();
    EXPECT_EQ(d.screen.endResult, box::AnswerOk);
    EXPECT_EQ(d.dialog.numberOfFiles, "1");
}

// The rule opens with Filenum "5", selected as index 4. A plain name or "*.*" moves the selection
// to index 0 (one file), while "*.log" leaves it. A '?' is reported while typing, leaves the
// selection alone, and stays in the field.
TEST(AddUpdateLine, TypingAFileFormatSelectsOneFileForPlainNamesAndForStarDotStar)
{
    struct Case {
        const char* typed;
        int selected;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {"*.*", 0, {}},
        {"trace.txt", 0, {}},
        {"*.log", 4, {}},
        {"*.lo?", 4, {"Invalid character '?' in File Format field."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        RuleDialog d;
        d.openFileRule(0, {"5", "0", "C:\\Logs\\", ""}, {});
        ASSERT_EQ(d.screen.controlValue(AddUpdateLine::NumberOfFilesList), 4);
        d.typeFileFormat(c.typed);
        EXPECT_EQ(d.screen.controlValue(AddUpdateLine::NumberOfFilesList), c.selected);
        EXPECT_EQ(d.screen.controlText(AddUpdateLine::FileFormatField), c.typed);
        EXPECT_EQ(d.boxes.texts(), c.boxes);
    }
}

TEST(AddUpdateLine, TheFileFormatStopsAtThirtyBytesTyped)
{
    RuleDialog d;
    d.openFileRule(-1, {}, {});
    // 31 characters typed one at a time leave 30; the last keystroke is dropped.
    d.typeFileFormat(std::string(31, 'x'));
    EXPECT_EQ(d.screen.controlText(AddUpdateLine::FileFormatField), std::string(30, 'x'));
}

// Each mode opens 480 wide, 200 high for files and 120 for registry paths, and shows only its own
// controls and its own OK and Cancel buttons; FileFormatButton is never shown. With numberOfFiles
// "7", an update selects index 6, while adding always selects index 0.
TEST(AddUpdateLine, OpensWithTheTitleSizeAndControlsOfItsMode)
{
    struct Case {
        int mode;
        int adding;
        const char* title;
        int height;
    };
    const Case cases[] = {
        {AddUpdateLine::FileRuleMode, 1, "Add File", 200},
        {AddUpdateLine::FileRuleMode, 0, "Update File", 200},
        {AddUpdateLine::RegistryRuleMode, 1, "Add Registry Path", 120},
        {AddUpdateLine::RegistryRuleMode, 0, "Update Registry Path", 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        RuleDialog d;
        d.dialog.mode = c.mode;
        d.dialog.adding = c.adding;
        d.dialog.numberOfFiles = "7";
        d.open();
        EXPECT_EQ(d.screen.title, c.title);
        EXPECT_EQ(d.screen.size, std::make_pair(480, c.height));
        const bool fileMode = c.mode == AddUpdateLine::FileRuleMode;
        for (int id : {AddUpdateLine::FolderField, AddUpdateLine::FileFormatField, AddUpdateLine::NumberOfFilesList,
                       AddUpdateLine::RecursiveCheck, AddUpdateLine::OkButton, AddUpdateLine::CancelButton})
            EXPECT_EQ(d.screen.control(id).visible, fileMode) << id;
        for (int id : {AddUpdateLine::RegistryPathField, AddUpdateLine::RegistryBrowseButton,
                       AddUpdateLine::RegistryOkButton, AddUpdateLine::RegistryCancelButton})
            EXPECT_EQ(d.screen.control(id).visible, !fileMode) << id;
        EXPECT_FALSE(d.screen.control(AddUpdateLine::FileFormatButton).visible);
        EXPECT_EQ(d.screen.controlValue(AddUpdateLine::NumberOfFilesList), c.adding ? 0 : 6);
    }
    EXPECT_EQ(AddUpdateLine::NumberOfFilesItems().size(), 24u);
    EXPECT_EQ(AddUpdateLine::NumberOfFilesItems().front(), "1");
    EXPECT_EQ(AddUpdateLine::NumberOfFilesItems().back(), "24");
}

// The chosen folder "/var/log" gets the drive "C:", backslashes and a trailing backslash. A
// 258-character choice would become 261 characters in that form, and it is refused with
// PathTooLong, leaving the earlier folder in place.
TEST(AddUpdateLine, TheBrowsersFillTheFolderAndTheRegistryPath)
{
    RuleDialog d;
    d.openFileRule(-1, {}, {});
    d.screen.setNextDialog([](Dialog& opened) {
        auto& picker = dynamic_cast<CFolderDialog&>(opened);
        EXPECT_EQ(picker.title(), "Select Folder to Gather Files");
        EXPECT_EQ(picker.flags(), 0x40001u);
        return picker.OnChosen("/var/log");
    });
    d.dialog.OnBrowseFolder();
    EXPECT_EQ(d.screen.controlText(AddUpdateLine::FolderField), "C:\\var\\log\\");

    d.screen.setNextDialog([](Dialog& opened) {
        return dynamic_cast<CFolderDialog&>(opened).OnChosen("/" + std::string(257, 'd'));
    });
    d.dialog.OnBrowseFolder();
    EXPECT_EQ(d.boxes.texts(), std::vector<std::string>{PathTooLong});
    EXPECT_EQ(d.screen.controlText(AddUpdateLine::FolderField), "C:\\var\\log\\");

    RuleDialog registry;
    registry.openRegistryRule(-1, "", {});
    // The registry browser opens with valueMode 0. The path it returns with AnswerOk lands both in
    // the field and in registryPath.
    registry.screen.setNextDialog([](Dialog& opened) {
        auto& browser = dynamic_cast<BrowseReg&>(opened);
        EXPECT_EQ(browser.valueMode, 0);
        browser.resultPath = "HKEY_CURRENT_USER\\Software\\Vendor\\";
        return box::AnswerOk;
    });
    registry.dialog.OnBrowseRegistry();
    EXPECT_EQ(registry.screen.controlText(AddUpdateLine::RegistryPathField), "HKEY_CURRENT_USER\\Software\\Vendor\\");
    EXPECT_EQ(registry.dialog.registryPath, "HKEY_CURRENT_USER\\Software\\Vendor\\");
}

// OnCancel ends the dialog with result 2, without running the OK checks.
TEST(AddUpdateLine, CancelEndsTheDialogAsCancel)
{
    RuleDialog d;
    d.openFileRule(-1, {}, {});
    d.dialog.OnCancel();
    EXPECT_EQ(d.screen.endResult, 2);
}

} // namespace
