/*
 * Tests how the store picks a machine ID from the settings and names the output folder after it.
 * Each case writes its own settings file into a fresh working folder. It also builds its own
 * registry from the sample hive, adding the fallback key only when asked, so no case sees
 * another's state. ResolveMachineId reads the enabled sources in turn, and a later one overrides
 * an earlier one. MachineOutputFolder joins the Local Directory with whatever ID results.
 */
#include "store/PackageStore.h"

#include "platform/ComputerName.h"

#include "TestRegistry.h"
#include "WorkingFolder.h"

#include <gtest/gtest.h>

namespace {

// The settings path as the store spells it, with backslashes; the tests write the same file
// through the working folder with a forward slash.
const char* const settingsFile = ".\\Morvane Package\\Current_Morvane.ini";

// Holds text, three dword values on either side of the signed 32-bit limit, text with a slash and
// a hex-form value. The second key has a value but no Id.
const char* const sampleHive =
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvane\\Machine]\r\n"
    "\"Id\"=\"WS-0042\"\r\n"
    "\"Max\"=dword:ffffffff\r\n"
    "\"Half\"=dword:80000000\r\n"
    "\"Small\"=dword:0000002a\r\n"
    "\"Slashed\"=\"a/b\"\r\n"
    "\"Expand\"=hex(2):25,00,54,00,25,00,00,00\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brenok800\\Machine]\r\n"
    "\"Other\"=\"not the id\"\r\n";

// Appended to the hive only in cases that set withFallback.
const char* const fallbackKey =
    "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zarvot\\Projects\\Tarvil800Q\\MACHINE]\r\n\"Id\"=\"TQ-800-17\"\r\n";

// A CONFIGURATION section with the given "key=value" lines.
std::string settings(std::initializer_list<const char*> lines)
{
    // The Local Directory ends with a backslash, so no separator is added: "C:\Reports\" plus
    // "PC-17" gives "C:\Reports\PC-17".
    std::string text = "[CONFIGURATION]\r\nLocal Directory=C:\\Reports\\\r\n";
    for (const char* line : lines)
        text += std::string(line) + "\r\n";
    return text;
}

} // namespace

TEST(MachineIdentity, ComputerNameIsTheHostNameUpToItsFirstDot)
{
    const std::string name = platform::computerName();
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(name.find('.'), std::string::npos);
    EXPECT_LE(name.size(), 255u);
    std::string offending;
    // The host name must also pass the store's own name-character check, in the mode the store
    // uses for IDs.
    EXPECT_TRUE(PackageStore().CheckNameCharacters(name, true, offending)) << name;
}

TEST(MachineIdentity, ResolvesTheIdFromTheEnabledSources)
{
    const std::string computer = platform::computerName();
    struct Case {
        const char* name;
        std::string settings;
        bool withFallback;
        bool result;
        std::string id;
    };
    // Without a Computer Name key the call fails before any source is read and leaves the ID as it
    // was. With the key, Computer Name=1 gives the host name, and Registry Field or User Defined
    // text overrides it. "NULL" is matched case-sensitively, so "null" counts as text. User text
    // with a slash or star, or a missing User Defined key, reports failure but leaves the computer
    // name. All three disabled fails with the ID untouched.
    const Case cases[] = {
        {"no Computer Name key fails at once", settings({"Registry Field=NULL", "User Defined=GOOD-ID"}), false, false, "before"},
        {"computer name only", settings({"Computer Name=1", "Registry Field=NULL", "User Defined=NULL"}), false, true, computer},
        {"every source disabled", settings({"Computer Name=NULL", "Registry Field=NULL", "User Defined=NULL"}), false, false, "before"},
        {"User Defined missing", settings({"Computer Name=NULL", "Registry Field=NULL"}), false, false, computer},
        {"user text", settings({"Computer Name=NULL", "Registry Field=NULL", "User Defined=PC-17"}), false, true, "PC-17"},
        {"user text with a slash", settings({"Computer Name=NULL", "Registry Field=NULL", "User Defined=PC/17"}), false, false, computer},
        {"user text with a star", settings({"Computer Name=NULL", "Registry Field=NULL", "User Defined=PC*"}), false, false, computer},
        {"a later source wins", settings({"Computer Name=1", "Registry Field=NULL", "User Defined=PC-17"}), false, true, "PC-17"},
        {"NULL is compared exactly", settings({"Computer Name=NULL", "Registry Field=NULL", "User Defined=null"}), false, true, "null"},
        {"registry text", settings({"Computer Name=NULL", "Registry Field=HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvane\\Machine\\Id", "User Defined=NULL"}),
         false, true, "WS-0042"},
        {"registry root in any case", settings({"Computer Name=NULL", "Registry Field=hkey_local_machine\\software\\morvane\\machine\\id", "User Defined=NULL"}),
         false, true, "WS-0042"},
        {"registry number 4294967295", settings({"Computer Name=NULL", "Registry Field=HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvane\\Machine\\Max", "User Defined=NULL"}),
         false, true, "-1"},
        {"registry number 2147483648", settings({"Computer Name=NULL", "Registry Field=HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvane\\Machine\\Half", "User Defined=NULL"}),
         false, true, "-2147483648"},
        {"registry number 42", settings({"Computer Name=NULL", "Registry Field=HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvane\\Machine\\Small", "User Defined=NULL"}),
         false, true, "42"},
        {"registry value of another kind", settings({"Computer Name=NULL", "Registry Field=HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvane\\Machine\\Expand", "User Defined=NULL"}),
         false, true, computer},
        {"registry value with a slash", settings({"Computer Name=NULL", "Registry Field=HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvane\\Machine\\Slashed", "User Defined=NULL"}),
         false, false, computer},
        {"pattern path lacking its value reads the fallback",
         settings({"Computer Name=NULL", "Registry Field=HKEY_LOCAL_MACHINE\\SOFTWARE\\BRENOK800\\Machine\\ID", "User Defined=NULL"}), true, true,
         "TQ-800-17"},
        {"pattern path and fallback both missing",
         settings({"Computer Name=NULL", "Registry Field=HKEY_LOCAL_MACHINE\\SOFTWARE\\Brenok800\\machine\\id", "User Defined=NULL"}), false, true,
         computer},
        {"other path lacking its value",
         settings({"Computer Name=NULL", "Registry Field=HKEY_LOCAL_MACHINE\\SOFTWARE\\Morvane\\Machine\\Missing", "User Defined=NULL"}), true, true,
         computer},
        {"Registry Field missing", settings({"Computer Name=NULL", "User Defined=NULL"}), false, true, "before"},
    };
    // Dword values read as signed 32-bit numbers: 4294967295 gives "-1" and 2147483648 gives
    // "-2147483648". A registry value of another kind, or a missing one, falls back to the
    // computer name and still succeeds. Only for the path the cases call a pattern path is a
    // missing value taken from the fallback key, when that key exists. With Registry Field absent
    // and the others disabled, the call succeeds and leaves the ID unchanged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Folder and registry are scoped to one iteration, so each case starts from nothing.
        testsupport::WorkingFolder folder;
        folder.write("Morvane Package/Current_Morvane.ini", c.settings);
        const testsupport::TestRegistry registry(std::string(sampleHive) + (c.withFallback ? fallbackKey : ""));
        std::string id = "before";
        EXPECT_EQ(PackageStore().ResolveMachineId(settingsFile, id), c.result);
        EXPECT_EQ(id, c.id);
    }
}

TEST(MachineIdentity, OutputFolderIsTheLocalDirectoryFollowedByTheId)
{
    testsupport::WorkingFolder folder;
    PackageStore store;
    folder.write("Morvane Package/Current_Morvane.ini", settings({"Computer Name=NULL", "Registry Field=NULL", "User Defined=PC-17"}));
    EXPECT_EQ(store.MachineOutputFolder(), "C:\\Reports\\PC-17");

    folder.write("Morvane Package/Current_Morvane.ini", settings({"Computer Name=NULL", "Registry Field=NULL", "User Defined=PC/17"}));
    // A User Defined text with a slash is rejected, yet the folder still gets the computer name.
    EXPECT_EQ(store.MachineOutputFolder(), "C:\\Reports\\" + platform::computerName())
        << "a rejected ID still names the folder after the computer";

    folder.write("Morvane Package/Current_Morvane.ini", "[CONFIGURATION]\r\nUser Defined=PC-17\r\n");
    // With neither a Local Directory nor a Computer Name key, the folder name is empty even though
    // User Defined holds a usable ID.
    EXPECT_EQ(store.MachineOutputFolder(), "");
}
