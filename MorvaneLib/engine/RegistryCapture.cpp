// Registry capture: each registry rule of a package is exported, with everything below its
// key, into a .reg file in the package folder by the export program, started in the
// background. The run does not wait for it; it pauses after each rule instead, and waits for the
// exports still running only once gathering is done. What the export can be told at once (a
// missing hive, an absent key, a failed start) goes into the rule's outcome and a marked log
// line; how the export program ended and whether the file was written are noted before the
// summary is written.
#include "engine/CollectionEngine.h"

#include "engine/CollectionSummary.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "platform/Path.h"
#include "platform/Process.h"
#include "registry/ExportCommand.h"
#include "registry/ExportProgram.h"
#include "registry/Hive.h"
#include "registry/RegistryKey.h"
#include "registry/RegistryPath.h"
#include "store/PackageStore.h"
#include "text/PlainText.h"

#include <chrono>
#include <memory>

namespace {

constexpr std::chrono::seconds ExportTimeLimit{120};

// Whether the key is in the registry the system keeps itself, which its editor exports.
bool systemKeyExists(const std::string& keyPath)
{
    std::string path = keyPath;
    std::string root;
    unsigned int handle = 0;
    if (!registry::parseRegistryRoot(path, root, handle) || handle == 0)
        return false;
    const std::size_t separator = path.find('\\');
    RegistryKey key;
    return key.open(handle, separator == std::string::npos ? std::string_view() : std::string_view(path).substr(separator + 1));
}

// The abbreviated key path as one file name: "\" and what cannot stand in a file name of the
// platform ("/", NUL; on Windows also quotes and the like, without which the export could not be
// written at all) become "_", so the file stays inside its package folder.
std::string exportFileName(const PackageStore& store, const std::string& keyPath)
{
    std::string name;
    store.AbbreviateRegistryPath(keyPath, name);
    for (char& c : name) {
        if (c == '\\' || !platform::fileNameMayHold(c))
            c = '_';
    }
    return name + ".reg";
}

// The key path with a short root name spelt out ("HKLM\..." gives "HKEY_LOCAL_MACHINE\..."), as
// the system's registry takes it; any other path as it is.
std::string withLongRootName(const std::string& keyPath)
{
    const std::size_t separator = keyPath.find('\\');
    const std::string first = plaintext::asciiUpper(keyPath.substr(0, separator));
    for (const RegistryRoot& root : registryRoots) {
        if (first == root.shortName)
            return std::string(root.longName) + (separator == std::string::npos ? "" : keyPath.substr(separator));
    }
    return keyPath;
}

const char* startErrorMessage(int code)
{
    switch (code) {
    case startError::FileNotFound:
        return "ERROR FILE NOT FOUND";
    case startError::PathNotFound:
        return "ERROR PATH NOT FOUND";
    case startError::AccessDenied:
        return "ERROR ACCESS DENIED";
    default:
        return nullptr;
    }
}

} // namespace

void CollectionEngine::exportRegistryRule(const std::string& keyPath)
{
    const PackageStore& packageStore = store();
    const std::string fileName = exportFileName(packageStore, keyPath);
    const std::string filePath = workFolder + "\\" + currentPackage + "\\" + fileName;
    packageStore.AppendLogLine("Registry '" + keyPath + "' added to package '" + currentPackage + "'", true);

    RegistryRuleOutcome& outcome = record.beginRegistryRule(currentPackage);
    outcome.keyPath = keyPath;
    outcome.fileName = fileName;
    outcome.filePath = filePath;
    // Where the system keeps a registry (Windows) there is no hive file to miss.
    const bool systemRegistry = !platform::systemRegistryEditor().empty();
    outcome.hiveFound = systemRegistry || platform::pathExists(registry::hiveFilePath);
    // The export program takes short root names as well; the system's registry long ones only.
    const std::string exportedKey = systemRegistry ? withLongRootName(keyPath) : keyPath;
    outcome.keyFound = outcome.hiveFound
        && (systemRegistry ? systemKeyExists(exportedKey) : registry::exportKeyExists(keyPath));

    auto program = std::make_unique<platform::StartedProgram>();
    const int result = platform::startProgram(exportProgram.empty() ? registry::exportProgramPath() : exportProgram,
                                              {"/e", "/s", filePath, exportedKey}, program.get());
    outcome.startCode = result;
    if (const char* message = startErrorMessage(result))
        packageStore.ReportMessage(message, box::Ok | box::IconError, unattended == 0, false);
    logRegistryRuleOutcome(packageStore, outcome);
    if (result == 0) {
        const std::size_t package = record.packages().size() - 1;
        startedExports.push_back(
            {keyPath, filePath, std::move(program), package, record.packages()[package].registryRules.size() - 1});
    }
}

void CollectionEngine::awaitRegistryExports()
{
    const PackageStore& packageStore = store();
    // A large hive takes longer than the pause after its rule, but an export that hangs must not
    // hold the run forever.
    const auto deadline = std::chrono::steady_clock::now() + ExportTimeLimit;
    for (StartedExport& started : startedExports) {
        RegistryRuleOutcome& outcome = record.packages()[started.package].registryRules[started.rule];
        outcome.programWaitedFor = true;
        outcome.programEnded = started.program->waitUntilEnded(deadline);
        outcome.programEnd = started.program->end();
        if (!outcome.programEnded) {
            packageStore.AppendLogLine("Registry '" + started.keyPath + "' export to '" + started.filePath
                                           + "' had not ended when packing began: it may be incomplete",
                                       false);
        } else if (!platform::pathExists(started.filePath)) {
            packageStore.AppendLogLine("Registry '" + started.keyPath + "' export file '" + started.filePath
                                           + "' is missing",
                                       false);
        }
    }
    startedExports.clear();
}
