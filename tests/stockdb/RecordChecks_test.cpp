// The field checks the table loaders share, and the backup rotation that
// never moves a backup its table's checks refuse.
#include "stockdb/RecordChecks.h"
#include "stockdb/RotatingBackups.h"
#include "stockdb/WholeFile.h"

#include "support/DataFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Pins down the shared checks that decide whether a stored stock code, date or text field can be
// used, and the backup rotation that takes such a check. The check tests run tables of values with
// the expected verdict. The rotation tests write up to three small files in the BACKUP folder,
// rotate a new image in and read the files back; NotBad acts as a table's check, so the first
// letter of a file decides whether it may move on.
TEST(RecordChecks, StoredCodesAreFourCodeCharacters)
{
    struct Case {
        const char* what;
        PackedStockCode code;
        bool stored;
    };
    const Case cases[] = {
        {"7203", PackCode('7', '2', '0', '3'), true},   {"0000", kLowestStockCode, true},
        {"ZZZZ", kHighestStockCode, true},              {"130A", PackCode('1', '3', '0', 'A'), true},
        {"punctuation between 9 and A", PackCode('1', ':', '@', '3'), true},
        {"0", 0, false},                                {"an old number", 7203, false},
        {"lower case", PackCode('7', '2', '0', 'a'), false}, {"a control character", PackCode('7', '\x01', '0', '3'), false},
        {"a blank", PackCode('7', ' ', '0', '3'), false}, {"all bits", 0xFFFFFFFFu, false},
    };
    // The verdicts fit a test of all four characters against the span '0' to 'Z': ':' and '@'
    // pass, a blank and 'a' do not. The number 7203 is 0x1C23, whose two upper bytes are zero, so
    // it is no code.
    for (const Case& c : cases) EXPECT_EQ(IsStoredStockCode(c.code), c.stored) << c.what;
}

TEST(RecordChecks, StoredDatesAreDaysOfTheCalendar)
{
    struct Case {
        PackedDate date;
        bool stored;
    };
    const Case cases[] = {
        {PackDate(2024, 2, 29), true},  {PackDate(2023, 2, 29), false}, {PackDate(1900, 2, 29), false},
        {PackDate(2000, 2, 29), true},  {PackDate(2024, 4, 31), false}, {PackDate(2024, 12, 31), true},
        {PackDate(2024, 13, 1), false}, {PackDate(2024, 0, 1), false},  {PackDate(2024, 1, 0), false},
        {PackDate(1, 1, 1), true},      {PackDate(9999, 12, 31), true}, {PackDate(10000, 1, 1), false},
        {0, false},                     {0xFFFFFFFFu, false},
    };
    // 1900 divides by 100 but not by 400 and has no February 29; 2000 divides by 400 and has one.
    // Zero is the one value on which the two functions may differ: no date, yet allowed as none.
    for (const Case& c : cases) {
        EXPECT_EQ(IsStoredDate(c.date), c.stored) << std::hex << c.date;
        EXPECT_EQ(IsStoredDateOrNone(c.date), c.stored || c.date == 0) << std::hex << c.date;
    }
}

TEST(RecordChecks, TextsMustEndWithinTheirField)
{
    const char ends[4] = {'a', 'b', 0, 'c'}, runs[4] = {'a', 'b', 'c', 'd'};
    EXPECT_TRUE(IsTerminatedText(ends, sizeof ends));
    EXPECT_FALSE(IsTerminatedText(runs, sizeof runs));
    EXPECT_FALSE(IsTerminatedText(ends, 2)) << "the zero past the field does not count";
}

class RotationTest : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        std::filesystem::create_directories(FullPath("BACKUP"));
    }
    void Backups(const std::vector<std::string>& contents) const
    {
        // Entry 0 becomes t01.dat. An empty text writes no file, and Backup gives the same empty
        // text for a missing one.
        for (size_t n = 0; n < contents.size(); ++n)
            if (!contents[n].empty()) WriteBytes("BACKUP/t0" + std::to_string(n + 1) + ".dat", Bytes(contents[n]));
    }
    std::string Backup(int n) const
    {
        const std::string path = "BACKUP/t0" + std::to_string(n) + ".dat";
        if (!Exists(path)) return "";
        const std::vector<uint8_t> bytes = ReadBytes(path);
        return std::string(bytes.begin(), bytes.end());
    }
    static std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }
};

// The check every table hands in: here a backup is bad when it starts with X.
bool NotBad(const char* path, void*)
{
    char bytes[8] = {0};
    // A backup that cannot be read counts as bad too, since the read must return 0.
    return ReadFileInto(path, bytes, sizeof bytes) == 0 && bytes[0] != 'X';
}

TEST_F(RotationTest, ABackupThatFailsTheCheckIsNeverMovedOnAndTheImageTakesItsPlace)
{
    struct Case {
        const char* what;
        std::vector<std::string> before;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"all good", {"a", "b", "c"}, {"new", "a", "b"}},
        {"the newest bad", {"X1", "b", "c"}, {"new", "new", "b"}},
        {"the middle bad", {"a", "X2", "c"}, {"new", "a", "new"}},
        {"the oldest bad", {"a", "b", "X3"}, {"new", "a", "b"}},
        {"all bad", {"X1", "X2", "X3"}, {"new", "new", "new"}},
        {"none yet", {"", "", ""}, {"new", "new", "new"}},
    };
    const std::string image = "new";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one folder, so the files of the case before must go first.
        for (int n = 1; n <= kTableBackupCount; ++n) Remove("BACKUP/t0" + std::to_string(n) + ".dat");
        Backups(c.before);
        ASSERT_EQ(RotateTableBackups("t", image.data(), static_cast<int64_t>(image.size()), NotBad, nullptr), 0);
        // With a, X2, c the check stops X2 from reaching slot 3, so a moves to slot 2 and the
        // image fills slots 1 and 3.
        for (int n = 1; n <= kTableBackupCount; ++n) EXPECT_EQ(Backup(n), c.after[n - 1]) << n;
    }
}

TEST_F(RotationTest, WithoutACheckEveryBackupMovesOnAsBefore)
{
    Backups({"X1", "b", "c"});
    const std::string image = "new";
    ASSERT_EQ(RotateTableBackups("t", image.data(), static_cast<int64_t>(image.size())), 0);
    EXPECT_EQ(Backup(1), "new");
    EXPECT_EQ(Backup(2), "X1");
    EXPECT_EQ(Backup(3), "b");
}

}  // namespace
