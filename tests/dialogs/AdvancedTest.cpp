/*
 * Tests the Advanced settings dialog against real files in a working folder. Each dialog starts
 * from a settings file holding given CONFIGURATION lines plus a small registry export. It is
 * attached to a scripted screen and initialised. User actions are played by setting control texts
 * or values and then calling the matching handler. Queued answers stand in for the user at message
 * boxes, which are recorded. Results are judged by the box texts shown, the screen's end result
 * (empty while the dialog stays open), and the keys read back from the settings file, or by the
 * file being byte-for-byte unchanged.
 */
#include "Advanced.h"
#include "BrowseReg.h"
#include "FolderDialog.h"
#include "ScriptedMessageBoxes.h"
#include "ScriptedScreen.h"

#include "WorkingFolder.h"
#include "platform/FileSystem.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Relative to the working folder; the read-only test names the same file with a leading ".\\" and
// backslashes.
constexpr char SettingsFile[] = "Morvane Package/Current_Morvane.ini";

// Box texts are compared whole and in order with boxes.texts(), so these must match the dialog's
// wording to the character.
constexpr char ConfirmChange[] = "Are you sure you want to changed the Morvane settings? \n\n";
constexpr char NoMachineId[] =
    " A Unique Machine ID has not been defined and files cannot be collected.\n\n Do you want to continue?";
constexpr char InvalidRegistryPath[] = "Missing or invalid value in Registry Path";
constexpr char InvalidUserDefined[] = "Missing or invalid value in User Defined field.";
constexpr char SlashTyped[] = "Invalid character '/' in User Defined field.";
constexpr char MissingPassword[] = "Missing or invalid value in ZIP Password field";
constexpr char PathTooLong[] = "The path is too long.";

// The end result the dialog gives both for its Cancel button and for a closed window, compared
// with screen.endResult.
constexpr int CancelAnswer = 2;

// Id is a string value usable as a machine ID. Slash holds a '/', which the registry-path check
// refuses. Serial is a dword, and the at-most-one-source test stores it as a valid source.
constexpr char Hive[] = "Windows Registry Editor Version 5.00\r\n"
                        "\r\n"
                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Machine]\r\n"
                        "\"Id\"=\"WS-0042\"\r\n"
                        "\"Slash\"=\"WS/42\"\r\n"
                        "\"Serial\"=dword:0000a42f\r\n";

// Everything present, the computer name as machine ID, no password.
constexpr char Complete[] = "FTP Path=ftp.example\\drop\r\n"
                            "Local Directory=C:\\var\\reports\\\r\n"
                            "Perform FTP=1\r\n"
                            "Password Enable=0\r\n"
                            "Password Value=secret\r\n"
                            "Computer Name=1\r\n"
                            "Registry Field=NULL\r\n"
                            "User Defined=NULL\r\n";

// Every case gets the same two sections, with only the CONFIGURATION lines varying, and one
// package under SELECT PACKAGE.
std::string settingsText(const std::string& configuration)
{
    return "[CONFIGURATION]\r\n" + configuration + "\r\n[SELECT PACKAGE]\r\n0)Name=Logs\r\n";
}

// One Settings dialog on a scripted screen over a store whose current settings hold the given
// CONFIGURATION lines, and a small hive.
struct SettingsDialog {
    // Both files are written before OnInitDialog reads them. attach comes first so the loaded
    // values land on the scripted controls, where the cases read them back.
    explicit SettingsDialog(const std::string& configuration)
    {
        folder.write(SettingsFile, settingsText(configuration));
        folder.write("MorvaneRegistry.reg", Hive);
        dialog.attach(&screen);
        dialog.OnInitDialog();
    }

    // Reads one CONFIGURATION key from the current settings file; value starts empty, which is why
    // the cases write "" for a key that must be absent.
    std::string setting(const char* key) const
    {
        std::string value;
        store.ReadSetting(store.CurrentSettingsPath(), key, value);
        return value;
    }

    // The user types a text into an edit, one character at a time.
    void type(int control, const std::string& text, void (Advanced::*changed)())
    {
        for (char c : text) {
            screen.setControlText(control, screen.controlText(control) + c);
            (dialog.*changed)();
        }
    }

    // Sets all three radios so just the clicked one is 1, as a real radio group would, before the
    // handler reads them.
    void clickSource(int control, Advanced::IdSource source)
    {
        for (int radio : {Advanced::ComputerNameSource, Advanced::RegistryEntrySource, Advanced::UserDefinedSource})
            screen.setControlValue(radio, radio == control ? 1 : 0);
        dialog.OnSourceClicked(source);
    }

    // Flips the box between 0 and 1, then calls the handler, so two clicks return a box to where
    // it started.
    void clickCheckBox(int control, void (Advanced::*clicked)())
    {
        screen.setControlValue(control, screen.controlValue(control) ? 0 : 1);
        (dialog.*clicked)();
    }

    // The folder picker ends with OK on this Linux folder.
    void pickFolder(const std::string& linuxFolder)
    {
        screen.setNextDialog([linuxFolder](Dialog& opened) {
            auto& picker = dynamic_cast<CFolderDialog&>(opened);
            EXPECT_EQ(picker.title(), "Select Folder to Zip Files");
            EXPECT_EQ(picker.flags(), 0x40001u);
            return picker.OnChosen(linuxFolder);
        });
        dialog.OnBrowseLocalFolder();
    }

    // Declared first, so the working folder exists before the store and dialog are built and
    // outlives them, since members are built in declaration order and destroyed in reverse.
    testsupport::WorkingFolder folder;
    PackageStore store;
    ScriptedMessageBoxes boxes;
    ScriptedScreen screen;
    Advanced dialog{store, &boxes};
};

// One use of a fresh Settings dialog: what the user does, the messages and the end it brings,
// and the settings file afterwards.
struct DialogCase {
    const char* name;
    std::string configuration;
    std::function<void(SettingsDialog&)> act;
    std::vector<std::string> boxes;
    std::optional<int> end;
    // CONFIGURATION keys afterwards; "" for absent.
    std::map<std::string, std::string> settings;
    // Not a byte of the settings file changes.
    bool untouched = false;
};

// Each case gets a fresh dialog and settings file. The before snapshot is taken after
// initialisation, so only what act triggers is judged. Settings are checked key by key, and
// untouched compares the whole file.
template <std::size_t N>
void runDialogCases(const DialogCase (&cases)[N])
{
    for (const DialogCase& c : cases) {
        // Names the failing case in gtest output, since all cases share one test.
        SCOPED_TRACE(c.name);
        SettingsDialog d(c.configuration);
        const std::string before = d.folder.read(SettingsFile);
        c.act(d);
        EXPECT_EQ(d.boxes.texts(), c.boxes);
        EXPECT_EQ(d.screen.endResult, c.end);
        if (c.untouched) {
            EXPECT_EQ(d.folder.read(SettingsFile), before);
        }
        for (const auto& [key, value] : c.settings)
            EXPECT_EQ(d.setting(key.c_str()), value) << key;
    }
}

TEST(Advanced, EachCaseShowsAndWritesWhatItShould)
{
    // Holds the target under FTP Server instead of FTP Path; the dialog shows it and writes back
    // under that same key, leaving FTP Path absent.
    const std::string ftpServerOnly = "FTP Server=ftp.only\r\nLocal Directory=C:\\out\\\r\nPassword Enable=1\r\n"
                                      "Password Value=pw\r\nComputer Name=1\r\nRegistry Field=NULL\r\n"
                                      "User Defined=NULL\r\n";
    // Has no Password Value key, so the dialog shows "zq" in both the password field and its
    // mirror, and a save writes it out.
    const std::string noPassword = "FTP Path=ftp.example\r\nPassword Enable=0\r\nComputer Name=1\r\n"
                                   "Registry Field=NULL\r\nUser Defined=NULL\r\n";
    // All three machine-ID keys hold a value; on load user defined wins over the registry field
    // and computer name.
    const std::string everySource = "FTP Path=ftp.example\r\nComputer Name=1\r\n"
                                    "Registry Field=HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Machine\\Id\r\n"
                                    "User Defined=PC-12\r\n";
    // Has neither FTP key, so the FTP field loads empty while the other keys still load.
    const std::string noFtpTarget = "Local Directory=C:\\out\\\r\nPerform FTP=0\r\nPassword Enable=1\r\n"
                                    "Password Value=pw\r\nComputer Name=NULL\r\nRegistry Field=NULL\r\n"
                                    "User Defined=PC-12\r\n";
    const DialogCase cases[] = {
        {"no FTP target: the rest still loads and a save keeps it", noFtpTarget,
         [](SettingsDialog& d) {
             EXPECT_EQ(d.screen.controlText(Advanced::FtpServer), "");
             EXPECT_EQ(d.screen.controlText(Advanced::LocalFolder), "C:\\out\\");
             EXPECT_EQ(d.screen.controlText(Advanced::ZipPassword), "pw");
             EXPECT_EQ(d.screen.controlValue(Advanced::UserDefinedSource), 1);
             // Perform FTP goes from 0 to 1 here; the click is the change that makes OK ask for
             // confirmation and save.
             d.clickCheckBox(Advanced::PerformFtp, &Advanced::OnPerformFtpClicked);
             d.boxes.setNextAnswer(box::AnswerYes);
             d.dialog.OnOK();
         },
         {ConfirmChange}, box::AnswerOk,
         {{"Local Directory", "C:\\out\\"}, {"Password Enable", "1"}, {"Password Value", "pw"},
          {"Computer Name", "NULL"}, {"User Defined", "PC-12"}, {"Perform FTP", "1"}}},
        {"FTP Path shown and written back there", Complete,
         [](SettingsDialog& d) {
             EXPECT_EQ(d.screen.controlText(Advanced::FtpServer), "ftp.example\\drop");
             d.screen.setControlText(Advanced::FtpServer, "ftp.new");
             // Here the click turns Perform FTP from 1 to 0, and the new target is written under
             // FTP Path while FTP Server stays absent.
             d.clickCheckBox(Advanced::PerformFtp, &Advanced::OnPerformFtpClicked);
             d.boxes.setNextAnswer(box::AnswerYes);
             d.dialog.OnOK();
         },
         {ConfirmChange}, box::AnswerOk, {{"FTP Path", "ftp.new"}, {"FTP Server", ""}, {"Perform FTP", "0"}}},
        {"only FTP Server shown and written back there", ftpServerOnly,
         [](SettingsDialog& d) {
             EXPECT_EQ(d.screen.controlText(Advanced::FtpServer), "ftp.only");
             d.screen.setControlText(Advanced::FtpServer, "ftp.new");
             d.clickCheckBox(Advanced::PerformFtp, &Advanced::OnPerformFtpClicked);
             d.boxes.setNextAnswer(box::AnswerYes);
             d.dialog.OnOK();
         },
         {ConfirmChange}, box::AnswerOk, {{"FTP Server", "ftp.new"}, {"FTP Path", ""}, {"Perform FTP", "1"}}},
        {"no password value shows zq and a save writes it", noPassword,
         [](SettingsDialog& d) {
             // The mirror shows the same text as the password field while the password is
             // disabled.
             EXPECT_EQ(d.screen.controlText(Advanced::ZipPassword), "zq");
             EXPECT_EQ(d.screen.controlText(Advanced::PasswordMirror), "zq");
             d.clickCheckBox(Advanced::PerformFtp, &Advanced::OnPerformFtpClicked);
             d.boxes.setNextAnswer(box::AnswerYes);
             d.dialog.OnOK();
         },
         {ConfirmChange}, box::AnswerOk, {{"Password Value", "zq"}, {"Password Enable", "0"}}},
        {"registry field and user defined both set select user defined", everySource,
         [](SettingsDialog& d) {
             EXPECT_EQ(d.screen.controlValue(Advanced::UserDefinedSource), 1);
             EXPECT_EQ(d.screen.controlValue(Advanced::RegistryEntrySource), 0);
             EXPECT_EQ(d.screen.controlValue(Advanced::ComputerNameSource), 0);
             EXPECT_TRUE(d.screen.control(Advanced::UserDefined).visible);
             EXPECT_FALSE(d.screen.control(Advanced::RegistryField).visible);
             EXPECT_FALSE(d.screen.control(Advanced::RegistryBrowseButton).visible);
             EXPECT_EQ(d.screen.controlText(Advanced::UserDefined), "PC-12");
         },
         {}, std::nullopt, {}, true},
        {"a folder gets the reports folder and a backslash", Complete,
         [](SettingsDialog& d) {
             // "/Data" becomes "C:\\Data\\BugReports\\": a drive prefix, the reports folder
             // appended and a trailing backslash.
             d.pickFolder("/Data");
             EXPECT_EQ(d.screen.controlText(Advanced::LocalFolder), "C:\\Data\\BugReports\\");
             d.boxes.setNextAnswer(box::AnswerYes);
             d.dialog.OnOK();
         },
         {ConfirmChange}, box::AnswerOk, {{"Local Directory", "C:\\Data\\BugReports\\"}}},
        {"a reports folder gets only the backslash", Complete,
         [](SettingsDialog& d) {
             // A folder already ending in BugReports is not given a second one, only the trailing
             // backslash.
             d.pickFolder("/Data/BugReports");
             EXPECT_EQ(d.screen.controlText(Advanced::LocalFolder), "C:\\Data\\BugReports\\");
         },
         {}, std::nullopt, {}, true},
        {"a folder too long with its suffix is refused", Complete,
         [](SettingsDialog& d) {
             // 246 characters plus the drive prefix and the BugReports suffix make a path that is
             // refused. The field keeps the old folder, and an Information box reports it.
             d.pickFolder("/" + std::string(246, 'd'));
             EXPECT_EQ(d.screen.controlText(Advanced::LocalFolder), "C:\\var\\reports\\");
             EXPECT_EQ(d.boxes.shown().at(0).caption, "Information");
         },
         {PathTooLong}, std::nullopt, {}, true},
        {"a cancelled picker still counts as a change", Complete,
         [](SettingsDialog& d) {
             // Even a cancelled picker marks the dialog as changed, so OK still asks for
             // confirmation; answering No keeps it open and unsaved.
             d.screen.setNextDialog([](Dialog&) { return CFolderDialog::Cancelled; });
             d.dialog.OnBrowseLocalFolder();
             d.boxes.setNextAnswer(box::AnswerNo);
             d.dialog.OnOK();
         },
         {ConfirmChange}, std::nullopt, {}, true},
        {"OK untouched writes nothing and asks nothing", Complete, [](SettingsDialog& d) { d.dialog.OnOK(); }, {},
         box::AnswerOk, {}, true},
        {"a slash typed into the user-defined ID", Complete,
         [](SettingsDialog& d) {
             d.clickSource(Advanced::UserDefinedSource, Advanced::IdSource::UserDefined);
             // The slash is reported once as it is typed; on OK the text still holds it and is
             // refused.
             d.type(Advanced::UserDefined, "a/b", &Advanced::OnUserDefinedChanged);
             EXPECT_EQ(d.screen.controlText(Advanced::UserDefined), "a/b");
             d.dialog.OnOK();
         },
         // Pointed out once, when the slash is typed, not again with the b after it.
         {SlashTyped, InvalidUserDefined}, std::nullopt, {}, true},
        {"a save leaves one source only", everySource,
         [](SettingsDialog& d) {
             // Switching to computer name must clear both other keys to NULL on save, not leave
             // their old values.
             d.clickSource(Advanced::ComputerNameSource, Advanced::IdSource::ComputerName);
             d.boxes.setNextAnswer(box::AnswerYes);
             d.dialog.OnOK();
         },
         {ConfirmChange}, box::AnswerOk, {{"Computer Name", "1"}, {"Registry Field", "NULL"}, {"User Defined", "NULL"}}},
        {"the registry source is stored with its root in capitals", Complete,
         [](SettingsDialog& d) {
             d.clickSource(Advanced::RegistryEntrySource, Advanced::IdSource::RegistryEntry);
             EXPECT_TRUE(d.screen.control(Advanced::RegistryField).visible);
             // The lower-case root is accepted and stored in capitals, and the rest of the path is
             // kept as typed.
             d.type(Advanced::RegistryField, "hkey_local_machine\\SOFTWARE\\Vendor\\Machine\\Id",
                    &Advanced::OnRegistryFieldChanged);
             d.boxes.setNextAnswer(box::AnswerYes);
             d.dialog.OnOK();
         },
         {ConfirmChange}, box::AnswerOk,
         {{"Computer Name", "NULL"},
          {"Registry Field", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Machine\\Id"},
          {"User Defined", "NULL"}}},
        {"an empty user-defined ID is refused", Complete,
         [](SettingsDialog& d) {
             // Choosing user defined with nothing typed makes OK refuse the empty ID and stay
             // open.
             d.clickSource(Advanced::UserDefinedSource, Advanced::IdSource::UserDefined);
             d.dialog.OnOK();
         },
         {InvalidUserDefined}, std::nullopt, {}, true},
        {"an enabled password must be there", Complete,
         [](SettingsDialog& d) {
             // Enabling the password shows the real password field and hides the mirror.
             d.clickCheckBox(Advanced::PasswordEnable, &Advanced::OnPasswordEnableClicked);
             EXPECT_TRUE(d.screen.control(Advanced::ZipPassword).visible);
             EXPECT_FALSE(d.screen.control(Advanced::PasswordMirror).visible);
             d.screen.setControlText(Advanced::ZipPassword, "");
             d.dialog.OnPasswordChanged();
             d.dialog.OnOK();
         },
         {MissingPassword}, std::nullopt, {}, true},
        {"a password of blanks is no password", Complete,
         [](SettingsDialog& d) {
             d.clickCheckBox(Advanced::PasswordEnable, &Advanced::OnPasswordEnableClicked);
             // A password of blanks only counts as missing, just like an empty one.
             d.screen.setControlText(Advanced::ZipPassword, "   ");
             d.dialog.OnPasswordChanged();
             d.dialog.OnOK();
         },
         {MissingPassword}, std::nullopt, {}, true},
        {"the password is written also while it is disabled", Complete,
         [](SettingsDialog& d) {
             // Password Value is saved even with Password Enable left at 0.
             d.screen.setControlText(Advanced::ZipPassword, "changed");
             d.dialog.OnPasswordChanged();
             d.boxes.setNextAnswer(box::AnswerYes);
             d.dialog.OnOK();
         },
         {ConfirmChange}, box::AnswerOk, {{"Password Value", "changed"}, {"Password Enable", "0"}}},
        {"text typed before a source is clicked stays", Complete,
         [](SettingsDialog& d) {
             // Texts typed into the password and user-defined fields survive switching sources
             // back and forth and are saved as last seen.
             d.screen.setControlText(Advanced::ZipPassword, "typed");
             d.dialog.OnPasswordChanged();
             d.clickSource(Advanced::UserDefinedSource, Advanced::IdSource::UserDefined);
             d.type(Advanced::UserDefined, "PC-9", &Advanced::OnUserDefinedChanged);
             d.clickSource(Advanced::ComputerNameSource, Advanced::IdSource::ComputerName);
             EXPECT_EQ(d.screen.controlText(Advanced::ZipPassword), "typed");
             d.clickSource(Advanced::UserDefinedSource, Advanced::IdSource::UserDefined);
             EXPECT_EQ(d.screen.controlText(Advanced::UserDefined), "PC-9");
             d.boxes.setNextAnswer(box::AnswerYes);
             d.dialog.OnOK();
         },
         {ConfirmChange}, box::AnswerOk, {{"Password Value", "typed"}, {"User Defined", "PC-9"}, {"Computer Name", "NULL"}}},
        {"no source: Yes closes without saving", "FTP Path=ftp.example\r\nComputer Name=NULL\r\n"
                                                 "Registry Field=NULL\r\nUser Defined=NULL\r\n",
         [](SettingsDialog& d) {
             // With no machine-ID source, OK warns instead of confirming. Yes closes the dialog
             // with OK but writes nothing, so the clicked Perform FTP is lost.
             d.clickCheckBox(Advanced::PerformFtp, &Advanced::OnPerformFtpClicked);
             d.boxes.setNextAnswer(box::AnswerYes);
             d.dialog.OnOK();
         },
         {NoMachineId}, box::AnswerOk, {}, true},
        {"closing the window runs the checks and ends as Cancel", Complete,
         [](SettingsDialog& d) {
             d.clickCheckBox(Advanced::PerformFtp, &Advanced::OnPerformFtpClicked);
             d.boxes.setNextAnswer(box::AnswerYes);
             // Closing the window runs the same checks and confirmation as OK and saves, but the
             // dialog ends with the Cancel result.
             d.dialog.OnClose();
         },
         {ConfirmChange}, CancelAnswer, {{"Perform FTP", "0"}}},
        {"the Cancel button ends at once", Complete,
         [](SettingsDialog& d) {
             d.clickCheckBox(Advanced::PerformFtp, &Advanced::OnPerformFtpClicked);
             // Cancel neither asks nor writes, even with a pending change.
             d.dialog.OnCancel();
         },
         {}, CancelAnswer, {}, true},
    };
    runDialogCases(cases);
}

// Each save must leave one source key holding a value and the other two at NULL, starting from a
// file where all three are set.
TEST(Advanced, AfterASaveAtMostOneSourceKeyHoldsAValue)
{
    using Source = Advanced::IdSource;
    struct Case {
        const char* name;
        int control;
        Source source;
        std::string typed;
        const char* expected[3];
    };
    const Case cases[] = {
        {"computer name", Advanced::ComputerNameSource, Source::ComputerName, "", {"1", "NULL", "NULL"}},
        {"registry entry", Advanced::RegistryEntrySource, Source::RegistryEntry,
         "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Machine\\Serial",
         {"NULL", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Machine\\Serial", "NULL"}},
        {"user defined", Advanced::UserDefinedSource, Source::UserDefined, "PC-12", {"NULL", "NULL", "PC-12"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Computer name is already set, yet clicking it again still counts as a change, since OK
        // here asks for confirmation and saves.
        SettingsDialog d("FTP Path=ftp.example\r\nComputer Name=1\r\n"
                         "Registry Field=HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Machine\\Id\r\nUser Defined=PC-1\r\n");
        d.clickSource(c.control, c.source);
        if (c.control == Advanced::RegistryEntrySource)
            d.screen.setControlText(Advanced::RegistryField, c.typed);
        if (c.control == Advanced::UserDefinedSource)
            d.screen.setControlText(Advanced::UserDefined, c.typed);
        d.boxes.setNextAnswer(box::AnswerYes);
        d.dialog.OnOK();
        EXPECT_EQ(d.screen.endResult, box::AnswerOk);
        EXPECT_EQ(d.setting("Computer Name"), c.expected[0]);
        EXPECT_EQ(d.setting("Registry Field"), c.expected[1]);
        EXPECT_EQ(d.setting("User Defined"), c.expected[2]);
    }
}

// Each path must be refused with the same message, leaving the dialog open and the file unchanged.
// The paths are: empty, one without a backslash, one naming a value the hive lacks, one naming a
// value that holds a '/', and one with an abbreviated root.
TEST(Advanced, ARegistrySourceMustNameAReadableValueWithAValidName)
{
    const char* const paths[] = {
        "",
        "no backslash",
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Machine\\Missing",
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Machine\\Slash",
        "HKLM\\SOFTWARE\\Vendor\\Machine\\Id",
    };
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        SettingsDialog d(Complete);
        const std::string before = d.folder.read(SettingsFile);
        d.clickSource(Advanced::RegistryEntrySource, Advanced::IdSource::RegistryEntry);
        d.screen.setControlText(Advanced::RegistryField, path);
        d.dialog.OnOK();
        EXPECT_EQ(d.boxes.texts(), std::vector<std::string>{InvalidRegistryPath});
        EXPECT_FALSE(d.screen.endResult.has_value());
        EXPECT_EQ(d.folder.read(SettingsFile), before);
    }
}

// The registry browser opens with valueMode 1. Its result fills the field, selects the registry
// radio, shows the browse button and marks the dialog changed.
TEST(Advanced, TheRegistryBrowserFillsTheRegistryField)
{
    SettingsDialog d(Complete);
    d.screen.setNextDialog([](Dialog& opened) {
        auto& browser = dynamic_cast<BrowseReg&>(opened);
        EXPECT_EQ(browser.valueMode, 1);
        browser.resultPath = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Machine\\Id";
        return box::AnswerOk;
    });
    d.dialog.OnBrowseRegistry();
    EXPECT_EQ(d.screen.controlText(Advanced::RegistryField), "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Machine\\Id");
    EXPECT_EQ(d.screen.controlValue(Advanced::RegistryEntrySource), 1);
    EXPECT_TRUE(d.screen.control(Advanced::RegistryBrowseButton).visible);
    EXPECT_EQ(d.dialog.modified, 1);
}

// A bad character in a loaded ID is reported during initialisation, yet loading alone leaves
// modified at 0.
TEST(Advanced, AForbiddenCharacterLoadedIntoTheUserDefinedIdIsShownAtOnce)
{
    SettingsDialog d("FTP Path=ftp.example\r\nComputer Name=NULL\r\nRegistry Field=NULL\r\nUser Defined=PC:7\r\n");
    EXPECT_EQ(d.boxes.texts(), std::vector<std::string>{"Invalid character ':' in User Defined field."});
    EXPECT_EQ(d.dialog.modified, 0);
}

// 35 typed bytes stop at 30. For the ID, 29 bytes plus a two-byte sequence would make 31, and both
// trailing bytes are dropped, not just one.
TEST(Advanced, TypedTextsStopAtThirtyBytes)
{
    SettingsDialog d(Complete);
    d.screen.setControlText(Advanced::ZipPassword, "");
    d.type(Advanced::ZipPassword, std::string(35, 'p'), &Advanced::OnPasswordChanged);
    EXPECT_EQ(d.screen.controlText(Advanced::ZipPassword), std::string(30, 'p'));
    d.clickSource(Advanced::UserDefinedSource, Advanced::IdSource::UserDefined);
    // Set in one go with a single handler call, so the limit applies to the whole text at once.
    d.screen.setControlText(Advanced::UserDefined, std::string(29, 'u') + "\xC3\xA9");
    d.dialog.OnUserDefinedChanged();
    EXPECT_EQ(d.screen.controlText(Advanced::UserDefined), std::string(29, 'u'));
}

TEST(Advanced, AFailedWriteIsReportedAndTheDialogStaysOpen)
{
    SettingsDialog d(Complete);
    const std::string before = d.folder.read(SettingsFile);
    // Making the file read-only makes the save fail after the user confirms.
    ASSERT_TRUE(platform::setFileAttributes(".\\Morvane Package\\Current_Morvane.ini", fileAttribute::ReadOnly));
    d.clickCheckBox(Advanced::PerformFtp, &Advanced::OnPerformFtpClicked);
    d.boxes.setNextAnswer(box::AnswerYes);
    d.dialog.OnOK();
    // The first box is the confirmation; the second is the Error box about the failed write, after
    // which the dialog stays open and the file is as before.
    ASSERT_EQ(d.boxes.shown().size(), 2u);
    EXPECT_EQ(d.boxes.shown()[1].caption, "Error");
    EXPECT_NE(d.boxes.shown()[1].text.find("could not be written"), std::string::npos);
    EXPECT_FALSE(d.screen.endResult.has_value());
    EXPECT_EQ(d.folder.read(SettingsFile), before);
}

} // namespace

// Checks the protection controls: absent keys show defaults and stay absent after an unrelated
// save, stored keys show as they are, and only controls the user changed are written. A stored
// value the list cannot show stays in the file.
TEST(Advanced, TheProtectionControlsShowTheirKeysAndWriteOnlyWhatWasChanged)
{
    // Checks the five protection controls at once: password marker, password method, FTP security,
    // CA file and mask secrets.
    const auto shown = [](SettingsDialog& d, int marker, const char* method, const char* security,
                          const std::string& caFile, int mask) {
        EXPECT_EQ(d.screen.controlValue(Advanced::PasswordMarker), marker);
        EXPECT_EQ(d.screen.controlText(Advanced::PasswordMethod), method);
        EXPECT_EQ(d.screen.controlText(Advanced::FtpSecurity), security);
        EXPECT_EQ(d.screen.controlText(Advanced::FtpCaFile), caFile);
        EXPECT_EQ(d.screen.controlValue(Advanced::MaskSecrets), mask);
    };
    const std::string protectedSettings = std::string(Complete) + "Password Marker=0\r\nPassword Method=AES256\r\n"
                                          "FTP Security=TLS\r\nFTP CA File=ca.pem\r\nMask Secrets=1\r\n";
    const DialogCase cases[] = {
        {"absent keys show the defaults and OK leaves them absent", Complete,
         [&](SettingsDialog& d) {
             shown(d, 1, "ZipCrypto", "None", "", 0);
             d.clickCheckBox(Advanced::PerformFtp, &Advanced::OnPerformFtpClicked);
             d.boxes.setNextAnswer(box::AnswerYes);
             d.dialog.OnOK();
         },
         {ConfirmChange}, box::AnswerOk,
         {{"Perform FTP", "0"}, {"Password Marker", ""}, {"Password Method", ""}, {"FTP Security", ""},
          {"FTP CA File", ""}, {"Mask Secrets", ""}}},
        {"stored keys are shown as they are", protectedSettings,
         [&](SettingsDialog& d) {
             shown(d, 0, "AES256", "TLS", "ca.pem", 1);
             d.dialog.OnCancel();
         },
         {}, CancelAnswer, {}, true},
        {"changed controls are written", Complete,
         [&](SettingsDialog& d) {
             // The CA file must exist in the working folder, or OK refuses it, as the missing.pem
             // case shows.
             d.folder.write("ca.pem", "-----BEGIN CERTIFICATE-----\n");
             d.clickCheckBox(Advanced::PasswordMarker, &Advanced::OnProtectionChanged);
             d.screen.setControlText(Advanced::PasswordMethod, "AES256");
             d.screen.setControlText(Advanced::FtpSecurity, "TLS");
             d.type(Advanced::FtpCaFile, "ca.pem", &Advanced::OnProtectionChanged);
             d.clickCheckBox(Advanced::MaskSecrets, &Advanced::OnProtectionChanged);
             d.boxes.setNextAnswer(box::AnswerYes);
             d.dialog.OnOK();
         },
         {ConfirmChange}, box::AnswerOk,
         {{"Password Marker", "0"}, {"Password Method", "AES256"}, {"FTP Security", "TLS"}, {"FTP CA File", "ca.pem"},
          {"Mask Secrets", "1"}}},
        {"TLS without a CA file is fine", Complete,
         [&](SettingsDialog& d) {
             d.screen.setControlText(Advanced::FtpSecurity, "TLS");
             d.dialog.OnProtectionChanged();
             d.boxes.setNextAnswer(box::AnswerYes);
             d.dialog.OnOK();
         },
         {ConfirmChange}, box::AnswerOk, {{"FTP Security", "TLS"}, {"FTP CA File", ""}}},
        {"a CA file that does not exist is refused", Complete,
         [&](SettingsDialog& d) {
             d.screen.setControlText(Advanced::FtpSecurity, "TLS");
             d.type(Advanced::FtpCaFile, "missing.pem", &Advanced::OnProtectionChanged);
             d.dialog.OnOK();
         },
         {"The FTP CA file 'missing.pem' does not exist."}, std::nullopt, {}, true},
        {"a value the dialog cannot show stays as it was", Complete + std::string("FTP Security=SSL3\r\n"),
         [&](SettingsDialog& d) {
             // SSL3 is shown as the default None, but since FtpSecurity is not touched, the save
             // keeps SSL3 while writing the changed mask.
             shown(d, 1, "ZipCrypto", "None", "", 0);
             d.clickCheckBox(Advanced::MaskSecrets, &Advanced::OnProtectionChanged);
             d.boxes.setNextAnswer(box::AnswerYes);
             d.dialog.OnOK();
         },
         {ConfirmChange}, box::AnswerOk, {{"FTP Security", "SSL3"}, {"Mask Secrets", "1"}}},
    };
    runDialogCases(cases);
}
