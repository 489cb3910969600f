// The chart and pane commands on a demo market: adding and deleting charts
// at the limits, the bar widths with the newest bar kept in view, pane
// moves and deletion (never below one pane, whoever posts the command),
// the pane option bits, and the dispatch table's lookup.
#include "analysis/Groups.h"
#include "app/ChartCommands.h"
#include "app/ChartLinks.h"
#include "app/ChartSlots.h"
#include "app/FrameCommands.h"
#include "app/FrameDisplay.h"
#include "app/FrameDisplay_posix.h"
#include "app/FrameView.h"
#include "demodata/DemoMarket.h"
#include "observers/UiEventLog.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/SplitTable.h"
#include "stockdb/StockTable.h"
#include "platform/Ui.h"
#include "stockdb/StockTableFile.h"
#include "support/DataFolder.h"

#include <cstring>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs the chart and pane commands on the global settings and frame state, over a small demo
// market written to a test folder and loaded from there. The commands take their target from
// g_frame.selectedSlot and selectedPane, or from a slot argument for the period change, so a test
// sets these first, calls the command, and then reads CurrentSlot and g_frame. Refusals show in
// the return value. Since all this state is global, SetUp rebuilds the settings and the frame for
// each test. The command table test needs none of it and uses its own rows.
class ChartCommandsTest : public DataFolderTest {
protected:
    void SetUp() override
    {
        // The base class goes first, and the market is written before the tables are loaded. Slot
        // contexts are allocated before the charts are loaded into them, and the layout comes
        // last, when the client size and the charts are known.
        DataFolderTest::SetUp();
        ASSERT_TRUE(WriteDemoMarket(root_.c_str(), DemoMarketOptions{.stocks = 6, .years = 2}));
        ASSERT_TRUE(LoadStockTable());
        LoadKenDat();
        InitDefaultScreenSettings(&g_settings);
        g_frame = FrameState{};
        ResetFrameState();
        g_frame.clientWidth = 1200;
        g_frame.clientHeight = 900;
        ResetFrameDisplayLog();
        ASSERT_TRUE(AllocChartSlotContexts());
        LoadAllChartSlots();
        LayoutFrame();
    }
    void TearDown() override
    {
        FreeGroupTables();
        FreeChartSlotContexts();
        FreeSplitTable();
        DataFolderTest::TearDown();
    }
    // The highest position the chart's scroll bar allows.
    static int32_t Highest() { return ClampScrollPosition(g_frame.slots[0].scroll, GetChartScrollRange(0)); }
    // Copies only the first paneCount kinds, because the array can hold left-over kinds behind
    // them.
    static std::vector<int32_t> Kinds(int slot)
    {
        const ChartSlot& chart = CurrentSlot(slot);
        return std::vector<int32_t>(chart.paneKinds, chart.paneKinds + chart.paneCount);
    }
};

// Slot 0 gets a link before it is copied, so a copy that kept its links would show it. Deleting
// chart 1 of three selects chart 0 as a whole (pane -1) and moves the removed settings behind the
// two that remain.
TEST_F(ChartCommandsTest, ChartsAreAddedUpToThreeAndDeletedDownToOne)
{
    ASSERT_EQ(1, CurrentChartCount());
    CurrentSlot(0).scrollLinkNext = 1;
    EXPECT_TRUE(AddChart());
    EXPECT_TRUE(AddChart());
    EXPECT_EQ(3, CurrentChartCount());
    EXPECT_EQ(0, CurrentSlot(1).scrollLinkNext) << "the copy has no links";
    EXPECT_FALSE(AddChart()) << "three charts already";
    EXPECT_EQ(3, CurrentChartCount());
    g_frame.selectedSlot = 1;
    CurrentSlot(1).barWidth = 9;
    EXPECT_TRUE(DeleteSelectedChart());
    EXPECT_EQ(2, CurrentChartCount());
    EXPECT_EQ(0, g_frame.selectedSlot);
    EXPECT_EQ(-1, g_frame.selectedPane);
    EXPECT_EQ(9, CurrentScreenPattern().slots[2].barWidth) << "the removed chart is kept in the last place";
    EXPECT_TRUE(DeleteSelectedChart());
    EXPECT_FALSE(DeleteSelectedChart()) << "one chart is left";
    g_frame.selectedSlot = -1;
    // Two charts exist again, so the refusal that follows can only come from the missing
    // selection, not from the one-chart limit.
    EXPECT_TRUE(AddChart());
    EXPECT_FALSE(DeleteSelectedChart()) << "no chart selected";
}

// Highest() is worked out anew after each width change, because the scroll range depends on the
// width. A chart at its highest position must move to the new highest one, or its newest bar would
// leave the view.
TEST_F(ChartCommandsTest, BarWidthsStopAtTheirEndsAndKeepTheNewestBarInView)
{
    g_frame.selectedSlot = 0;
    ChartSlot& chart = CurrentSlot(0);
    chart.scrollPos = Highest();
    UpdateChartScrollBar(0);
    ASSERT_TRUE(SetSelectedBarWidth(1));
    EXPECT_FALSE(StepSelectedBarWidth(-2)) << "narrower at width 1";
    EXPECT_EQ(1, chart.barWidth);
    EXPECT_EQ(Highest(), chart.scrollPos) << "the newest bar still shows";
    ASSERT_TRUE(SetSelectedBarWidth(19));
    EXPECT_EQ(Highest(), chart.scrollPos);
    EXPECT_FALSE(StepSelectedBarWidth(2)) << "wider at width 19";
    EXPECT_FALSE(SetSelectedBarWidth(19)) << "no change";
    EXPECT_FALSE(SetSelectedBarWidth(20));
    EXPECT_TRUE(StepSelectedBarWidth(-2));
    EXPECT_EQ(17, chart.barWidth);
    // A chart scrolled back stays where it was.
    chart.scrollPos = 100;
    UpdateChartScrollBar(0);
    // Read back after the scroll bar update instead of assuming 100, so that only the width change
    // is measured.
    const int32_t back = chart.scrollPos;
    EXPECT_TRUE(SetSelectedBarWidth(5));
    EXPECT_EQ(back, chart.scrollPos);
    g_frame.selectedSlot = -1;
    EXPECT_FALSE(SetSelectedBarWidth(7));
}

// Command k stands for width 2k - 1, so command 10 gives 19. A command that names no width gives
// 0.
TEST_F(ChartCommandsTest, BarWidthCommandsMapToOddWidths)
{
    EXPECT_EQ(1, BarWidthOfCommand(ID_CHART_WIDTH_1));
    EXPECT_EQ(3, BarWidthOfCommand(ID_CHART_WIDTH_2));
    EXPECT_EQ(19, BarWidthOfCommand(ID_CHART_WIDTH_10));
    EXPECT_EQ(0, BarWidthOfCommand(ID_CHART_WIDER));
}

// One move from the default panes: from is the selected pane, or -1 for the chart as a whole.
struct MoveCase {
    const char* name;
    PaneMove move;
    int from;
    bool moves;
    std::vector<int32_t> kinds;
    int selectedAfter;
};

// A move takes the pane out and shifts those in between by one; it does not swap. Moving pane 2 of
// {0, 2, 3} to the top gives {3, 0, 2}, where a swap would give {3, 2, 0}. The selection follows
// the moved pane, and a refused move leaves it alone.
TEST_F(ChartCommandsTest, PaneMovesCarryKindAndOptionsAndTheSelection)
{
    // Default chart: candles, volume, RSI.
    const MoveCase cases[] = {
        {"top from bottom", PaneMove::ToTop, 2, true, {3, 0, 2}, 0},
        {"up", PaneMove::Up, 1, true, {2, 0, 3}, 0},
        {"down", PaneMove::Down, 0, true, {2, 0, 3}, 1},
        {"bottom from top", PaneMove::ToBottom, 0, true, {2, 3, 0}, 2},
        {"up at the top", PaneMove::Up, 0, false, {0, 2, 3}, 0},
        {"down at the bottom", PaneMove::Down, 2, false, {0, 2, 3}, 2},
        {"the whole chart", PaneMove::Up, -1, false, {0, 2, 3}, -1},
    };
    for (const MoveCase& c : cases) {
        InitDefaultScreenSettings(&g_settings);
        ChartSlot& chart = CurrentSlot(0);
        ASSERT_EQ((std::vector<int32_t>{0, 2, 3}), Kinds(0));
        // Each pane's options become the bit of its own kind, so the check after the move finds
        // any options that did not travel with their pane.
        for (int p = 0; p < 3; ++p) chart.paneOptions[p] = 1u << chart.paneKinds[p];
        g_frame.selectedSlot = 0;
        g_frame.selectedPane = c.from;
        EXPECT_EQ(c.moves, MoveSelectedPane(c.move)) << c.name;
        EXPECT_EQ(c.kinds, Kinds(0)) << c.name;
        EXPECT_EQ(c.selectedAfter, g_frame.selectedPane) << c.name;
        for (int p = 0; p < 3; ++p) EXPECT_EQ(1u << chart.paneKinds[p], chart.paneOptions[p]) << c.name;
    }
}

// After a deletion the pane above is selected: deleting pane 1 selects 0, and deleting pane 0
// selects -1.
TEST_F(ChartCommandsTest, DeletePaneNeverLeavesAChartWithoutPanes)
{
    g_frame.selectedSlot = 0;
    g_frame.selectedPane = 1;
    EXPECT_TRUE(DeletePane());
    EXPECT_EQ((std::vector<int32_t>{0, 3}), Kinds(0));
    EXPECT_EQ(0, g_frame.selectedPane);
    g_frame.selectedPane = 0;
    EXPECT_TRUE(DeletePane());
    EXPECT_EQ(-1, g_frame.selectedPane) << "the top pane had none above";
    EXPECT_EQ((std::vector<int32_t>{3}), Kinds(0));
    // A posted or stale command finds one pane and does nothing.
    g_frame.selectedPane = 0;
    EXPECT_FALSE(CanDeletePane());
    EXPECT_FALSE(DeletePane());
    g_frame.selectedPane = 5;
    EXPECT_FALSE(DeletePane());
    EXPECT_EQ(1, CurrentSlot(0).paneCount);
}

// The options are 32 bits wide, so 31 is the last usable bit. Shifting by 32 or more, or by a
// negative count, is undefined in C++, so such bits must be refused before the shift.
TEST_F(ChartCommandsTest, OnlyTheBitsThePaneOptionsHoldAct)
{
    g_frame.selectedSlot = 0;
    g_frame.selectedPane = 0;
    CurrentSlot(0).paneOptions[0] = 0;
    EXPECT_TRUE(FlipSelectedPaneOption(31));
    EXPECT_EQ(0x80000000u, CurrentSlot(0).paneOptions[0]);
    for (int32_t bit : {32, 63, 99, -1}) EXPECT_FALSE(FlipSelectedPaneOption(bit)) << bit;
    EXPECT_EQ(0x80000000u, CurrentSlot(0).paneOptions[0]);
    g_frame.selectedPane = -1;
    EXPECT_FALSE(FlipSelectedPaneOption(0));
}

TEST_F(ChartCommandsTest, FindIndicatorPaneNeedsASelectedChart)
{
    g_frame.selectedSlot = 0;
    EXPECT_EQ(2, FindIndicatorPane(kPaneRsi));
    EXPECT_EQ(-1, FindIndicatorPane(kPaneMacd));
    // The candles are still shown in chart 0, so -1 here comes from the missing selection alone.
    g_frame.selectedSlot = -1;
    EXPECT_EQ(-1, FindIndicatorPane(kPaneCandles));
}

// A pane command toggles its kind: a second press removes the pane, the
// thirteenth pane is refused with the message, and a chart left without
// panes still answers every pane command without reading pane -1.
TEST_F(ChartCommandsTest, PaneCommandsToggleUpToTwelvePanes)
{
    g_frame.selectedSlot = 0;
    g_frame.selectedPane = 0;
    // The new pane goes in just below the selected one, becomes the selection and starts with
    // option bit 0 set. The result is 1 for an added pane, and 0 for both a removed and a refused
    // one.
    EXPECT_EQ(1, AddIndicatorPane(kPaneMacd));
    EXPECT_EQ((std::vector<int32_t>{0, kPaneMacd, 2, 3}), Kinds(0));
    EXPECT_EQ(1u, CurrentSlot(0).paneOptions[1]);
    EXPECT_EQ(1, g_frame.selectedPane);
    EXPECT_EQ(0, AddIndicatorPane(kPaneMacd));
    EXPECT_EQ((std::vector<int32_t>{0, 2, 3}), Kinds(0));
    EXPECT_EQ(0, g_frame.selectedPane) << "the pane above the removed one";

    // Nine more kinds on top of the default three fill the chart. The kind tried next is not among
    // them, so it counts as an addition and meets the limit.
    for (int32_t kind : {4, 5, 6, 7, 8, 9, 10, 11, 12}) EXPECT_EQ(1, AddIndicatorPane(kind)) << kind;
    ASSERT_EQ(12, CurrentSlot(0).paneCount);
    const ChartSlot before = CurrentSlot(0);
    g_uiEventLog = UiEventLog{};
    EXPECT_EQ(0, AddIndicatorPane(kPaneIchimoku));
    EXPECT_EQ(1, g_uiEventLog.messages);
    EXPECT_STREQ(kProgramTitle, g_uiEventLog.lastCaption);
    EXPECT_EQ(0, memcmp(&before, &CurrentSlot(0), sizeof before)) << "nothing changes";
}

TEST_F(ChartCommandsTest, TheLastPaneCanBeToggledAwayAndBack)
{
    g_frame.selectedSlot = 0;
    // Each default kind is already shown, so each call removes its pane. This path may take the
    // last pane, which DeletePane refuses to do.
    for (int32_t kind : {kPaneCandles, kPaneVolume, kPaneRsi}) AddIndicatorPane(kind);
    ASSERT_EQ(0, CurrentSlot(0).paneCount);
    EXPECT_EQ(-1, g_frame.selectedPane);
    EXPECT_EQ(-1, FindIndicatorPane(kPaneCandles)) << "the left-over kind of slot 0 is no pane";
    for (int pane : {-1, 0, 3}) {
        g_frame.selectedPane = pane;
        EXPECT_FALSE(CanDeletePane());
        EXPECT_FALSE(DeletePane());
        EXPECT_FALSE(CanMoveSelectedPane(PaneMove::Up));
        EXPECT_FALSE(CanMoveSelectedPane(PaneMove::Down));
        EXPECT_FALSE(FlipSelectedPaneOption(0));
    }
    // Nothing is checked here: layout and scroll bar only have to get through a chart with no
    // panes.
    LayoutFrame();
    UpdateChartScrollBar(0);
    g_frame.selectedPane = 7;   // stale: no pane of a chart without panes
    EXPECT_EQ(1, AddIndicatorPane(kPaneDmi));
    EXPECT_EQ((std::vector<int32_t>{kPaneDmi}), Kinds(0));
    EXPECT_EQ(0, g_frame.selectedPane);
}

// Only chart 0 is shown, so slots 1 and 2 are refused although they exist in the settings. As 0 is
// also the answer for a removed pane, the pane count at the end proves that nothing was toggled.
TEST_F(ChartCommandsTest, PaneCommandsNeedAShownChart)
{
    for (int slot : {-1, 1, 2, 3, 1000}) {
        g_frame.selectedSlot = slot;
        EXPECT_EQ(0, AddIndicatorPane(kPaneMacd)) << slot;
    }
    g_frame.selectedSlot = 0;
    for (int32_t kind : {-1, kPaneKindCount, 1000}) EXPECT_EQ(0, AddIndicatorPane(kind)) << kind;
    EXPECT_EQ(3, CurrentSlot(0).paneCount);
}

// The index of the first bar dated on or after date, -1 for none.
int32_t FirstBarOnOrAfter(const PriceSeries& series, PackedDate date)
{
    for (int32_t bar = 0; bar < series.count; ++bar)
        if (series.bars[bar].date >= date) return bar;
    return -1;
}

// The scroll position is a bar index and means another date in each series. The change therefore
// has to go through the date: the daily bar's date is noted first, then looked up among the weekly
// bars.
TEST_F(ChartCommandsTest, PeriodChangeKeepsTheDateInView)
{
    const PriceSeries& daily = *SlotView(0)->periods[0].adjusted;
    ASSERT_GT(daily.count, 200);
    CurrentSlot(0).scrollPos = daily.count - 150;
    const PackedDate date = daily.bars[daily.count - 150].date;
    ASSERT_TRUE(SetChartPeriod(0, 1));
    EXPECT_EQ(1, CurrentSlot(0).period);
    const PriceSeries& weekly = *SlotView(0)->periods[1].adjusted;
    EXPECT_EQ(FirstBarOnOrAfter(weekly, date), CurrentSlot(0).scrollPos);
    // The cursor's bar index belonged to the daily series, so it is cleared.
    EXPECT_EQ(-1, g_frame.cursorBar);
}

// Ten places past the newest bar there is no date to look up, so the distance itself is carried
// over to the monthly series.
TEST_F(ChartCommandsTest, PeriodChangeKeepsTheMarginBeyondTheNewestBar)
{
    const int32_t n = SlotView(0)->periods[0].adjusted->count;
    CurrentSlot(0).scrollPos = n - 1 + 10;
    ASSERT_TRUE(SetChartPeriod(0, 2));
    const PriceSeries& monthly = *SlotView(0)->periods[2].adjusted;
    EXPECT_EQ(monthly.count - 1 + 10, CurrentSlot(0).scrollPos);
}

// Position n + 2 lies past the last daily bar, n - 1, and so has no date, even with a forecast
// shown there. The change must still succeed and not be refused for want of a date.
TEST_F(ChartCommandsTest, ForecastCandlesBeyondTheSeriesStillChangeThePeriod)
{
    const int32_t n = SlotView(0)->periods[0].adjusted->count;
    CurrentSlot(0).scrollPos = n + 2;
    g_forecast[0] = ForecastState{kForecastShown, n + 50, n - 1};
    ASSERT_TRUE(SetChartPeriod(0, 1));
    EXPECT_EQ(1, CurrentSlot(0).period);
    const int32_t weeks = SlotView(0)->periods[1].adjusted->count;
    EXPECT_GE(CurrentSlot(0).scrollPos, weeks - 1) << "the chart follows its newest bar";
}

TEST_F(ChartCommandsTest, PeriodChangeRefusesBadSlotsAndPeriods)
{
    for (int slot : {-1, 1, 3}) EXPECT_FALSE(SetChartPeriod(slot, 1)) << slot;
    for (int32_t period : {-1, 3, 99}) EXPECT_FALSE(SetChartPeriod(0, period)) << period;
    EXPECT_EQ(0, CurrentSlot(0).period);
    // Empties the loaded series in place. The slot and period are valid here, so the refusal comes
    // from the empty series alone.
    SlotView(0)->periods[0].adjusted->count = 0;
    EXPECT_FALSE(SetChartPeriod(0, 1)) << "an empty series keeps its period";
    EXPECT_EQ(0, CurrentSlot(0).period);
}

void NoOp(int) {}

// Both ends of a row's range belong to it, so 25 finds the row 20 to 29 and 30 finds none. A sound
// table has a handler in each row and no id in two rows; 20 lies in both overlapping rows.
TEST(CommandTableTest, LookupFindsTheRowOfAnIdOrOfItsRange)
{
    const CommandRow rows[] = {
        {10, 10, NoOp, nullptr, 0},
        {20, 29, NoOp, nullptr, 0},
    };
    EXPECT_EQ(&rows[0], FindCommandRow(rows, 2, 10));
    EXPECT_EQ(&rows[1], FindCommandRow(rows, 2, 25));
    EXPECT_EQ(nullptr, FindCommandRow(rows, 2, 30));
    EXPECT_TRUE(IsCommandTableSound(rows, 2));
    const CommandRow overlapping[] = {{10, 20, NoOp, nullptr, 0}, {20, 20, NoOp, nullptr, 0}};
    EXPECT_FALSE(IsCommandTableSound(overlapping, 2));
    const CommandRow noHandler[] = {{10, 10, nullptr, nullptr, 0}};
    EXPECT_FALSE(IsCommandTableSound(noHandler, 1));
}

}  // namespace
