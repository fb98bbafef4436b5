/*
 * Checks the sample hive against the shipped default packages. Each registry rule in each default
 * package must open as a key, and exporting it through the export child program must give a key
 * with both values and subkeys. The hive must also hold the two machine IDs read below.
 * ShippedLayout copies the shipped store into a fresh working folder and loads the hive as the
 * test registry before any store call.
 */
#include "ChildProgram.h"
#include "HiveTestSupport.h"
#include "TestRegistry.h"
#include "WorkingFolder.h"

#include "store/PackageStore.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// The sample hive, as the runtime folder lays it out; the Windows build ships none, as it reads
// the system's registry, and takes the one of the source tree.
std::string sampleHive()
{
#ifdef _WIN32
    std::ifstream in(testsupport::sourceFolder() / "data" / "MorvaneRegistry.reg", std::ios::binary);
#else
    std::ifstream in(testsupport::runtimeFolder() / "MorvaneRegistry.reg", std::ios::binary);
#endif
    // Reads the whole file as bytes; a file that fails to open gives an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The shipped store as the runtime folder lays it out, in a fresh working folder, and the sample
// hive as the registry.
struct ShippedLayout {
    // Members are built in declaration order: first the working folder, then the registry from the
    // hive. The constructor body copies the store in only after both exist.
    testsupport::WorkingFolder folder;
    testsupport::TestRegistry registry{sampleHive()};
    ShippedLayout() { fs::copy(testsupport::runtimeFolder() / "Morvane Package", folder.path() / "Morvane Package"); }
};

} // namespace

TEST(SampleHive, HoldsEveryKeyThatTheShippedPackagesExport)
{
    ShippedLayout layout;
    PackageStore store;
    int rules = 0;
    for (const auto& entry : fs::directory_iterator(layout.folder.path() / "Morvane Package")) {
        const std::string name = entry.path().filename().string();
        // rfind at position 0 tests only for a case-sensitive "package_" prefix, so only the
        // default packages are visited.
        if (name.rfind("package_", 0) != 0)
            continue;
        std::string keyPath;
        // Rules are read from index 0 up to the first one ReadRegistryRule cannot find.
        for (int i = 0; store.ReadRegistryRule(i, std::string(PackageStore::StoreFolder) + name, keyPath); ++i) {
            SCOPED_TRACE(name + ": " + keyPath);
            ++rules;
            std::string path = keyPath;
            std::string unused;
            EXPECT_TRUE(store.ReadRegistryValue(path, unused, false));

            // ASSERT ends the whole test at the first failed export, because the file parsed next
            // would be missing or stale.
            ASSERT_EQ(testsupport::runChildProgram(testsupport::runtimeFolder() / "MorvaneRegExport", {"/e", "/s", "out.reg", keyPath}), 0);
            const registry::Hive exported = registry::Hive::parse(layout.folder.read("out.reg"));
            const registry::Hive::Key key = registrytest::keyAt(exported, keyPath);
            ASSERT_NE(key, registry::Hive::noKey);
            EXPECT_FALSE(exported.values(key).empty());
            EXPECT_FALSE(exported.subkeys(key).empty());
        }
    }
    // Keeps the test from passing when no package or rule was found at all.
    EXPECT_GT(rules, 0);
}

TEST(SampleHive, HoldsAMachineIdAndTheFallbackId)
{
    ShippedLayout layout;
    PackageStore store;
    // The second path is the same key that the machine identity tests add as their fallback.
    const std::pair<const char*, const char*> cases[] = {
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvane\\Machine\\Id", "WS-0042"},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Zarvot\\Projects\\Tarvil800Q\\MACHINE\\Id", "TQ-800-17"},
    };
    for (const auto& [valuePath, id] : cases) {
        SCOPED_TRACE(valuePath);
        std::string path = valuePath;
        std::string value;
        EXPECT_TRUE(store.ReadRegistryValue(path, value, true));
        EXPECT_EQ(value, id);
    }
}
