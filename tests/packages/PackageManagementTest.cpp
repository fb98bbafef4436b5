/*
 * Tests the main window's package commands against files in a store folder. SetUp writes default
 * settings that select Logs, plus the Logs package, and start() runs the window's OnInitDialog.
 * Each test then chooses a package and drives commands such as Add, Update, Delete, New,
 * Temporary, Delete Package, Restore and Reset. Scripted callbacks on the fixture's screen answer
 * the dialogs, and queued answers reply to the message boxes. Results are read back from the list
 * rows, the combo, the selection string and the current package file. Write failures are forced by
 * making store files read-only or by moving the store folder away.
 */
#include "AddUpdateLine.h"
#include "ListPackage.h"
#include "MainWindowFixture.h"
#include "NewPackage.h"

#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Returned by scripted dialogs as their end result for a cancelled dialog. The tests expect the
// window to treat it as Cancel.
constexpr int CancelAnswer = 2;

// The SELECT PACKAGE section lists only Logs, so selection() starts as "Logs*".
constexpr char DefaultSettings[] = "[CONFIGURATION]\r\nPerform FTP=1\r\n\r\n[SELECT PACKAGE]\r\n0)Name=Logs\r\n";
// Two file rules, the first recursive, and one registry rule.
constexpr char LogsPackage[] = "[FILES]\r\n"
                               "0)Filenum=3\r\n0)Directory=C:\\var\\log\\\r\n0)FileFormat=*.log\r\n0)Recursive=1\r\n"
                               "1)Filenum=1\r\n1)Directory=C:\\etc\\\r\n1)FileFormat=hosts\r\n1)Recursive=0\r\n"
                               "[REGISTRY]\r\n0)HKEY=HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvane\r\n";
// What the package writer makes of LogsPackage.
constexpr char LogsAsWritten[] = "\r\n\r\n\r\n\r\n[FILES]\r\n"
                                 "0)Filenum=3\r\n0)Directory=C:\\var\\log\\\r\n0)FileFormat=*.log\r\n0)Recursive=1\r\n"
                                 "1)Filenum=1\r\n1)Directory=C:\\etc\\\r\n1)FileFormat=hosts\r\n1)Recursive=0\r\n"
                                 "\r\n\r\n\r\n[REGISTRY]\r\n0)HKEY=HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvane\r\n";
// The written layout of a package with no rules. LogsAsWritten has four blank lines before FILES
// and three before REGISTRY; here they run together as seven, with no FILES header and an empty
// REGISTRY section.
constexpr char EmptyPackageAsWritten[] = "\r\n\r\n\r\n\r\n\r\n\r\n\r\n[REGISTRY]\r\n";

using Rows = std::vector<std::vector<std::string>>;

// The default package Logs, selected by the default settings; the window is started on a
// scripted screen, so the store holds the current copies of the defaults.
class PackageManagementTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        folder.write("Morvane Package/Morvane.ini", DefaultSettings);
        folder.write("Morvane Package/package_Logs.ini", LogsPackage);
    }

    // Kept out of SetUp so a test can write more store files, such as a current copy of Mine,
    // before the window starts and lists the store.
    void start() { window.OnInitDialog(); }

    // Sets the tab control's value as a click would, then switches the visible list with ShowTab,
    // so the window's state matches a real tab change.
    void showTab(int tab)
    {
        screen.setControlValue(MorvaneDlg::PackageTab, tab);
        window.ShowTab(tab);
    }

    // Writes through the store's own path for the name, so the file is found under the spelling
    // the window will look for.
    void writeCurrentPackage(const std::string& name, const std::string& bytes)
    {
        ASSERT_TRUE(platform::replaceFile(store.CurrentPackagePath(name), bytes));
    }

    // The current copy of a package, found as the store finds it (whatever its spelling).
    std::string currentPackage(const std::string& name) const
    {
        // Whether the read succeeded is not checked. Tests that need the file to exist check
        // pathExists separately.
        std::string bytes;
        platform::readFile(store.CurrentPackagePath(name), bytes);
        return bytes;
    }


    // Number of files, recursive, folder and file format of each row of the file list.
    Rows fileRows() const
    {
        Rows rows;
        for (int row = 0; row < window.fileList.GetItemCount(); ++row)
            rows.push_back({window.fileList.GetItemText(row, 1), window.fileList.GetItemText(row, 2),
                            window.fileList.GetItemText(row, 3), window.fileList.GetItemText(row, 4)});
        return rows;
    }

    std::vector<std::string> registryRows() const
    {
        std::vector<std::string> rows;
        for (int row = 0; row < window.registryList.GetItemCount(); ++row)
            rows.push_back(window.registryList.GetItemText(row, 0));
        return rows;
    }
};

// The Logs rows as shown: Recursive=1 reads 'Yes' and Recursive=0 shows an empty cell.
const Rows LogsFileRows = {{"3", "Yes", "C:\\var\\log\\", "*.log"}, {"1", "", "C:\\etc\\", "hosts"}};

} // namespace

TEST_F(PackageManagementTest, TheComboOffersNamesOfAtMost25CharactersUnlessThereIsOnlyOnePackage)
{
    const std::string name25 = "ABCDEFGHIJKLMNOPQRSTUVWXY";
    const std::string name26 = name25 + "Z";
    struct Case {
        const char* title;
        std::vector<std::string> packages;
        std::vector<std::string> offered;
    };
    // Compared without case, 'ABCDEFGHIJKLMNOPQRSTUVWXY' sorts before 'Alpha' because 'B' comes
    // before 'L'. name26 is dropped only in the first case, where other packages exist.
    const std::vector<Case> cases = {
        {"several packages, sorted without regard to case", {"Gamma", name26, "beta", name25, "Alpha"},
         {name25, "Alpha", "beta", "Gamma"}},
        {"the only package, whatever its length", {name26}, {name26}},
        {"no package", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // A relative path, so it relies on the working folder being the fixture's folder, as the
        // '.\\Morvane Package' paths in the error texts also assume. Removing the folder lets each
        // case start from exactly its own packages, and the last case from none.
        std::filesystem::remove_all("Morvane Package");
        for (const std::string& package : c.packages)
            folder.write("Morvane Package/Current_Package_" + package + ".ini", "");
        // A stale entry that is also selected, so the expectations show that FillPackageCombo
        // clears both the entries and the selection.
        window.packageCombo.AddString("stale");
        window.packageCombo.SetCurSel(0);

        window.FillPackageCombo();
        EXPECT_EQ(comboEntries(), c.offered);
        EXPECT_EQ(window.packageCombo.GetCurSel(), -1);
        EXPECT_EQ(window.packageCombo.GetWindowText(), "");
    }
}

TEST_F(PackageManagementTest, StartsWithNoPackageChosenAndTheEmptyFileListShown)
{
    start();
    EXPECT_EQ(comboEntries(), (std::vector<std::string>{"Logs"}));
    // Starting lists the packages but chooses none, so both lists are empty and have no selected
    // row (value -1).
    EXPECT_EQ(window.packageCombo.GetCurSel(), -1);
    EXPECT_EQ(window.fileList.GetItemCount(), 0);
    EXPECT_EQ(window.registryList.GetItemCount(), 0);
    EXPECT_TRUE(screen.control(MorvaneDlg::FileList).visible);
    EXPECT_FALSE(screen.control(MorvaneDlg::RegistryList).visible);
    EXPECT_EQ(screen.control(MorvaneDlg::FileList).value, -1);
    EXPECT_EQ(screen.control(MorvaneDlg::RegistryList).value, -1);

    struct Column {
        std::string heading;
        ColumnAlignment alignment;
        int width;
    };
    // Expected layout for each column, hidden column 0 first: heading, alignment and width.
    const std::vector<Column> fileColumns = {{"", ColumnAlignment::Centre, 0},
                                             {"Files Num", ColumnAlignment::Centre, 60},
                                             {"Recursive", ColumnAlignment::Centre, 60},
                                             {"Folder", ColumnAlignment::Left, 240},
                                             {"File Format", ColumnAlignment::Left, 94}};
    ASSERT_EQ(window.fileList.GetColumnCount(), 5);
    for (int column = 0; column < 5; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(window.fileList.GetColumnHeading(column), fileColumns[column].heading);
        EXPECT_EQ(window.fileList.GetColumnAlignment(column), fileColumns[column].alignment);
        EXPECT_EQ(window.fileList.GetColumnWidth(column), fileColumns[column].width);
    }
    EXPECT_TRUE(window.fileList.fullRowSelect);
    ASSERT_EQ(window.registryList.GetColumnCount(), 1);
    EXPECT_EQ(window.registryList.GetColumnHeading(0), "Registry List");
    EXPECT_EQ(window.registryList.GetColumnWidth(0), 460);
    EXPECT_EQ(window.registryList.layoutName, "listreg");
}

TEST_F(PackageManagementTest, ChoosingAPackageLoadsItsRulesAndShowsRestoreListOnlyWithADefaultCopy)
{
    // Mine has only a current copy, with no default package file. Its Recursive value of 7 is
    // expected to show as 'Yes'.
    writeCurrentPackage("Mine", "[FILES]\r\n0)Filenum=2\r\n0)Directory=C:\\tmp\\\r\n0)FileFormat=*.txt\r\n"
                                "0)Recursive=7\r\n");
    start();
    choose("Logs");
    EXPECT_EQ(fileRows(), LogsFileRows);
    EXPECT_EQ(registryRows(), (std::vector<std::string>{"HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvane"}));
    const CellData* path = window.registryList.GetCellData(0, 0);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->textColour, MakeColour(0, 0, 0));
    EXPECT_EQ(path->backgroundColour, MakeColour(255, 255, 255));
    // Logs has a default copy (package_Logs.ini), so Restore List is shown. For Mine below it is
    // hidden.
    EXPECT_TRUE(screen.control(MorvaneDlg::RestoreListButton).visible);

    choose("Mine");
    EXPECT_EQ(fileRows(), (Rows{{"2", "Yes", "C:\\tmp\\", "*.txt"}}));
    EXPECT_TRUE(registryRows().empty());
    EXPECT_FALSE(screen.control(MorvaneDlg::RestoreListButton).visible);

    window.ShowTab(1);
    EXPECT_FALSE(screen.control(MorvaneDlg::FileList).visible);
    EXPECT_TRUE(screen.control(MorvaneDlg::RegistryList).visible);
    window.ShowTab(2);
    EXPECT_TRUE(screen.control(MorvaneDlg::RegistryList).visible);
    window.ShowTab(0);
    EXPECT_TRUE(screen.control(MorvaneDlg::FileList).visible);
    EXPECT_FALSE(screen.control(MorvaneDlg::RegistryList).visible);
}

TEST_F(PackageManagementTest, SavingWritesTheCurrentCopyInThePackageLayout)
{
    struct Case {
        const char* title;
        std::string stored;
        std::string written;
    };
    // The first case stores its sections in reverse order, keys in mixed order, LF endings, blanks
    // around an HKEY value, and Recursive values of 2 and 'x'. The written form has CRLF endings,
    // FILES before REGISTRY, keys in a fixed order and trimmed values, with 2 written as 1 and 'x'
    // as 0.
    const std::vector<Case> cases = {
        {"file and registry rules, renumbered, recursive as 1 or 0",
         "[REGISTRY]\n0)HKEY= HKEY_CURRENT_USER\\Software \n1)HKEY=HKEY_USERS\\.DEFAULT\n"
         "[FILES]\n0)Recursive=2\n0)FileFormat=*.log\n0)Directory=C:\\var\\log\\\n0)Filenum=3\n"
         "1)Filenum=12\n1)Directory=C:\\etc\\\n1)FileFormat=hosts\n1)Recursive=x\n",
         "\r\n\r\n\r\n\r\n[FILES]\r\n"
         "0)Filenum=3\r\n0)Directory=C:\\var\\log\\\r\n0)FileFormat=*.log\r\n0)Recursive=1\r\n"
         "1)Filenum=12\r\n1)Directory=C:\\etc\\\r\n1)FileFormat=hosts\r\n1)Recursive=0\r\n"
         "\r\n\r\n\r\n[REGISTRY]\r\n0)HKEY=HKEY_CURRENT_USER\\Software\r\n1)HKEY=HKEY_USERS\\.DEFAULT\r\n"},
        {"registry rules only: no FILES section", "[REGISTRY]\r\n0)HKEY=HKEY_CURRENT_USER\\Software\r\n",
         "\r\n\r\n\r\n\r\n\r\n\r\n\r\n[REGISTRY]\r\n0)HKEY=HKEY_CURRENT_USER\\Software\r\n"},
        {"no rules", "", EmptyPackageAsWritten},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Mine is written after start, so the combo is refilled before Mine can be chosen.
        writeCurrentPackage("Mine", c.stored);
        window.FillPackageCombo();
        choose("Mine");
        EXPECT_TRUE(window.SavePackageLists());
        EXPECT_EQ(currentPackage("Mine"), c.written);
    }
}

TEST_F(PackageManagementTest, ARuleEqualToARowInAnotherCaseWithBlanksAddsNothing)
{
    struct Case {
        int tab;
        const char* folder;
        const char* fileFormat;
        bool added;
    };
    const Case cases[] = {
        {0, "  c:\\VAR\\LOG\\ ", "\t*.LOG ", false},
        {0, "C:\\var\\log\\", "*.txt", true},
        {0, "C:\\var\\", "*.log", true},
        {1, " hkey_local_machine\\software\\MORVANE\t", "", false},
        {1, "HKEY_LOCAL_MACHINE\\SOFTWARE", "", true},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " " + c.fileFormat);
        // The package is rewritten and chosen again for each case, so a rule added by an earlier
        // case does not count against this one.
        writeCurrentPackage("Logs", LogsPackage);
        choose("Logs");
        showTab(c.tab);
        ListCtrlPackage& list = c.tab == 1 ? window.registryList : window.fileList;
        const int rows = list.GetItemCount();

        window.AddOrUpdateRow(true, "5", c.folder, c.fileFormat, 0);
        EXPECT_EQ(list.GetItemCount(), rows + (c.added ? 1 : 0));
        // An added rule takes the next index: 2 after the two file rules, 1 after the one registry
        // rule.
        const std::string line = c.tab == 1 ? std::string("1)HKEY=") + c.folder : std::string("2)Directory=") + c.folder;
        if (c.added)
            EXPECT_NE(currentPackage("Logs").find(line + "\r\n"), std::string::npos);
        else
            EXPECT_EQ(currentPackage("Logs"), LogsPackage);
        // A duplicate is skipped quietly, so no message box is expected in any case.
        EXPECT_TRUE(boxes.shown().empty());
    }
}

TEST_F(PackageManagementTest, AFolderHoldingACommaShowsSplitAfterReloading)
{
    start();
    // A fresh Temporary package keeps these edits away from Logs.
    window.OnTemporaryPackage();
    window.AddOrUpdateRow(true, "2", "C:\\a,b\\", "*.log", 0);
    // Right after adding, the row holds the folder with its comma exactly as given.
    EXPECT_EQ(fileRows(), (Rows{{"2", "", "C:\\a,b\\", "*.log"}}));

    // After the same package is loaded again, the row is expected to show 'C:\\a' as the folder
    // and 'b\\' as the file format.
    window.OnPackageSelected();
    EXPECT_EQ(fileRows(), (Rows{{"2", "", "C:\\a", "b\\"}}));
}

TEST_F(PackageManagementTest, AddOpensTheRuleDialogForTheTabAndAppendsTheRuleItReturns)
{
    start();
    choose("Logs");
    screen.setControlValue(MorvaneDlg::FileList, 1);
    // The callback stands in for the dialog. It checks what the window passed in: file mode 0,
    // adding, no rule index and both existing file rules. Then it sets the values a user would
    // have entered and returns OK.
    screen.setNextDialog([](Dialog& dialog) {
        auto& rule = dynamic_cast<AddUpdateLine&>(dialog);
        EXPECT_EQ(rule.mode, 0);
        EXPECT_EQ(rule.adding, 1);
        EXPECT_EQ(rule.packageName, "Logs");
        EXPECT_EQ(rule.ruleIndex, -1);
        EXPECT_EQ(rule.folder, "");
        EXPECT_EQ(rule.existingFileRules.size(), 2u);
        EXPECT_EQ(rule.existingFileRules.at(1).Directory, "C:\\etc\\");
        rule.folder = "C:\\tmp\\";
        rule.fileFormat = "*.txt";
        rule.numberOfFiles = "4";
        rule.recursive = 1;
        return box::AnswerOk;
    });
    window.OnAdd();
    EXPECT_EQ(fileRows().back(), (std::vector<std::string>{"4", "Yes", "C:\\tmp\\", "*.txt"}));
    // The list selection set before Add is expected to stay on row 1, not move to the new row.
    EXPECT_EQ(screen.control(MorvaneDlg::FileList).value, 1);
    EXPECT_NE(currentPackage("Logs").find("2)Filenum=4\r\n2)Directory=C:\\tmp\\\r\n2)FileFormat=*.txt\r\n2)Recursive=1"),
              std::string::npos);

    showTab(1);
    screen.setNextDialog([](Dialog& dialog) {
        auto& rule = dynamic_cast<AddUpdateLine&>(dialog);
        EXPECT_EQ(rule.mode, 1);
        EXPECT_EQ(rule.existingRegistryRules.size(), 1u);
        rule.registryPath = "HKEY_CURRENT_USER\\Software";
        return box::AnswerOk;
    });
    window.OnAdd();
    EXPECT_EQ(registryRows().back(), "HKEY_CURRENT_USER\\Software");
    EXPECT_NE(currentPackage("Logs").find("1)HKEY=HKEY_CURRENT_USER\\Software"), std::string::npos);

    // Nothing is added for a cancelled dialog, nor for an empty path.
    const std::string saved = currentPackage("Logs");
    screen.setNextDialog([](Dialog&) { return CancelAnswer; });
    window.OnAdd();
    // OK without setting registryPath leaves the path empty, which is expected to add nothing,
    // just like the cancel before it.
    screen.setNextDialog([](Dialog&) { return box::AnswerOk; });
    window.OnAdd();
    EXPECT_EQ(registryRows().size(), 2u);
    EXPECT_EQ(currentPackage("Logs"), saved);
    // busyDepth is expected back at 0 after the commands, including the ones that added nothing.
    EXPECT_EQ(screen.busyDepth, 0);
}

TEST_F(PackageManagementTest, UpdateFillsTheRuleDialogFromTheSelectedRowAndRewritesThatRow)
{
    start();
    choose("Logs");
    screen.setControlValue(MorvaneDlg::FileList, 0);
    // Row 0's values arrive in the dialog with ruleIndex 0 and adding 0. The callback changes only
    // the number of files and the recursive flag.
    screen.setNextDialog([](Dialog& dialog) {
        auto& rule = dynamic_cast<AddUpdateLine&>(dialog);
        EXPECT_EQ(rule.adding, 0);
        EXPECT_EQ(rule.ruleIndex, 0);
        EXPECT_EQ(rule.numberOfFiles, "3");
        EXPECT_EQ(rule.recursive, 1);
        EXPECT_EQ(rule.folder, "C:\\var\\log\\");
        EXPECT_EQ(rule.fileFormat, "*.log");
        rule.numberOfFiles = "9";
        rule.recursive = 0;
        return box::AnswerOk;
    });
    window.OnUpdate();
    // Row 0 is rewritten in place with the new values, and row 1 is left untouched.
    EXPECT_EQ(fileRows(), (Rows{{"9", "", "C:\\var\\log\\", "*.log"}, LogsFileRows[1]}));
    EXPECT_NE(currentPackage("Logs").find("0)Filenum=9\r\n0)Directory=C:\\var\\log\\\r\n0)FileFormat=*.log\r\n"
                                          "0)Recursive=0"),
              std::string::npos);

    showTab(1);
    screen.setControlValue(MorvaneDlg::RegistryList, 0);
    screen.setNextDialog([](Dialog& dialog) {
        auto& rule = dynamic_cast<AddUpdateLine&>(dialog);
        EXPECT_EQ(rule.mode, 1);
        EXPECT_EQ(rule.registryPath, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvane");
        rule.registryPath = "HKEY_LOCAL_MACHINE\\SOFTWARE";
        return box::AnswerOk;
    });
    window.OnUpdate();
    EXPECT_EQ(registryRows(), (std::vector<std::string>{"HKEY_LOCAL_MACHINE\\SOFTWARE"}));
    EXPECT_NE(currentPackage("Logs").find("0)HKEY=HKEY_LOCAL_MACHINE\\SOFTWARE\r\n"), std::string::npos);
}

TEST_F(PackageManagementTest, RowCommandsNeedAPackageAndASelectedRow)
{
    constexpr char NoPackage[] = "Missing or invalid value in the Package Name field.";
    struct Case {
        const char* title;
        bool packageChosen;
        int tab;
        std::function<void(MorvaneDlg&)> command;
        const char* message;
    };
    // Without a package, every command gives the same message. With a package, Delete and Update
    // instead need a selected row in the shown tab's list, and the message names that list.
    const std::vector<Case> cases = {
        {"Add without a package", false, 0, [](MorvaneDlg& w) { w.OnAdd(); }, NoPackage},
        {"Update without a package", false, 0, [](MorvaneDlg& w) { w.OnUpdate(); }, NoPackage},
        {"Delete without a package", false, 1, [](MorvaneDlg& w) { w.OnDelete(); }, NoPackage},
        {"Restore List without a package", false, 0, [](MorvaneDlg& w) { w.OnRestoreList(); }, NoPackage},
        {"Delete Package without a package", false, 0, [](MorvaneDlg& w) { w.OnDeletePackage(); }, NoPackage},
        {"Delete without a file row", true, 0, [](MorvaneDlg& w) { w.OnDelete(); },
         "No file was selected for delete. Please select file."},
        {"Delete without a registry row", true, 1, [](MorvaneDlg& w) { w.OnDelete(); },
         "No Registry was selected for delete. Please select Registry."},
        {"Update without a registry row", true, 1, [](MorvaneDlg& w) { w.OnUpdate(); },
         "No Registry was selected for update. Please select Registry."},
        {"Update without a file row", true, 0, [](MorvaneDlg& w) { w.OnUpdate(); },
         "No file was selected for update. Please select file."},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Cleared before each case so that a package chosen by an earlier case does not carry
        // over.
        window.packageCombo.SetCurSel(-1);
        if (c.packageChosen)
            choose("Logs");
        showTab(c.tab);
        boxes.clear();

        c.command(window);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, c.message);
        EXPECT_EQ(boxes.shown()[0].caption, "Error");
        EXPECT_EQ(boxes.shown()[0].style, box::IconHand);
        // No dialog may open and the Logs file must keep its bytes, so each refusal has to happen
        // before any work is done.
        EXPECT_TRUE(screen.dialogsRun.empty());
        EXPECT_EQ(currentPackage("Logs"), LogsPackage);
    }
}

TEST_F(PackageManagementTest, DeletingTheOnlyRowLeavesAnEmptyRegistrySection)
{
    writeCurrentPackage("Only", "[FILES]\r\n0)Filenum=1\r\n0)Directory=C:\\tmp\\\r\n0)FileFormat=a.txt\r\n"
                                "0)Recursive=0\r\n");
    start();
    choose("Only");
    screen.setControlValue(MorvaneDlg::FileList, 0);
    // Answering No keeps the row and the file; only the Yes that follows deletes.
    boxes.setNextAnswer(box::AnswerNo);
    window.OnDelete();
    EXPECT_EQ(window.fileList.GetItemCount(), 1);

    boxes.setNextAnswer(box::AnswerYes);
    window.OnDelete();
    ASSERT_EQ(boxes.shown().size(), 2u);
    // The question joins the folder and file format, 'C:\\tmp\\' and 'a.txt', into one path.
    EXPECT_EQ(boxes.shown()[1].text,
              "Are you sure you want to delete the \n 'C:\\tmp\\a.txt' \n file from package 'Only'? \n\n");
    EXPECT_EQ(boxes.shown()[1].caption, "Confirmation");
    EXPECT_EQ(boxes.shown()[1].style, box::YesNo | box::IconQuestion);
    EXPECT_EQ(window.fileList.GetItemCount(), 0);
    EXPECT_EQ(screen.control(MorvaneDlg::FileList).value, -1);
    // With no rules left, the file is written in the empty layout, which has only an empty
    // REGISTRY section.
    EXPECT_EQ(currentPackage("Only"), EmptyPackageAsWritten);
}

TEST_F(PackageManagementTest, DeletingARegistryRowAsksWithItsPathAndSaves)
{
    start();
    choose("Logs");
    showTab(1);
    screen.setControlValue(MorvaneDlg::RegistryList, 0);
    boxes.setNextAnswer(box::AnswerYes);
    window.OnDelete();
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0], "Are you sure you want to delete the \n  'HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvane'  \n "
                                "Registry Path from package 'Logs'? \n\n");
    EXPECT_TRUE(registryRows().empty());
    EXPECT_EQ(fileRows(), LogsFileRows);
    const std::string saved = LogsAsWritten;
    // The expected bytes are LogsAsWritten cut before its only HKEY line. The REGISTRY header
    // stays with no rules under it, and the file rules are written as before.
    EXPECT_EQ(currentPackage("Logs"), saved.substr(0, saved.find("0)HKEY")));
}

TEST_F(PackageManagementTest, TemporaryPackageTwiceShowsThatItExistsAndShowsTheExistingOne)
{
    start();
    // The first call creates an empty current copy, appends 'Temporary*' to the selection and
    // shows the new package. It has no default copy, so Restore List is hidden.
    window.OnTemporaryPackage();
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(currentPackage("Temporary"), "");
    EXPECT_TRUE(platform::pathExists(store.CurrentPackagePath("Temporary")));
    EXPECT_EQ(selection(), "Logs*Temporary*");
    EXPECT_EQ(window.packageCombo.GetWindowText(), "Temporary");
    EXPECT_FALSE(screen.control(MorvaneDlg::RestoreListButton).visible);
    window.AddOrUpdateRow(true, "1", "C:\\tmp\\", "*.dmp", 0);
    const std::string saved = currentPackage("Temporary");

    choose("Logs");
    EXPECT_TRUE(screen.control(MorvaneDlg::RestoreListButton).visible);
    // A second call reports that Temporary exists but still shows it, with the rule added above.
    // The file and the selection must stay unchanged, so Temporary is not listed twice.
    window.OnTemporaryPackage();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Package 'Temporary' already exists.");
    EXPECT_EQ(boxes.shown()[0].caption, "Error");
    EXPECT_EQ(window.packageCombo.GetWindowText(), "Temporary");
    EXPECT_EQ(fileRows(), (Rows{{"1", "", "C:\\tmp\\", "*.dmp"}}));
    EXPECT_FALSE(screen.control(MorvaneDlg::RestoreListButton).visible);
    EXPECT_EQ(currentPackage("Temporary"), saved);
    EXPECT_EQ(selection(), "Logs*Temporary*");
}

TEST_F(PackageManagementTest, APackageThatCannotBeCreatedIsReportedAndThePackageShownStays)
{
    start();
    choose("Logs");
    // Moving the store folder away makes creating the file fail. The rename is relative to the
    // working folder.
    std::filesystem::rename("Morvane Package", "Moved away");

    window.OnTemporaryPackage();
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0],
              "Package 'Temporary' could not be created as '.\\Morvane Package\\Current_Package_Temporary.ini'.");
    EXPECT_EQ(window.packageCombo.GetWindowText(), "Logs");
    EXPECT_EQ(fileRows(), LogsFileRows);
}

TEST_F(PackageManagementTest, AFailedSaveIsReportedAndLeavesTheFileWhole)
{
    start();
    choose("Logs");
    // A read-only current copy makes the save after the delete fail. The first box is the delete
    // question, answered Yes; the second is the error.
    ASSERT_TRUE(platform::setFileAttributes(store.CurrentPackagePath("Logs"), fileAttribute::ReadOnly));
    screen.setControlValue(MorvaneDlg::FileList, 0);
    boxes.setNextAnswer(box::AnswerYes);
    window.OnDelete();
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[1].caption, "Error");
    EXPECT_EQ(boxes.shown()[1].text,
              "Package 'Logs' could not be written to '.\\Morvane Package\\Current_Package_Logs.ini'.");
    // The file is expected to keep its start-up bytes, which equal LogsPackage, and not be left
    // truncated.
    EXPECT_EQ(currentPackage("Logs"), LogsPackage);
}

TEST_F(PackageManagementTest, ACommandWhoseStoreFileCannotBeWrittenSaysSo)
{
    const std::string settingsNotWritten = "The settings could not be written to '.\\Morvane Package\\Current_Morvane.ini'.";
    struct Case {
        const char* name;
        bool settingsReadOnly;
        std::function<void(MorvaneDlg&)> command;
        std::string error;
    };
    const Case cases[] = {
        {"Temporary Package, selection not written", true, [](MorvaneDlg& w) { w.OnTemporaryPackage(); },
         settingsNotWritten},
        {"Delete Package, selection not written", true, [](MorvaneDlg& w) { w.OnDeletePackage(); },
         settingsNotWritten},
        {"Restore List, package not written", false, [](MorvaneDlg& w) { w.OnRestoreList(); },
         "Package 'Logs' could not be written to '.\\Morvane Package\\Current_Package_Logs.ini'."},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a reset store with Logs chosen, so a previous case's changes do
        // not carry over.
        window.OnReset();
        choose("Logs");
        const std::string settings = store.CurrentSettingsPath();
        // The settings copy is made read-only for the commands that change the selection; the Logs
        // package copy is made read-only for Restore List.
        const std::string readOnly = c.settingsReadOnly ? settings : store.CurrentPackagePath("Logs");
        std::string before;
        ASSERT_TRUE(platform::readFile(readOnly, before));
        ASSERT_TRUE(platform::setFileAttributes(readOnly, fileAttribute::ReadOnly));
        boxes.clear();
        // The queued Yes answers the confirmation that Delete Package and Restore List ask for
        // before writing.
        boxes.setNextAnswer(box::AnswerYes);

        c.command(window);
        ASSERT_FALSE(boxes.shown().empty());
        EXPECT_EQ(boxes.shown().back().caption, "Error");
        EXPECT_EQ(boxes.shown().back().text, c.error);
        std::string after;
        ASSERT_TRUE(platform::readFile(readOnly, after));
        EXPECT_EQ(after, before);
        EXPECT_EQ(screen.busyDepth, 0);
        // Made writable again so the next case's reset can rewrite the store files.
        ASSERT_TRUE(platform::setFileAttributes(readOnly, fileAttribute::Normal));
    }
}

TEST_F(PackageManagementTest, DeletePackageAsksByItsDefaultCopyAndRemovesTheCurrentCopyAndItsSelection)
{
    struct Case {
        const char* name;
        int answer;
        const char* question;
        bool deleted;
    };
    // Logs has a default copy, so its question has no warning. Mine has none, so its question
    // warns that it cannot be restored. Answering No keeps Mine.
    const Case cases[] = {
        {"Logs", box::AnswerYes, "Are you sure you want to delete the 'Logs' package?\n\n", true},
        {"Mine", box::AnswerYes, " Are you sure you want to delete package 'Mine'?\n This package cannot be restored.\n\n", true},
        {"Mine", box::AnswerNo, " Are you sure you want to delete package 'Mine'?\n This package cannot be restored.\n\n", false},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.deleted ? " deleted" : " kept"));
        window.OnReset();
        writeCurrentPackage("Mine", LogsPackage);
        // Mine is added to the selection as entry 1, so deleting it must remove that entry as
        // well.
        folder.write("Morvane Package/Current_Morvane.ini", std::string(DefaultSettings) + "1)Name=Mine\r\n");
        window.FillPackageCombo();
        choose(c.name);
        boxes.clear();
        boxes.setNextAnswer(c.answer);

        window.OnDeletePackage();
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, c.question);
        EXPECT_EQ(boxes.shown()[0].caption, "Confirmation");
        EXPECT_EQ(boxes.shown()[0].style, box::YesNo | box::IconQuestion);
        EXPECT_EQ(platform::pathExists(store.CurrentPackagePath(c.name)), !c.deleted);
        // Only the current copy is removed; Logs's default copy is expected to stay in every case.
        EXPECT_TRUE(platform::pathExists(store.DefaultPackagePath("Logs")));
        EXPECT_EQ(selection().find(std::string(c.name) + "*") == std::string::npos, c.deleted);
        EXPECT_EQ(window.packageCombo.FindString(c.name) == -1, c.deleted);
        EXPECT_EQ(window.packageCombo.GetCurSel() == -1, c.deleted);
        EXPECT_EQ(window.fileList.GetItemCount() == 0, c.deleted);
        EXPECT_EQ(screen.busyDepth, 0);
    }
}

TEST_F(PackageManagementTest, NewPackageCreatesTheNamedPackageSelectedAndShowsIt)
{
    start();
    choose("Logs");
    // A cancelled dialog leaves Logs shown with its rows.
    screen.setNextDialog([](Dialog&) { return CancelAnswer; });
    window.OnNewPackage();
    EXPECT_EQ(window.packageCombo.GetWindowText(), "Logs");
    EXPECT_EQ(fileRows(), LogsFileRows);

    screen.setNextDialog([](Dialog& dialog) {
        // The callback sets the result name directly instead of typing it into the dialog.
        dynamic_cast<NewPackage&>(dialog).resultName = "Mine";
        return box::AnswerOk;
    });
    window.OnNewPackage();
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(currentPackage("Mine"), "");
    EXPECT_TRUE(platform::pathExists(store.CurrentPackagePath("Mine")));
    EXPECT_EQ(selection(), "Logs*Mine*");
    // The new package is appended to the selection and listed in the combo after Logs. It is shown
    // with no rows and no Restore List.
    EXPECT_EQ(comboEntries(), (std::vector<std::string>{"Logs", "Mine"}));
    EXPECT_EQ(window.packageCombo.GetWindowText(), "Mine");
    EXPECT_TRUE(fileRows().empty());
    EXPECT_FALSE(screen.control(MorvaneDlg::RestoreListButton).visible);
}

TEST_F(PackageManagementTest, RestorePackagesShowsThePackageShownBeforeAndNoneWhenNoneWas)
{
    start();
    // This command is expected to open the package list dialog with selectMode 0. Cancelling while
    // no package is shown leaves none shown.
    screen.setNextDialog([](Dialog& dialog) {
        EXPECT_EQ(dynamic_cast<ListPackage&>(dialog).selectMode, 0);
        return CancelAnswer;
    });
    window.OnRestorePackages();
    EXPECT_EQ(window.packageCombo.GetCurSel(), -1);
    EXPECT_EQ(window.fileList.GetItemCount(), 0);

    choose("Logs");
    screen.setControlValue(MorvaneDlg::FileList, 0);
    boxes.setNextAnswer(box::AnswerYes);
    // A row is deleted from Logs first, so the restore can be seen in the rows afterwards.
    window.OnDelete();
    ASSERT_EQ(fileRows().size(), 1u);
    // The user restores Logs in the dialog.
    ScriptedScreen dialogScreen;
    screen.setNextDialog([&](Dialog& dialog) {
        auto& packages = dynamic_cast<ListPackage&>(dialog);
        packages.attach(&dialogScreen);
        packages.OnInitDialog();
        // Clicks the list and presses the mouse at (0, 0), then answers Yes to the question OK
        // asks. value_or gives Cancel if OK did not end the dialog.
        packages.OnListClicked();
        packages.list.OnLeftButtonDown(0, 0);
        boxes.setNextAnswer(box::AnswerYes);
        packages.OnOK();
        packages.attach(nullptr);
        return dialogScreen.endResult.value_or(CancelAnswer);
    });
    window.OnRestorePackages();
    // The package shown before, Logs, is shown again with both rows restored.
    EXPECT_EQ(window.packageCombo.GetWindowText(), "Logs");
    EXPECT_EQ(fileRows(), LogsFileRows);
    EXPECT_EQ(screen.busyDepth, 0);
}

TEST_F(PackageManagementTest, RestoreListPutsBackTheDefaultRulesOfTheSelectedTab)
{
    start();
    choose("Logs");
    // One rule is added on each tab, so restoring one tab's list can be seen to leave the other
    // tab's added rule in place.
    window.AddOrUpdateRow(true, "1", "C:\\tmp\\", "*.dmp", 0);
    showTab(1);
    window.AddOrUpdateRow(true, "", "HKEY_CURRENT_USER\\Software", "", 0);

    showTab(0);
    boxes.setNextAnswer(box::AnswerYes);
    window.OnRestoreList();
    EXPECT_EQ(boxes.texts().back(),
              "Are you sure you want to restore the file list of package 'Logs' to its default value? \n\n");
    EXPECT_EQ(fileRows(), LogsFileRows);
    // Still two registry rows, because restoring the file tab left the registry list alone.
    EXPECT_EQ(registryRows().size(), 2u);

    showTab(1);
    boxes.setNextAnswer(box::AnswerNo);
    // No keeps the registry list; the Yes after it restores the single default registry rule.
    window.OnRestoreList();
    EXPECT_EQ(boxes.texts().back(),
              "Are you sure you want to restore the registry list of package 'Logs' to its default value? \n\n");
    EXPECT_EQ(registryRows().size(), 2u);
    boxes.setNextAnswer(box::AnswerYes);
    window.OnRestoreList();
    EXPECT_EQ(registryRows(), (std::vector<std::string>{"HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvane"}));
    EXPECT_TRUE(screen.control(MorvaneDlg::RestoreListButton).visible);
}

TEST_F(PackageManagementTest, SelectPackagesOpensTheSelectionDialogAndSilencesTheSelectionQuestions)
{
    start();
    // Replaces the settings with a copy that has no SELECT PACKAGE section before the selection
    // dialog opens in mode 1.
    folder.write("Morvane Package/Current_Morvane.ini", "[CONFIGURATION]\r\nPerform FTP=1\r\n");
    screen.setNextDialog([](Dialog& dialog) {
        EXPECT_EQ(dynamic_cast<ListPackage&>(dialog).selectMode, 1);
        return CancelAnswer;
    });
    window.OnSelectPackages();
    EXPECT_EQ(window.selectionOpened, 1);

    // Once the selection dialog has been opened, Collect is expected to show no message box about
    // the selection.
    window.OnCollect();
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(PackageManagementTest, ResetPutsBackEveryDefaultAndShowsNoPackage)
{
    start();
    // Mine is created directly, so the reset must delete its current copy, drop it from the combo
    // and the selection, and show no package.
    window.CreatePackage("Mine");
    choose("Logs");
    window.OnReset();
    EXPECT_FALSE(platform::pathExists(store.CurrentPackagePath("Mine")));
    EXPECT_EQ(comboEntries(), (std::vector<std::string>{"Logs"}));
    EXPECT_EQ(window.packageCombo.GetCurSel(), -1);
    EXPECT_EQ(window.fileList.GetItemCount(), 0);
    EXPECT_EQ(selection(), "Logs*");
}
