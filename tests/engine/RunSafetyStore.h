// The store and the run of the run-safety suites: one package copying a folder of 200 files
// whole into a password-protected archive, with an FTP target where nothing listens, run at a
// fixed time on the test clock.
#pragma once

#include "StoreFiles.h"
#include "TestClock.h"
#include "TestPause.h"
#include "WorkingFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace enginetest {

inline const platform::LocalTime At083513{2006, 11, 16, 8, 35, 13};
inline const std::string ProblemTime = "2006_11_16_08_35";
inline const std::string Archive = "Out/PC042_2006_11_16_08_35.zip";
inline const std::string WorkFolder = "Out/PC042_2006_11_16_08_35";
inline constexpr int StoreFiles = 200;

inline void writeStore(const testsupport::WorkingFolder& folder)
{
    Settings settings = defaultSettings();
    for (auto& [key, value] : settings) {
        if (key == "Password Enable")
            value = "1";
    }
    settings.emplace_back("Password Value", "s3cret");
    settings.emplace_back("FTP Path", "127.0.0.1:1\\incoming");
    writeSettings(folder, "Current_Morvane.ini", settings, {"Logs"});
    writePackage(folder, "Current_Package_Logs.ini", {{"0", "0", ".\\Logs\\", "*.*"}}, {});
    for (int i = 0; i < StoreFiles; ++i)
        folder.write("Logs/file" + std::to_string(i) + ".log", "line " + std::to_string(i) + "\n");
}

class RunSafety : public ::testing::Test {
protected:
    testsupport::WorkingFolder folder;
    testsupport::TestPause pauses;
    testsupport::TestClock clock{At083513};
};

} // namespace enginetest
