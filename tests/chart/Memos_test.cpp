// The memo table and memo.dat: both file forms, the loading order with the
// backups and the defaults, what an unusable file does, saving with the
// rotation, and the table operations (append, delete, undo, presets, text).
#include "chart/Memos.h"

#include "chart/MemosTexts.h"
#include "observers/PlatformTestHooks.h"
#include "observers/UiEventLog.h"
#include "platform/Ui.h"
#include "stockdb/DamagedTableFileTexts.h"
#include "stockdb/ScreenPattern.h"
#include "stockdb/SaveOutcome.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/WholeFile.h"
#include "support/DataFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The packed form of a stock code, one character per place. The plain number 7203 is the other
// form, which a load converts (see the numeric cases below).
constexpr PackedStockCode kCode7203 = PackCode('7', '2', '0', '3');

// Copies through memcpy because the offsets lie in a byte buffer with no int32_t in it. Nothing
// checks the bounds: the caller must have sized the buffer to at least at + 4 bytes.
void Put32(Bytes* bytes, size_t at, int32_t value) { memcpy(bytes->data() + at, &value, sizeof value); }
void Put16(Bytes* bytes, size_t at, int16_t value) { memcpy(bytes->data() + at, &value, sizeof value); }

// Builds a record that passes the load's checks, so a test that spoils one field knows that this
// field caused the refusal. Fields not set here stay zero: not selected, not from the default
// file, no custom size.
MemoRecord Memo(const char* text, PackedStockCode code = kCode7203, PackedDate date = PackDate(2024, 3, 1))
{
    MemoRecord memo = {};
    memo.code = code;
    memo.anchorDate = date;
    memo.anchorValue = 1500;
    snprintf(memo.text, sizeof memo.text, "%s", text);
    memo.arrowHidden = 1;
    for (int p = 0; p < kMemoPresets; ++p) {
        // Gives the pairs size 8, 16, 24 with spacing 0, 1, 2. The spacings differ from those
        // Image() puts in the header, so a test can tell a record's own pair from the table's
        // preset.
        memo.size[p] = 8 + 8 * p;
        memo.spacing[p] = p;
    }
    return memo;
}

// A memo.dat image of the current form.
Bytes Image(const std::vector<MemoRecord>& memos)
{
    // The vector starts zeroed. The 32-byte header holds the count at 0, the record size at 4,
    // three preset sizes from 8 and three preset spacings from 20; the records follow without a
    // gap.
    Bytes bytes(static_cast<size_t>(MemoFileBytes(static_cast<int64_t>(memos.size()))));
    Put32(&bytes, 0, static_cast<int32_t>(memos.size()));
    Put32(&bytes, 4, kMemoRecordBytes);
    for (int p = 0; p < kMemoPresets; ++p) {
        Put32(&bytes, 8 + 4 * p, 8 + 8 * p);
        // Header spacings are 0, 2, 4 beside sizes 8, 16, 24. Pair 2 of the table is therefore 24
        // and 4, where pair 2 of a Memo() record is 24 and 2.
        Put32(&bytes, 20 + 4 * p, 2 * p);
    }
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!memos.empty()) memcpy(bytes.data() + kMemoHeaderBytes, memos.data(), memos.size() * sizeof(MemoRecord));
    return bytes;
}

// An image of the old form with one record: its custom flag, size and
// spacing, and its text.
Bytes OldImage(int32_t customFlag, int16_t size, int16_t spacing, const char* text, PackedStockCode code = kCode7203)
{
    // Offsets are relative to the record start r. Size and spacing are 16-bit values side by side
    // at 312 and 314, unlike the 32-bit pairs of the current form, so they need Put16.
    Bytes bytes(static_cast<size_t>(OldMemoFileBytes(1)));
    Put32(&bytes, 0, 1);
    Put32(&bytes, 4, kOldMemoRecordBytes);
    const size_t r = kOldMemoHeaderBytes;
    Put32(&bytes, r + 0, static_cast<int32_t>(code));
    Put32(&bytes, r + 12, PackDate(2023, 5, 8));
    Put32(&bytes, r + 16, 2200);
    // The terminator is not copied; the zeroed buffer supplies it. The field runs from 48 to 304,
    // so a text of 256 characters fills it exactly and leaves it unterminated, which one of the
    // image cases relies on.
    memcpy(bytes.data() + r + 48, text, strlen(text));
    Put32(&bytes, r + 304, 6);
    Put32(&bytes, r + 308, customFlag);
    Put16(&bytes, r + 312, size);
    Put16(&bytes, r + 314, spacing);
    Put32(&bytes, r + 344, 1);
    return bytes;
}

// The table in memory has the same layout as the current file form, so its bytes compare directly
// with memo.dat. The count must match the allocated block, because it decides how far this reads.
Bytes TableBytes(const MemoTable* table)
{
    const uint8_t* start = reinterpret_cast<const uint8_t*>(table);
    return Bytes(start, start + MemoFileBytes(table->count));
}

// The table, the undo record and the settings are globals that outlive a test. SetUp and TearDown
// bring them to a known state, so no test depends on the one before it.
class MemoTest : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        std::filesystem::create_directories(FullPath("BACKUP"));
        std::filesystem::create_directories(FullPath("DEFAULTDATA"));
        ClearMemoUndo();
        // 14 and 3 differ from the sizes and spacings used in the images (8, 16, 24 or 12, and 0,
        // 2, 4), so a result of 14 and 3 can only have come from the settings.
        g_settings.memoTextSize = 14;
        g_settings.memoLineSpacing = 3;
    }
    void TearDown() override
    {
        FreeMemoTable(g_memoTable);
        // The null matters as well as the freeing: the next UseTable() frees whatever the pointer
        // holds, and the test that saves without a table needs it to be null.
        g_memoTable = nullptr;
        DataFolderTest::TearDown();
    }
    // Goes through UpgradeMemoTable, so the records must pass its checks. A test that wants a bad
    // field in the table has to write it afterwards, as the rotation test does with colour 99.
    void UseTable(const std::vector<MemoRecord>& memos)
    {
        FreeMemoTable(g_memoTable);
        const Bytes image = Image(memos);
        g_memoTable = UpgradeMemoTable(image.data(), static_cast<int64_t>(image.size()), MemoSettingsSizes(), false);
        ASSERT_NE(g_memoTable, nullptr);
    }
    std::vector<std::string> SetAsideFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(root_)) {
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test. The directory order is unspecified, so callers first check that there
            // is exactly one name before they use the first.
            const std::string name = entry.path().filename().string();
            if (name.rfind("memo_damaged_", 0) == 0) names.push_back(name);
        }
        return names;
    }
    // The reference points into the table's block. Take it again after an append, a delete or a
    // load, since these can move or replace the block.
    const MemoRecord& At(int i) const { return MemoRecords(g_memoTable)[i]; }
};

// ------------------------------------------------------------------ images

// One field of a record as no program writes it.
struct BadMemoField {
    const char* what;
    // A plain function pointer is enough, as the lambdas in the table capture nothing. It gets a
    // valid record and changes one field of it.
    void (*spoil)(MemoRecord*);
};

// The values lie just outside a range or are otherwise impossible. Their counterpart is the case
// of fields at the ends of their ranges, which must load: period 2, colour 15 and preset 2 are
// taken, while 3, 16 and 3 are refused.
const BadMemoField kBadMemoFields[] = {
    {"pane kind 14", [](MemoRecord* m) { m->paneKind = 14; }},
    {"pane kind -1", [](MemoRecord* m) { m->paneKind = -1; }},
    {"period 3", [](MemoRecord* m) { m->period = 3; }},
    {"colour 16", [](MemoRecord* m) { m->colour = 16; }},
    {"colour -1", [](MemoRecord* m) { m->colour = -1; }},
    {"preset 3", [](MemoRecord* m) { m->preset = 3; }},
    {"selected 2", [](MemoRecord* m) { m->selected = 2; }},
    {"arrow hidden 7", [](MemoRecord* m) { m->arrowHidden = 7; }},
    {"custom size -1", [](MemoRecord* m) { m->customSize = -1; }},
    {"from default 3", [](MemoRecord* m) { m->fromDefault = 3; }},
    {"code 0 after a packed one", [](MemoRecord* m) { m->code = 0; }},
    {"code of a control character", [](MemoRecord* m) { m->code = PackCode('7', '2', '\x01', '3'); }},
    {"31 April", [](MemoRecord* m) { m->anchorDate = PackDate(2024, 4, 31); }},
    {"month 0", [](MemoRecord* m) { m->anchorDate = PackDate(2024, 0, 5); }},
    {"unterminated text", [](MemoRecord* m) { memset(m->text, 'a', sizeof m->text); }},
};

// Random bytes of exactly the size of count records, the header right.
Bytes RandomMemoImage(int32_t count, uint32_t seed, int32_t recordSize = kMemoRecordBytes)
{
    // A fixed seed gives the same bytes on each run, so a failing case can be repeated.
    std::mt19937 random(seed);
    const bool current = recordSize == kMemoRecordBytes;
    Bytes bytes(static_cast<size_t>(current ? MemoFileBytes(count) : OldMemoFileBytes(count)));
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
    // Written after the random fill, which also covers the header. With count and record size
    // right, the length check passes and the refusal has to come from the record contents.
    Put32(&bytes, 0, count);
    Put32(&bytes, 4, recordSize);
    return bytes;
}

struct ImageCase {
    const char* id;
    Bytes image;
    // Whether UpgradeMemoTable must return a table. The fall-through test below runs over the
    // cases where this is false.
    bool usable;
};

std::vector<ImageCase> ImageCases()
{
    std::vector<ImageCase> cases;
    cases.push_back({"empty current form", Image({}), true});
    cases.push_back({"two memos", Image({Memo("a"), Memo("b")}), true});
    cases.push_back({"one old memo", OldImage(0, 12, 2, "old"), true});
    Bytes recordSize500 = Image({Memo("a")});
    // Fits neither form's record size, so the image cannot be read as either.
    Put32(&recordSize500, 4, 500);
    cases.push_back({"record size 500", recordSize500, false});
    Bytes countTooHigh = Image({Memo("a"), Memo("b")});
    // Three records need 32 + 3 * 640 = 1952 bytes but the image has 1312, so trusting the count
    // would read past the end.
    Put32(&countTooHigh, 0, 3);
    cases.push_back({"count above the records", countTooHigh, false});
    Bytes countTooLow = Image({Memo("a"), Memo("b")});
    // One record accounts for 672 of the 1312 bytes. Bytes left over are refused as well, since
    // loading the first record alone would silently drop the second memo at the next save.
    Put32(&countTooLow, 0, 1);
    cases.push_back({"count below the records", countTooLow, false});
    Bytes negative = Image({Memo("a")});
    Put32(&negative, 0, -1);
    cases.push_back({"negative count", negative, false});
    Bytes overflowing = Image({Memo("a")});
    Put32(&overflowing, 0, INT32_MAX);
    cases.push_back({"count whose size overflows 32 bits", overflowing, false});
    Bytes wrapping = Image({});
    // 640 * 2^25 is 5 * 2^32, which is 0 in 32 bits. The size of this header-only image would then
    // seem to fit 33554432 records, so the check has to be done in 64 bits.
    Put32(&wrapping, 0, 1 << 25);   // 32 + 640 * count is 32 again in 32 bits
    cases.push_back({"count of a wrapped size", wrapping, false});
    Bytes oldTooShort = OldImage(0, 12, 2, "old");
    oldTooShort.pop_back();
    cases.push_back({"old form one byte short", oldTooShort, false});
    Bytes oldCounted = OldImage(0, 12, 2, "old");
    Put32(&oldCounted, 0, 2);
    cases.push_back({"old form count above its records", oldCounted, false});
    // Five bytes hold the count but not the whole record size, so the length must be checked
    // before the second field is read.
    cases.push_back({"shorter than a header", Bytes{1, 0, 0, 0, 0x80}, false});
    // Count 0 and the right record size, but the current form needs 32 bytes even without records,
    // because the presets belong to its header.
    Bytes headerOnly(8, 0);
    Put32(&headerOnly, 4, kMemoRecordBytes);
    cases.push_back({"current form without its presets", headerOnly, false});
    for (const BadMemoField& field : kBadMemoFields) {
        // The spoiled record goes second, behind a good one, so the checks must reach beyond the
        // first record. It also lets code 0 count as bad: the first record's packed code shows the
        // file is not in numeric form.
        MemoRecord memo = Memo("b");
        field.spoil(&memo);
        cases.push_back({field.what, Image({Memo("a"), memo}), false});
    }
    cases.push_back({"old form with an unterminated text", OldImage(0, 12, 2, std::string(256, 'x').c_str()), false});
    Bytes oldColour = OldImage(0, 12, 2, "old");
    Put32(&oldColour, kOldMemoHeaderBytes + 304, 16);
    cases.push_back({"old form with colour 16", oldColour, false});
    cases.push_back({"random records", RandomMemoImage(3, 1), false});
    cases.push_back({"random old records", RandomMemoImage(3, 2, kOldMemoRecordBytes), false});
    cases.push_back({"a numeric code converted", Image({Memo("n", 7203)}), true});
    // Date 0 is accepted as no date, whereas month 0 of a given year is refused. The negative
    // anchor value shows that values have no lower limit at zero.
    MemoRecord noDate = Memo("no date", kCode7203, 0);
    noDate.paneKind = static_cast<int16_t>(kPaneKindCount - 1);
    noDate.period = 2;
    noDate.colour = 15;
    noDate.preset = 2;
    noDate.anchorValue = -300;
    cases.push_back({"every field at an end of its range", Image({noDate}), true});
    return cases;
}

TEST_F(MemoTest, UpgradeTakesExactlyTheImagesWhoseSizeFitsTheirCount)
{
    for (const ImageCase& c : ImageCases()) {
        // A copy of exactly the image's size: the sanitizers catch any read
        // past its end.
        std::vector<uint8_t> exact(c.image);
        MemoTable* table = UpgradeMemoTable(exact.data(), static_cast<int64_t>(exact.size()), MemoSettingsSizes(), false);
        EXPECT_EQ(table != nullptr, c.usable) << c.id;
        if (table) {
            EXPECT_EQ(table->recordSize, kMemoRecordBytes) << c.id;
            FreeMemoTable(table);
        }
    }
}

TEST_F(MemoTest, AnUnusableMemoFileFallsThroughToTheBackupAndIsSetAside)
{
    const Bytes good = Image({Memo("from the backup")});
    for (const ImageCase& c : ImageCases()) {
        // Usable images would load from memo.dat itself and never reach the backup.
        if (c.usable) continue;
        // Clears the copy kept in the previous round, so the count of one below belongs to this
        // case. memo.dat is rewritten for the same reason: the load has moved it away.
        for (const std::string& name : SetAsideFiles()) Remove(name);
        ResetUiEventLog();
        WriteBytes("memo.dat", c.image);
        WriteBytes("BACKUP/memo01.dat", good);
        const MemoLoadReport report = LoadMemoFileReporting();
        EXPECT_EQ(g_uiEventLog.messages, 1) << c.id << ": told once";
        EXPECT_EQ(report.source, MemoLoadSource::Backup1) << c.id;
        ASSERT_NE(g_memoTable, nullptr);
        ASSERT_EQ(g_memoTable->count, 1) << c.id;
        EXPECT_STREQ(At(0).text, "from the backup") << c.id;
        EXPECT_TRUE(report.damagedSetAside) << c.id;
        EXPECT_FALSE(Exists("memo.dat")) << c.id << ": nothing is written until the next save";
        ASSERT_EQ(SetAsideFiles().size(), 1u) << c.id;
        EXPECT_EQ(ReadBytes(SetAsideFiles()[0]), c.image) << c.id;
        EXPECT_EQ(ReadBytes("BACKUP/memo01.dat"), good) << c.id;
    }
}

// ------------------------------------------------------------------ loading

TEST_F(MemoTest, TheCurrentFormLoadsAsItStandsAndNothingIsWritten)
{
    const Bytes image = Image({Memo("one"), Memo("two")});
    WriteBytes("memo.dat", image);
    const MemoLoadReport report = LoadMemoFileReporting();
    EXPECT_EQ(report.source, MemoLoadSource::MainFile);
    // Byte equality means that a valid file passes through the load with no field repaired or
    // normalised, the presets in its header included.
    EXPECT_EQ(TableBytes(g_memoTable), image);
    EXPECT_FALSE(Exists("BACKUP/memo01.dat"));
    EXPECT_EQ(At(0).fromDefault, 0);
}

TEST_F(MemoTest, OldRecordsAreWidenedWithTheirSizesOrTheSettingsOnes)
{
    struct Case {
        int32_t flag;
        int32_t customSize, size0, spacing0;
    };
    // Flags 0 and 1 are meaningful and keep the stored 12 and 2. Other values, here 7 and -1, make
    // the stored pair count for nothing: the flag becomes 0 and the settings' 14 and 3 take its
    // place.
    const Case cases[] = {{0, 0, 12, 2}, {1, 1, 12, 2}, {7, 0, 14, 3}, {-1, 0, 14, 3}};
    for (const Case& c : cases) {
        WriteBytes("memo.dat", OldImage(c.flag, 12, 2, "old text"));
        ASSERT_EQ(LoadMemoFileReporting().source, MemoLoadSource::MainFile) << c.flag;
        const MemoRecord& memo = At(0);
        EXPECT_EQ(memo.customSize, c.customSize) << c.flag;
        EXPECT_EQ(memo.size[0], c.size0) << c.flag;
        EXPECT_EQ(memo.spacing[0], c.spacing0) << c.flag;
        EXPECT_EQ(memo.preset, 0);
        // A widened record gets pairs 1 and 2 of its own, 8 with 0 and 32 with 8. These are not
        // the table's presets, which are 16 for size 1 as checked below, so the two sets must not
        // be merged.
        EXPECT_EQ(memo.size[1], 8);
        EXPECT_EQ(memo.size[2], 32);
        EXPECT_EQ(memo.spacing[1], 0);
        EXPECT_EQ(memo.spacing[2], 8);
        EXPECT_EQ(memo.colour, 6);
        EXPECT_EQ(memo.arrowHidden, 1);
        EXPECT_EQ(memo.anchorValue, 2200);
        EXPECT_STREQ(memo.text, "old text");
        EXPECT_EQ(g_memoTable->presetSize[1], 16);
        EXPECT_EQ(g_memoTable->presetSpacing[2], 8);
    }
}

TEST_F(MemoTest, NumericCodesBecomePackedWhenTheFirstIsNumeric)
{
    // The number 1301 becomes the four characters of its digits. The conversion applies to the old
    // form too, not just to the current one.
    WriteBytes("memo.dat", OldImage(0, 12, 2, "x", 1301));
    LoadMemoFile();
    EXPECT_EQ(At(0).code, PackCode('1', '3', '0', '1'));
}

TEST_F(MemoTest, AMissingMainFileLoadsTheSecondBackupAndWritesNothing)
{
    // Neither memo.dat nor memo01.dat exists, so the search must step over a missing backup and
    // not stop there.
    const Bytes image = Image({Memo("backup two")});
    WriteBytes("BACKUP/memo02.dat", image);
    EXPECT_EQ(LoadMemoFileReporting().source, MemoLoadSource::Backup2);
    EXPECT_STREQ(At(0).text, "backup two");
    EXPECT_FALSE(Exists("memo.dat"));
    EXPECT_FALSE(Exists("BACKUP/memo01.dat"));
}

TEST_F(MemoTest, TheDefaultFileMarksItsMemos)
{
    WriteBytes("DEFAULTDATA/memo.dat", Image({Memo("shipped"), Memo("also")}));
    EXPECT_EQ(LoadMemoFileReporting().source, MemoLoadSource::DefaultFile);
    // Memo() leaves this field 0, so the load set it. From the main file the same field stays 0.
    EXPECT_EQ(At(0).fromDefault, 1);
    EXPECT_EQ(At(1).fromDefault, 1);
}

TEST_F(MemoTest, OnlyWhenNothingIsUsableAnEmptyTableIsMadeAndTheBadFileKept)
{
    Bytes bad = Image({Memo("a")});
    Put32(&bad, 4, 500);
    WriteBytes("memo.dat", bad);
    const MemoLoadReport report = LoadMemoFileReporting();
    EXPECT_EQ(report.source, MemoLoadSource::Empty);
    EXPECT_EQ(g_memoTable->count, 0);
    // The bad file has been renamed, not copied, so the name is free until a save writes it.
    EXPECT_FALSE(Exists("memo.dat")) << "written by the next save, not by the start";
    ASSERT_EQ(SaveMemoFile(), 0);
    const Bytes empty = ReadBytes("memo.dat");
    ASSERT_EQ(empty.size(), static_cast<size_t>(kMemoHeaderBytes));
    // Eight 32-bit values: count, record size, sizes at 2 to 4 and spacings at 5 to 7. The last
    // size is 24 and the last spacing 8, the built-in presets an empty table starts with.
    int32_t header[8];
    memcpy(header, empty.data(), sizeof header);
    EXPECT_EQ(header[1], kMemoRecordBytes);
    EXPECT_EQ(header[2], 8);
    EXPECT_EQ(header[4], 24);
    EXPECT_EQ(header[7], 8);
    ASSERT_EQ(SetAsideFiles().size(), 1u);
    EXPECT_EQ(ReadBytes(SetAsideFiles()[0]), bad);
}

TEST_F(MemoTest, TwoStartsOnABadMemoFileLeaveEveryGoodBackup)
{
    Bytes bad = Image({Memo("a")});
    Put32(&bad, 4, 500);
    const Bytes first = Image({Memo("first")}), second = Image({Memo("second")}), third = Image({Memo("third")});
    WriteBytes("memo.dat", bad);
    WriteBytes("BACKUP/memo01.dat", first);
    WriteBytes("BACKUP/memo02.dat", second);
    WriteBytes("BACKUP/memo03.dat", third);
    EXPECT_EQ(LoadMemoFileReporting().source, MemoLoadSource::Backup1);
    // The second start finds no memo.dat, as the first moved it aside, and takes the same backup
    // again. Had a load saved or rotated, two starts would have pushed the third backup out.
    EXPECT_EQ(LoadMemoFileReporting().source, MemoLoadSource::Backup1);
    EXPECT_EQ(ReadBytes("BACKUP/memo01.dat"), first);
    EXPECT_EQ(ReadBytes("BACKUP/memo02.dat"), second);
    EXPECT_EQ(ReadBytes("BACKUP/memo03.dat"), third);
}

// The one message about an unusable memo.dat: what was loaded instead and
// where the bad file went, as for the trend lines.
TEST_F(MemoTest, AnUnusableMemoFileIsToldOnceWithWhatWasLoadedAndWhereItWent)
{
    Bytes bad = Image({Memo("a")});
    Put32(&bad, 4, 500);
    // The kept copy's name contains the time, so the clock has to stand still for the name to be
    // compared.
    FixClockForKeptCopies();
    char fromBackup[512];
    snprintf(fromBackup, sizeof fromBackup, kTextMemosFromBackup, 2);
    const struct {
        const char* what;
        bool backup, defaults;
        const char* head;
    } cases[] = {
        {"the second backup", true, false, fromBackup},
        {"the default file", false, true, kTextMemosFromDefault},
        {"nothing", false, false, kTextMemosEmpty},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetUiEventLog();
        // With the clock fixed, each round produces the same name, so the previous copy must go
        // first. The backup and the default file are removed too, or they would be loaded in the
        // rounds that expect none.
        for (const std::string& name : SetAsideFiles()) Remove(name);
        Remove("BACKUP/memo02.dat");
        Remove("DEFAULTDATA/memo.dat");
        WriteBytes("memo.dat", bad);
        if (c.backup) WriteBytes("BACKUP/memo02.dat", Image({Memo("backup")}));
        if (c.defaults) WriteBytes("DEFAULTDATA/memo.dat", Image({Memo("shipped")}));
        const MemoLoadReport report = LoadMemoFileReporting();
        ASSERT_TRUE(report.damagedSetAside);
        EXPECT_STREQ(report.keptName, "memo_damaged_20261215_180000.dat");
        EXPECT_EQ(ReadBytes(report.keptName), bad);
        char tail[512];
        snprintf(tail, sizeof tail, kTextDamagedFileKept, report.keptName);
        EXPECT_EQ(g_uiEventLog.messages, 1);
        EXPECT_EQ(std::string(g_uiEventLog.lastMessage), std::string(c.head) + tail);
    }
    // No backup or default file remains after the last round, so this start also ends with an
    // empty table. The missing message therefore depends on the absence of damage, not on what was
    // loaded.
    ResetUiEventLog();
    Remove("memo.dat");
    LoadMemoFileReporting();
    EXPECT_EQ(g_uiEventLog.messages, 0) << "a missing memo.dat is no damage";
    // The hook is global, and a clock left fixed would reach the tests that follow.
    g_platformTestHooks.clockOverride = false;
}

TEST_F(MemoTest, AnUnusableMemoFileThatCannotBeMovedIsNeverWrittenOver)
{
    Bytes bad = Image({Memo("a")});
    Put32(&bad, 4, 500);
    WriteBytes("memo.dat", bad);
    WriteBytes("BACKUP/memo01.dat", Image({Memo("backup")}));
    InstallFileFault(FailRenames, nullptr);
    const MemoLoadReport report = LoadMemoFileReporting();
    // The disk works again before the save is tried. The refusal below thus comes from what the
    // load remembered about the file it could not move, not from a failing rename.
    RemoveFileFault();
    EXPECT_FALSE(report.damagedSetAside);
    EXPECT_EQ(report.keepError, kErrorAccessDenied);
    EXPECT_EQ(g_uiEventLog.messages, 1);
    char tail[512];
    snprintf(tail, sizeof tail, kTextDamagedFileNotKept, static_cast<int>(kErrorAccessDenied), "memo.dat");
    EXPECT_NE(std::string(g_uiEventLog.lastMessage).find(tail), std::string::npos);
    EXPECT_NE(SaveMemoFile(), 0);
    EXPECT_EQ(ReadBytes("memo.dat"), bad);
    EXPECT_EQ(ReadBytes("BACKUP/memo01.dat"), Image({Memo("backup")}));
    // Once the bad file is gone, a new load lifts the refusal. Removing the file without loading
    // again is not tested here.
    Remove("memo.dat");
    LoadMemoFileReporting();
    EXPECT_EQ(SaveMemoFile(), 0) << "the next start saves again";
}

TEST_F(MemoTest, TextsEndingInHalfACharacterLoseOnlyThatHalf)
{
    MemoRecord memo = Memo("");
    // Fills 511 of the 512 bytes and keeps the zero at the end. A text using the full room must
    // load uncut.
    memset(memo.text, 'a', sizeof memo.text - 1);   // the whole room, then the zero
    MemoRecord split = Memo("");
    memset(split.text, 'b', sizeof split.text);
    // The zero at 511 cannot be the second byte of a character, so the load cuts at 510. Such a
    // text is repaired and not treated as damage: the source is still the main file.
    split.text[510] = static_cast<char>(0x82);   // a lead byte whose second byte would be the zero
    split.text[511] = 0;
    WriteBytes("memo.dat", Image({memo, split}));
    EXPECT_EQ(LoadMemoFileReporting().source, MemoLoadSource::MainFile);
    EXPECT_EQ(strlen(At(0).text), 511u);
    EXPECT_EQ(strlen(At(1).text), 510u);
}

TEST_F(MemoTest, TheRotationNeverMovesABackupThatFailsItsChecksAndABadTableIsNotBackedUp)
{
    const Bytes bad = RandomMemoImage(2, 5), second = Image({Memo("second")});
    WriteBytes("BACKUP/memo01.dat", bad);
    WriteBytes("BACKUP/memo02.dat", second);
    WriteBytes("BACKUP/memo03.dat", Image({Memo("third")}));
    UseTable({Memo("now")});
    // Before the save the backups are bad, second, third; afterwards they are now, now, second.
    // The failing first backup is not passed on, so the second slot gets the table, the old second
    // moves to the third, and the old third drops out.
    ASSERT_EQ(SaveMemoFile(), 0);
    const Bytes now = Image({Memo("now")});
    EXPECT_EQ(ReadBytes("BACKUP/memo01.dat"), now);
    EXPECT_EQ(ReadBytes("BACKUP/memo02.dat"), now) << "the table takes the failing backup's place";
    EXPECT_EQ(ReadBytes("BACKUP/memo03.dat"), second);
    // Outside 0 to 15, set directly in the table to get past the checks of UseTable. The user's
    // file is still written, but the good backups must not be replaced by a table that would not
    // load.
    MemoRecords(g_memoTable)[0].colour = 99;
    ASSERT_EQ(SaveMemoFile(), 0);
    EXPECT_EQ(ReadBytes("memo.dat"), TableBytes(g_memoTable));
    EXPECT_EQ(ReadBytes("BACKUP/memo01.dat"), now) << "a table that fails the checks is not backed up";
    EXPECT_EQ(ReadBytes("BACKUP/memo03.dat"), second);
}

// ------------------------------------------------------------------ saving

TEST_F(MemoTest, SavingZeroesTheReservedBytesAndRotatesThreeBackups)
{
    MemoRecord dirty = Memo("state 1");
    memset(dirty.reserved, 0xAB, sizeof dirty.reserved);
    UseTable({dirty});
    std::vector<Bytes> states;
    // Three saves fill the three backup slots. The newest backup holds the state just saved, not
    // the one before it, which is why the third state is expected in memo01.dat.
    for (int state = 1; state <= 3; ++state) {
        snprintf(MemoRecords(g_memoTable)[0].text, kMemoTextBytes, "state %d", state);
        ASSERT_EQ(SaveMemoFile(), 0);
        states.push_back(TableBytes(g_memoTable));
    }
    const Bytes saved = ReadBytes("memo.dat");
    ASSERT_EQ(saved.size(), static_cast<size_t>(MemoFileBytes(1)));
    // The reserved bytes start at 604 within the record, after the file header. They were filled
    // with 0xAB, so zeros here show that the save cleared them.
    for (size_t k = 0; k < sizeof dirty.reserved; ++k) EXPECT_EQ(saved[kMemoHeaderBytes + 604 + k], 0) << k;
    EXPECT_EQ(ReadBytes("BACKUP/memo01.dat"), states[2]);
    EXPECT_EQ(ReadBytes("BACKUP/memo02.dat"), states[1]);
    EXPECT_EQ(ReadBytes("BACKUP/memo03.dat"), states[0]);
}

// A return other than 0 makes the operation fail with that error code. Opening and renaming still
// succeed, so the save gets as far as its first write.
int32_t FailMemoWrites(FileOperation operation, const char*, void*)
{
    return operation == FileOperation::Write ? 112 : 0;   // the disk is full
}

TEST_F(MemoTest, AFailedSaveLeavesMemoFileAndBackupsAndIsReported)
{
    UseTable({Memo("kept")});
    ASSERT_EQ(SaveMemoFile(), 0);
    const Bytes before = ReadBytes("memo.dat"), backup = ReadBytes("BACKUP/memo01.dat");
    snprintf(MemoRecords(g_memoTable)[0].text, kMemoTextBytes, "lost");
    InstallFileFault(FailMemoWrites, nullptr);
    EXPECT_EQ(SaveMemoFile(), 112);
    RemoveFileFault();
    EXPECT_EQ(ReadBytes("memo.dat"), before);
    EXPECT_EQ(ReadBytes("BACKUP/memo01.dat"), backup);
    // The second backup may exist if the rotation had begun, but only with the old contents. A
    // missing file passes, and the short circuit then avoids reading it.
    EXPECT_FALSE(Exists("BACKUP/memo02.dat") && ReadBytes("BACKUP/memo02.dat") != backup);
}

TEST_F(MemoTest, WithoutATableNothingIsSaved)
{
    // The fixture leaves the table pointer null. The separate result lets a caller tell this from
    // a successful save, which returns 0.
    EXPECT_EQ(SaveMemoFile(), kNothingSaved);
    EXPECT_FALSE(Exists("memo.dat"));
}

// ------------------------------------------------------------------ operations

TEST_F(MemoTest, AppendingCopiesTheSourceBeforeTheBlockMovesAndSelectsTheNewMemo)
{
    UseTable({Memo("zero"), Memo("one")});
    // The source is marked as a default memo and selected, so the checks below can show which of
    // the two the copy takes over: the mark is dropped and the selection moves to the copy.
    MemoRecords(g_memoTable)[1].fromDefault = 1;
    MemoRecords(g_memoTable)[1].selected = 1;
    // Forty appends make the block grow again and again. The source lies in that same block, so
    // reading it after a move would read freed memory.
    for (int round = 0; round < 40; ++round) ASSERT_GE(AppendMemo(nullptr, 1), 0);
    ASSERT_EQ(g_memoTable->count, 42);
    EXPECT_STREQ(At(41).text, "one");
    EXPECT_EQ(At(41).fromDefault, 0);
    EXPECT_EQ(FirstSelectedMemo(), 41);
    // With 42 memos the valid sources are 0 to 41, so 42 is the first one past the end. A refused
    // append leaves the count alone.
    EXPECT_EQ(AppendMemo(nullptr, 42), -1);
    EXPECT_EQ(AppendMemo(nullptr, -2), -1);
    EXPECT_EQ(g_memoTable->count, 42);
}

TEST_F(MemoTest, AFullTableRefusesAMemoAndStaysAsItWas)
{
    UseTable({Memo("zero")});
    const Bytes before = TableBytes(g_memoTable);
    g_memoTable->count = kMaxMemoCount;   // the block is never read at this count
    EXPECT_EQ(AppendMemo(nullptr, 0), -1);
    EXPECT_EQ(g_memoTable->count, kMaxMemoCount);
    // The true count must be back before the bytes are compared, because TableBytes() reads as
    // many records as it says.
    g_memoTable->count = 1;
    EXPECT_EQ(TableBytes(g_memoTable), before);
}

TEST_F(MemoTest, AdjacentSelectedMemosAreAllDeletedAndOnlyTheLastComesBack)
{
    UseTable({Memo("a"), Memo("b"), Memo("c"), Memo("d"), Memo("e")});
    // Memos 1 and 2 are neighbours: removing 1 moves 2 into its place, where a loop stepping
    // straight on would miss it. Memo 4 covers the end of the table.
    for (int i : {1, 2, 4}) MemoRecords(g_memoTable)[i].selected = 1;
    EXPECT_EQ(DeleteSelectedMemos(), 3);
    ASSERT_EQ(g_memoTable->count, 2);
    EXPECT_STREQ(At(0).text, "a");
    EXPECT_STREQ(At(1).text, "d");
    EXPECT_FALSE(IsAnyMemoSelected());
    ASSERT_TRUE(HasMemoUndo());
    EXPECT_TRUE(UndoMemoDeletion());
    ASSERT_EQ(g_memoTable->count, 3);
    // The undone memo is appended, not put back at its old place: "e" was at 4 and returns at 2,
    // selected.
    EXPECT_STREQ(At(2).text, "e");
    EXPECT_EQ(FirstSelectedMemo(), 2);
    EXPECT_FALSE(UndoMemoDeletion()) << "one level";
}

TEST_F(MemoTest, SelectingOneClearsTheOthers)
{
    UseTable({Memo("a"), Memo("b"), Memo("c")});
    MemoRecords(g_memoTable)[0].selected = 1;
    SelectMemo(2);
    EXPECT_EQ(At(0).selected, 0);
    EXPECT_EQ(At(2).selected, 1);
    // -1 selects none, which makes it the way to clear the selection.
    SelectMemo(-1);
    EXPECT_FALSE(IsAnyMemoSelected());
}

TEST_F(MemoTest, PresetsAndSizesAreCheckedBeforeTheyIndexAnything)
{
    UseTable({Memo("a")});
    // The reference stays valid through this test because nothing here appends or deletes.
    MemoRecord& memo = MemoRecords(g_memoTable)[0];
    memo.customSize = 1;
    // Past the last preset, so it is limited to 2. Pair 2 has size 99, which is out of range, and
    // the table's pair of 24 and 4 is used whole: the record's valid spacing of 1 is not mixed in.
    memo.preset = 7;
    memo.size[2] = 99;
    memo.spacing[2] = 1;
    memo.colour = 16;
    int32_t size = 0, spacing = 0;
    CustomMemoSize(memo, *g_memoTable, MemoSettingsSizes(), &size, &spacing);
    EXPECT_EQ(size, g_memoTable->presetSize[2]) << "a size out of range takes the table's preset";
    EXPECT_EQ(spacing, g_memoTable->presetSpacing[2]);
    EXPECT_EQ(MemoColourIndex(memo), 0);
    memo.colour = -3;
    EXPECT_EQ(MemoColourIndex(memo), 0);
    memo.colour = 15;
    EXPECT_EQ(MemoColourIndex(memo), 15);

    memo.selected = 1;
    memo.customSize = 0;
    memo.size[0] = 0;
    // The call takes no memo, hence the selection set above. Preset 5 is limited to 2 before it is
    // stored, and choosing a preset switches the custom size on.
    ApplyMemoFontPreset(5, MemoSettingsSizes());
    EXPECT_EQ(memo.preset, 2);
    EXPECT_EQ(memo.customSize, 1);
    EXPECT_EQ(memo.size[0], 14) << "the repair gives pair 0 the settings' size";
    ClearMemoFontPreset();
    EXPECT_EQ(memo.customSize, 0);
}

TEST_F(MemoTest, CuttingCode932TextKeepsWholeCharacters)
{
    struct Case {
        const char* id;
        const char* text;
        // Counted in bytes, without the terminator. For "ab" and one two-byte character a limit of
        // 3 falls inside the character, so the result is 2, one below the limit.
        int32_t limit;
        int32_t length;
    };
    const Case cases[] = {
        {"fits", "abc", 5, 3},
        {"ascii cut", "abcdef", 4, 4},
        {"two-byte fits", "a\x82\xa0", 3, 3},
        {"two-byte would split", "ab\x82\xa0", 3, 2},
        {"half-width kana is one byte", "\xb1\xb2\xb3", 2, 2},
        {"lone lead byte at the end", "ab\x82", 10, 2},
        {"empty", "", 0, 0},
    };
    for (const Case& c : cases) {
        char buffer[32];
        snprintf(buffer, sizeof buffer, "%s", c.text);
        // The cut is made in place, so the literal is first copied to a writable buffer. A lone
        // lead byte goes even when the text is below the limit, as in the case with limit 10.
        EXPECT_EQ(CutCp932Text(buffer, c.limit), c.length) << c.id;
        EXPECT_EQ(static_cast<int32_t>(strlen(buffer)), c.length) << c.id;
    }
}

TEST_F(MemoTest, TheCounterTurnsRedOnlyBelowZero)
{
    char text[96];
    // The text field has 512 bytes, one of them for the zero, so 511 leaves 0 and is still
    // allowed. At 512 the rest is -1 and the result turns true.
    EXPECT_FALSE(FormatMemoCounter(511, text, sizeof text));
    EXPECT_NE(strstr(text, "511 bytes"), nullptr);
    EXPECT_NE(strstr(text, ": 0 bytes"), nullptr);
    EXPECT_TRUE(FormatMemoCounter(512, text, sizeof text));
    EXPECT_NE(strstr(text, "-1 bytes"), nullptr);
}

}  // namespace
