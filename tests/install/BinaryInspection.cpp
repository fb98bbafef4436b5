/*
 * Runs the toolchain's nm and readelf through unattendedtest::runCaptured and reads their text
 * output: the defined dynamic symbols, the RPATH and RUNPATH folders and the SONAME. Each tool is
 * found through an environment variable, with a fixed path under /usr/bin when the variable is
 * unset. unexpectedSymbols checks the symbols nm gives against a list of entry function names.
 */
#include "BinaryInspection.h"

#include "ProgramRun.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace installtest {
namespace {

std::string tool(const char* variable, const char* fallback)
{
    const char* path = std::getenv(variable);
    // An empty value counts as unset.
    return path && *path ? path : fallback;
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

std::string dynamicSection(const std::filesystem::path& binary)
{
    // readelf's exit code is not checked. A failed run gives empty output, so searchPaths finds no
    // folders and soname returns empty.
    return unattendedtest::runCaptured({tool("MORVANE_READELF", "/usr/bin/readelf"), "-d", binary.string()}).out;
}

} // namespace

std::vector<std::string> exportedSymbols(const std::filesystem::path& library)
{
    const auto result = unattendedtest::runCaptured(
        {tool("MORVANE_NM", "/usr/bin/nm"), "-D", "--defined-only", "--demangle", "--format=just-symbols", library.string()});
    // A failing nm gives a single line with its error, which unexpectedSymbols then reports as not
    // an entry function.
    if (result.exitCode != 0)
        return {"nm failed: " + result.err};
    return linesOf(result.out);
}

std::vector<std::string> unexpectedSymbols(const std::vector<std::string>& symbols,
                                           const std::filesystem::path& entryFunctionList)
{
    std::map<std::string, int> plain;
    std::map<std::string, int> namespaced;
    std::ifstream list(entryFunctionList);
    for (std::string line; std::getline(list, line);) {
        // Surrounding white space is trimmed; blank lines and lines starting with # are ignored.
        line = std::regex_replace(line, std::regex("^\\s+|\\s+$"), "");
        if (!line.empty() && line[0] != '#') {
            plain[line] = 0;
            namespaced[line] = 0;
        }
    }

    std::vector<std::string> problems;
    if (plain.empty())
        problems.push_back("no entry functions listed in " + entryFunctionList.string());
    const std::regex cxxEntry("morvane::([A-Za-z_][A-Za-z0-9_]*)\\(.*\\)");
    for (const std::string& symbol : symbols) {
        std::smatch match;
        // If the list holds run and the symbols are run and its namespaced form run(int), each
        // count becomes 1 and no problem is reported. Any other symbol adds one "not an entry
        // function" line.
        if (plain.count(symbol))
            ++plain[symbol];
        else if (std::regex_match(symbol, match, cxxEntry) && namespaced.count(match[1]))
            ++namespaced[match[1]];
        else
            problems.push_back("not an entry function: " + symbol);
    }
    for (const auto& [name, count] : plain) {
        if (count != 1)
            problems.push_back("C name " + name + " exported " + std::to_string(count) + " times");
        // Both maps hold the same keys, so operator[] only reads an existing count here.
        if (namespaced[name] != 1)
            problems.push_back("morvane::" + name + " exported " + std::to_string(namespaced[name]) + " times");
    }
    return problems;
}

std::vector<std::string> searchPaths(const std::filesystem::path& binary)
{
    std::vector<std::string> folders;
    // Matches readelf -d lines tagged (RPATH) or (RUNPATH) and captures the bracketed value. For
    // example, [$ORIGIN:$ORIGIN/../lib] yields $ORIGIN and $ORIGIN/../lib.
    const std::regex entry("\\((?:RPATH|RUNPATH)\\)[^\\[]*\\[([^\\]]*)\\]");
    const std::string section = dynamicSection(binary);
    for (std::sregex_iterator it(section.begin(), section.end(), entry), end; it != end; ++it) {
        std::istringstream paths((*it)[1].str());
        for (std::string folder; std::getline(paths, folder, ':');)
            folders.push_back(folder);
    }
    return folders;
}

std::string soname(const std::filesystem::path& library)
{
    std::smatch match;
    const std::string section = dynamicSection(library);
    // Only the first SONAME line is read.
    return std::regex_search(section, match, std::regex("\\(SONAME\\)[^\\[]*\\[([^\\]]*)\\]")) ? match[1].str() : "";
}

} // namespace installtest
