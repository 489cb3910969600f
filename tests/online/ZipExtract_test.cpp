// Unpacking a whole archive into a folder: names that would leave the
// folder, damaged archives and files that exist already give 0.
#include "support/DataFolder.h"

#include "online/ZipExtract.h"

#include "fixtures/ZipWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// Builds small archives in a temporary data folder, unpacks them into TMPDOWN and checks both the
// result, 1 or 0, and the files left behind. Each test writes update.zip through Archive and hands
// its relative name to ExtractZipToFolder. Because a file that exists already also gives 0, tests
// that unpack more than once remove the earlier output, or a refusal could have the wrong cause.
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
    // The name ending in a slash is a folder without data. The backslash in the last name
    // separates folders as a slash does, so the file is found as a/b.txt.
    Archive({{"DEDovor.exe", "MZ patch"}, {"sub/dir/", ""}, {"sub/dir/notes.txt", big}, {"a\\b.txt", "ab"}});
    EXPECT_EQ(ExtractZipToFolder("update.zip", "TMPDOWN\\", true, kUpdateUnpackLimits), 1);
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
        // The good member comes first, so the 0 has to come from the name behind it.
        Archive({{"ok.txt", "fine"}, {name, "evil"}});
        EXPECT_EQ(ExtractZipToFolder("update.zip", "TMPDOWN\\", true, kUpdateUnpackLimits), 0) << name;
        // The data folder is where "../x" would land from TMPDOWN. The next check covers a name
        // that was trimmed to "x" and unpacked after all.
        EXPECT_FALSE(Exists("x")) << name;
        EXPECT_FALSE(Exists("TMPDOWN/x")) << name;
        // Left in place, this file would make the next round give 0 whatever its name.
        Remove("TMPDOWN/ok.txt");
    }
    // Two dots matter only as a whole part of the path. Here the parts are "a..b", "..c" and
    // "x..", which are ordinary names.
    EXPECT_TRUE(IsSafeMemberName("a..b\\..c\\x.."));
}

TEST_F(ZipExtract, DamagedOrMissingArchivesGiveZero)
{
    EXPECT_EQ(ExtractZipToFolder("missing.zip", "TMPDOWN\\", true, kUpdateUnpackLimits), 0);
    WriteBytes("plain.zip", "not a zip at all", 16);
    EXPECT_EQ(ExtractZipToFolder("plain.zip", "TMPDOWN\\", true, kUpdateUnpackLimits), 0);

    // A stored member whose bytes were changed fails its CRC.
    Archive({{"DEDovor.exe", std::string(5000, 'p')}}, 0);
    std::vector<uint8_t> bytes = ReadBytes("update.zip");
    // Byte 2000 lies well inside the 5000 stored bytes. One flipped bit leaves all sizes right, so
    // nothing but the CRC can tell.
    bytes[2000] ^= 0x01;
    WriteBytes("update.zip", bytes);
    EXPECT_EQ(ExtractZipToFolder("update.zip", "TMPDOWN\\", true, kUpdateUnpackLimits), 0);

    // A member cut short.
    Remove("TMPDOWN/DEDovor.exe");
    Remove("update.zip");
    Archive({{"DEDovor.exe", std::string(50000, 'q')}, {"second.txt", "s"}}, 0);
    bytes = ReadBytes("update.zip");
    // The cut falls inside the first member's 50000 bytes, and the directory at the archive's end
    // is lost with the rest.
    bytes.resize(30000);
    WriteBytes("update.zip", bytes);
    EXPECT_EQ(ExtractZipToFolder("update.zip", "TMPDOWN\\", true, kUpdateUnpackLimits), 0);
}

TEST_F(ZipExtract, ExistingFilesAreNotReplaced)
{
    WriteBytes("TMPDOWN/DEDovor.exe", "old", 3);
    Archive({{"DEDovor.exe", "new"}});
    EXPECT_EQ(ExtractZipToFolder("update.zip", "TMPDOWN\\", true, kUpdateUnpackLimits), 0);
    EXPECT_EQ(Text("TMPDOWN/DEDovor.exe"), "old");
}

// A small archive of members of zeros unpacks only within the limits: a
// member beyond its own, or members beyond the whole's, leave no file.
TEST_F(ZipExtract, MembersBeyondTheLimitsAreRefused)
{
    struct Case {
        const char* name;
        std::vector<size_t> members;
        // The first number limits one member, the second all of them together. Reaching a limit is
        // allowed: 300000 twice fits 600000 exactly. In the last case the third member brings the
        // sum to 900000, over 800000.
        ZipUnpackLimits limits;
        int32_t result;
    };
    const Case cases[] = {
        {"within both", {300000, 300000}, {300000, 600000}, 1},
        {"one member too large", {300001}, {300000, 10000000}, 0},
        {"together too large", {300000, 300000, 300000}, {300000, 800000}, 0},
    };
    for (const Case& c : cases) {
        Remove("update.zip");
        std::vector<ZipWriterMember> members;
        for (size_t i = 0; i < c.members.size(); ++i)
            members.push_back({"zero" + std::to_string(i) + ".bin", std::string(c.members[i], '\0')});
        Archive(members);
        // Zeros pack so well that the archive's own size gives no hint of what it unpacks to.
        EXPECT_LT(ReadBytes("update.zip").size(), 10000u) << c.name;
        EXPECT_EQ(ExtractZipToFolder("update.zip", "TMPDOWN\\", true, c.limits), c.result) << c.name;
        const std::string last = "TMPDOWN/zero" + std::to_string(c.members.size() - 1) + ".bin";
        // The last member is the one that goes over in both refused cases, so it must be missing
        // there.
        EXPECT_EQ(Exists(last), c.result == 1) << c.name;
        EXPECT_FALSE(Exists(last + "~unz")) << c.name;
        for (size_t i = 0; i < c.members.size(); ++i) Remove("TMPDOWN/zero" + std::to_string(i) + ".bin");
    }
}

int32_t FailZipWrites(FileOperation operation, const char* path, void*)
{
    // Only writes that come without a path fail, with 112. Every other operation gets 0, which
    // means no fault.
    return operation == FileOperation::Write && !path ? 112 : 0;
}

TEST_F(ZipExtract, AFailedWriteGivesZero)
{
    Archive({{"DEDovor.exe", "MZ"}});
    // Installed after the archive is written, so that only the unpacking meets it.
    InstallFileFault(FailZipWrites, nullptr);
    EXPECT_EQ(ExtractZipToFolder("update.zip", "TMPDOWN\\", true, kUpdateUnpackLimits), 0);
    RemoveFileFault();
}

}  // namespace
