// The binary file cases about what only Linux has here: file modes under a umask.
#include "platform/BinaryFile.h"

#include "WorkingFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

namespace {

// With the mode at 0644 and the umask at 022, a plain create would give 0644; getting 0600 for
// both the new file and the existing one shows that createForWriting sets the mode itself.
TEST(BinaryFileLinux, AFileCreatedForWritingIsItsOwnersAloneWhetherNewOrThereBefore)
{
    testsupport::WorkingFolder folder;
    folder.write("existing.zip", "old");
    ASSERT_EQ(::chmod((folder.path() / "existing.zip").c_str(), 0644), 0);
    // The previous umask is kept so it can be restored after the loop.
    const mode_t previous = ::umask(022);
    for (const char* name : {"new.zip", "existing.zip"}) {
        SCOPED_TRACE(name);
        const std::string path = (folder.path() / name).string();
        platform::BinaryFile file;
        ASSERT_TRUE(file.createForWriting(path));
        EXPECT_TRUE(file.close());
        struct stat status {};
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        // Masking with 07777 drops the file-type bits and compares only the permission bits.
        EXPECT_EQ(status.st_mode & 07777, 0600u);
    }
    ::umask(previous);
}

} // namespace
