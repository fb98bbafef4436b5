// Installs the build into a temporary prefix and uses the installed tree as an operator and a
// programmer would: the launcher run by a user with a HOME of its own from an empty folder, the
// README's C example built with pkg-config, and the binaries checked for their symbols and
// search paths.
#include "BinaryInspection.h"
#include "ProcessNamespace.h"
#include "ProgramRun.h"
#include "WorkingFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string setting(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeAll(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The user the installed tree is used as: the caller, or "nobody" when the tests run as root
// (root's state folder is the system's /var/lib/morvane). Every run gets a process list of its
// own (ProcessNamespace.h), so that the single-instance guard sees no other copy on the machine.
// "nobody" is in the group adm when it exists, as Debian's readers of /var/log are, so the
// shipped packages find their log files readable.
class InstalledUser {
public:
    InstalledUser() : m_root(::geteuid() == 0) {}

    bool root() const { return m_root; }

    // Why the shipped packages cannot gather every file they select as this user: the caller
    // other than root is not in the group adm, whose members read the logs. Empty when they can.
    std::string missingLogAccess() const
    {
        const group* adm = ::getgrnam("adm");
        if (m_root || !adm)
            return {};
        std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
        groups.resize(static_cast<std::size_t>(std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
        if (::getegid() == adm->gr_gid || std::find(groups.begin(), groups.end(), adm->gr_gid) != groups.end())
            return {};
        return "not in the group adm, this user cannot read the logs the shipped packages collect";
    }

    std::vector<std::string> command(std::vector<std::string> argv) const
    {
        std::vector<std::string> wrapped = testsupport::isolationCommand();
        if (m_root) {
            wrapped.insert(wrapped.end(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534"});
            wrapped.push_back(::getgrnam("adm") ? "--groups=adm" : "--clear-groups");
            wrapped.push_back("--");
        }
        wrapped.insert(wrapped.end(), argv.begin(), argv.end());
        return wrapped;
    }

    // Hands a folder or file made by the test to the user.
    void own(const fs::path& path) const
    {
        if (m_root) {
            EXPECT_EQ(::chown(path.c_str(), 65534, 65534), 0) << path;
        }
    }

private:
    bool m_root;
};

class Installed : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string pattern = (fs::temp_directory_path() / "morvane-install-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        top = pattern;
        fs::permissions(top, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
        prefix = top / "prefix";
        const auto result = unattendedtest::runCaptured(
            {setting("MORVANE_CMAKE"), "--install", setting("MORVANE_BUILD_DIR"), "--prefix", prefix.string()});
        installed = result.exitCode == 0;
        ASSERT_TRUE(installed) << result.out << result.err;
    }

    static void TearDownTestSuite() { fs::remove_all(top); }

    void SetUp() override
    {
        if (!testsupport::isolationUnavailableReason().empty())
            GTEST_SKIP() << testsupport::isolationUnavailableReason();
        ASSERT_TRUE(installed);
        home = top / ("home-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(home);
        user.own(home);
        fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    }

    // Runs the installed launcher as the user, from the test's empty folder, without a display.
    unattendedtest::RunResult launch(const std::vector<std::string>& arguments, std::vector<std::string> set = {}) const
    {
        std::vector<std::string> argv = {(prefix / "bin" / "morvane").string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        set.push_back("HOME=" + home.string());
        return unattendedtest::runCaptured(
            user.command(argv), {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_STATE_HOME", "LD_LIBRARY_PATH"}, set);
    }

    static fs::path libraryFolder() { return prefix / setting("MORVANE_INSTALL_LIBDIR"); }

    static std::vector<fs::path> archivesIn(const fs::path& folder)
    {
        std::vector<fs::path> archives;
        if (fs::is_directory(folder)) {
            for (const auto& entry : fs::directory_iterator(folder)) {
                if (entry.path().extension() == ".zip")
                    archives.push_back(entry.path());
            }
        }
        return archives;
    }

    static std::string archiveListing(const fs::path& archive)
    {
        return unattendedtest::runCaptured({"/usr/bin/unzip", "-l", archive.string()}).out;
    }

    static inline fs::path top;
    static inline fs::path prefix;
    static inline bool installed = false;
    testsupport::WorkingFolder folder;
    InstalledUser user;
    fs::path home;
};

TEST_F(Installed, EveryPartLiesInItsFolderOfTheSystemLayout)
{
    const std::string lib = setting("MORVANE_INSTALL_LIBDIR");
    for (const std::string& relative : std::vector<std::string>{
             "bin/Morvane", "bin/morvane", lib + "/libMorvaneLib.so.2", lib + "/libMorvaneLib.so",
             "include/Morvane/MorvaneLib.h", "include/Morvane/MorvaneLibC.h", "include/Morvane/LibraryMessage.h",
             "libexec/morvane/MorvaneRegExport", "share/morvane/Morvane Package/Morvane.ini",
             "share/morvane/Morvane Package/package_System Logs.ini", "share/morvane/MorvaneRegistry.reg",
             "share/applications/morvane.desktop", "share/icons/hicolor/scalable/apps/morvane.svg",
             "share/man/man1/Morvane.1.gz", "share/man/man5/morvane-store.5.gz", lib + "/pkgconfig/morvane.pc",
             lib + "/cmake/Morvane/MorvaneConfig.cmake", lib + "/cmake/Morvane/MorvaneTargets.cmake",
             "share/doc/morvane/examples/morvane-silent.service", "share/doc/morvane/examples/morvane-silent.timer"}) {
        EXPECT_TRUE(fs::exists(prefix / relative)) << relative;
    }
    EXPECT_EQ(fs::read_symlink(prefix / lib / "libMorvaneLib.so"), "libMorvaneLib.so.2");
}

TEST_F(Installed, TheBinariesSearchNoAbsoluteFolderAndTheLibraryExportsOnlyItsEntryFunctions)
{
    const auto library = libraryFolder() / "libMorvaneLib.so.2";
    EXPECT_EQ(installtest::soname(library), "libMorvaneLib.so.2");
    for (const auto& binary : {library, prefix / "bin" / "Morvane", prefix / "libexec" / "morvane" / "MorvaneRegExport"}) {
        SCOPED_TRACE(binary.string());
        for (const std::string& searched : installtest::searchPaths(binary))
            EXPECT_EQ(searched.rfind("$ORIGIN", 0), 0u) << searched;
        EXPECT_EQ(readAll(binary).find(setting("MORVANE_BUILD_DIR") + "/runtime"), std::string::npos)
            << "names the build's runtime folder";
    }
    const auto symbols = installtest::exportedSymbols(library);
    std::string problems;
    for (const std::string& problem :
         installtest::unexpectedSymbols(symbols, testsupport::sourceFolder() / "MorvaneLib" / "EntryFunctions.txt"))
        problems += problem + "\n";
    EXPECT_EQ(problems, "");
}

TEST_F(Installed, TheLauncherSeedsTheUsersStateFolderAndNeverReplacesWhatItHolds)
{
    const fs::path state = home / ".local" / "state" / "morvane";
    const fs::path store = state / "Morvane Package";
    const fs::path shipped = prefix / "share" / "morvane";
    if (!user.missingLogAccess().empty())
        GTEST_SKIP() << user.missingLogAccess();

    const auto first = launch({"silent"});
    EXPECT_EQ(first.exitCode, 0) << first.out << first.err << readAll(state / "MorvaneLog.txt");
    EXPECT_NE(first.out.find("Done"), std::string::npos);
    EXPECT_EQ((fs::status(state).permissions() & fs::perms::all), fs::perms::owner_all);
    for (const auto& entry : fs::directory_iterator(shipped / "Morvane Package")) {
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(readAll(store / entry.path().filename()), readAll(entry.path()));
    }
    EXPECT_EQ(readAll(state / "MorvaneRegistry.reg"), readAll(shipped / "MorvaneRegistry.reg"));
    EXPECT_TRUE(fs::exists(store / "Current_Morvane.ini"));
    ASSERT_EQ(archivesIn(state / "BugReports").size(), 1u);
    const std::string listing = archiveListing(archivesIn(state / "BugReports")[0]);
    EXPECT_NE(listing.find("MorvaneLog.txt"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Morvane/HKLM_SOFTWARE_Morvane.reg"), std::string::npos)
        << "the program finds the installed export program";
    EXPECT_TRUE(fs::is_empty(folder.path())) << "the folder it was started from";

    // The user edits a current package and loses a default copy; the next start brings the
    // default back and collects with the edited package.
    fs::path edited;
    for (const auto& entry : fs::directory_iterator(store)) {
        std::string name = entry.path().filename().string();
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        if (name == "current_package_system logs.ini")
            edited = entry.path();
    }
    ASSERT_FALSE(edited.empty()) << "no current copy of System Logs";
    const std::string package = "[FILES]\r\n0)Filenum=1\r\n0)Directory=C:\\etc\\\r\n0)FileFormat=passwd\r\n"
                                "0)Recursive=0\r\n\r\n[REGISTRY]\r\n";
    writeAll(edited, package);
    user.own(edited);
    fs::remove(store / "package_Morvane.ini");

    const auto second = launch({"silent"});
    EXPECT_EQ(second.exitCode, 0) << second.out << second.err << readAll(state / "MorvaneLog.txt");
    EXPECT_EQ(readAll(edited), package);
    EXPECT_EQ(readAll(store / "package_Morvane.ini"), readAll(shipped / "Morvane Package" / "package_Morvane.ini"));
    bool collectedEdited = false;
    for (const auto& archive : archivesIn(state / "BugReports"))
        collectedEdited = collectedEdited || archiveListing(archive).find("System-Logs/passwd") != std::string::npos;
    EXPECT_TRUE(collectedEdited);
}

// Without an argument the program wants a display, and there is none: it ends with 1. The store
// already there under other spellings keeps them: names are matched without regard to case.
TEST_F(Installed, TheLauncherUsesTheXdgStateFolderAndEndsWithTheProgramsExitCode)
{
    const fs::path xdg = home / "xdg";
    const fs::path store = xdg / "morvane" / "morvane package";
    fs::create_directories(store);
    writeAll(store / "MORVANE.INI", "[CONFIGURATION]\r\nLocal Directory=.\\Archives\\\r\n");
    for (const fs::path& made : {xdg, xdg / "morvane", store, store / "MORVANE.INI"})
        user.own(made);

    const auto result = launch({}, {"XDG_STATE_HOME=" + xdg.string()});

    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    EXPECT_TRUE(fs::exists(xdg / "morvane" / "MorvaneRegistry.reg"));
    EXPECT_FALSE(fs::exists(xdg / "morvane" / "Morvane Package"));
    EXPECT_FALSE(fs::exists(store / "Morvane.ini"));
    EXPECT_EQ(readAll(store / "MORVANE.INI"), "[CONFIGURATION]\r\nLocal Directory=.\\Archives\\\r\n");
    EXPECT_TRUE(fs::exists(store / "package_System Logs.ini"));
    EXPECT_FALSE(fs::exists(home / ".local"));
}

// The C example of the README, built against the installed tree as its reader would build it.
TEST_F(Installed, TheReadmeExampleBuildsWithPkgConfigAndFollowsARunToItsEnd)
{
    const std::string readme = readAll(testsupport::sourceFolder() / "README.md");
    std::smatch example;
    ASSERT_TRUE(std::regex_search(readme, example, std::regex("```c\n([^`]*)```")));
    const fs::path work = home / "example";
    fs::create_directories(work);
    writeAll(work / "example.c", example[1].str());

    const std::string build = "cd '" + work.string() + "' && " + setting("MORVANE_C_COMPILER") +
                              " -Wall -Werror -o example example.c $(pkg-config --cflags --libs morvane)";
    const auto built = unattendedtest::runCaptured(
        {"/bin/sh", "-c", build}, {}, {"PKG_CONFIG_PATH=" + (libraryFolder() / "pkgconfig").string()});
    ASSERT_EQ(built.exitCode, 0) << built.out << built.err;

    // It runs where Morvane has run before: the shipped store with current copies of its files.
    fs::copy(prefix / "share" / "morvane", work, fs::copy_options::recursive);
    for (const auto& entry : fs::directory_iterator(work / "Morvane Package"))
        fs::copy_file(entry.path(), work / "Morvane Package" / ("Current_" + entry.path().filename().string()));
    for (const auto& entry : fs::recursive_directory_iterator(home))
        user.own(entry.path());
    const auto ran = unattendedtest::runCaptured(
        user.command({"/bin/sh", "-c", "cd '" + work.string() + "' && ./example 'Printer queue stuck'"}), {},
        {"LD_LIBRARY_PATH=" + libraryFolder().string()});
    EXPECT_EQ(ran.exitCode, 0) << ran.out << ran.err << readAll(work / "MorvaneLog.txt");
    EXPECT_NE(ran.out.find("Completed."), std::string::npos) << ran.out;
    ASSERT_EQ(archivesIn(work / "BugReports").size(), 1u);
    EXPECT_NE(archiveListing(archivesIn(work / "BugReports")[0]).find("Morvane/HKLM_SOFTWARE_Morvane.reg"), std::string::npos)
        << "the library finds the installed export program";
}

TEST_F(Installed, TheCMakePackageGivesTheInstalledLibraryAsAnImportedTarget)
{
    const fs::path project = home / "cmake-user";
    fs::create_directories(project);
    writeAll(project / "CMakeLists.txt",
             "cmake_minimum_required(VERSION 3.25)\n"
             "project(User LANGUAGES C)\n"
             "find_package(Morvane 2 REQUIRED)\n"
             "get_target_property(library Morvane::MorvaneLib LOCATION)\n"
             "get_target_property(headers Morvane::MorvaneLib INTERFACE_INCLUDE_DIRECTORIES)\n"
             "message(STATUS \"library=${library}\")\n"
             "message(STATUS \"headers=${headers}\")\n");
    const auto configured = unattendedtest::runCaptured({setting("MORVANE_CMAKE"), "-S", project.string(), "-B",
                                                         (project / "build").string(), "-DCMAKE_PREFIX_PATH=" + prefix.string()});
    ASSERT_EQ(configured.exitCode, 0) << configured.out << configured.err;
    EXPECT_NE(configured.out.find("library=" + (libraryFolder() / "libMorvaneLib.so.2.0.17").string()), std::string::npos)
        << configured.out;
    EXPECT_NE(configured.out.find("headers=" + (prefix / "include").string()), std::string::npos) << configured.out;
}

} // namespace
