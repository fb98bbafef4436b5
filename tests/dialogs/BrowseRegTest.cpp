/*
 * Drives the registry browser logic directly against a scripted screen and scripted message boxes,
 * with a .reg export in the working folder as the registry it reads. The fixture writes Hive in
 * SetUp. open() sets valueMode, attaches the screen and calls OnInitDialog, in that order.
 * select() walks from My Computer by item text and calls OnSelChanged at each step, as a user
 * opening keys would. Items are addressed by index into browser.items(); item 0 is My Computer and
 * each item lists its children as indices. The tests cover the first tree, when keys are read,
 * what key and value mode list, how OK checks the choice and the result paths.
 */
#include "BrowseReg.h"
#include "ScriptedMessageBoxes.h"
#include "ScriptedScreen.h"

#include "WorkingFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Hive has one key holding a default value, values of several kinds and a subkey, plus a key
// literally named "My Computer" and a second key SYSTEM directly under HKEY_LOCAL_MACHINE.
constexpr char Hive[] = "Windows Registry Editor Version 5.00\r\n"
                        "\r\n"
                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor]\r\n"
                        "@=\"the default value is not listed\"\r\n"
                        "\"Id\"=\"PC-7\"\r\n"
                        "\"Slash\"=\"a/b\"\r\n"
                        "\"Empty\"=\"\"\r\n"
                        "\"Count\"=dword:00000010\r\n"
                        "\"LogPath\"=hex(2):25,00,54,00,25,00,00,00\r\n"
                        "\"Names\"=hex(7):61,00,00,00,00,00\r\n"
                        "\"Blob\"=hex:01,02\r\n"
                        "\"Stamp\"=hex(b):01,00,00,00,00,00,00,00\r\n"
                        "\r\n"
                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Settings]\r\n"
                        "\r\n"
                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\My Computer]\r\n"
                        "\r\n"
                        "[HKEY_LOCAL_MACHINE\\SYSTEM]\r\n";

// Error text expected when OK is pressed in value mode on something that is not an acceptable
// value.
constexpr char InvalidRegistryPath[] = "Missing or invalid value in Registry Path";

class BrowseRegTest : public ::testing::Test {
protected:
    // The folder member is constructed before SetUp runs, so every test starts with the same
    // registry file in its own working folder.
    void SetUp() override { folder.write("MorvaneRegistry.reg", Hive); }

    void open(int valueMode)
    {
        // 1 lists values as well as keys and 0 lists keys only, as the tests below show.
        browser.valueMode = valueMode;
        browser.attach(&screen);
        browser.OnInitDialog();
    }

    // The child of an item with this text; -1 when there is none.
    int child(int parent, const std::string& text) const
    {
        // children holds indices into items(); the cast is needed because the vector is indexed by
        // size_t. With duplicate texts, the first match is returned.
        for (int index : browser.items()[static_cast<std::size_t>(parent)].children) {
            if (browser.items()[static_cast<std::size_t>(index)].text == text)
                return index;
        }
        return -1;
    }

    // Selects each item of the path below "My Computer" in turn, as the user opens it.
    int select(std::initializer_list<const char*> path)
    {
        // Starts at My Computer, index 0. Selecting it reads nothing, because the five roots
        // already exist after OnInitDialog.
        int item = 0;
        browser.OnSelChanged(item);
        for (const char* text : path) {
            item = child(item, text);
            EXPECT_NE(item, -1) << text;
            // Returning here keeps the next step from indexing items() with -1.
            if (item == -1)
                return -1;
            // Selecting a key reads its children, which makes the next name in the path findable.
            browser.OnSelChanged(item);
        }
        return item;
    }

    std::vector<std::string> childTexts(int item) const
    {
        std::vector<std::string> texts;
        for (int index : browser.items()[static_cast<std::size_t>(item)].children)
            texts.push_back(browser.items()[static_cast<std::size_t>(index)].text);
        return texts;
    }

    // The PathField text on the scripted screen, which OnSelChanged fills in.
    std::string pathField() const { return screen.control(BrowseReg::PathField).text; }

    testsupport::WorkingFolder folder;
    PackageStore store;
    ScriptedMessageBoxes boxes;
    ScriptedScreen screen;
    // Declared last because members are initialised in declaration order, and it needs store and
    // boxes to exist first.
    BrowseReg browser{store, &boxes};
};

TEST_F(BrowseRegTest, OpensWithMyComputerAndTheFiveRootsOnly)
{
    open(0);
    const auto& items = browser.items();
    // Exactly six items: My Computer and the five roots. Nothing has been read from the file yet.
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0].text, "My Computer");
    EXPECT_EQ(items[0].image, BrowseReg::Computer);
    EXPECT_EQ(items[0].selectedImage, BrowseReg::Computer);
    EXPECT_EQ(childTexts(0), (std::vector<std::string>{"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                                       "HKEY_USERS", "HKEY_CURRENT_CONFIG"}));
    for (int root : items[0].children) {
        EXPECT_EQ(items[static_cast<std::size_t>(root)].image, BrowseReg::ClosedFolder);
        EXPECT_EQ(items[static_cast<std::size_t>(root)].selectedImage, BrowseReg::OpenFolder);
    }
    EXPECT_EQ(pathField(), "");
    // A depth of 0 means every busy state begun during OnInitDialog was ended.
    EXPECT_EQ(screen.busyDepth, 0);
}

TEST_F(BrowseRegTest, SelectingARootShowsItsPathReadsItsKeysAndKeyModeReturnsIt)
{
    open(0);
    const int machine = select({"HKEY_LOCAL_MACHINE"});
    // The shown path starts with My Computer and ends with a backslash for a key.
    EXPECT_EQ(pathField(), "My Computer\\HKEY_LOCAL_MACHINE\\");
    // Only direct subkeys are listed: SOFTWARE, which covers the Vendor keys, and SYSTEM, each
    // once.
    EXPECT_EQ(childTexts(machine), (std::vector<std::string>{"SOFTWARE", "SYSTEM"}));
    browser.OnOK();
    EXPECT_EQ(screen.endResult, box::AnswerOk);
    // The result drops the My Computer part but keeps the trailing backslash in key mode.
    EXPECT_EQ(browser.resultPath, "HKEY_LOCAL_MACHINE\\");
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(BrowseRegTest, AKeyIsReadOnceButAKeyWithoutChildrenIsReadAtEachSelection)
{
    open(0);
    const int machine = select({"HKEY_LOCAL_MACHINE"});
    const int user = select({"HKEY_CURRENT_USER"});
    EXPECT_TRUE(childTexts(user).empty());

    // Adds HARDWARE under HKEY_LOCAL_MACHINE and Software under HKEY_CURRENT_USER. Selecting each
    // key again then shows which key is read again and which is not.
    folder.write("MorvaneRegistry.reg", std::string(Hive) + "\r\n[HKEY_LOCAL_MACHINE\\HARDWARE]\r\n"
                                                            "\r\n[HKEY_CURRENT_USER\\Software]\r\n");
    browser.OnSelChanged(machine);
    // Selecting twice shows that a repeated selection does not read the key again either.
    browser.OnSelChanged(machine);
    EXPECT_EQ(childTexts(machine), (std::vector<std::string>{"SOFTWARE", "SYSTEM"}));
    browser.OnSelChanged(user);
    EXPECT_EQ(childTexts(user), (std::vector<std::string>{"Software"}));
}

TEST_F(BrowseRegTest, ValueModeListsNamedValuesAfterTheSubKeysWithTheImageOfTheirType)
{
    open(1);
    const int vendor = select({"HKEY_LOCAL_MACHINE", "SOFTWARE", "Vendor"});
    // Values follow the subkeys in file order. The default "@" value is not among them.
    ASSERT_EQ(childTexts(vendor), (std::vector<std::string>{"Settings", "Id", "Slash", "Empty", "Count", "LogPath",
                                                            "Names", "Blob", "Stamp"}));
    struct Case {
        const char* name;
        int image;
    };
    // Each child's image follows its kind: ClosedFolder for the subkey, and TextValue or
    // BinaryValue for each value as listed here.
    const Case cases[] = {
        {"Settings", BrowseReg::ClosedFolder}, {"Id", BrowseReg::TextValue},       {"Count", BrowseReg::BinaryValue},
        {"LogPath", BrowseReg::TextValue},     {"Names", BrowseReg::TextValue},    {"Blob", BrowseReg::BinaryValue},
        {"Stamp", BrowseReg::BinaryValue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& item = browser.items()[static_cast<std::size_t>(child(vendor, c.name))];
        EXPECT_EQ(item.image, c.image);
        // Before it is selected, every child has OpenFolder as its selected image.
        EXPECT_EQ(item.selectedImage, BrowseReg::OpenFolder);
    }

    const int count = child(vendor, "Count");
    browser.OnSelChanged(count);
    EXPECT_EQ(pathField(), "My Computer\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Count");
    // Once a value is selected, its selected image becomes the image of its own kind, and
    // selecting it adds no children.
    EXPECT_EQ(browser.items()[static_cast<std::size_t>(count)].selectedImage, BrowseReg::BinaryValue);
    EXPECT_TRUE(browser.items()[static_cast<std::size_t>(count)].children.empty());
}

TEST_F(BrowseRegTest, KeyModeListsKeysOnly)
{
    open(0);
    const int vendor = select({"HKEY_LOCAL_MACHINE", "SOFTWARE", "Vendor"});
    EXPECT_EQ(childTexts(vendor), (std::vector<std::string>{"Settings"}));
    browser.OnOK();
    EXPECT_EQ(browser.resultPath, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\");
}

TEST_F(BrowseRegTest, ValueModeAcceptsOnlyAReadableValueWhoseDataIsAValidName)
{
    struct Case {
        const char* name;
        std::initializer_list<const char*> path;
        std::string message; // empty: accepted
    };
    // The Slash and Empty cases name the offending character in the message; for Empty nothing
    // stands between the quotes.
    const Case cases[] = {
        {"text", {"HKEY_LOCAL_MACHINE", "SOFTWARE", "Vendor", "Id"}, ""},
        {"number", {"HKEY_LOCAL_MACHINE", "SOFTWARE", "Vendor", "Count"}, ""},
        {"a slash in the data", {"HKEY_LOCAL_MACHINE", "SOFTWARE", "Vendor", "Slash"},
         "Invalid character '/' in the machine ID held by this registry value."},
        {"empty data", {"HKEY_LOCAL_MACHINE", "SOFTWARE", "Vendor", "Empty"},
         "Invalid character '' in the machine ID held by this registry value."},
        {"a kind that cannot be read", {"HKEY_LOCAL_MACHINE", "SOFTWARE", "Vendor", "LogPath"}, InvalidRegistryPath},
        {"a key", {"HKEY_LOCAL_MACHINE", "SOFTWARE", "Vendor"}, InvalidRegistryPath},
        {"nothing below My Computer", {}, InvalidRegistryPath},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedScreen caseScreen;
        ScriptedMessageBoxes caseBoxes;
        // A new screen, box list and browser for each case, so shown boxes and end results do not
        // carry over. The third argument, 1, selects value mode.
        BrowseReg caseBrowser(store, &caseBoxes, 1);
        caseBrowser.attach(&caseScreen);
        caseBrowser.OnInitDialog();
        int item = 0;
        caseBrowser.OnSelChanged(item);
        for (const char* text : c.path) {
            int next = -1;
            // The lookup is written out because child() reads the fixture's browser, not
            // caseBrowser. Unlike child(), it keeps the last match.
            for (int index : caseBrowser.items()[static_cast<std::size_t>(item)].children) {
                if (caseBrowser.items()[static_cast<std::size_t>(index)].text == text)
                    next = index;
            }
            // ASSERT returns from the whole test, so a missing name also skips the remaining
            // cases.
            ASSERT_NE(next, -1) << text;
            item = next;
            caseBrowser.OnSelChanged(item);
        }
        caseBrowser.OnOK();
        if (c.message.empty()) {
            EXPECT_EQ(caseScreen.endResult, box::AnswerOk);
            EXPECT_TRUE(caseBoxes.shown().empty());
        } else {
            // A refused OK leaves endResult unset, so the dialog stays open.
            EXPECT_FALSE(caseScreen.endResult.has_value());
            ASSERT_EQ(caseBoxes.shown().size(), 1u);
            EXPECT_EQ(caseBoxes.shown()[0].caption, "Error");
            EXPECT_EQ(caseBoxes.shown()[0].text, c.message);
        }
    }
}

TEST_F(BrowseRegTest, ValueModeReturnsTheValuePathWithoutMyComputer)
{
    open(1);
    select({"HKEY_LOCAL_MACHINE", "SOFTWARE", "Vendor", "Id"});
    browser.OnOK();
    EXPECT_EQ(screen.endResult, box::AnswerOk);
    EXPECT_EQ(browser.resultPath, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Id");
}

TEST_F(BrowseRegTest, MyComputerReadsNothingAndGivesAnEmptyKeyPath)
{
    open(0);
    browser.OnSelChanged(0);
    // My Computer shows "My Computer\\" and adds no items, so the count stays 6.
    EXPECT_EQ(pathField(), "My Computer\\");
    EXPECT_EQ(browser.items().size(), 6u);
    browser.OnOK();
    EXPECT_EQ(screen.endResult, box::AnswerOk);
    // Key mode accepts My Computer and returns an empty path.
    EXPECT_EQ(browser.resultPath, "");
}

TEST_F(BrowseRegTest, AKeyNamedMyComputerKeepsItsPlaceInThePath)
{
    open(0);
    select({"HKEY_LOCAL_MACHINE", "SOFTWARE", "My Computer"});
    browser.OnOK();
    // Only the leading My Computer is dropped; a key with the same name deeper in the path stays.
    EXPECT_EQ(browser.resultPath, "HKEY_LOCAL_MACHINE\\SOFTWARE\\My Computer\\");
}

TEST_F(BrowseRegTest, CancelEndsTheDialogAsCancel)
{
    open(0);
    browser.OnCancel();
    // The test takes 2 as the Cancel result.
    EXPECT_EQ(screen.endResult, 2);
}

} // namespace
