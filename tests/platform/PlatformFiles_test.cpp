// The platform seam's reserved memory and the size an open learns on the
// way, in both bodies.
#include "platform/Platform.h"
#include "support/DataFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <string>

namespace {

constexpr size_t kReserved = size_t(40) << 20;

// A stretch that starts and ends inside pages is usable from its first to
// its last byte (a stretch this large is faulted in on several threads), and
// the rest of the reservation stays as it was.
TEST(PlatformMemory, CommittedStretchesAreZeroedAndWritableUpToTheRelease)
{
    char* base = static_cast<char*>(PlatformReserveMemory(kReserved));
    ASSERT_NE(base, nullptr);
    const size_t start = 122888 * 3, bytes = 122888 * 256;
    ASSERT_TRUE(PlatformCommitMemory(base + start, bytes));
    EXPECT_EQ(std::count(base + start, base + start + bytes, 0), static_cast<ptrdiff_t>(bytes));
    memset(base + start, 0x5a, bytes);
    EXPECT_EQ(base[start + bytes / 2], 0x5a);

    ASSERT_TRUE(PlatformCommitMemory(base + start + bytes, 122888));   // the next stretch, sharing a page
    EXPECT_EQ(base[start + bytes - 1], 0x5a);
    EXPECT_EQ(base[start + bytes], 0);
    PlatformReleaseMemory(base, kReserved);
}

TEST(PlatformMemory, ReleaseOfNothingIsHarmless) { PlatformReleaseMemory(nullptr, kReserved); }

class PlatformOpenTest : public ::testing::Test {
protected:
    void SetUp() override { folder_ = MakeTemporaryFolder("velmora-platform"); }
    void TearDown() override { RemoveFolderTree(folder_); }

    std::string Write(const char* name, size_t bytes) const
    {
        std::string path = folder_ + "/" + name;
        std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
        return path;
    }

    std::string folder_;
};

struct SizeCase {
    const char* name;
    size_t bytes;
};

// Where the open learns the size it is the size PlatformGetFileSize gives;
// where it does not, it says -1.
TEST_F(PlatformOpenTest, TheSizeFromTheOpenIsTheFileSizeOrUnknown)
{
    const SizeCase cases[] = {{"empty.dat", 0}, {"one.dat", 1}, {"series.dat", 122888}};
    for (const SizeCase& row : cases) {
        SCOPED_TRACE(row.name);
        std::string path = Write(row.name, row.bytes);
        FileHandle file = kNoFile;
        int64_t sizeAtOpen = -2;
        ASSERT_EQ(PlatformOpenFile(path.c_str(), FileOpenMode::ReadExclusive, &file, &sizeAtOpen), 0);
        int64_t size = -3;
        EXPECT_EQ(PlatformGetFileSize(file, &size), 0);
        EXPECT_EQ(size, static_cast<int64_t>(row.bytes));
        EXPECT_TRUE(sizeAtOpen == size || sizeAtOpen == -1) << sizeAtOpen;
        PlatformCloseFile(file);
    }
}

TEST_F(PlatformOpenTest, AFailedOpenLeavesTheSizeUnknown)
{
    FileHandle file = kNoFile;
    int64_t sizeAtOpen = 7;
    std::string missing = folder_ + "/missing.dat";
    EXPECT_EQ(PlatformOpenFile(missing.c_str(), FileOpenMode::ReadExclusive, &file, &sizeAtOpen), kErrorFileNotFound);
    EXPECT_EQ(sizeAtOpen, -1);
    EXPECT_EQ(file, kNoFile);
}

}  // namespace
