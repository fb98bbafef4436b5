/*
 * Runs the store against the shipped store folder, copied into a fresh working folder and prepared
 * as on a first start. The tests check what ships: the settings values, the selection and what
 * each selected package gathers, and the registry rules of the main package. Each test gets its
 * own copy, so one test's writes cannot reach another.
 */
#include "store/PackageStore.h"

#include "platform/FileSystem.h"

#include "UnderWine.h"
#include "WorkingFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The store as the build lays it out for shipping: the Windows build's packages name Windows
// locations.
class DefaultStoreTest : public ::testing::Test {
protected:
    DefaultStoreTest()
    {
        fs::copy(testsupport::runtimeFolder() / "Morvane Package", folder.path() / "Morvane Package");
        // First-start preparation creates the Current_ copies that every test below reads through
        // the store's current paths.
        store.PrepareCurrentCopies();
    }

    testsupport::WorkingFolder folder;
    PackageStore store;
};

} // namespace

TEST_F(DefaultStoreTest, ShipsSettingsThatCollectLocallyUnderTheComputerName)
{
    const std::string file = store.CurrentSettingsPath();
    struct Case {
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"Local Directory", ".\\BugReports\\"},
        {"Perform FTP", "0"},
        {"Password Enable", "0"},
        {"Password Marker", "1"},
        {"Password Method", "ZipCrypto"},
        {"FTP Security", "None"},
        {"Mask Secrets", "0"},
        {"Computer Name", "1"},
        {"Registry Field", "NULL"},
        {"User Defined", "NULL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        std::string value;
        EXPECT_TRUE(store.ReadSetting(file, c.key, value));
        EXPECT_EQ(value, c.value);
    }
    // No FTP target ships: the user names one in Settings.
    std::string destination;
    EXPECT_FALSE(store.ReadSetting(file, "FTP Path", destination));
    EXPECT_FALSE(store.ReadSetting(file, "FTP Server", destination));

    std::string text;
    ASSERT_TRUE(platform::readFile(file, text));
    // The selection section must come after the configuration, and no '[' may follow its header,
    // so names appended to the selection land at the end of the file.
    EXPECT_GT(text.find("[SELECT PACKAGE]"), text.find("[CONFIGURATION]"));
    EXPECT_EQ(text.find('[', text.find("[SELECT PACKAGE]") + 1), std::string::npos);
}

TEST_F(DefaultStoreTest, SelectsEveryShippedPackageAndEachGathersSomething)
{
    std::string packages;
    // The count and the star-ended name list are both checked against the selection below.
    const int count = store.ListCurrentPackages(packages);
    EXPECT_GE(count, 3);

    std::string selection;
    int selected = 0;
    store.ReadSelection(store.CurrentSettingsPath(), selection, selected);
    EXPECT_EQ(selected, count);

    std::string name;
    for (int i = 0; i < selected; ++i) {
        // GetField splits the star list and returns the i-th field, here the i-th selected name.
        store.GetField(selection, i, '*', name);
        SCOPED_TRACE(name);
        const std::string file = store.CurrentPackagePath(name);
        EXPECT_TRUE(platform::pathExists(file));
        EXPECT_NE(packages.find(name + "*"), std::string::npos);

        int rules = 0;
        int existingFolders = 0;
        std::string rule;
        for (; store.ReadFileRule(rules, file, rule); ++rules) {
            std::string folderText;
            // Field 2 of a file rule "Filenum,Recursive,Directory,FileFormat" is its directory, so
            // only rules naming a folder that exists here are counted.
            if (platform::isFolder(store.GetField(rule, 2, ',', folderText)))
                ++existingFolders;
        }
        std::string keyPath;
        const bool registry = store.ReadRegistryRule(0, file, keyPath);
        if (testsupport::underWine() && name == "System Logs") {
            // Wine keeps none of Windows' logs folders: only a real Windows shows this package gather.
            EXPECT_GT(rules, 0);
            continue;
        }
        // A package counts as gathering something when one of its file rules names an existing
        // folder, or when it has at least one registry rule.
        EXPECT_TRUE(existingFolders > 0 || registry);
    }
}

TEST_F(DefaultStoreTest, NamesTheSampleRegistryKeys)
{
    const std::string file = store.CurrentPackagePath("Morvane");
    std::string keys;
    std::string keyPath;
    for (int i = 0; store.ReadRegistryRule(i, file, keyPath); ++i)
        keys += keyPath + "|";
    // Rules come back in their index order, each followed by the separator.
    EXPECT_EQ(keys, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvane|HKEY_CURRENT_USER\\Software\\Morvane|");
}
