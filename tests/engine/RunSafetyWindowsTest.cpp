// The run-safety case about what only Windows has here: the access lists of what a run keeps
// from other users.
#include "Morvane/MorvaneLib.h"

#include "AccessList.h"
#include "RunSafetyStore.h"
#include "UnderWine.h"
#include "Win32TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using enginetest::Archive;
using enginetest::ProblemTime;
using enginetest::RunSafety;
using enginetest::WorkFolder;
using enginetest::writeStore;

namespace {

TEST_F(RunSafety, TheArchiveAndTheWorkingFolderAreOnlyTheirOwners)
{
    writeStore(folder);
    pauses.holdNext(); // the pause before the working folder is deleted, after packing
    std::thread run([] { morvane::funcMorvaneLib("It broke.", "", ProblemTime, 1); });
    pauses.waitUntilHeld();
    const std::string work = win32test::accessList(win32test::wide(WorkFolder));
    const std::string archive = win32test::accessList(win32test::wide(Archive));
    pauses.release();
    run.join();

    EXPECT_EQ(work, win32test::ownerOnlyAccess(true, testsupport::underWine()));
    EXPECT_EQ(archive, win32test::ownerOnlyAccess(false, testsupport::underWine()));
}

} // namespace
