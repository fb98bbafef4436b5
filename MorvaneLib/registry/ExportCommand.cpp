/*
 * Runs the export command line. Switches are picked out wherever they stand, and every other
 * argument counts as a text. /e and exactly two texts, file then key, are required. The key path
 * is resolved against a freshly loaded hive file. Each failure returns its own exit status,
 * printed unless /s was given.
 */
#include "registry/ExportCommand.h"

#include "platform/FileSystem.h"
#include "registry/Hive.h"
#include "registry/HiveExport.h"
#include "text/PlainText.h"

#include <cstdio>

namespace registry {
namespace {

bool sameSwitch(const std::string& argument, char letter)
{
    // OR-ing 0x20 lowers an ASCII capital, so "/E" matches 'e'. Only a two-character argument of
    // this exact form counts as a switch.
    return argument.size() == 2 && argument[0] == '/' && (argument[1] | 0x20) == letter;
}

// The key of a path that starts with a root's long or short name; noKey otherwise.
Hive::Key keyOfPath(const Hive& hive, const std::string& path)
{
    const std::size_t separator = path.find('\\');
    // With no backslash, the whole path is the root name and the root key itself is returned.
    const std::string rootName = plaintext::asciiUpper(path.substr(0, separator));
    for (const RegistryRoot& root : registryRoots) {
        if (rootName == root.longName || rootName == root.shortName)
            return hive.findKey(hive.root(root.handle), separator == std::string::npos ? std::string() : path.substr(separator + 1));
    }
    return Hive::noKey;
}

} // namespace

bool exportKeyExists(const std::string& keyPath)
{
    return keyOfPath(Hive::load(), keyPath) != Hive::noKey;
}

int runExportCommand(const std::vector<std::string>& arguments)
{
    bool exportSwitch = false;
    bool silent = false;
    std::vector<std::string> texts;
    for (const std::string& argument : arguments) {
        if (sameSwitch(argument, 'e'))
            exportSwitch = true;
        else if (sameSwitch(argument, 's'))
            silent = true;
        else
            texts.push_back(argument);
    }
    const auto fail = [&](int status, const char* what, const std::string& subject) {
        if (!silent)
            std::fprintf(stderr, "%s: %s\n", what, subject.c_str());
        return status;
    };
    if (!exportSwitch || texts.size() != 2)
        return fail(ExportUsage, "usage", "/e [/s] file key");

    const std::string& file = texts[0];
    const std::string& keyPath = texts[1];
    const Hive hive = Hive::load();
    const Hive::Key key = keyOfPath(hive, keyPath);
    if (key == Hive::noKey)
        return fail(ExportKeyMissing, "no such registry key", keyPath);
    if (!platform::replaceFile(file, exportKey(hive, key)))
        return fail(ExportWriteFailed, "cannot write", file);
    return ExportDone;
}

} // namespace registry
