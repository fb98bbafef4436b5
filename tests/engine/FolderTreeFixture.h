// A working folder holding the tree "Src" of the folder-tree helpers' tests: files at the top
// and two levels down, and dot names (a file and a folder) that copies and deletions pass by.
#pragma once

#include "WorkingFolder.h"

#include <gtest/gtest.h>

namespace enginetest {

class TreeFixture : public ::testing::Test {
protected:
    TreeFixture()
    {
        folder.write("Src/app.log", "app");
        folder.write("Src/.hidden", "hidden");
        folder.write("Src/Sub/trace.log", "trace");
        folder.write("Src/Sub/Deeper/core.txt", "core");
        folder.write("Src/.git/config", "git");
    }

    testsupport::WorkingFolder folder;
};

} // namespace enginetest
