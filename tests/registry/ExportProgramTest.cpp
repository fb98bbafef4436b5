/*
 * Runs the registry export program as a child process in a working folder that holds the hive file
 * it reads, then checks the exit status and the file it writes. An export of a key parses back to
 * the same keys and values below it and matches the editor fixture byte for byte. On Windows, the
 * system's own editor must write those same bytes. Failures return 1 for a key or hive that cannot
 * be found, 2 for wrong arguments and 3 for an output folder that does not exist. In each failure
 * case the output file is neither created nor changed.
 */
#include "ChildProgram.h"
#include "HiveTestSupport.h"
#include "RegistryFixtures.h"
#include "WorkingFolder.h"

#include "registry/HiveExport.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include "platform/Process.h"

#include <windows.h>
#endif

using registry::Hive;
using registrytest::keyAt;
using registrytest::unicodeFile;

namespace {

// Returns the child's exit status. Relative paths in the arguments land in the test's working
// folder, as the reads after each run show.
int runExporter(const std::vector<std::string>& arguments)
{
    return testsupport::runChildProgram(testsupport::runtimeFolder() / "MorvaneRegExport", arguments);
}

// A hive with every kind, names that need escaping or are beyond ASCII, and a key outside the
// one exported.
const std::string sourceHive =
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Vendor \"Q\" \xC3\x9C\\App]\r\n"
    "@=\"default\"\r\n"
    "\"Path\"=\"C:\\\\Program Files\\\\App\"\r\n"
    "\"Say \\\"hi\\\"\"=\"\\\"quoted\\\"\"\r\n"
    "\"Number\"=dword:ffffffff\r\n"
    "\"Quad\"=hex(b):01,02,03,04,05,06,07,08\r\n"
    "\"Expand\"=hex(2):25,00,54,00,25,00,00,00\r\n"
    "\"Multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"
    "\"Blob\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\r\n"
    "  16,17,18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27,28,29,2a,2b,2c,2d,2e\r\n"
    "\"Lines\"=hex(1):61,00,0a,00,62,00,00,00\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Vendor \"Q\" \xC3\x9C\\App\\Sub key\\Deeper]\r\n"
    "\"Caf\xC3\xA9\"=\"\xE2\x82\xAC\"\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Vendor \"Q\" \xC3\x9C\\App\\Second]\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Vendor \"Q\" \xC3\x9C\\Other]\r\n"
    "\"Outside\"=\"1\"\r\n";

} // namespace

TEST(ExportProgram, ExportsAKeyWithEverythingBelowItThatReadsBackUnchanged)
{
    testsupport::WorkingFolder folder;
    folder.write("MorvaneRegistry.reg", unicodeFile(sourceHive));
    // The sibling key Other is removed from the expected hive, since only App and what lies below
    // it is exported.
    Hive expected = Hive::parse(unicodeFile(sourceHive));
    expected.deleteKey(keyAt(expected, "HKEY_CURRENT_USER\\Software\\Vendor \"Q\" \xC3\x9C\\Other"));

    // The spellings differ in letter case, a trailing backslash and the short root name, and each
    // must select the same key.
    const char* spellings[] = {
        "HKEY_CURRENT_USER\\Software\\Vendor \"Q\" \xC3\x9C\\App",
        "hkey_current_user\\SOFTWARE\\vendor \"q\" \xC3\xBC\\app\\",
        "HKCU\\Software\\Vendor \"Q\" \xC3\x9C\\App",
    };
    std::string first;
    for (const char* key : spellings) {
        SCOPED_TRACE(key);
        // Writing a file under out creates the out folder, which the export needs; a missing
        // folder makes the program fail with 3.
        folder.write("out/keep", "");
        ASSERT_EQ(runExporter({"/e", "/s", ".\\out\\App.reg", key}), 0);
        const std::string exported = folder.read("out/App.reg");
        // FF FE is the UTF-16 little-endian byte order mark that opens a Unicode registry file.
        ASSERT_EQ(exported.substr(0, 2), "\xFF\xFE");
        // The expected hive is put in the editor's order first, because the export writes sub-keys
        // and values in that order rather than in the source's.
        EXPECT_TRUE(Hive::parse(exported) == registrytest::inEditorOrder(expected))
            << registrytest::textOfUnicodeFile(exported);
        // The first export becomes the reference, and every later one must equal it, because key
        // names are taken from the hive and not from the argument.
        if (first.empty())
            first = exported;
        EXPECT_EQ(exported, first) << "the names are written as the hive spells them";
    }
}

// The fixture is the registry editor's own export of the source's keys (made under Wine by
// tests/win32/editor-order-fixture.sh): sub-keys and values in its order, escaped names and texts,
// hex data wrapped at its columns. Both builds run this over the same files.
TEST(ExportProgram, WritesTheRegistryEditorsBytesForTheSameKeys)
{
    testsupport::WorkingFolder folder;
    folder.write("MorvaneRegistry.reg", registrytest::fixture("EditorOrderSource.reg"));
    const std::string expected = registrytest::fixture("EditorOrderRegedit.reg");
    ASSERT_FALSE(expected.empty());

    // An output name without a leading ".\" still lands in the working folder.
    ASSERT_EQ(runExporter({"/e", "/s", "export.reg", "HKEY_CURRENT_USER\\Software\\MorvaneExport"}), 0);
    const std::string exported = folder.read("export.reg");
    EXPECT_EQ(exported, expected) << registrytest::textOfUnicodeFile(exported);
}

#ifdef _WIN32
// The registry editor of the system the test runs on, over the same keys: the fixture is still
// what it writes. The keys are imported into the current user's registry and removed after.
TEST(ExportProgram, OnWindowsTheSystemsEditorWritesTheFixturesBytesForItsKeys)
{
    const wchar_t* const keyName = L"Software\\MorvaneExport";
    HKEY existing = nullptr;
    // An existing key of this name belongs to the machine, and the import and delete below would
    // change or remove it, so the test skips.
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, keyName, 0, KEY_READ, &existing) == ERROR_SUCCESS) {
        ::RegCloseKey(existing);
        GTEST_SKIP() << "the machine holds HKEY_CURRENT_USER\\Software\\MorvaneExport of its own";
    }
    testsupport::WorkingFolder folder;
    folder.write("source.reg", registrytest::fixture("EditorOrderSource.reg"));
    const std::string editor = platform::systemRegistryEditor();
    // The import runs silently, so the editor asks nothing.
    const int imported = testsupport::runChildProgram(editor, {"/s", "source.reg"});
    const int exported =
        testsupport::runChildProgram(editor, {"/e", "export.reg", "HKEY_CURRENT_USER\\Software\\MorvaneExport"});
    ::RegDeleteTreeW(HKEY_CURRENT_USER, keyName);
    ASSERT_EQ(imported, 0);
    ASSERT_EQ(exported, 0);
    const std::string expected = registrytest::fixture("EditorOrderRegedit.reg");
    ASSERT_FALSE(expected.empty());
    // The system editor's output must equal the fixture the export program is held to.
    EXPECT_EQ(folder.read("export.reg"), expected) << registrytest::textOfUnicodeFile(folder.read("export.reg"));
}
#endif

TEST(ExportProgram, WritesNothingWhenItCannotExport)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
    };
    // Each case gets a hive holding the Vendor key. A missing key, an unknown root or a root name
    // with extra letters returns 1. A missing /e, a missing key argument or an extra argument
    // returns 2.
    const Case cases[] = {
        {"missing key", {"/e", "/s", "out.reg", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Missing"}, 1},
        {"unknown root", {"/e", "/s", "out.reg", "HKEY_NOWHERE\\SOFTWARE\\Vendor"}, 1},
        {"root name alone with garbage", {"/e", "/s", "out.reg", "HKEY_LOCAL_MACHINEX\\SOFTWARE\\Vendor"}, 1},
        {"no export switch", {"/s", "out.reg", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor"}, 2},
        {"no key", {"/e", "/s", "out.reg"}, 2},
        {"one text too many", {"/e", "/s", "out.reg", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor", "x"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WorkingFolder folder;
        // The hive is in the older REGEDIT4 text form and holds one key with one value.
        folder.write("MorvaneRegistry.reg", "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor]\r\n\"a\"=\"1\"\r\n");
        EXPECT_EQ(runExporter(c.arguments), c.status);
        EXPECT_FALSE(folder.exists("out.reg"));
    }

    SCOPED_TRACE("no hive file, and a file there before");
    // With no hive file at all the export returns 1 and leaves an existing file at the output path
    // as it was.
    testsupport::WorkingFolder folder;
    folder.write("out.reg", "before");
    EXPECT_EQ(runExporter({"/e", "/s", "out.reg", "HKEY_LOCAL_MACHINE\\SOFTWARE"}), 1);
    EXPECT_EQ(folder.read("out.reg"), "before");

    SCOPED_TRACE("a folder that does not exist");
    // A hive is now present, so the output folder is the only fault left; the status is 3 and the
    // folder is not created.
    folder.write("MorvaneRegistry.reg", "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor]\r\n");
    EXPECT_EQ(runExporter({"/e", "/s", ".\\missing\\out.reg", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor"}), 3);
    EXPECT_FALSE(folder.exists("missing"));
}
