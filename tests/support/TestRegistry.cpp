/*
 * Writes the hive text to the hive file in the working directory and, on Windows, also points the
 * process's predefined registry roots at volatile keys below the current user and copies the hive
 * into them. Redirection owns those keys: its constructor creates one per root in the order of
 * registryRoots and overrides that root, load() empties each and refills it with the copied
 * machine facts and then the hive, and undo() restores the roots and deletes the tree. Elsewhere
 * Redirection is empty and load() only writes the file.
 */
#include "TestRegistry.h"

#include <fstream>
#include <stdexcept>

#ifdef _WIN32
#include "platform/win32/WideText.h"
#include "registry/Hive.h"
#include "registry/RegistryKey.h"

#include <algorithm>
#include <atomic>
#include <vector>
#include <windows.h>
#endif

namespace testsupport {
namespace {

void writeHiveFile(const std::string& hiveText)
{
    // Truncated on every load, so a second hive text leaves nothing of the first in the file.
    std::ofstream out("MorvaneRegistry.reg", std::ios::binary | std::ios::trunc);
    out << hiveText;
    if (!out.flush())
        throw std::runtime_error("cannot write the hive file");
}

#ifdef _WIN32

void check(LSTATUS status, const char* what)
{
    if (status != ERROR_SUCCESS)
        throw std::runtime_error(std::string(what) + " failed with " + std::to_string(status));
}

std::wstring wide(const std::string& text)
{
    std::wstring result;
    if (!platform::toWide(text, result))
        throw std::runtime_error("a registry name is not UTF-8: " + text);
    return result;
}

HKEY predefinedKey(RegistryHandle handle)
{
    // The same cast chain windows.h uses for its predefined keys, so a handle holding a predefined
    // key's 32-bit value sign-extends to the same HKEY as the system constant on 64-bit builds.
    return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(handle)));
}

HKEY createVolatileKey(HKEY parent, const std::wstring& name)
{
    HKEY key = nullptr;
    check(::RegCreateKeyExW(parent, name.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
          "RegCreateKeyExW");
    return key;
}

// The keys the system reads through the process's roots for facts about the machine (its
// names), copied into a hive while the roots are still the machine's own.
registry::Hive machineFacts()
{
    registry::Hive facts;
    const registry::Hive::Key machine = facts.root(rootHandle::LocalMachine);
    std::vector<std::string> pending{"System\\CurrentControlSet\\Control\\ComputerName",
                                     "System\\CurrentControlSet\\Services\\Tcpip\\Parameters"};
    // Depth first with an explicit stack: each copied key pushes the full paths of its subkeys, so
    // the whole subtree below both starting paths is copied; a key that cannot be opened is
    // skipped together with its subtree.
    while (!pending.empty()) {
        const std::string path = pending.back();
        pending.pop_back();
        RegistryKey key;
        if (!key.open(rootHandle::LocalMachine, path))
            continue;
        registry::Hive::Key copy = machine;
        // Re-creates the path one backslash-separated segment at a time below the machine root;
        // e.g. "System\CurrentControlSet\Control" adds System, then CurrentControlSet, then
        // Control.
        for (std::size_t start = 0, end; start < path.size(); start = end + 1) {
            end = std::min(path.find('\\', start), path.size());
            copy = facts.addKey(copy, path.substr(start, end - start));
        }
        RegistryValueInfo value;
        for (std::size_t i = 0; key.enumValue(i, value); ++i)
            facts.setValue(copy, {value.name, value.type, value.data});
        std::string name;
        for (std::size_t i = 0; key.enumKey(i, name); ++i)
            pending.push_back(path + "\\" + name);
    }
    return facts;
}

#endif

} // namespace

#ifdef _WIN32

struct TestRegistry::Redirection {
    std::wstring path;  // below HKEY_CURRENT_USER as the machine has it
    HKEY top = nullptr;
    std::vector<HKEY> roots;  // in the order of registryRoots
    registry::Hive facts = machineFacts();

    Redirection()
    {
        // Shared by every Redirection in the process, so objects made one after another or alive
        // together each get their own path, while the process id keeps parallel test processes
        // apart.
        static std::atomic<int> count{0};
        path = L"Software\\Morvane test registry " + std::to_wstring(::GetCurrentProcessId()) + L"-"
            + std::to_wstring(count++);
        // Volatile keys are kept only in memory and are gone after the system restarts, even if
        // undo() never runs.
        top = createVolatileKey(HKEY_CURRENT_USER, path);
        try {
            for (const RegistryRoot& root : registryRoots) {
                roots.push_back(createVolatileKey(top, wide(std::string(root.longName))));
                check(::RegOverridePredefKey(predefinedKey(root.handle), roots.back()), "RegOverridePredefKey");
            }
        } catch (...) {
            undo();
            throw;
        }
    }

    ~Redirection() { undo(); }

    // The roots are the machine's own again, and the test's keys are gone.
    void undo()
    {
        for (std::size_t i = 0; i < roots.size(); ++i) {
            ::RegOverridePredefKey(predefinedKey(registryRoots[i].handle), nullptr);
            ::RegCloseKey(roots[i]);
        }
        ::RegCloseKey(top);
        ::RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
    }

    void load(const registry::Hive& hive)
    {
        for (std::size_t i = 0; i < roots.size(); ++i) {
            check(::RegDeleteTreeW(roots[i], nullptr), "RegDeleteTreeW");
            copyTree(facts, facts.root(registryRoots[i].handle), roots[i]);
            copyTree(hive, hive.root(registryRoots[i].handle), roots[i]);
        }
    }

    // Walks the hive without recursion, as the hive itself does.
    static void copyTree(const registry::Hive& hive, registry::Hive::Key from, HKEY to)
    {
        // Closes every key made in this walk on return or when a check throws, since each handle
        // is needed only until its own values and subkeys are written.
        struct MadeKeys {
            std::vector<HKEY> keys;
            ~MadeKeys()
            {
                for (const HKEY key : keys)
                    ::RegCloseKey(key);
            }
        } made;
        std::vector<std::pair<registry::Hive::Key, HKEY>> pending{{from, to}};
        while (!pending.empty()) {
            // A copy of the pair, taken before pop_back destroys the element.
            const auto [key, target] = pending.back();
            pending.pop_back();
            for (const registry::HiveValue& value : hive.values(key)) {
                check(::RegSetValueExW(target, wide(value.name).c_str(), 0, value.type,
                                       reinterpret_cast<const BYTE*>(value.data.data()),
                                       static_cast<DWORD>(value.data.size())),
                      "RegSetValueExW");
            }
            for (const registry::Hive::Key subkey : hive.subkeys(key)) {
                // Each new subkey is queued with its handle, so its values and subkeys are written
                // when it is popped.
                made.keys.push_back(createVolatileKey(target, wide(hive.name(subkey))));
                pending.emplace_back(subkey, made.keys.back());
            }
        }
    }
};

TestRegistry::TestRegistry(const std::string& hiveText)
    : m_redirection(std::make_unique<Redirection>())
{
    load(hiveText);
}

void TestRegistry::load(const std::string& hiveText)
{
    writeHiveFile(hiveText);
    m_redirection->load(registry::Hive::parse(hiveText));
}

#else

// Nothing to redirect: the hive file is the registry.
struct TestRegistry::Redirection {};

TestRegistry::TestRegistry(const std::string& hiveText) { load(hiveText); }

void TestRegistry::load(const std::string& hiveText) { writeHiveFile(hiveText); }

#endif

TestRegistry::~TestRegistry() = default;

} // namespace testsupport
