/*
 * Drives the ListPackage dialog over a PackageStore in a fresh working folder, using a scripted
 * screen and scripted message boxes. Each test lays out the package files and the current settings
 * first. It then opens the dialog in mode 1 (select current packages) or mode 0 (restore
 * defaults), clicks rows and answers the confirmation. Afterwards it reads back the stored
 * selection, the package files and the log. Together the tests fix which files are listed, which
 * question OK asks in each state, the order in which names are saved and logged, and what a failed
 * write leaves behind.
 */
#include "ListPackage.h"
#include "ScriptedMessageBoxes.h"
#include "ScriptedScreen.h"

#include "WorkingFolder.h"
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The end result the screen records after OnCancel.
constexpr int CancelAnswer = 2;

// These question texts are compared verbatim with the shown boxes, including their leading and
// trailing blanks and blank lines.
constexpr char ConfirmSelection[] = "Are you sure you want to change the list of packages for file collection? \n\n";
constexpr char ConfirmNoSelection[] = " No package is selected for file collection. \n\n Are you sure?";
constexpr char ConfirmRestore[] =
    "Are you sure you want to restoring the selected packages to their default values? \n\n";
constexpr char ConfirmNoRestore[] = " No package has been selected. \n\n Do you want to continue?";

// Builds a settings file with CRLF line ends, numbering the selected names from 0. For example,
// {"Logs", "Net"} adds "0)Name=Logs\r\n1)Name=Net\r\n" after the [SELECT PACKAGE] header. An empty
// vector leaves only the header, which means no selection.
std::string settings(const std::vector<std::string>& selected)
{
    std::string text = "[CONFIGURATION]\r\nPerform FTP=1\r\n\r\n[SELECT PACKAGE]\r\n";
    for (std::size_t i = 0; i < selected.size(); ++i)
        text += std::to_string(i) + ")Name=" + selected[i] + "\r\n";
    return text;
}

class ListPackageTest : public ::testing::Test {
protected:
    // The mode must be set before OnInitDialog, because the title and the listed files differ
    // between mode 1 and mode 0.
    void open(int selectMode)
    {
        dialog.attach(&screen);
        dialog.selectMode = selectMode;
        dialog.OnInitDialog();
    }

    void writeCurrentSettings(const std::vector<std::string>& selected)
    {
        folder.write("Morvane Package/Current_Morvane.ini", settings(selected));
    }

    void writePackage(const std::string& file, const std::string& bytes = "[FILES]\r\n")
    {
        folder.write("Morvane Package/" + file, bytes);
    }

    // A click on the check box of a row.
    void click(int row)
    {
        dialog.OnListClicked();
        dialog.list.OnLeftButtonDown(row, 0);
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> shown;
        for (int row = 0; row < dialog.list.GetItemCount(); ++row)
            shown.push_back(dialog.list.GetItemText(row, 1));
        return shown;
    }

    std::vector<int> checks() const
    {
        std::vector<int> states;
        for (int row = 0; row < dialog.list.GetItemCount(); ++row)
            states.push_back(dialog.list.GetCheckbox(row, 0));
        return states;
    }

    // Reads the selection as the store reports it: names each ended by '*', as in "Logs*". The
    // count is discarded.
    std::string selection() const
    {
        std::string list;
        int count = 0;
        store.ReadSelection(store.CurrentSettingsPath(), list, count);
        return list;
    }

    std::string log() const { return folder.read("MorvaneLog.txt"); }

    testsupport::WorkingFolder folder;
    PackageStore store;
    ScriptedMessageBoxes boxes;
    ScriptedScreen screen;
    // Declared after store and boxes, which it takes by reference and pointer, so both are
    // constructed before it.
    ListPackage dialog{store, &boxes};
};

} // namespace

TEST_F(ListPackageTest, SelectModeListsTheCurrentPackagesCheckedWhenTheSelectionNamesThem)
{
    writeCurrentSettings({"cab", "Logs"});
    // Only files that start with Current_Package_ and end in .ini are listed, with case ignored in
    // both parts. The defaults file, the .txt file and the folder are left out.
    writePackage("Current_Package_cab.ini");
    writePackage("current_package_ab.INI");
    writePackage("Current_package_Logs.ini");
    writePackage("Current_Package_logs2.ini");
    writePackage("package_Defaults.ini");
    writePackage("Current_Package_notes.txt");
    std::filesystem::create_directories("Morvane Package/Current_Package_Folder.ini");
    open(1);

    EXPECT_EQ(screen.title, "Select Packages");
    EXPECT_EQ(dialog.list.layoutName, "2col");
    ASSERT_EQ(dialog.list.GetColumnCount(), 2);
    EXPECT_EQ(dialog.list.GetColumnHeading(0), "Select");
    EXPECT_EQ(dialog.list.GetColumnAlignment(0), ColumnAlignment::Centre);
    EXPECT_EQ(dialog.list.GetColumnHeading(1), "Package");
    EXPECT_EQ(dialog.list.GetColumnWidth(1), 162);
    // Names appear without prefix and extension, sorted with case ignored, so "ab" comes before
    // "cab" and "Logs" before "logs2".
    EXPECT_EQ(names(), (std::vector<std::string>{"ab", "cab", "Logs", "logs2"}));
    // Only whole entries of the selection count: "ab" merely ends "cab", and "logs2" is no "Logs".
    EXPECT_EQ(checks(), (std::vector<int>{0, 1, 1, 0}));
    const CellData* name = dialog.list.GetCellData(1, 1);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->textColour, MakeColour(0, 0, 0));
    EXPECT_EQ(name->backgroundColour, MakeColour(255, 255, 255));
    // Opening the dialog alone does not count as a change to the list.
    EXPECT_EQ(dialog.listChanged, 0);
}

TEST_F(ListPackageTest, OkWithoutAClickClosesAtOnceWhenSomethingIsCheckedAndAsksOtherwise)
{
    struct Case {
        int selectMode;
        std::vector<std::string> selected;
        // Empty answer means no box is expected; an empty result further down means the dialog
        // stays open.
        std::optional<int> answer;
        const char* question;
        std::optional<int> result;
        std::string selectionAfter;
    };
    // In mode 1, a checked row lets OK close with no question. If nothing is checked, it asks, and
    // only Yes closes, saving the empty selection. In mode 0 nothing is checked on opening, so OK
    // asks even though the selection names Logs.
    const Case cases[] = {
        {1, {"Logs"}, std::nullopt, nullptr, box::AnswerOk, "Logs*"},
        {1, {}, box::AnswerNo, ConfirmNoSelection, std::nullopt, ""},
        {1, {}, box::AnswerYes, ConfirmNoSelection, box::AnswerOk, ""},
        {0, {"Logs"}, box::AnswerNo, ConfirmNoRestore, std::nullopt, "Logs*"},
    };
    // With both the current and the default Logs file present, either mode lists exactly one row.
    writePackage("Current_Package_Logs.ini");
    writePackage("package_Logs.ini");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.selectMode) + " " + std::to_string(c.selected.size()) + " " +
                     std::to_string(c.answer.value_or(0)));
        writeCurrentSettings(c.selected);
        const std::string before = folder.read("Morvane Package/Current_Morvane.ini");
        boxes.clear();
        screen.endResult.reset();
        // A new dialog each pass, with the boxes and the end result cleared, so no check state or
        // answer carries over between cases.
        ListPackage fresh(store, &boxes);
        fresh.attach(&screen);
        fresh.selectMode = c.selectMode;
        fresh.OnInitDialog();
        if (c.answer)
            boxes.setNextAnswer(*c.answer);

        fresh.OnOK();
        if (c.question) {
            ASSERT_EQ(boxes.shown().size(), 1u);
            EXPECT_EQ(boxes.shown()[0].text, c.question);
            EXPECT_EQ(boxes.shown()[0].caption, "Confirmation");
            EXPECT_EQ(boxes.shown()[0].style, box::YesNo | box::IconQuestion);
        } else {
            EXPECT_TRUE(boxes.shown().empty());
        }
        EXPECT_EQ(screen.endResult, c.result);
        EXPECT_EQ(selection(), c.selectionAfter);
        // Whenever the dialog stays open, or closes without asking, the settings file keeps its
        // exact bytes.
        if (!c.result || !c.question) {
            EXPECT_EQ(folder.read("Morvane Package/Current_Morvane.ini"), before);
        }
    }
}

TEST_F(ListPackageTest, CheckedRowsAreLoggedLastFirstAndSelectedInListOrder)
{
    writeCurrentSettings({"row0"});
    for (const char* name : {"row0", "row1", "row2", "row3"})
        writePackage(std::string("Current_Package_") + name + ".ini");
    open(1);
    // row0 starts checked, so the first click clears it and rows 1 to 3 end up checked.
    click(0);
    click(1);
    click(2);
    click(3);
    // The names for the log are gathered from the last checked row upward and joined with " , ".
    EXPECT_EQ(dialog.CollectCheckedNames(), "row3 , row2 , row1");

    boxes.setNextAnswer(box::AnswerYes);
    dialog.OnOK();
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{ConfirmSelection}));
    EXPECT_EQ(screen.endResult, box::AnswerOk);
    // The saved selection follows list order instead, and the entries are renumbered from 0 in the
    // settings file.
    EXPECT_EQ(selection(), "row1*row2*row3*");
    const std::string settingsFile = folder.read("Morvane Package/Current_Morvane.ini");
    EXPECT_EQ(settingsFile.substr(settingsFile.find("[SELECT PACKAGE]")),
              "[SELECT PACKAGE]\r\n0)Name=row1\r\n1)Name=row2\r\n2)Name=row3\r\n");
    const std::string line = "|  Packages 'row3 , row2 , row1' have been Select to default values.\r\n";
    ASSERT_GE(log().size(), line.size());
    EXPECT_EQ(log().substr(log().size() - line.size()), line);
    // The log line holds the checked names only, with no "***" marker.
    EXPECT_EQ(log().find("***"), std::string::npos);
}

// Mode 0 lists the package_*.ini defaults, all unchecked. Clicking all four rows and then row 2
// again leaves Extra, Logs and Tools checked. Logs and Extra had no current file, so new
// lower-case current_package_ copies are made. Tools overwrites its existing file under that
// file's own name. Net keeps its edited text. Default-selected names are appended to the
// selection, each only once, and the log lists the restored names last row first.
TEST_F(ListPackageTest, RestoreCopiesTheDefaultsAndAddsDefaultSelectedPackagesToTheSelectionOnce)
{
    folder.write("Morvane Package/Morvane.ini", settings({"Logs", "Net", "Tools"}));
    writeCurrentSettings({"Tools"});
    writePackage("package_Logs.ini", "[FILES]\r\n0)Filenum=1\r\n");
    writePackage("package_Net.ini", "[REGISTRY]\r\n0)HKEY=HKEY_USERS\r\n");
    writePackage("package_Tools.ini", "[FILES]\r\n0)Filenum=2\r\n");
    writePackage("package_Extra.ini", "[FILES]\r\n0)Filenum=3\r\n");
    writePackage("Current_package_Net.ini", "edited");
    writePackage("Current_Package_Tools.ini", "edited");
    open(0);
    EXPECT_EQ(screen.title, "Restore Packages");
    EXPECT_EQ(names(), (std::vector<std::string>{"Extra", "Logs", "Net", "Tools"}));
    EXPECT_EQ(checks(), (std::vector<int>{0, 0, 0, 0}));

    for (int row : {0, 1, 2, 3})
        click(row);
    click(2);
    boxes.setNextAnswer(box::AnswerYes);
    dialog.OnOK();
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{ConfirmRestore}));
    EXPECT_EQ(screen.endResult, box::AnswerOk);

    EXPECT_EQ(folder.read("Morvane Package/current_package_Logs.ini"), "[FILES]\r\n0)Filenum=1\r\n");
    EXPECT_EQ(folder.read("Morvane Package/current_package_Extra.ini"), "[FILES]\r\n0)Filenum=3\r\n");
    EXPECT_EQ(folder.read("Morvane Package/Current_Package_Tools.ini"), "[FILES]\r\n0)Filenum=2\r\n");
    EXPECT_EQ(folder.read("Morvane Package/Current_package_Net.ini"), "edited");
    // Tools was selected already, Extra is not selected by default, Net was not restored.
    EXPECT_EQ(selection(), "Tools*Logs*");
    const std::string line = "|  Packages 'Tools , Logs , Extra' have been restored to default values.\r\n";
    ASSERT_GE(log().size(), line.size());
    EXPECT_EQ(log().substr(log().size() - line.size()), line);
}

TEST_F(ListPackageTest, CancelAndAnyAnswerButYesLeaveTheStoreAlone)
{
    // Clicking the only row clears its check, so OK must ask before anything is stored.
    writeCurrentSettings({"Logs"});
    writePackage("Current_Package_Logs.ini");
    open(1);
    click(0);
    boxes.setNextAnswer(box::AnswerNo);
    dialog.OnOK();
    // Any answer other than Yes keeps the dialog open and leaves the store unchanged.
    EXPECT_FALSE(screen.endResult.has_value());

    dialog.OnCancel();
    EXPECT_EQ(screen.endResult, CancelAnswer);
    EXPECT_EQ(selection(), "Logs*");
    // Neither path writes to the log, so the log file is never created.
    EXPECT_FALSE(folder.exists("MorvaneLog.txt"));
}

TEST_F(ListPackageTest, ASelectionThatCannotBeWrittenIsReportedAndTheDialogStaysOpen)
{
    folder.write("Morvane Package/Morvane.ini", settings({"Logs"}));
    // Mode 1 lists only the Tools current file and mode 0 lists only the Logs default, so each
    // mode shows exactly one row to check.
    writePackage("Current_Package_Tools.ini");
    writePackage("package_Logs.ini", "[FILES]\r\n0)Filenum=1\r\n");
    for (int selectMode : {1, 0}) {
        SCOPED_TRACE(selectMode);
        writeCurrentSettings({});
        const std::string before = folder.read("Morvane Package/Current_Morvane.ini");
        ASSERT_TRUE(platform::setFileAttributes(store.CurrentSettingsPath(), fileAttribute::ReadOnly));
        boxes.clear();
        screen.endResult.reset();
        ListPackage fresh(store, &boxes);
        fresh.attach(&screen);
        fresh.selectMode = selectMode;
        fresh.OnInitDialog();
        ASSERT_EQ(fresh.list.GetItemCount(), 1);
        fresh.OnListClicked();
        fresh.list.OnLeftButtonDown(0, 0);
        boxes.setNextAnswer(box::AnswerYes);

        fresh.OnOK();
        // The confirmation comes first, and then a second box reporting the write error. It gives
        // the settings path with backslashes.
        ASSERT_EQ(boxes.shown().size(), 2u);
        EXPECT_EQ(boxes.shown()[1].caption, "Error");
        EXPECT_EQ(boxes.shown()[1].text, "The settings could not be written to '.\\Morvane Package\\Current_Morvane.ini'.");
        EXPECT_FALSE(screen.endResult.has_value());
        EXPECT_EQ(folder.read("Morvane Package/Current_Morvane.ini"), before);
        // The file is made writable again so that the next pass can rewrite the settings.
        ASSERT_TRUE(platform::setFileAttributes(store.CurrentSettingsPath(), fileAttribute::Normal));
    }
}
