/*
 * Checks what ReadFirstZipEntry returns for archives written into the fixture's data folder, both
 * good ones and damaged ones. A damaged archive starts as a good one, whose bytes are read back,
 * altered and written under a second name. Reads through the fixture's Read leave the block with
 * the fixture, which frees it at the next read or in the tear-down. The limit test calls the
 * reader directly, because it sets its own limit and looks at the reported fault.
 */
#include "support/DataFolder.h"

#include "stockdb/ZipArchive.h"

#include "fixtures/ZipWriter.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Takes a full path, unlike Read. A failed assertion leaves only this helper, not the test that
// called it.
void WriteZip(const std::string& path, const std::vector<ZipWriterMember>& members, int method = Z_DEFLATED)
{
    ASSERT_TRUE(WriteZipArchive(path, members, method)) << path;
}

uint32_t ReadU32(const std::vector<uint8_t>& bytes, size_t at)
{
    // Little-endian: the bytes 50 4b 03 04 give 0x04034b50. The top byte is cast first, since as a
    // promoted int a value of 0x80 or more would be shifted into the sign bit.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

void WriteU32(std::vector<uint8_t>* bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Sets the uncompressed size that the local and the central header state.
void StateUncompressedSize(std::vector<uint8_t>* bytes, uint32_t size)
{
    // 46 bytes is the fixed part of a central header, so both writes below stay inside the buffer.
    // Adding to the offset, not subtracting from the size, keeps a buffer under 46 bytes from
    // wrapping round.
    for (size_t at = 0; at + 46 <= bytes->size(); ++at) {
        uint32_t signature = ReadU32(*bytes, at);
        if (signature == 0x04034b50) WriteU32(bytes, at + 22, size);
        if (signature == 0x02014b50) WriteU32(bytes, at + 24, size);
    }
}

class ZipArchiveTest : public DataFolderTest {
protected:
    char* Read(const std::string& relative)
    {
        // The block of the previous call ends here, so a test must not keep that pointer across
        // two reads.
        FreeZipEntry(block_);
        block_ = ReadFirstZipEntry(relative.c_str(), name_, &size_, kMaxZipEntryBytes);
        return block_;
    }
    void TearDown() override
    {
        FreeZipEntry(block_);
        DataFolderTest::TearDown();
    }

    char* block_ = nullptr;
    char name_[260] = "";
    // No real size is negative, so a reader that left this untouched could not pass for one that
    // found an empty member.
    int64_t size_ = -1;
};

TEST_F(ZipArchiveTest, ReadsTheFirstMemberWithItsNameAndSize)
{
    std::string text(20000, 'x');
    // 7 and 26 share no factor, so all 26 letters come up before the pattern repeats: a, h, o, v,
    // c and so on.
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i * 7 % 26);
    WriteZip(FullPath("prices.zip"), {{"n260105.txt", text}, {"second.txt", "other"}});

    ASSERT_NE(Read("prices.zip"), nullptr);
    EXPECT_STREQ(name_, "n260105.txt");
    ASSERT_EQ(size_, static_cast<int64_t>(text.size()));
    EXPECT_EQ(std::string(block_, static_cast<size_t>(size_)), text);
    EXPECT_EQ(block_[size_], 0);   // the slack behind the content is zero
}

TEST_F(ZipArchiveTest, AnEmptyMemberIsAnEmptyBlock)
{
    WriteZip(FullPath("empty-member.zip"), {{"empty.txt", ""}});
    ASSERT_NE(Read("empty-member.zip"), nullptr);
    EXPECT_EQ(size_, 0);
}

TEST_F(ZipArchiveTest, RefusesWhatIsNoUsableArchive)
{
    WriteBytes("plain.txt", std::vector<uint8_t>{'1', '3', '0', '1', ',', '5', '\r', '\n'});
    WriteZip(FullPath("no-members.zip"), {});
    std::vector<uint8_t> cut;
    WriteZip(FullPath("whole.zip"), {{"a.txt", std::string(5000, 'q')}});
    cut = ReadBytes("whole.zip");
    // Half the length loses the end of the file, where a zip archive keeps its directory.
    cut.resize(cut.size() / 2);
    WriteBytes("cut.zip", cut);

    for (const char* file : {"plain.txt", "no-members.zip", "cut.zip", "missing.zip"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(Read(file), nullptr);
    }
}

TEST_F(ZipArchiveTest, RefusesAMemberWhoseContentFailsItsCrc)
{
    std::string text = "1301,20260105,100,110,90,105,12000\r\n";
    WriteZip(FullPath("stored.zip"), {{"a.txt", text}}, 0);   // stored: the text lies in the file as it is
    std::vector<uint8_t> bytes = ReadBytes("stored.zip");
    // Offset 5 is the first digit of the date, so the flipped bit turns 20260105 into 30260105.
    // Lengths and headers still agree, which leaves the CRC as the only witness.
    auto at = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
    ASSERT_NE(at, bytes.end());
    *(at + 5) ^= 0x01;
    WriteBytes("bad-crc.zip", bytes);

    EXPECT_EQ(Read("bad-crc.zip"), nullptr);
}

TEST_F(ZipArchiveTest, RefusesAMemberWhoseStatedSizeIsWrong)
{
    std::string text(3000, 'k');
    WriteZip(FullPath("right.zip"), {{"a.txt", text}});
    std::vector<uint8_t> original = ReadBytes("right.zip");
    // The member really holds 3000 bytes: one too few, one too many, none, and the largest signed
    // 32-bit value. Each round starts from the good bytes.
    for (uint32_t stated : {2999u, 3001u, 0u, 0x7fffffffu}) {
        SCOPED_TRACE(stated);
        std::vector<uint8_t> bytes = original;
        StateUncompressedSize(&bytes, stated);
        WriteBytes("wrong.zip", bytes);
        EXPECT_EQ(Read("wrong.zip"), nullptr);
    }
}

// The limit decides before anything is unpacked: a member stating more
// is refused as too large, one holding more than it states as damaged.
TEST_F(ZipArchiveTest, AMemberBeyondTheLimitIsRefusedAsTooLarge)
{
    const std::string text(5000, 'z');
    WriteZip(FullPath("member.zip"), {{"a.txt", text}});
    struct Case {
        int64_t limit;
        ZipEntryFault fault;
    };
    for (const Case& c : {Case{4999, ZipEntryFault::TooLarge}, Case{5000, ZipEntryFault::None}}) {
        SCOPED_TRACE(c.limit);
        // Starts as a fault that neither case expects, so the call has to set it on success too.
        ZipEntryFault fault = ZipEntryFault::Unreadable;
        char* block = ReadFirstZipEntry("member.zip", name_, &size_, c.limit, &fault);
        EXPECT_EQ(fault, c.fault);
        EXPECT_EQ(block != nullptr, c.fault == ZipEntryFault::None);
        FreeZipEntry(block);
    }
    std::vector<uint8_t> forged = ReadBytes("member.zip");
    // 100 passes the limit of 1000 used below although 5000 bytes follow, so the fault must be
    // Unreadable and not TooLarge.
    StateUncompressedSize(&forged, 100);
    WriteBytes("forged.zip", forged);
    ZipEntryFault fault = ZipEntryFault::None;
    EXPECT_EQ(ReadFirstZipEntry("forged.zip", name_, &size_, 1000, &fault), nullptr);
    EXPECT_EQ(fault, ZipEntryFault::Unreadable);
}

}  // namespace
