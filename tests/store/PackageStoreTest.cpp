/*
 * Tests the package store's file handling, each test in a fresh working folder. The tests cover
 * forming store paths; reading settings, rules and the selection from INI text; and listing
 * packages. They also cover preparing and restoring the Current_ copies from the defaults and
 * rewriting the settings and package files. Files are written and read as raw bytes, so cases can
 * compare exact line breaks and file names. A current package is found whatever the letter case of
 * its file name. A rewrite on a read-only file reports false and leaves the bytes as they were.
 */
#include "store/PackageStore.h"

#include "platform/Profile.h"

#include "FileSizeLimit.h"
#include "WorkingFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

// The store folder as the working folder sees it, with a forward slash; path() below names the
// same files as the store spells them.
const std::string Store = "Morvane Package/";

class PackageStoreTest : public ::testing::Test {
protected:
    void write(const std::string& name, const std::string& bytes) { folder.write(Store + name, bytes); }
    std::string read(const std::string& name) const { return folder.read(Store + name); }
    // Prefixes PackageStore::StoreFolder, the form the store's own path methods return, for files
    // that have no path method, such as a missing one.
    std::string path(const std::string& name) const { return std::string(PackageStore::StoreFolder) + name; }

    // Sorted by byte value, so capitals come first: "Current_PACKAGE_Logs.INI" sorts before
    // "Current_package_Lab.ini".
    std::vector<std::string> storeNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.path() / Store))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    void makeReadOnly(const std::string& name)
    {
        // 0444 clears every write bit; this is how the tests make a rewrite fail.
        fs::permissions(folder.path() / Store / name, fs::perms(0444));
    }

    bool writable(const std::string& name) const
    {
        // Only the owner's write bit is checked.
        return (fs::status(folder.path() / Store / name).permissions() & fs::perms::owner_write) != fs::perms::none;
    }

    testsupport::WorkingFolder folder;
    PackageStore store;
};

} // namespace

TEST_F(PackageStoreTest, FormsStorePaths)
{
    std::string settings;
    // This overload also fills its argument with the path it returns.
    EXPECT_EQ(store.CurrentSettingsPath(settings), ".\\Morvane Package\\Current_Morvane.ini");
    EXPECT_EQ(settings, ".\\Morvane Package\\Current_Morvane.ini");
    EXPECT_EQ(store.DefaultPackagePath("Lab"), ".\\Morvane Package\\package_Lab.ini");
    EXPECT_EQ(store.CurrentPackagePath("Lab"), ".\\Morvane Package\\Current_Package_Lab.ini");
}

TEST_F(PackageStoreTest, ReadsSettingsAbsentWhenEmpty)
{
    write("Current_Morvane.ini", "[CONFIGURATION]\r\nFTP Path=\r\nFTP Server=ftp.example\r\nLong=" +
                                     std::string(5000, 'x') + "\r\n");
    // An empty value counts as absent and key names match in any case. A long value is cut: 5000
    // characters come back as 3999.
    const std::string file = store.CurrentSettingsPath();
    std::string value = "stale";
    EXPECT_FALSE(store.ReadSetting(file, "FTP Path", value));
    EXPECT_EQ(value, "");
    EXPECT_TRUE(store.ReadSetting(file, "ftp server", value));
    EXPECT_EQ(value, "ftp.example");
    EXPECT_TRUE(store.ReadSetting(file, "Long", value));
    EXPECT_EQ(value, std::string(3999, 'x'));
    value = "stale";
    // A missing file also reports false and empties the output rather than leaving it stale.
    EXPECT_FALSE(store.ReadSetting(path("missing.ini"), "FTP Server", value));
    EXPECT_EQ(value, "");
}

TEST_F(PackageStoreTest, ReadsFileRulesUpToTheFirstAbsentFilenum)
{
    // A rule reads as "Filenum,Recursive,Directory,FileFormat", with Filenum cut to three
    // characters and Recursive to one, so "1234" and "10" read as "123" and "1". Rule 1 shows that
    // a missing Directory or FileFormat stays an empty field.
    write("Current_Package_Lab.ini",
          "\r\n\r\n\r\n\r\n[FILES]\r\n"
          "0)Filenum=1234\r\n0)Directory=C:\\var\\log\\\r\n0)FileFormat=*.log\r\n0)Recursive=10\r\n"
          "1)Filenum=5\r\n1)Recursive=1\r\n"
          "3)Filenum=9\r\n3)Directory=C:\\never\\\r\n3)FileFormat=x\r\n3)Recursive=0\r\n"
          "\r\n\r\n\r\n[REGISTRY]\r\n0)HKEY=HKEY_CURRENT_USER\\Software\\Morvane\r\n1)HKEY=\r\n2)HKEY=never\r\n");
    // A rule whose Filenum is empty counts as absent even though its other lines are present.
    write("Current_Package_Gap.ini", "[FILES]\r\n0)Filenum=\r\n0)Directory=C:\\etc\\\r\n0)FileFormat=*.conf\r\n");
    const std::string lab = store.CurrentPackagePath("lab");

    struct Case {
        int number;
        bool found;
        const char* rule;
        const char* location;
    };
    // The location is the rule's last two fields. Rule 2 is absent, so both outputs stay as they
    // were. Rule 3 still reads when asked for by number, but a reader counting up from 0 stops at
    // 2.
    const Case cases[] = {
        {0, true, "123,1,C:\\var\\log\\,*.log", "C:\\var\\log\\,*.log"},
        {1, true, "5,1,,", ","},
        {2, false, "untouched", "untouched"},
        {3, true, "9,0,C:\\never\\,x", "C:\\never\\,x"}, // present, but a reader stops at 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        std::string rule = "untouched";
        std::string location = "untouched";
        EXPECT_EQ(store.ReadFileRule(c.number, lab, rule), c.found);
        EXPECT_EQ(store.ReadFileRuleLocation(c.number, lab, location), c.found);
        EXPECT_EQ(rule, c.rule);
        EXPECT_EQ(location, c.location);
    }

    std::string rule = "untouched";
    EXPECT_FALSE(store.ReadFileRule(0, store.CurrentPackagePath("Gap"), rule));
    EXPECT_EQ(rule, "untouched");

    std::string key = "untouched";
    EXPECT_TRUE(store.ReadRegistryRule(0, lab, key));
    EXPECT_EQ(key, "HKEY_CURRENT_USER\\Software\\Morvane");
    key = "untouched";
    // An empty HKEY value counts as absent, like an empty Filenum.
    EXPECT_FALSE(store.ReadRegistryRule(1, lab, key));
    EXPECT_EQ(key, "untouched");
}

TEST_F(PackageStoreTest, ReadsTheSelectionAsAStarList)
{
    // Selection entries are cut to 119 characters, and each gets a trailing star. Entry 3 is never
    // reached because numbering stops at the missing entry 2.
    write("Current_Morvane.ini", "[CONFIGURATION]\r\nComputer Name=1\r\n[SELECT PACKAGE]\r\n"
                                 "0)Name=System Logs\r\n1)Name=" + std::string(200, 'n') + "\r\n3)Name=never\r\n");
    write("NoSelection.ini", "[CONFIGURATION]\r\nComputer Name=1\r\n");
    const std::string file = store.CurrentSettingsPath();

    std::string entry = "untouched";
    EXPECT_TRUE(store.ReadSelectionEntry(1, file, entry));
    EXPECT_EQ(entry, std::string(119, 'n') + "*");
    entry = "untouched";
    EXPECT_FALSE(store.ReadSelectionEntry(2, file, entry));
    EXPECT_EQ(entry, "untouched");

    std::string list;
    int count = -1;
    // ReadSelection joins the entries into one star list and counts them: "System Logs*" plus the
    // cut name gives a count of 2.
    EXPECT_TRUE(store.ReadSelection(file, list, count));
    EXPECT_EQ(list, "System Logs*" + std::string(119, 'n') + "*");
    EXPECT_EQ(count, 2);

    list = "untouched";
    // Without a selection section the call still succeeds; it sets the count to 0 and leaves the
    // list untouched.
    EXPECT_TRUE(store.ReadSelection(path("NoSelection.ini"), list, count));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(list, "untouched");
}

TEST_F(PackageStoreTest, ListsCurrentPackagesWhateverTheLetterCaseOfTheirPrefix)
{
    // The prefix and the ".ini" ending match in any letter case. Left out are default packages,
    // the settings file, other endings, names holding a star, an empty name, and the folder made
    // below.
    write("Current_Package_Alpha.ini", "");
    write("CURRENT_PACKAGE_Beta.INI", "");
    write("current_package_gamma.ini", "");
    write("package_Delta.ini", "");
    write("Current_Morvane.ini", "");
    write("Current_Package_Notes.txt", "");
    write("Current_Package_Bad*Name.ini", "");
    write("Current_Package_.ini", "");
    fs::create_directory(folder.path() / Store / "Current_Package_Folder.ini");

    std::string stars = "untouched";
    // The star list ends every name with a star, while the comma list only puts commas between
    // names.
    EXPECT_EQ(store.ListCurrentPackages(stars), 3);
    EXPECT_EQ(stars, "Alpha*Beta*gamma*");
    std::string commas = "untouched";
    EXPECT_EQ(store.ListCurrentPackageNames(commas), 3);
    EXPECT_EQ(commas, "Alpha,Beta,gamma");
}

TEST_F(PackageStoreTest, ListingWithoutPackagesOrFolder)
{
    std::string stars = "untouched";
    std::string commas = "untouched";
    // With no store folder, neither output is touched.
    EXPECT_EQ(store.ListCurrentPackages(stars), 0);
    EXPECT_EQ(store.ListCurrentPackageNames(commas), 0);
    EXPECT_EQ(stars, "untouched");
    EXPECT_EQ(commas, "untouched");

    write("package_Lab.ini", "");
    // With a folder that holds only default packages, the star list stays as it was while the
    // comma list is emptied.
    EXPECT_EQ(store.ListCurrentPackages(stars), 0);
    EXPECT_EQ(store.ListCurrentPackageNames(commas), 0);
    EXPECT_EQ(stars, "untouched");
    EXPECT_EQ(commas, "");
}

TEST_F(PackageStoreTest, ListsNamesOneByOneAsTheirFilesSpellThem)
{
    write("Current_Package_ Spaced .ini", "");
    write("current_package_a,b.ini", "");
    write("package_Default.ini", "");
    write("PACKAGE_ Shipped .INI", "");
    write("package_Bad*Name.ini", "");
    write("package_.ini", "");
    using Listing = bool (PackageStore::*)(std::vector<std::string>&) const;
    struct Case {
        const char* name;
        Listing list;
        std::vector<std::string> names;
    };
    // The vector forms keep spaces and commas in names just as the file names spell them. Names
    // are sorted before comparing, because listing order is not checked.
    const Case cases[] = {
        {"current packages", &PackageStore::ListCurrentPackageNames, {" Spaced ", "a,b"}},
        {"default packages", &PackageStore::ListDefaultPackageNames, {" Shipped ", "Default"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> names = {"untouched"};
        ASSERT_TRUE((store.*c.list)(names));
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.names);
    }

    // With the folder gone, both listings report false and leave the vector as it was.
    fs::remove_all(folder.path() / Store);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> names = {"untouched"};
        EXPECT_FALSE((store.*c.list)(names));
        EXPECT_EQ(names, (std::vector<std::string>{"untouched"}));
    }
}

TEST_F(PackageStoreTest, PrepareCurrentCopiesOnAFirstStartCopiesTheDefaultsWritable)
{
    write("Morvane.ini", "[CONFIGURATION]\r\nComputer Name=1\r\n");
    write("package_Lab.ini", "[FILES]\r\n0)Filenum=1\r\n");
    write("PACKAGE_Logs.INI", "[FILES]\r\n0)Filenum=2\r\n");
    makeReadOnly("Morvane.ini");
    makeReadOnly("package_Lab.ini");

    // On a first start, with no current settings, the settings default and every default package
    // are copied. Each copy is named "Current_" plus the default's own file name in its own letter
    // case. Copies are writable even when the default is read-only.
    store.PrepareCurrentCopies();
    EXPECT_EQ(storeNames(), (std::vector<std::string>{"Current_Morvane.ini", "Current_PACKAGE_Logs.INI",
                                                      "Current_package_Lab.ini", "Morvane.ini", "PACKAGE_Logs.INI",
                                                      "package_Lab.ini"}));
    EXPECT_EQ(read("Current_Morvane.ini"), "[CONFIGURATION]\r\nComputer Name=1\r\n");
    EXPECT_EQ(read("Current_package_Lab.ini"), "[FILES]\r\n0)Filenum=1\r\n");
    EXPECT_TRUE(writable("Current_Morvane.ini"));
    EXPECT_TRUE(writable("Current_package_Lab.ini"));
}

TEST_F(PackageStoreTest, PrepareCurrentCopiesWithCurrentSettingsOnlyMakesCurrentFilesWritable)
{
    write("Morvane.ini", "[CONFIGURATION]\r\nComputer Name=1\r\n");
    write("current_morvane.ini", "edited");
    write("package_Lab.ini", "[FILES]\r\n0)Filenum=1\r\n");
    write("Current_Package_Mine.ini", "mine");
    makeReadOnly("current_morvane.ini");
    makeReadOnly("Current_Package_Mine.ini");

    // Current settings already exist here, found in lower case, so nothing is copied and the
    // existing current files are only made writable.
    store.PrepareCurrentCopies();
    EXPECT_EQ(storeNames(), (std::vector<std::string>{"Current_Package_Mine.ini", "Morvane.ini",
                                                      "current_morvane.ini", "package_Lab.ini"}));
    EXPECT_EQ(read("current_morvane.ini"), "edited");
    EXPECT_TRUE(writable("current_morvane.ini"));
    EXPECT_TRUE(writable("Current_Package_Mine.ini"));
}

TEST_F(PackageStoreTest, PrepareCurrentCopiesWithoutAStoreFolderCopiesNothing)
{
    store.PrepareCurrentCopies();
    EXPECT_FALSE(folder.exists(Store));
}

TEST_F(PackageStoreTest, RestoreAllDefaultsRemovesUserPackagesForGood)
{
    write("Morvane.ini", "default settings");
    write("Current_Morvane.ini", "edited settings");
    write("package_Lab.ini", "default lab");
    write("Current_Package_Lab.ini", "edited lab");
    write("Current_Package_Mine.ini", "user package");

    // Each current package with a default is replaced by a copy of that default; "Mine", which has
    // no default, is removed rather than kept.
    store.RestoreAllDefaults();
    EXPECT_EQ(storeNames(), (std::vector<std::string>{"Current_Morvane.ini", "Current_package_Lab.ini", "Morvane.ini",
                                                      "package_Lab.ini"}));
    EXPECT_EQ(read("Current_Morvane.ini"), "default settings");
    EXPECT_EQ(read("Current_package_Lab.ini"), "default lab");

    // A second run must not bring the removed user package back.
    store.RestoreAllDefaults();
    EXPECT_FALSE(folder.exists(Store + "Current_Package_Mine.ini"));
}

TEST_F(PackageStoreTest, EachSpellingOfACurrentPackageNamesTheOneFile)
{
    write("Morvane.ini", "default settings");
    write("package_Lab.ini", "[FILES]\r\n0)Filenum=1\r\n[REGISTRY]\r\n0)HKEY=HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvane");
    write("current_package_Lab.ini", "[FILES]\r\n0)Filenum=7\r\n");

    // The package writer's spelling reaches the restore mode's file.
    std::string rule;
    // CurrentPackagePath spells the file "Current_Package_Lab.ini", yet the read reaches the
    // lower-case file written above. The rule reads "7,,," because only Filenum is set.
    EXPECT_TRUE(store.ReadFileRule(0, store.CurrentPackagePath("Lab"), rule));
    EXPECT_EQ(rule, "7,,,");

    // Restoring the registry half rewrites the existing file under its own spelling rather than
    // creating a second file; the two halves are joined by a single "\n".
    store.RestorePackageSection("Lab", 1);
    EXPECT_EQ(storeNames(), (std::vector<std::string>{"Morvane.ini", "current_package_Lab.ini", "package_Lab.ini"}));
    EXPECT_EQ(read("current_package_Lab.ini"),
              "[FILES]\r\n0)Filenum=7\n[REGISTRY]\r\n0)HKEY=HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvane");

    // A first start copies "package_Lab.ini" to "Current_package_Lab.ini": the existing file.
    store.PrepareCurrentCopies();
    // The settings default is copied too, because there were no current settings.
    EXPECT_EQ(storeNames(), (std::vector<std::string>{"Current_Morvane.ini", "Morvane.ini", "current_package_Lab.ini",
                                                      "package_Lab.ini"}));
    EXPECT_EQ(read("current_package_Lab.ini"), read("package_Lab.ini"));

    // Deletion also finds the file whatever its letter case.
    store.DeleteCurrentPackage("LAB");
    EXPECT_EQ(storeNames(), (std::vector<std::string>{"Current_Morvane.ini", "Morvane.ini", "package_Lab.ini"}));
}

TEST_F(PackageStoreTest, SplitsAFileAtTheFirstMarker)
{
    write("two.ini", "files part[REGISTRY]one[REGISTRY]two");
    write("none.ini", "only files");
    write("empty.ini", "");
    struct Case {
        const char* file;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"two.ini", "files part", "[REGISTRY]one[REGISTRY]two"},
        {"none.ini", "only files", "untouched"},
        {"empty.ini", "untouched", "untouched"},
        {"missing.ini", "untouched", "untouched"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string before = "untouched";
        std::string after = "untouched";
        // The split is at the first marker, which stays at the start of the second part. Without a
        // marker only the first part is set, and an empty or missing file sets neither.
        store.SplitAtMarker(path(c.file), "[REGISTRY]", before, after);
        EXPECT_EQ(before, c.before);
        EXPECT_EQ(after, c.after);
    }
}

TEST_F(PackageStoreTest, RestoresOneHalfOfAPackageFromItsDefault)
{
    // The leading and separating line breaks follow the package writer's layout and show the
    // trimming below.
    const std::string current = "\r\n\r\n\r\n\r\n[FILES]\r\n0)Filenum=9\r\n\r\n\r\n\r\n[REGISTRY]\r\n0)HKEY=mine\r\n";
    const std::string defaults = "[FILES]\r\n0)Filenum=1\r\n\r\n[REGISTRY]\r\n0)HKEY=shipped\r\n";
    struct Case {
        const char* name;
        bool withDefault;
        std::string defaultText;
        int which;
        std::string result;
    };
    // Which 0 takes the files half from the default, and 1 the registry half. Each half is trimmed
    // of surrounding line breaks and the two are joined by "\n", so the current file's four
    // leading line breaks go. A missing default, or one without the requested half, leaves that
    // half empty. Any other value of which leaves the file unchanged.
    const Case cases[] = {
        {"files from the default", true, defaults, 0, "[FILES]\r\n0)Filenum=1\n[REGISTRY]\r\n0)HKEY=mine"},
        {"registry from the default", true, defaults, 1, "[FILES]\r\n0)Filenum=9\n[REGISTRY]\r\n0)HKEY=shipped"},
        {"files without a default", false, "", 0, "\n[REGISTRY]\r\n0)HKEY=mine"},
        {"registry without a default", false, "", 1, "[FILES]\r\n0)Filenum=9\n"},
        {"default without a registry half", true, "[FILES]\r\n0)Filenum=1\r\n", 1, "[FILES]\r\n0)Filenum=9\n"},
        {"which out of range", true, defaults, 2, current},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a default, so cases that expect none find none.
        fs::remove(folder.path() / Store / "package_Lab.ini");
        if (c.withDefault)
            write("package_Lab.ini", c.defaultText);
        write("Current_Package_Lab.ini", current);
        store.RestorePackageSection("Lab", c.which);
        EXPECT_EQ(read("Current_Package_Lab.ini"), c.result);
    }

    // An empty name creates no file.
    store.RestorePackageSection("", 0);
    EXPECT_FALSE(folder.exists(Store + "Current_Package_.ini"));
}

TEST_F(PackageStoreTest, ClearSelectionCutsTheFileAtTheSelection)
{
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    };
    // The file is cut at the selection header and trimmed of leading and trailing blanks and line
    // breaks, then ends with one empty line. In the second case "  \r\n" at the start and
    // "\t\r\n\r\n" at the end both go, leaving the settings followed by "\r\n\r\n".
    const Case cases[] = {
        {"with a selection", "[CONFIGURATION]\r\nComputer Name=1\r\n\r\n[SELECT PACKAGE]\r\n0)Name=Lab\r\n",
         "[CONFIGURATION]\r\nComputer Name=1\r\n\r\n"},
        {"without a selection", "  \r\n[CONFIGURATION]\r\nComputer Name=1\r\n\t\r\n\r\n",
         "[CONFIGURATION]\r\nComputer Name=1\r\n\r\n"},
        {"a selection only", "[SELECT PACKAGE]\r\n0)Name=Lab\r\n", "\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write("Current_Morvane.ini", c.before);
        store.ClearSelection();
        EXPECT_EQ(read("Current_Morvane.ini"), c.after);
    }

    // The folder is ensured first so that only the file is missing; ClearSelection then creates it
    // holding just the empty line.
    fs::create_directories(folder.path() / Store);
    fs::remove(folder.path() / Store / "Current_Morvane.ini");
    store.ClearSelection();
    EXPECT_EQ(read("Current_Morvane.ini"), "\r\n\r\n");
}

TEST_F(PackageStoreTest, ANewSelectionAfterClearingLandsInAFreshSectionAtTheEnd)
{
    write("Current_Morvane.ini", "[CONFIGURATION]\r\nComputer Name=1\r\n[SELECT PACKAGE]\r\n0)Name=Old\r\n");
    store.ClearSelection();
    // After clearing, the profile writer appends the new section after the empty line, while a key
    // added to CONFIGURATION goes in before it, so the selection stays last.
    ASSERT_TRUE(platform::writeProfileString("SELECT PACKAGE", "0)Name", "New", store.CurrentSettingsPath()));
    ASSERT_TRUE(platform::writeProfileString("CONFIGURATION", "User Defined", "NULL", store.CurrentSettingsPath()));
    EXPECT_EQ(read("Current_Morvane.ini"),
              "[CONFIGURATION]\r\nComputer Name=1\r\nUser Defined=NULL\r\n\r\n[SELECT PACKAGE]\r\n0)Name=New\r\n");
}

TEST_F(PackageStoreTest, RemovesOneNameFromTheSelectionAndRenumbers)
{
    const std::string head = "[CONFIGURATION]\r\nComputer Name=1\r\n";
    struct Case {
        const char* name;
        std::string selection;
        const char* removed;
        std::string result;
    };
    // The named entry is removed only where it matches a whole name, and the remaining entries are
    // renumbered from 0. Removing the only entry drops the section header too. The file is always
    // rewritten as ClearSelection leaves it, with an empty line before whatever selection remains.
    const Case cases[] = {
        {"the middle of three", "0)Name=A\r\n1)Name=B\r\n2)Name=C\r\n", "B",
         "[SELECT PACKAGE]\r\n0)Name=A\r\n1)Name=C\r\n"},
        {"the only one", "0)Name=A\r\n", "A", ""},
        {"a suffix of another", "0)Name=XLab\r\n1)Name=Lab\r\n", "Lab", "[SELECT PACKAGE]\r\n0)Name=XLab\r\n"},
        {"a suffix of another that is not selected", "0)Name=XLab\r\n", "Lab",
         "[SELECT PACKAGE]\r\n0)Name=XLab\r\n"},
        {"a name not selected", "0)Name=A\r\n1)Name=B\r\n", "Z", "[SELECT PACKAGE]\r\n0)Name=A\r\n1)Name=B\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write("Current_Morvane.ini", head + "[SELECT PACKAGE]\r\n" + c.selection);
        store.RemoveFromSelection(c.removed);
        EXPECT_EQ(read("Current_Morvane.ini"), head + "\r\n" + c.result);
    }
}

TEST_F(PackageStoreTest, RemovingFromTheSelectionWithoutSettingsWritesNothing)
{
    write("package_Lab.ini", "");
    // Without a settings file, nothing is created.
    store.RemoveFromSelection("Temporary");
    EXPECT_EQ(storeNames(), (std::vector<std::string>{"package_Lab.ini"}));
}

TEST_F(PackageStoreTest, RewritesNeverLeaveAStoreFileDamaged)
{
    const std::string settings = "[CONFIGURATION]\r\nComputer Name=1\r\n[SELECT PACKAGE]\r\n0)Name=Lab\r\n";
    const std::string package = "[FILES]\r\n0)Filenum=1\r\n[REGISTRY]\r\n0)HKEY=x\r\n";
    write("Current_Morvane.ini", settings);
    write("Current_Package_Lab.ini", package);
    write("package_Lab.ini", "[FILES]\r\n0)Filenum=2\r\n[REGISTRY]\r\n0)HKEY=y\r\n");
    makeReadOnly("Current_Morvane.ini");
    makeReadOnly("Current_Package_Lab.ini");

    // The read-only files make these calls fail; their return values are ignored here, and only
    // the file contents are compared.
    store.ClearSelection();
    store.RemoveFromSelection("Lab");
    store.RestorePackageSection("Lab", 0);
    EXPECT_EQ(read("Current_Morvane.ini"), settings);
    EXPECT_EQ(read("Current_Package_Lab.ini"), package);

    fs::permissions(folder.path() / Store / "Current_Morvane.ini", fs::perms(0644));
    fs::permissions(folder.path() / Store / "Current_Package_Lab.ini", fs::perms(0644));
    {
        // Limits written files to 4 bytes, so each rewrite fails partway; the test is skipped
        // where such a limit cannot be set.
        testsupport::FileSizeLimit diskFull(4);
        if (!diskFull.applied())
            GTEST_SKIP() << diskFull.skipReason();
        store.ClearSelection();
        store.RemoveFromSelection("Lab");
        store.RestorePackageSection("Lab", 0);
        store.RestoreAllDefaults();
    }
    // Afterwards the settings are unchanged. The current package file is gone, and no copy of its
    // default appears in its place, so no partial file remains.
    EXPECT_EQ(read("Current_Morvane.ini"), settings);
    EXPECT_EQ(storeNames(), (std::vector<std::string>{"Current_Morvane.ini", "package_Lab.ini"}));
}

TEST_F(PackageStoreTest, WritesAPackageInThePackageWriterLayout)
{
    // FileRule fields are given in the order the reader returns them: Filenum, Recursive,
    // Directory, FileFormat.
    const FileRule logs{"3", "1", "C:\\var\\log\\", "*.log"};
    const FileRule hosts{"1", "0", "C:\\etc\\", "hosts"};
    const RegistryRule key{"HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvane"};
    struct Case {
        const char* name;
        Package package;
        std::string bytes;
    };
    // Four line breaks come before the files section and three separate it from the registry
    // section. With no file rules the files header is left out, so seven line breaks come before
    // the registry header.
    const Case cases[] = {
        {"two file rules and a registry rule", {"Lab", {logs, hosts}, {key}},
         "\r\n\r\n\r\n\r\n[FILES]\r\n"
         "0)Filenum=3\r\n0)Directory=C:\\var\\log\\\r\n0)FileFormat=*.log\r\n0)Recursive=1\r\n"
         "1)Filenum=1\r\n1)Directory=C:\\etc\\\r\n1)FileFormat=hosts\r\n1)Recursive=0\r\n"
         "\r\n\r\n\r\n[REGISTRY]\r\n0)HKEY=HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvane\r\n"},
        {"registry rules only", {"Lab", {}, {key, {"HKEY_CURRENT_USER\\Software"}}},
         "\r\n\r\n\r\n\r\n\r\n\r\n\r\n[REGISTRY]\r\n0)HKEY=HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvane\r\n"
         "1)HKEY=HKEY_CURRENT_USER\\Software\r\n"},
        {"no rules", {"Lab", {}, {}}, "\r\n\r\n\r\n\r\n\r\n\r\n\r\n[REGISTRY]\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The existing lower-case file is rewritten in place, so the store still holds just that
        // one file.
        write("current_package_Lab.ini", "old rules");
        EXPECT_TRUE(store.WritePackage(c.package));
        EXPECT_EQ(read("current_package_Lab.ini"), c.bytes);
        EXPECT_EQ(storeNames(), (std::vector<std::string>{"current_package_Lab.ini"}));
    }

    // What is written reads back rule by rule.
    ASSERT_TRUE(store.WritePackage({"Lab", {logs, hosts}, {key}}));
    std::string text;
    EXPECT_TRUE(store.ReadFileRule(1, store.CurrentPackagePath("Lab"), text));
    EXPECT_EQ(text, "1,0,C:\\etc\\,hosts");
    EXPECT_TRUE(store.ReadRegistryRule(0, store.CurrentPackagePath("Lab"), text));
    EXPECT_EQ(text, key.KeyPath);
}

TEST_F(PackageStoreTest, WritesTheSelectionAfterTheSettings)
{
    const std::string settings = "[CONFIGURATION]\r\nComputer Name=1\r\n\r\n";
    struct Case {
        const char* name;
        std::string before;
        std::function<bool(const PackageStore&)> write;
        std::string after;
    };
    // WriteSelection replaces the whole selection, and an empty one removes the section.
    // AppendToSelection numbers new names after the last entry and adds the section when it is
    // missing. WriteSetting adds a key to CONFIGURATION before the empty line that ends that
    // section.
    const Case cases[] = {
        {"a new selection", settings + "[SELECT PACKAGE]\r\n0)Name=Old\r\n1)Name=Older\r\n",
         [](const PackageStore& s) { return s.WriteSelection({"System Logs", "Lab"}); },
         settings + "[SELECT PACKAGE]\r\n0)Name=System Logs\r\n1)Name=Lab\r\n"},
        {"no selection", settings + "[SELECT PACKAGE]\r\n0)Name=Old\r\n",
         [](const PackageStore& s) { return s.WriteSelection({}); }, settings},
        {"names appended after the last entry", settings + "[SELECT PACKAGE]\r\n0)Name=Old\r\n",
         [](const PackageStore& s) { return s.AppendToSelection({"Lab", "Mine"}); },
         settings + "[SELECT PACKAGE]\r\n0)Name=Old\r\n1)Name=Lab\r\n2)Name=Mine\r\n"},
        {"a first name appended", settings,
         [](const PackageStore& s) { return s.AppendToSelection({"Lab"}); },
         settings + "[SELECT PACKAGE]\r\n0)Name=Lab\r\n"},
        {"nothing appended", settings, [](const PackageStore& s) { return s.AppendToSelection({}); }, settings},
        {"a setting", settings + "[SELECT PACKAGE]\r\n0)Name=Old\r\n",
         [](const PackageStore& s) { return s.WriteSetting(s.CurrentSettingsPath(), "User Defined", "Bench 7"); },
         "[CONFIGURATION]\r\nComputer Name=1\r\nUser Defined=Bench 7\r\n\r\n[SELECT PACKAGE]\r\n0)Name=Old\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write("Current_Morvane.ini", c.before);
        EXPECT_TRUE(c.write(store));
        EXPECT_EQ(read("Current_Morvane.ini"), c.after);
    }

    fs::remove(folder.path() / Store / "Current_Morvane.ini");
    // With no settings file, appending nothing succeeds without creating one, while appending a
    // name creates a file holding the selection alone.
    EXPECT_TRUE(store.AppendToSelection({}));
    EXPECT_FALSE(folder.exists(Store + "Current_Morvane.ini"));
    EXPECT_TRUE(store.AppendToSelection({"Lab"}));
    EXPECT_EQ(read("Current_Morvane.ini"), "[SELECT PACKAGE]\r\n0)Name=Lab\r\n");
}

TEST_F(PackageStoreTest, AWriteThatFailsIsReportedAndLeavesTheStoreAsItWas)
{
    const std::string settings = "[CONFIGURATION]\r\nComputer Name=1\r\n[SELECT PACKAGE]\r\n0)Name=Lab\r\n";
    const std::string package = "[FILES]\r\n0)Filenum=1\r\n[REGISTRY]\r\n0)HKEY=x\r\n";
    struct Case {
        const char* name;
        std::function<bool(const PackageStore&)> write;
    };
    const Case cases[] = {
        {"WritePackage", [](const PackageStore& s) { return s.WritePackage({"Lab", {}, {}}); }},
        {"CreateCurrentPackage", [](const PackageStore& s) { return s.CreateCurrentPackage("Lab"); }},
        {"RestorePackageSection", [](const PackageStore& s) { return s.RestorePackageSection("Lab", 0); }},
        {"RestoreDefaultPackage", [](const PackageStore& s) { return s.RestoreDefaultPackage("Lab"); }},
        {"DeleteCurrentPackage", [](const PackageStore& s) { return s.DeleteCurrentPackage("Lab"); }},
        {"RestoreAllDefaults", [](const PackageStore& s) { return s.RestoreAllDefaults(); }},
        {"WriteSetting", [](const PackageStore& s) { return s.WriteSetting(s.CurrentSettingsPath(), "Perform FTP", "1"); }},
        {"ClearSelection", [](const PackageStore& s) { return s.ClearSelection(); }},
        {"WriteSelection", [](const PackageStore& s) { return s.WriteSelection({"Other"}); }},
        {"AppendToSelection", [](const PackageStore& s) { return s.AppendToSelection({"Other"}); }},
        {"RemoveFromSelection", [](const PackageStore& s) { return s.RemoveFromSelection("Lab"); }},
    };
    write("Morvane.ini", "default settings");
    write("package_Lab.ini", "[FILES]\r\n0)Filenum=2\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write("Current_Morvane.ini", settings);
        write("Current_Package_Lab.ini", package);
        // Both current files are read-only, so every write method must return false and leave the
        // bytes as they were.
        makeReadOnly("Current_Morvane.ini");
        makeReadOnly("Current_Package_Lab.ini");
        EXPECT_FALSE(c.write(store));
        EXPECT_EQ(read("Current_Morvane.ini"), settings);
        EXPECT_EQ(read("Current_Package_Lab.ini"), package);
        // Write permission is restored so the next case can rewrite the files.
        fs::permissions(folder.path() / Store / "Current_Morvane.ini", fs::perms(0644));
        fs::permissions(folder.path() / Store / "Current_Package_Lab.ini", fs::perms(0644));
    }
}

TEST_F(PackageStoreTest, RestoresADefaultPackageUnderTheRestoreSpellingOnlyWhenItHasNoCurrentCopy)
{
    write("package_Lab.ini", "default lab");
    write("package_Logs.ini", "default logs");
    write("Current_Package_Logs.ini", "edited logs");

    // A package with no current copy is restored under the "current_package_" spelling. A package
    // that has one is overwritten under that copy's spelling. A package with no default reports
    // false.
    EXPECT_TRUE(store.RestoreDefaultPackage("Lab"));
    EXPECT_TRUE(store.RestoreDefaultPackage("Logs"));
    EXPECT_FALSE(store.RestoreDefaultPackage("Missing"));
    EXPECT_EQ(storeNames(), (std::vector<std::string>{"Current_Package_Logs.ini", "current_package_Lab.ini",
                                                      "package_Lab.ini", "package_Logs.ini"}));
    EXPECT_EQ(read("current_package_Lab.ini"), "default lab");
    EXPECT_EQ(read("Current_Package_Logs.ini"), "default logs");
}

TEST_F(PackageStoreTest, TellsWhetherAStarListHoldsANameAsAnEntry)
{
    struct Case {
        const char* list;
        const char* name;
        bool held;
    };
    // An entry matches only as a whole name ended by a star, in the same letter case, so "XLab*",
    // "Lab2*" and "lab*" do not hold "Lab".
    const Case cases[] = {
        {"Lab*", "Lab", true},     {"XLab*Lab*", "Lab", true}, {"XLab*", "Lab", false},
        {"Lab2*", "Lab", false},   {"", "Lab", false},         {"A*Lab*B*", "Lab", true},
        {"lab*", "Lab", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " " + c.name);
        EXPECT_EQ(store.SelectionHolds(c.list, c.name), c.held);
    }
}
