// Unpacking a whole archive into a folder: names that would leave the
// folder, damaged archives and files that exist already give 0.
#include "support/DataFolder.h"

#include "online/ZipExtract.h"

#include "fixtures/ZipWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

class ZipExtract : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        ASSERT_EQ(PlatformCreateFolder("TMPDOWN"), 0);
    }
    std::string Archive(const std::vector<ZipWriterMember>& members, int method = Z_DEFLATED)
    {
        EXPECT_TRUE(WriteZipArchive(FullPath("update.zip"), members, method));
        return "update.zip";
    }
    std::string Text(const std::string& relative) const
    {
        const std::vector<uint8_t> bytes = ReadBytes(relative);
        return std::string(bytes.begin(), bytes.end());
    }
};

TEST_F(ZipExtract, EveryMemberLandsUnderThePrefix)
{
    const std::string big(100000, 'b');
    Archive({{"DEDovor.exe", "MZ patch"}, {"sub/dir/", ""}, {"sub/dir/notes.txt", big}, {"a\\b.txt", "ab"}});
    EXPECT_EQ(ExtractZipToFolder("update.zip", "TMPDOWN\\", true), 1);
    EXPECT_EQ(Text("TMPDOWN/DEDovor.exe"), "MZ patch");
    EXPECT_EQ(Text("TMPDOWN/sub/dir/notes.txt"), big);
    EXPECT_EQ(Text("TMPDOWN/a/b.txt"), "ab");
    EXPECT_FALSE(Exists("sub")) << "folder members stay under the prefix too";
}

TEST_F(ZipExtract, NamesThatLeaveTheFolderAreRefused)
{
    const char* names[] = {"../x",   "..\\..\\x", "a/../../x", "C:\\x", "C:x",
                           "/x",     "\\x",       "a/..",      ".."};
    for (const char* name : names) {
        Remove("update.zip");
        Archive({{"ok.txt", "fine"}, {name, "evil"}});
        EXPECT_EQ(ExtractZipToFolder("update.zip", "TMPDOWN\\", true), 0) << name;
        EXPECT_FALSE(Exists("x")) << name;
        EXPECT_FALSE(Exists("TMPDOWN/x")) << name;
        Remove("TMPDOWN/ok.txt");
    }
    EXPECT_TRUE(IsSafeMemberName("a..b\\..c\\x.."));
}

TEST_F(ZipExtract, DamagedOrMissingArchivesGiveZero)
{
    EXPECT_EQ(ExtractZipToFolder("missing.zip", "TMPDOWN\\", true), 0);
    WriteBytes("plain.zip", "not a zip at all", 16);
    EXPECT_EQ(ExtractZipToFolder("plain.zip", "TMPDOWN\\", true), 0);

    // A stored member whose bytes were changed fails its CRC.
    Archive({{"DEDovor.exe", std::string(5000, 'p')}}, 0);
    std::vector<uint8_t> bytes = ReadBytes("update.zip");
    bytes[2000] ^= 0x01;
    WriteBytes("update.zip", bytes);
    EXPECT_EQ(ExtractZipToFolder("update.zip", "TMPDOWN\\", true), 0);

    // A member cut short.
    Remove("TMPDOWN/DEDovor.exe");
    Remove("update.zip");
    Archive({{"DEDovor.exe", std::string(50000, 'q')}, {"second.txt", "s"}}, 0);
    bytes = ReadBytes("update.zip");
    bytes.resize(30000);
    WriteBytes("update.zip", bytes);
    EXPECT_EQ(ExtractZipToFolder("update.zip", "TMPDOWN\\", true), 0);
}

TEST_F(ZipExtract, ExistingFilesAreNotReplaced)
{
    WriteBytes("TMPDOWN/DEDovor.exe", "old", 3);
    Archive({{"DEDovor.exe", "new"}});
    EXPECT_EQ(ExtractZipToFolder("update.zip", "TMPDOWN\\", true), 0);
    EXPECT_EQ(Text("TMPDOWN/DEDovor.exe"), "old");
}

int32_t FailWrites(FileOperation operation, const char* path, void*)
{
    return operation == FileOperation::Write && !path ? 112 : 0;
}

TEST_F(ZipExtract, AFailedWriteGivesZero)
{
    Archive({{"DEDovor.exe", "MZ"}});
    InstallFileFault(FailWrites, nullptr);
    EXPECT_EQ(ExtractZipToFolder("update.zip", "TMPDOWN\\", true), 0);
    RemoveFileFault();
}

}  // namespace
