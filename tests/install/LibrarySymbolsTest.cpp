/*
 * Checks that the installed library exports exactly the names listed in the entry function list,
 * and nothing else. It also checks that the symbol check itself reports leaked names, missing
 * forms and duplicates. Last, it checks that every library search path recorded in the built
 * binaries begins with $ORIGIN.
 */
#include "BinaryInspection.h"
#include "WorkingFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The list in the source tree that the exported symbols of the installed library are compared
// against.
std::filesystem::path entryFunctionList()
{
    return testsupport::sourceFolder() / "MorvaneLib" / "EntryFunctions.txt";
}

// Ends each line with a newline, so {"a", "b"} gives "a\nb\n" and an empty vector gives "".
// Comparing against "" therefore means the check found no problem at all.
std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

TEST(LibrarySymbols, TheLibraryExportsItsEntryFunctionsAndNothingElse)
{
    const auto symbols = installtest::exportedSymbols(testsupport::runtimeFolder() / "libMorvaneLib.so");
    // If the check fails, the whole symbol list is printed so the stray or missing names can be
    // seen in context.
    EXPECT_EQ(joined(installtest::unexpectedSymbols(symbols, entryFunctionList())), "") << joined(symbols);
}

// The check itself: it must object to a leaked internal, a runtime symbol, a missing form and a
// name exported twice.
TEST(LibrarySymbols, TheCheckObjectsToAnythingButEachEntryFunctionInBothForms)
{
    testsupport::WorkingFolder folder;
    // The list has a comment line and a name with blanks around it. The first case expects both
    // runFileCollection forms to be accepted, so the check must skip "#" lines and trim each name.
    folder.write("list.txt", "# entry functions\nfuncLib\n  runFileCollection \n");
    // Each entry function in its two expected forms: the plain C name and the morvane:: C++
    // signature.
    const std::vector<std::string> both = {"funcLib", "morvane::funcLib()", "runFileCollection",
                                           "morvane::runFileCollection(std::string)"};
    struct Case {
        const char* what;
        std::vector<std::string> symbols;
        std::string problems;
    };
    // Each case adds one symbol to both or drops one from it. Each expects one problem line: an
    // extra name is "not an entry function", and a missing or repeated form is reported with its
    // count, as in "exported 2 times".
    const Case cases[] = {
        {"exactly the entry functions", both, ""},
        {"an internal function", {both[0], both[1], both[2], both[3], "registry::exportProgramPath[abi:cxx11]()"},
         "not an entry function: registry::exportProgramPath[abi:cxx11]()\n"},
        {"a runtime symbol", {both[0], both[1], both[2], both[3], "deflate"}, "not an entry function: deflate\n"},
        {"another function of the namespace", {both[0], both[1], both[2], both[3], "morvane::helper()"},
         "not an entry function: morvane::helper()\n"},
        {"no C++ form", {both[0], both[2], both[3]}, "morvane::funcLib exported 0 times\n"},
        {"no C form", {both[1], both[2], both[3]}, "C name funcLib exported 0 times\n"},
        {"twice", {both[0], both[0], both[1], both[2], both[3]}, "C name funcLib exported 2 times\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(joined(installtest::unexpectedSymbols(c.symbols, folder.path() / "list.txt")), c.problems);
    }
}

TEST(LibrarySymbols, TheBuiltBinariesSearchNoAbsoluteFolder)
{
    // The shared object name must carry the major version 2 suffix.
    EXPECT_EQ(installtest::soname(testsupport::runtimeFolder() / "libMorvaneLib.so"), "libMorvaneLib.so.2");
    for (const char* name : {"libMorvaneLib.so", "Morvane", "MorvaneRegExport"}) {
        SCOPED_TRACE(name);
        const auto binary = testsupport::runtimeFolder() / name;
        if (!std::filesystem::exists(binary))
            continue; // the program is built only with Qt
        // rfind("$ORIGIN", 0) returns 0 only when the folder starts with $ORIGIN. An absolute
        // folder such as /usr/lib gives another value and fails, with the folder printed.
        for (const std::string& folder : installtest::searchPaths(binary))
            EXPECT_EQ(folder.rfind("$ORIGIN", 0), 0u) << folder;
    }
}

} // namespace
