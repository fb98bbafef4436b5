// The main window's package commands walked through with their real dialogs, each on a scripted
// screen of its own, and the store files read back after each flow.
#include "AddUpdateLine.h"
#include "MainWindowFixture.h"
#include "NewPackage.h"

#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Settings that select Morvane as entry 0 of the SELECT PACKAGE section, with CRLF line endings,
// so selection() starts from "Morvane*".
constexpr char DefaultSettings[] = "[CONFIGURATION]\r\nComputer Name=1\r\n\r\n[SELECT PACKAGE]\r\n0)Name=Morvane\r\n";

// Reads the shipped package in binary mode so its CRLF endings reach the store unchanged. A file
// that cannot be opened yields an empty string, which the check in SetUp then rejects.
std::string shippedMorvanePackage()
{
    std::ifstream file(testsupport::sourceFolder() / "data" / "Morvane Package" / "package_Morvane.ini",
                       std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The shipped Morvane package and default settings that select it; the window is started, so
// the store holds their current copies.
class PackageFlowsTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        const std::string shipped = shippedMorvanePackage();
        // The relative-folder test depends on shipped row 0 holding '.\\'. If the shipped file
        // changes, the run stops here instead of failing later for an unclear reason.
        ASSERT_NE(shipped.find("0)Directory=.\\"), std::string::npos);
        folder.write("Morvane Package/Morvane.ini", DefaultSettings);
        folder.write("Morvane Package/package_Morvane.ini", shipped);
        window.OnInitDialog();
    }

    // The next rule dialog opens on a screen of its own, where the script fills it as a user
    // would and presses OK; every box it shows is answered, and Cancel follows a refusal.
    void nextRuleDialog(std::function<void(AddUpdateLine&, ScriptedScreen&)> fill)
    {
        // The lambda keeps its own copy of fill because it runs later, when the window opens its
        // next dialog. The dialog gets its own ScriptedScreen so its controls and end result stay
        // apart from the window's screen. It is detached before own goes out of scope at the
        // return.
        screen.setNextDialog([this, fill](Dialog& dialog) {
            auto& rule = dynamic_cast<AddUpdateLine&>(dialog);
            ScriptedScreen own;
            rule.attach(&own);
            rule.OnInitDialog();
            fill(rule, own);
            rule.OnOK();
            // OnOK sets no end result when it refuses the input. OnCancel then ends the dialog, so
            // the dereference below has a value and the window gets whatever OnCancel set.
            if (!own.endResult)
                rule.OnCancel();
            rule.attach(nullptr);
            return *own.endResult;
        });
    }

    // Runs the new-package dialog the same way nextRuleDialog runs the rule dialog. The whole name
    // is typed at once, and OnNameChanged is called as the edit box would signal it.
    void nextNewPackageDialog(const std::string& typed)
    {
        screen.setNextDialog([this, typed](Dialog& dialog) {
            auto& name = dynamic_cast<NewPackage&>(dialog);
            ScriptedScreen own;
            name.attach(&own);
            name.OnInitDialog();
            own.setControlText(NewPackage::PackageNameField, typed);
            name.OnNameChanged();
            name.OnOK();
            if (!own.endResult)
                name.OnCancel();
            name.attach(nullptr);
            return *own.endResult;
        });
    }

    std::string storeFile(const std::string& name) const { return folder.read("Morvane Package/" + name); }

    // Sorting makes the expected lists independent of directory order. std::sort compares bytes,
    // so 'Current_Package_Spaced.ini' comes before 'Current_package_Morvane.ini' because 'P' sorts
    // before 'p'.
    std::vector<std::string> storeNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path() / "Morvane Package"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

};

} // namespace

TEST_F(PackageFlowsTest, ARuleWhoseFolderOrFileFormatHoldsACommaIsRefusedAndNothingIsStored)
{
    struct Case {
        const char* name;
        const char* folder;
        const char* typedFormat;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"a comma in the folder", "C:\\a,b\\", "*.log", {"Invalid character ',' in Folder field."}},
        // Pointed out once as it is typed, and again by OK.
        {"a comma in the file format", "C:\\var\\log\\", "a,b.log",
         {"Invalid character ',' in File Format field.", "Invalid character ',' in File Format field."}},
    };
    choose("Morvane");
    // Captured once before the loop. Each refused rule must leave these exact bytes, so anything
    // the first case stored would also fail the second case.
    const std::string before = storeFile("Current_package_Morvane.ini");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        nextRuleDialog([&c](AddUpdateLine& rule, ScriptedScreen& own) {
            own.setControlText(AddUpdateLine::FolderField, c.folder);
            std::string typed;
            // Typing "a,b.log" sends seven change notifications, and six of them contain the
            // comma. Even so, only one report from typing is expected, so the dialog must not
            // repeat the message for every keystroke.
            for (char key : std::string(c.typedFormat)) {
                typed += key;
                own.setControlText(AddUpdateLine::FileFormatField, typed);
                rule.OnFileFormatChanged();
            }
        });
        window.OnAdd();
        EXPECT_EQ(boxes.texts(), c.messages);
        EXPECT_EQ(window.fileList.GetItemCount(), 2);
        EXPECT_EQ(storeFile("Current_package_Morvane.ini"), before);
    }
}

TEST_F(PackageFlowsTest, AShippedRuleWithARelativeFolderUpdatesUnchanged)
{
    choose("Morvane");
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        screen.setControlValue(MorvaneDlg::FileList, row);
        const std::string folderShown = window.fileList.GetItemText(row, 3);
        nextRuleDialog([](AddUpdateLine&, ScriptedScreen&) {});
        window.OnUpdate();
        // The streamed front() is evaluated only when the expectation fails, which is when the
        // list is not empty, so it never reads an empty vector.
        EXPECT_TRUE(boxes.texts().empty()) << boxes.texts().front();
        EXPECT_EQ(window.fileList.GetItemText(row, 3), folderShown);
    }
    const std::string stored = storeFile("Current_package_Morvane.ini");
    EXPECT_NE(stored.find("0)Directory=.\\\r\n0)FileFormat=MorvaneLog.txt\r\n"), std::string::npos);
    EXPECT_NE(stored.find("1)Directory=.\\Morvane Package\\\r\n1)FileFormat=Current_Morvane.ini\r\n"),
              std::string::npos);

    // A folder that is neither a drive path nor relative to the working folder is still refused.
    screen.setControlValue(MorvaneDlg::FileList, 0);
    // 'logs\\' has no drive and does not start with '.\\'. The update is therefore expected to be
    // refused, and the stored bytes must stay as saved above.
    nextRuleDialog([](AddUpdateLine&, ScriptedScreen& own) { own.setControlText(AddUpdateLine::FolderField, "logs\\"); });
    window.OnUpdate();
    EXPECT_EQ(boxes.texts().back(), "Missing or invalid value in the Folder field.");
    EXPECT_EQ(storeFile("Current_package_Morvane.ini"), stored);
}

TEST_F(PackageFlowsTest, ANewPackageNamedWithBlanksAroundItIsOnePackageFromCreationToDeletion)
{
    nextNewPackageDialog("  Spaced  ");
    // The name's blanks are trimmed before use: the store gains Current_Package_Spaced.ini, the
    // combo shows 'Spaced', and the selection gains 'Spaced*' after 'Morvane*'.
    window.OnNewPackage();
    EXPECT_TRUE(boxes.texts().empty());
    EXPECT_EQ(storeNames(), (std::vector<std::string>{"Current_Morvane.ini", "Current_Package_Spaced.ini",
                                                      "Current_package_Morvane.ini", "Morvane.ini",
                                                      "package_Morvane.ini"}));
    EXPECT_EQ(window.packageCombo.GetWindowText(), "Spaced");
    EXPECT_EQ(selection(), "Morvane*Spaced*");

    nextRuleDialog([](AddUpdateLine& rule, ScriptedScreen& own) {
        own.setControlText(AddUpdateLine::FolderField, "C:\\var\\log\\");
        own.setControlText(AddUpdateLine::FileFormatField, "*.log");
        rule.OnFileFormatChanged();
    });
    window.OnAdd();
    EXPECT_NE(storeFile("Current_Package_Spaced.ini").find("0)Directory=C:\\var\\log\\"), std::string::npos);
    // Still five files, so the rule went into the existing Spaced file and not into a new file
    // under a padded name.
    EXPECT_EQ(storeNames().size(), 5u);

    boxes.setNextAnswer(box::AnswerYes);
    window.OnDeletePackage();
    EXPECT_FALSE(folder.exists("Morvane Package/Current_Package_Spaced.ini"));
    EXPECT_EQ(selection(), "Morvane*");
    EXPECT_EQ(comboEntries(), (std::vector<std::string>{"Morvane"}));
}

TEST_F(PackageFlowsTest, APackageFileAlreadyNamedWithBlanksIsListedUnderItsRealNameAndCanBeDeleted)
{
    folder.write("Morvane Package/Current_Package_ Spaced .ini",
                 "[FILES]\r\n0)Filenum=1\r\n0)Directory=C:\\tmp\\\r\n0)FileFormat=a.txt\r\n0)Recursive=0\r\n");
    // The selection holds the name as written; it reads back trimmed.
    folder.write("Morvane Package/Current_Morvane.ini",
                 std::string(DefaultSettings) + "1)Name= Spaced \r\n");
    window.FillPackageCombo();
    // Entries are listed by the names as written, and ' Spaced ' comes before 'Morvane' because a
    // blank sorts ahead of letters.
    EXPECT_EQ(comboEntries(), (std::vector<std::string>{" Spaced ", "Morvane"}));

    choose(" Spaced ");
    EXPECT_EQ(window.fileList.GetItemText(0, 3), "C:\\tmp\\");
    boxes.setNextAnswer(box::AnswerYes);
    window.OnDeletePackage();
    // The question quotes the name with its blanks. Because this package has no default copy, the
    // question also warns that it cannot be restored.
    EXPECT_EQ(boxes.texts(),
              (std::vector<std::string>{" Are you sure you want to delete package ' Spaced '?\n This package cannot be "
                                        "restored.\n\n"}));
    EXPECT_FALSE(folder.exists("Morvane Package/Current_Package_ Spaced .ini"));
    EXPECT_EQ(selection(), "Morvane*");
    EXPECT_EQ(comboEntries(), (std::vector<std::string>{"Morvane"}));
}
