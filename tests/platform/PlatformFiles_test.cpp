// The platform seam's reserved memory and the size an open learns on the
// way, in both bodies.
#include "platform/Platform.h"
#include "platform/PlatformHooks.h"
#include "support/DataFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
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

struct BasedCase {
    const char* base;
    const char* path;
    const char* expected;   // null: no path fits
};

// A relative path is joined to the base folder with one separator; a full
// path, an empty one and any path while no base is set stay as given; a
// base's closing 0x5C is kept apart from the join unless the base is a root
// (it may be the second byte of a double-byte character).
TEST(PlatformBaseFolder, RelativePathsAreJoinedToTheBaseFolder)
{
    const std::string longName(kBasedPathBytes, 'a');
    const BasedCase cases[] = {
        {"C:\\Data", "DAY\\1001", "C:\\Data\\DAY\\1001"},
        {"/tmp/data", "vlmra.dat", "/tmp/data\\vlmra.dat"},
        {"C:\\", "vlmra.dat", "C:\\vlmra.dat"},
        {"/", "vlmra.dat", "/vlmra.dat"},
        {"C:\\\x95\\", "a.dat", "C:\\\x95\\\\a.dat"},
        {"C:\\Data", "D:\\other\\a.dat", "D:\\other\\a.dat"},
        {"C:\\Data", "d:relative.dat", "d:relative.dat"},
        {"C:\\Data", "\\\\server\\share\\a.dat", "\\\\server\\share\\a.dat"},
        {"C:\\Data", "/tmp/a.dat", "/tmp/a.dat"},
        {"C:\\Data", "", ""},
        {"", "DAY\\1001", "DAY\\1001"},
        {"C:\\Data", longName.c_str(), nullptr},
    };
    for (const BasedCase& row : cases) {
        SCOPED_TRACE(std::string(row.base) + " + " + std::string(row.path).substr(0, 40));
        PlatformSetBaseFolder(row.base);
        BasedPath based;
        const char* path = PathFromBase(row.path, &based);
        if (!row.expected) {
            EXPECT_EQ(path, nullptr);
            continue;
        }
        ASSERT_NE(path, nullptr);
        EXPECT_STREQ(path, row.expected);
    }
    PlatformSetBaseFolder(nullptr);
}

// With a base set, the file calls of the seam reach the base folder's files
// while the process stands somewhere else.
TEST_F(PlatformOpenTest, TheFileCallsReachTheBaseFolderWhereverTheProcessStands)
{
    const std::string elsewhere = MakeTemporaryFolder("velmora-elsewhere");
    Write("here.dat", 5);
    PlatformSetBaseFolder(folder_.c_str());
    ASSERT_TRUE(PlatformSetCurrentFolder(elsewhere.c_str()));
    FileHandle file = kNoFile;
    ASSERT_EQ(PlatformOpenFile("here.dat", FileOpenMode::ReadExclusive, &file), 0);
    PlatformCloseFile(file);
    ASSERT_EQ(PlatformOpenFile("new.dat", FileOpenMode::CreateWriteThrough, &file), 0);
    PlatformCloseFile(file);
    EXPECT_EQ(PlatformRenameFile("new.dat", "renamed.dat"), 0);
    EXPECT_EQ(PlatformAppendFile("log.txt", "x", 1), 0);
    EXPECT_TRUE(PlatformFileExists("renamed.dat"));
    EXPECT_TRUE(PlatformFileExists((folder_ + "/renamed.dat").c_str()));
    EXPECT_TRUE(PlatformFileExists((folder_ + "/log.txt").c_str()));
    EXPECT_EQ(PlatformDeleteFile("renamed.dat"), 0);
    EXPECT_FALSE(PlatformFileExists((folder_ + "/renamed.dat").c_str()));
    char full[1024];
    ASSERT_TRUE(PlatformGetFullPath("sub", full, sizeof full));
    EXPECT_EQ(std::string(full).rfind("sub"), strlen(full) - 3);
    EXPECT_EQ(std::string(full).find(folder_), std::string::npos) << "a full path is the current folder's, not the base's";
    PlatformSetBaseFolder(nullptr);
    PlatformSetCurrentFolder(folder_.c_str());
    std::error_code error;
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere, error)) << "nothing was written where the process stands";
    RemoveFolderTree(elsewhere);
}

}  // namespace
