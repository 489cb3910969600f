// The trend-line editing commands: every single-line command refuses a
// picked index that names no live line, typed values are read exactly,
// the value ranges, and the one-level undo (selection count, rung numbers
// given back, a full table, nothing after clear-all).
#include "chart/TrendLineCommands.h"

#include "chart/TrendLineNotices.h"
#include "chart/TrendLines.h"
#include "observers/UiEventLog.h"
#include "platform/Ui.h"
#include "stockdb/SettingsImage.h"
#include "support/DataFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace {

// Runs the trend-line commands against global state and reads the outcome back from the records,
// the settings, the event log and the saved file. Tests fill g_trendLines directly through Add and
// Select, set the pick in g_selectedTrendLine where a command needs one, and then call the
// command. The undo tests chain a selection, a deletion and an undo, so the order of those calls
// decides what is restored. Table, undo kind and settings are shared by the whole process, which
// is why the fixture sets them up and puts them back around each test.
constexpr PackedStockCode kCommandStock = PackCode('7', '2', '0', '3');

class TrendLineCommandsTest : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        std::filesystem::create_directories(FullPath("BACKUP"));
        ResetUiEventLog();
        ResetNoticeList();
        ASSERT_TRUE(AllocTrendLineTables());
        SetUndoKind(UndoKind::Nothing);
        // Kept because some commands write to g_settings, such as the width command with its
        // default for new lines; TearDown copies it back.
        savedSettings_ = g_settings;
    }
    void TearDown() override
    {
        FreeTrendLineTables();
        g_settings = savedSettings_;
        SetUndoKind(UndoKind::Nothing);
        DataFolderTest::TearDown();
    }
    // Takes the slot at count and writes it without going through a command, so nothing is saved
    // or notified. There is no check for space: callers must stay below kMaxTrendLines.
    TrendLineRecord& Add(int32_t value, int32_t buyRung = 0)
    {
        TrendLineRecord& line = g_trendLines->records[g_trendLines->count++];
        memset(&line, 0, sizeof line);
        line.code = kCommandStock;
        line.date1 = PackDate(2024, 1, 4);
        line.date2 = PackDate(2024, 2, 1);
        // Equal values at both ends make the line horizontal; a test that needs a slope changes
        // one end afterwards.
        line.value1 = line.value2 = value;
        line.penWidth = 1;
        line.subLineMask = 1;
        line.buyRung = buyRung;
        return line;
    }
    // Sets flags without clearing earlier ones, then recounts the whole table so that
    // selectedCount agrees with the flags.
    void Select(std::initializer_list<int> indices)
    {
        for (int i : indices) g_trendLines->records[i].selected = 1;
        g_trendLines->selectedCount = CountSelectedTrendLines(*g_trendLines);
    }
    SettingsImage savedSettings_;
};

// ------------------------------------------------------------ the picked index

struct PickedCase {
    const char* name;
    std::function<bool()> command;
};

TEST_F(TrendLineCommandsTest, EverySingleLineCommandRefusesAnIndexThatNamesNoLiveLine)
{
    // The first six commands take no index and depend on the global pick. The alert command takes
    // one, so its lambda reads the pick at call time.
    const PickedCase cases[] = {
        {"label side", [] { return SetLineValueLabelSide(2); }},
        {"width", [] { return SetTrendLineWidth(3); }},
        {"lock", [] { return ToggleTrendLineLock(); }},
        {"notify", [] { return ToggleTrendLineNotify(); }},
        {"sub-line", [] { return FlipTrendLineSubLine(1); }},
        {"typed value", [] { return ApplyTrendLineValue(500); }},
        {"alert kind", [] { return SetTrendLineAlertKind(g_selectedTrendLine, 2); }},
    };
    Add(100);
    Add(200);
    const TrendLineTable before = *g_trendLines;
    // None picked, one past the count (left by a deletion), far outside.
    for (int32_t picked : {-1, 2, 9999, kMaxTrendLines, INT_MAX}) {
        for (const PickedCase& c : cases) {
            g_selectedTrendLine = picked;
            EXPECT_FALSE(c.command()) << c.name << " with index " << picked;
        }
    }
    // Compares the whole table and not just the two live records, so a write to a slot past the
    // count would show up too.
    EXPECT_EQ(0, memcmp(&before, g_trendLines, sizeof before));
    // The same commands act on a live line.
    for (const PickedCase& c : cases) {
        // Index 1 is the highest live one, next to the refused 2. The width and alert kind passed
        // differ from what Add left, since an unchanged value would also return false.
        g_selectedTrendLine = 1;
        EXPECT_TRUE(c.command()) << c.name;
    }
}

TEST_F(TrendLineCommandsTest, AnIndexLeftStaleByDeletionUndoOrClearAllIsRefused)
{
    Add(100);
    Add(200);
    Select({1});
    g_selectedTrendLine = 1;
    DeleteSelectedMemosAndLines();
    EXPECT_EQ(1, g_trendLines->count);
    EXPECT_EQ(-1, PickedTrendLine()) << "the deleted line is no longer picked";
    // One line is left, so index 1 now equals the count and is the first index out of range.
    g_selectedTrendLine = 1;   // as a stale pick would leave it
    EXPECT_FALSE(ToggleTrendLineLock());
    UndoLastDelete();
    EXPECT_EQ(2, g_trendLines->count);
    ClearAllMemosAndTrendLines();
    EXPECT_EQ(-1, PickedTrendLine());
    g_selectedTrendLine = 1;
    EXPECT_FALSE(SetTrendLineWidth(2));
}

TEST_F(TrendLineCommandsTest, WidthAndAlertKindChangeOnlyWhenDifferentAndWidthBecomesTheDefault)
{
    Add(100);
    g_selectedTrendLine = 0;
    EXPECT_TRUE(SetTrendLineWidth(3));
    EXPECT_EQ(3, g_settings.newTrendLineWidth);
    EXPECT_FALSE(SetTrendLineWidth(3));
    // 4 differs from the current width 3, so this refusal comes from the range and not from the
    // value being unchanged.
    EXPECT_FALSE(SetTrendLineWidth(4));
    EXPECT_TRUE(SetTrendLineAlertKind(0, 1));
    EXPECT_FALSE(SetTrendLineAlertKind(0, 1)) << "the same kind again is not re-tested";
    EXPECT_FALSE(SetTrendLineAlertKind(0, 4));
}

TEST_F(TrendLineCommandsTest, ClearingTheLastSubLineBeepsAndKeepsTheFirst)
{
    Add(100);
    g_selectedTrendLine = 0;
    // Flipping bit 0 of mask 1 would leave 0, a line with no sub-line at all. The command restores
    // the first bit, beeps, and still returns true.
    EXPECT_TRUE(FlipTrendLineSubLine(0));
    EXPECT_EQ(1u, g_trendLines->records[0].subLineMask);
    EXPECT_EQ(1, g_uiEventLog.beeps);
    EXPECT_TRUE(FlipTrendLineSubLine(31));
    EXPECT_EQ(0x80000001u, g_trendLines->records[0].subLineMask);
    // Shifting a 32-bit mask by 32 or more, or by a negative count, is undefined in C++, so these
    // bits have to be refused before any shift.
    for (int32_t bit : {32, 99, 999, -1}) EXPECT_FALSE(FlipTrendLineSubLine(bit)) << bit;
    EXPECT_EQ(0x80000001u, g_trendLines->records[0].subLineMask);
}

// ------------------------------------------------------------ typed values

struct ParseCase {
    const char* text;
    bool hundredths;
    bool accepted;
    int32_t value;
};

TEST_F(TrendLineCommandsTest, TypedValuesAreReadExactlyAndClampedToTheRange)
{
    // With hundredths, digits past the second decimal are cut towards zero: 12.345 gives 1234 and
    // -12.349 gives -1234. 0.29 guards against floating point, where 0.29 * 100 falls just below
    // 29 and would be cut to 28. Twenty digits overflow even 64 bits and must end at the limit.
    // Text without a digit is refused, as is a decimal point when the range is in whole numbers.
    const ParseCase cases[] = {
        {"0.29", true, true, 29},        {"12.345", true, true, 1234},   {"-0.29", true, true, -29},
        {"1.5", true, true, 150},        {"7", true, true, 700},         {"-12.349", true, true, -1234},
        {" 3.10 ", true, true, 310},     {"99999999999999999999", true, true, 10000},
        {"-99999999999999999999", true, true, -10000},
        {"", true, false, 0},            {"abc", true, false, 0},        {"1.2.3", true, false, 0},
        {"12x", false, false, 0},        {"-", false, false, 0},         {".", true, false, 0},
        {"123", false, true, 123},       {"1.5", false, false, 0},       {"-40", false, true, -40},
    };
    const TrendLineValueRange hundredths = {-10000, 10000, true};
    const TrendLineValueRange integers = {-1000, 1000, false};
    for (const ParseCase& c : cases) {
        int32_t value = 0;
        const bool accepted = ParseTrendLineValue(c.text, c.hundredths ? hundredths : integers, &value);
        EXPECT_EQ(c.accepted, accepted) << "'" << c.text << "'";
        // The value is compared only after an expected acceptance; nothing is required of it when
        // the text is refused.
        if (accepted && c.accepted) { EXPECT_EQ(c.value, value) << "'" << c.text << "'"; }
    }
}

struct RangeCase {
    int32_t kind, paneMin, paneMax;
    TrendLineValueRange expected;
};

// The last row needs the wide arithmetic: doubling INT32_MIN gives -4294967296, which does not fit
// 32 bits and is cut back to INT32_MIN. A 32-bit doubling would overflow first.
TEST_F(TrendLineCommandsTest, RangesFollowThePaneKindAndUseSixtyFourBits)
{
    const RangeCase cases[] = {
        {0, 100, 200, {1, 1000000000, false}},
        {1, 100, 200, {1, 1000000000, false}},
        {2, 0, 5000, {0, 1000000000, false}},
        {3, 0, 10000, {0, 10000, true}},
        // Around zero: 2 x the minimum below 1, twice the maximum above 0.
        {5, -500, 700, {-1000, 1400, true}},
        {7, 300, 700, {-300, 1400, true}},
        {9, -900, -100, {-1800, 100, true}},
        {13, INT32_MIN, INT32_MAX, {INT32_MIN, INT32_MAX, true}},
    };
    for (const RangeCase& c : cases) {
        const TrendLineValueRange range = ComputeTrendLineValueRange(c.kind, c.paneMin, c.paneMax);
        EXPECT_EQ(c.expected.min, range.min) << c.kind;
        EXPECT_EQ(c.expected.max, range.max) << c.kind;
        EXPECT_EQ(c.expected.hundredths, range.hundredths) << c.kind;
    }
}

TEST_F(TrendLineCommandsTest, ATypedValueMakesTheLineHorizontalAndAPriceStaysAboveZero)
{
    TrendLineRecord& line = Add(100);
    // Gives the line a slope, so that equal ends afterwards prove the command wrote both values.
    line.value2 = 300;
    g_selectedTrendLine = 0;
    // A typed 0 is not refused but raised to 1.
    EXPECT_TRUE(ApplyTrendLineValue(0));
    EXPECT_EQ(1, g_trendLines->records[0].value1);
    EXPECT_EQ(1, g_trendLines->records[0].value2);
    EXPECT_TRUE(std::filesystem::exists(FullPath("tline.dat")));
}

// ------------------------------------------------------------ undo

TEST_F(TrendLineCommandsTest, UndoPutsTheDeletedLinesBackSelectedAndKeepsTheCount)
{
    for (int i = 0; i < 4; ++i) Add(100 + i);
    Select({1, 3});
    DeleteSelectedMemosAndLines();
    ASSERT_EQ(2, g_trendLines->count);
    EXPECT_EQ(UndoKind::TrendLines, CurrentUndoKind());
    // Selects another line between deletion and undo, so the undo has a foreign selection to
    // clear.
    Select({0});
    EXPECT_EQ(UndoOutcome::Restored, UndoLastDelete());
    ASSERT_EQ(4, g_trendLines->count);
    // Restored lines go to the end and not to their old places: 100 and 102 stay in front, 101 and
    // 103 follow.
    EXPECT_EQ(101, g_trendLines->records[2].value1);
    EXPECT_EQ(103, g_trendLines->records[3].value1);
    EXPECT_EQ(0, g_trendLines->records[0].selected) << "the other lines are unselected";
    EXPECT_EQ(2, g_trendLines->selectedCount);
    EXPECT_EQ(CountSelectedTrendLines(*g_trendLines), g_trendLines->selectedCount);
    EXPECT_EQ(UndoKind::Nothing, CurrentUndoKind());
    EXPECT_EQ(UndoOutcome::Nothing, UndoLastDelete()) << "one level";
}

// Deleting rungs 2 and 3 lowers the old 4 and 5 to 2 and 3. If undo only appended the deleted
// lines, the table would read 1, 2, 3, 2, 3, so the survivors have to be raised again first or
// last.
TEST_F(TrendLineCommandsTest, UndoGivesBackTheRungNumbersTheDeletionLowered)
{
    for (int rung = 1; rung <= 5; ++rung) Add(1000 - rung * 10, rung);
    Select({1, 2});   // rungs 2 and 3
    DeleteSelectedMemosAndLines();
    UndoLastDelete();
    ASSERT_EQ(5, g_trendLines->count);
    std::vector<int32_t> rungs;
    for (int i = 0; i < 5; ++i) rungs.push_back(g_trendLines->records[i].buyRung);
    // Sorted because the table order after the undo is 1, 4, 5, 2, 3.
    std::sort(rungs.begin(), rungs.end());
    EXPECT_EQ((std::vector<int32_t>{1, 2, 3, 4, 5}), rungs) << "no two lines share a rung";
    EXPECT_EQ(4, g_trendLines->records[1].buyRung) << "the old rung 4 got its number back";
    EXPECT_EQ(5, g_trendLines->records[2].buyRung);
}

TEST_F(TrendLineCommandsTest, AFullTableRestoresWhatFitsAndSaysSoOnce)
{
    for (int i = 0; i < 3; ++i) Add(100 + i);
    Select({0, 1, 2});
    DeleteSelectedMemosAndLines();
    while (g_trendLines->count < kMaxTrendLines - 1) Add(1);
    // One slot is free for three deleted lines, so a single line comes back and the outcome
    // reports the shortage.
    EXPECT_EQ(UndoOutcome::TableFull, UndoLastDelete());
    EXPECT_EQ(kMaxTrendLines, g_trendLines->count);
    EXPECT_EQ(1, g_uiEventLog.messages);
    // Counts the line actually put back, not the three that were deleted.
    EXPECT_EQ(1, g_trendLines->selectedCount);
}

TEST_F(TrendLineCommandsTest, AfterClearAllUndoRestoresNothing)
{
    Add(100);
    Add(200);
    Select({0});
    DeleteSelectedMemosAndLines();
    // The deletion before this left something to undo; clearing must drop it, or the undo would
    // bring a line back into the emptied table.
    ClearAllMemosAndTrendLines();
    EXPECT_EQ(UndoKind::Nothing, CurrentUndoKind());
    EXPECT_EQ(UndoOutcome::Nothing, UndoLastDelete());
    EXPECT_EQ(0, g_trendLines->count);
    EXPECT_EQ(0, g_trendLines->selectedCount);
}

TEST_F(TrendLineCommandsTest, TheSettingsFlipsAndTheNewLineMode)
{
    const int32_t beep = g_settings.beepOnNotice;
    ToggleNoticeBeep();
    // Both sides are reduced to zero or non-zero, so the test does not depend on which non-zero
    // value means on.
    EXPECT_NE(beep != 0, g_settings.beepOnNotice != 0);
    const uint8_t snap = g_settings.snapLinesToTicks;
    ToggleSnapToPrice();
    EXPECT_NE(snap != 0, g_settings.snapLinesToTicks != 0);
    const bool mode = IsNewTrendLineMode();
    ToggleNewTrendLineMode();
    EXPECT_NE(mode, IsNewTrendLineMode());
    // Flips the mode a second time to leave it as it was found; the two flags above are put back
    // with g_settings in TearDown.
    ToggleNewTrendLineMode();
}

}  // namespace
