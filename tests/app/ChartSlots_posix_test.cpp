// The charts of the frame on a demo market: loading a slot, the newest
// bar, unknown stocks, stock and scroll links, page scrolling, the link
// buttons, the stock lists, the pattern switch, forecast candles and the
// date ranges that mirror a cursor bar. The windows are the native
// display's record.
#include "analysis/Groups.h"
#include "app/ChartLinks.h"
#include "app/ChartSlots.h"
#include "app/ForecastDrag.h"
#include "app/FrameDisplay.h"
#include "app/FrameDisplay_posix.h"
#include "app/FrameState.h"
#include "app/FrameValues.h"
#include "app/FrameView.h"
#include "app/MouseDrag.h"
#include "app/PatternCommands.h"
#include "app/StockLists.h"
#include "chart/PriceScale.h"
#include "chart/ValueRows.h"
#include "demodata/DemoMarket.h"
#include "observers/UiEventLog.h"
#include "platform/Ui.h"
#include "stockdb/PriceCache.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/SplitTable.h"
#include "stockdb/StockTable.h"
#include "stockdb/StockTableFile.h"
#include "support/DataFolder.h"

#include <gtest/gtest.h>

#include <climits>

#include <cstring>

namespace {

// Gives a test a small market on disk and a frame with no charts. Tests usually set periods in the
// pattern, call ShowCharts, then drive the functions under test and read the globals they change.
// Those globals outlive a test, which is why SetUp resets each one by hand.
class ChartSlotsTest : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        // The base class must have run first, since the market goes into its root_ folder.
        // LoadStockTable then reads the table from what was written here.
        ASSERT_TRUE(WriteDemoMarket(root_.c_str(), DemoMarketOptions{.stocks = 10, .years = 3}));
        ASSERT_TRUE(LoadStockTable());
        LoadKenDat();
        InitDefaultScreenSettings(&g_settings);
        // A fresh FrameState comes first, then the program's own reset. The client size follows
        // both, so neither can clear it before ShowCharts lays the frame out.
        g_frame = FrameState{};
        ResetFrameState();
        g_frame.clientWidth = 1200;
        g_frame.clientHeight = 900;
        for (ForecastState& forecast : g_forecast) forecast = ForecastState{};
        g_carriedChart = CarriedChart{};
        ResetFrameDisplayLog();
        ASSERT_TRUE(AllocChartSlotContexts());
    }
    void TearDown() override
    {
        // Runs after every test, although just the stock list test calls AllocateGroupTables
        // itself. The base class goes last, in reverse order of SetUp.
        FreeGroupTables();
        FreeChartSlotContexts();
        FreeSplitTable();
        DataFolderTest::TearDown();
    }

    // Ordinary stocks of the demo market (the four indices come first).
    static PackedStockCode Stock(int n) { return g_stockTable->records[4 + n].info.code; }
    // Looked up again at each call, so after SwitchScreenPattern it gives another pattern. Tests
    // that hold on to a pattern across a switch take it from g_settings.screenPatterns by index.
    static ScreenPattern& Pattern() { return CurrentScreenPattern(); }
    // The series for the period the slot shows, so Bars counts weeks in a weekly chart. Forecast
    // candles appended to the series are counted too.
    static const PriceSeries* Shown(int slot) { return DisplayedSeries(CurrentSlot(slot), *SlotView(slot)); }
    static int32_t Bars(int slot) { return Shown(slot)->count; }

    // The current pattern with these stocks, loaded and laid out.
    void ShowCharts(std::initializer_list<PackedStockCode> codes)
    {
        // Writes just the chart count and the codes. Periods and links that a test set before the
        // call stay as they are, so a weekly chart is asked for first and loaded here.
        ScreenPattern& pattern = Pattern();
        pattern.chartCount = static_cast<int32_t>(codes.size());
        int slot = 0;
        for (PackedStockCode code : codes) pattern.slots[slot++].code = code;
        // Loading before the layout means a first load meets a chart that has no bar pitch yet.
        // The first test depends on this order for the position it expects.
        LoadAllChartSlots();
        LayoutFrame();
    }
    // Every box of the value panel holds the labels and values of the
    // last bar side by side, as the panel draws them (4 pixels apart, 4
    // inside each edge), and the date box its date.
    static void ExpectPanelHoldsItsRows()
    {
        const TextMeasurer measurer = FrameDisplayLayoutSettings().measurer;
        const ValueSources sources = FrameValueSources();
        for (int slot = 0; slot < CurrentChartCount(); ++slot) {
            const ChartSlotView& view = g_frame.slots[slot];
            // A column 100 wide leaves room for 92. With the 4 pixels between label and value, the
            // two texts may then take 88 together.
            const int32_t room = view.detailColumnRect.right - view.detailColumnRect.left - 8;
            EXPECT_EQ(room + 8, g_frame.detailListWidth);
            for (int pane = 0; pane < LayoutPaneCount(CurrentSlot(slot)); ++pane) {
                static ValueRows rows;
                FillValueRows(sources, slot, pane, Bars(slot) - 1, false, &rows);
                // Without rows the loop below would compare nothing and the check would pass for
                // an empty pane.
                ASSERT_GT(rows.count, 0);
                EXPECT_LE(MeasureChartText(measurer, kChartCaptionFont, rows.dateText).width, room);
                for (int i = 0; i < rows.count; ++i)
                    EXPECT_LE(MeasureChartText(measurer, kChartCaptionFont, rows.rows[i].label).width + 4 +
                                  MeasureChartText(measurer, kChartCaptionFont, rows.rows[i].value).width,
                              room)
                        << "chart " << slot << " pane " << pane << ": " << rows.rows[i].value;
            }
        }
    }
    // A point in the middle of a rectangle of the frame.
    static void Press(const ChartRect& rect, bool (*press)(int32_t, int32_t))
    {
        // The handler must return true, which says that it took the press. A failure leaves this
        // helper but not the test that called it, so later checks still run.
        ASSERT_TRUE(press((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
    }
    // The date of the newest bar the chart shows (its position beyond the
    // data counted as the last bar).
    static PackedDate ShownDate(int slot, int32_t* beyond)
    {
        // With 700 bars, position 699 gives beyond 0 and the date of bar 699. Position 704 gives
        // beyond 5 and the same date, because the index is held at the last bar. The series must
        // have at least one bar.
        const int32_t count = Bars(slot), pos = CurrentSlot(slot).scrollPos;
        *beyond = pos >= count ? pos - count + 1 : 0;
        return Shown(slot)->bars[pos >= count ? count - 1 : pos].date;
    }
};

TEST_F(ChartSlotsTest, TheNewestBarIsResolvedByTheLayoutAndKeptAfterIt)
{
    ShowCharts({Stock(0)});
    // Before the layout the bar pitch is unknown: the position stayed -1
    // until the scroll bar resolved it to the bar count.
    EXPECT_EQ(CurrentSlot(0).scrollPos, Bars(0));
    // Other tests scroll 100 bars back or cut 300 bars off a series, so they need a history of
    // this length as well.
    EXPECT_GT(Bars(0), 600);
    EXPECT_EQ(SlotView(0)->layout.barPitch, 7);
    // The division is in whole numbers: 32 / 7 is 4 empty places to the right of the newest bar. A
    // chart of 700 bars scrolls as far as 704.
    EXPECT_EQ(GetChartScrollRange(0), Bars(0) + 32 / 7);
    // -1 asks for the newest bar. This time the pitch is known from the layout above, so the load
    // itself can add the margin.
    CurrentSlot(0).scrollPos = -1;
    LoadChartSlot(0, 1);
    EXPECT_EQ(CurrentSlot(0).scrollPos, Bars(0) + 4) << "bar count + 32 / pitch once the chart is laid out";
}

TEST_F(ChartSlotsTest, AnUnknownStockShowsTheMainIndexUnlessTheIndexIsUnknownToo)
{
    const PackedStockCode unknown = PackCode('9', '9', '9', '8');
    ShowCharts({unknown});
    // The substitution is written into the slot itself, not just shown, so the pattern now holds
    // the index code.
    EXPECT_EQ(CurrentSlot(0).code, kReferenceIndexCode);
    EXPECT_EQ(SlotView(0)->periods[kPeriodDaily].raw->code, kReferenceIndexCode);
    EXPECT_GT(Bars(0), 0);

    // A table that knows nothing (emptied, being rebuilt) cannot stand in:
    // the slot keeps its stock for the next load.
    const PackedStockCode kept = Stock(1);
    // The slot holds the index after the first part. An ordinary stock is put in so that keeping
    // the code can be told from falling back to the index.
    CurrentSlot(0).code = kept;
    const int32_t stocks = g_stockTable->count;
    // The lookup cache is reset with each change of the count, here and when the count is put
    // back. Otherwise an answer remembered from the other state could decide the lookup.
    g_stockTable->count = 0;
    ResetStockLookupCache();
    LoadChartSlot(0, 1);
    EXPECT_EQ(CurrentSlot(0).code, kept);
    EXPECT_EQ(Bars(0), 0);
    g_stockTable->count = stocks;
    ResetStockLookupCache();
}

TEST_F(ChartSlotsTest, ChoosingAnUnknownStockIsRefusedAndKeepsTheChart)
{
    ShowCharts({Stock(0), Stock(1)});
    // With the link on, an accepted stock would also reach chart 1. Its unchanged code and bar
    // count show that the refusal comes before anything is passed along.
    Pattern().slots[0].stockLinkNext = 1;
    const int32_t bars = Bars(1);
    EXPECT_FALSE(SetChartStock(0, PackCode('9', '9', '9', '8')));
    EXPECT_EQ(g_uiEventLog.beeps, 1);
    EXPECT_EQ(CurrentSlot(0).code, Stock(0));
    EXPECT_EQ(CurrentSlot(1).code, Stock(1));
    EXPECT_EQ(Bars(1), bars);
}

TEST_F(ChartSlotsTest, AStockReachesTheChartsStockLinkedToItAndNoOthers)
{
    ShowCharts({Stock(0), Stock(1), Stock(2)});
    // A link is stored in the upper chart of a pair: slot 0 holds the link 0-1, slot 1 the link
    // 1-2. Setting the stock on the middle chart therefore tests both directions, up through slot
    // 0's flag and down through its own.
    Pattern().slots[0].stockLinkNext = 1;
    Pattern().slots[1].stockLinkNext = 1;
    ASSERT_TRUE(SetChartStock(1, Stock(3)));
    for (int slot = 0; slot < 3; ++slot) {
        EXPECT_EQ(CurrentSlot(slot).code, Stock(3)) << slot;
        EXPECT_EQ(SlotView(slot)->periods[kPeriodDaily].raw->code, Stock(3)) << slot;
    }
    Pattern().slots[0].stockLinkNext = 0;
    ASSERT_TRUE(SetChartStock(1, Stock(4)));
    EXPECT_EQ(CurrentSlot(0).code, Stock(3)) << "only 1-2 linked: chart 0 keeps its stock";
    EXPECT_EQ(CurrentSlot(2).code, Stock(4));
    // The chart shows its newest bar.
    EXPECT_EQ(CurrentSlot(1).scrollPos, GetChartScrollRange(1));
}

TEST_F(ChartSlotsTest, AlignmentKeepsTheEmptyPlacesRightOfTheNewestBar)
{
    ShowCharts({Stock(0), Stock(1)});
    // Bars - 1 is the newest bar, and 5 more leaves five empty places. ShownDate turns that back
    // into beyond = 5. AlignChartScroll takes the chart to move first and the one to follow
    // second.
    SetChartScrollPos(0, Bars(0) - 1 + 5, 0);
    AlignChartScroll(1, 0);
    int32_t beyond0, beyond1;
    EXPECT_EQ(ShownDate(1, &beyond1), ShownDate(0, &beyond0));
    EXPECT_EQ(beyond0, 5);
    EXPECT_EQ(beyond1, 5);

    // Inside the data: the target shows the first bar on or after the date.
    SetChartScrollPos(0, Bars(0) - 100, 0);
    AlignChartScroll(1, 0);
    EXPECT_EQ(ShownDate(1, &beyond1), ShownDate(0, &beyond0));

    // A date later than every bar of the target leaves it as it is.
    const int32_t before = CurrentSlot(1).scrollPos;
    PriceSeries* target = SlotView(1)->periods[kPeriodDaily].adjusted;
    // The target now ends 300 bars before chart 0's newest bar, so it has no bar on or after that
    // date.
    target->count -= 300;
    SetChartScrollPos(0, Bars(0) - 1, 0);
    AlignChartScroll(1, 0);
    EXPECT_EQ(CurrentSlot(1).scrollPos, before);
}

TEST_F(ChartSlotsTest, PageScrollMovesATwelfthOfTheViewAndCarriesTheScrollLink)
{
    ShowCharts({Stock(0), Stock(1)});
    Pattern().slots[0].scrollLinkNext = 1;
    // A copy, taken before any scrolling, so the page and the maximum used below are those of the
    // starting view.
    const ChartScrollInfo info = g_frame.slots[0].scroll;
    // A page above 24 makes page / 12 at least 2 and the whole step at least 3, which cannot be
    // mistaken for the single bar of a line scroll.
    ASSERT_GT(info.page, 24);
    const int32_t before = CurrentSlot(0).scrollPos;
    ScrollChart(0, kScrollPageLeft, 0);
    EXPECT_EQ(CurrentSlot(0).scrollPos, before - info.page / 12 - 1);
    int32_t beyond0, beyond1;
    EXPECT_EQ(ShownDate(1, &beyond1), ShownDate(0, &beyond0)) << "the chart below follows";
    ScrollChart(0, kScrollLineRight, 0);
    EXPECT_EQ(CurrentSlot(0).scrollPos, before - info.page / 12);
    ScrollChart(0, kScrollThumbTrack, 1000000);
    EXPECT_EQ(CurrentSlot(0).scrollPos, info.max - info.page + 1) << "clamped as the scroll bar clamps";
    // A page of 120 gives a step of 120 / 12 + 1 = 11, so position 200 becomes 211. That is well
    // under the clamp of 500 - 120 + 1 = 381.
    EXPECT_EQ(NextScrollPosition(kScrollPageRight, ChartScrollInfo{0, 500, 120, 200}, 0), 211);
}

TEST_F(ChartSlotsTest, LinkButtonsFlipTheLinksFromEitherHalf)
{
    ShowCharts({Stock(0), Stock(1)});
    // The charts start at clearly different dates, so the result shows which one moved. If chart 1
    // followed chart 0 instead, it would stand 39 bars before its newest bar and beyond1 would be
    // 0.
    SetChartScrollPos(0, Bars(0) - 40, 0);
    SetChartScrollPos(1, GetChartScrollRange(1), 0);
    // Points into the frame itself, so the rectangles read before each press are those of the
    // latest layout.
    const ChartSlotView* views = g_frame.slots;

    // The scroll link turned on from chart 1's half: chart 0 follows chart 1.
    Press(views[1].linkCapRects[kScrollCapTop], PressLinkButton);
    EXPECT_EQ(CurrentSlot(0).scrollLinkNext, 1);
    int32_t beyond0, beyond1;
    EXPECT_EQ(ShownDate(0, &beyond0), ShownDate(1, &beyond1));
    // The position is the bar count + 4, and ShownDate counts the place right after the last bar
    // as 1, so beyond is 5.
    EXPECT_EQ(beyond1, 1 + 32 / 7) << "chart 1 stands at its newest bar with its margin";
    // Turned off: nothing moves.
    SetChartScrollPos(1, Bars(1) - 60, 0);
    // Read after the scroll above, when the link was still on, so anything it carried to chart 0
    // is already in these numbers.
    const int32_t first = CurrentSlot(0).scrollPos, second = CurrentSlot(1).scrollPos;
    // The bottom cap of chart 0 and the top cap of chart 1 are two halves of one button and flip
    // the same flag in slot 0.
    Press(views[0].linkCapRects[kScrollCapBottom], PressLinkButton);
    EXPECT_EQ(CurrentSlot(0).scrollLinkNext, 0);
    EXPECT_EQ(CurrentSlot(0).scrollPos, first);
    EXPECT_EQ(CurrentSlot(1).scrollPos, second);

    // The stock link from chart 0's half: chart 1 takes chart 0's stock
    // and group, and its series is that stock's.
    CurrentSlot(0).group = 7;
    Press(views[0].linkCapRects[kStockCapBottom], PressLinkButton);
    EXPECT_EQ(CurrentSlot(0).stockLinkNext, 1);
    EXPECT_EQ(CurrentSlot(1).code, Stock(0));
    EXPECT_EQ(CurrentSlot(1).group, 7);
    EXPECT_EQ(SlotView(1)->periods[kPeriodDaily].raw->code, Stock(0)) << "reloaded, not another stock's prices";
    EXPECT_TRUE(g_frameDisplayLog.controlsShown[0]);
    EXPECT_FALSE(g_frameDisplayLog.controlsShown[1]) << "the linked chart shares the controls above";
    // Called directly because Press insists on true. A point outside the caps must return false
    // and flip nothing.
    EXPECT_FALSE(PressLinkButton(views[0].chartRect.right - 2, views[0].chartRect.bottom - 2));

    // The fixed button selects its chart and flips along the stock link.
    Press(views[1].fixButtonRect, PressFixButton);
    EXPECT_EQ(CurrentSlot(0).stockFixed, 1);
    EXPECT_EQ(CurrentSlot(1).stockFixed, 1);
    EXPECT_EQ(g_frame.selectedSlot, 1);
    EXPECT_EQ(g_frame.selectedPane, -1);
}

TEST_F(ChartSlotsTest, ARowOfAStockListShowsItsStockInTheLinkedChartsToo)
{
    const PackedStockCode unknown = PackCode('9', '9', '9', '8');
    ASSERT_TRUE(AllocateGroupTables());
    StockGroup& group = g_groupTable->groups[0];
    const PackedStockCode members[] = {Stock(2), Stock(3), Stock(4), unknown};
    // Copies the four codes as raw bytes. The member count is set apart from them, and it is what
    // makes row 4 invalid below although row 3 exists.
    memcpy(group.members, members, sizeof members);
    group.memberCount = 4;
    ShowCharts({Stock(0), Stock(1)});
    Pattern().slots[0].stockLinkNext = 1;

    // Takes the chart, then the row: row 2 of the group is Stock(4). The selection goes to the
    // chart whose list was used, while the stock also goes up the link.
    ShowListSelection(1, 2);
    EXPECT_EQ(CurrentSlot(0).code, Stock(4));
    EXPECT_EQ(CurrentSlot(1).code, Stock(4));
    EXPECT_EQ(g_frameDisplayLog.selectedRows[0], 2) << "the linked chart's list selects the same row";
    EXPECT_EQ(g_frame.selectedSlot, 1);

    ShowListSelection(0, 4);   // beyond the members: ignored
    ShowListSelection(0, 3);   // a member the stock table does not know: refused
    EXPECT_EQ(CurrentSlot(0).code, Stock(4));
    // One beep for two refusals: the row beyond the members is ignored silently, and the member
    // unknown to the stock table beeps.
    EXPECT_EQ(g_uiEventLog.beeps, 1);

    // Both lists are put back on row 0, so one step down lands on row 1, which is Stock(3).
    g_frameDisplayLog.selectedRows[0] = g_frameDisplayLog.selectedRows[1] = 0;
    MoveStockListSelection(1, 1, true, true);
    EXPECT_EQ(CurrentSlot(1).code, Stock(3));
    EXPECT_EQ(CurrentSlot(0).code, Stock(3)) << "the arrow keys follow the link up";
}

TEST_F(ChartSlotsTest, APatternSwitchCarriesTheStockIntoTheChartsNotFixed)
{
    g_settings.screenPatterns[0].slots[0].code = Stock(0);
    ScreenPattern& two = g_settings.screenPatterns[1];
    two.chartCount = 2;
    two.slots[0].code = kReferenceIndexCode;
    two.slots[1].code = Stock(1);
    ShowCharts({Stock(0)});
    // Chart 0 of the new pattern is not fixed and takes Stock(0). Chart 1 is not fixed either, but
    // it showed Stock(1) while chart 0 showed the index, so it does not follow.
    SwitchScreenPattern(1, 0);
    EXPECT_EQ(g_settings.currentPattern, 1);
    EXPECT_EQ(two.slots[0].code, Stock(0));
    EXPECT_EQ(two.slots[1].code, Stock(1));
    EXPECT_EQ(SlotView(0)->periods[kPeriodDaily].raw->code, Stock(0));
    EXPECT_GE(g_frameDisplayLog.titles, 1);

    ScreenPattern& fixed = g_settings.screenPatterns[2];
    fixed.slots[0].code = Stock(2);
    fixed.slots[0].stockFixed = 1;
    // Starts from 1 so that the 0 expected below proves the switch set the selection.
    g_frame.selectedSlot = 1;
    SwitchScreenPattern(2, 0);
    EXPECT_EQ(fixed.slots[0].code, Stock(2)) << "a fixed chart keeps its stock";
    EXPECT_EQ(g_frame.selectedSlot, 0);
    const int titles = g_frameDisplayLog.titles;
    SwitchScreenPattern(2, 0);
    EXPECT_EQ(g_frameDisplayLog.titles, titles) << "the current pattern without force does nothing";
}

// Every unfixed chart that showed the same stock as the first unfixed one
// before it took the carried stock follows it; a fixed one does not.
TEST_F(ChartSlotsTest, ThePatternSwitchComparesWithTheStockShownBeforeTheCarry)
{
    g_settings.screenPatterns[0].slots[0].code = Stock(0);
    ScreenPattern& three = g_settings.screenPatterns[4];
    three.chartCount = 3;
    // Whole slots are copied first. The codes, the fixed flag and the period must come after, or
    // the copy would overwrite them.
    for (ChartSlot& chart : three.slots) chart = g_settings.screenPatterns[0].slots[0];
    for (ChartSlot& chart : three.slots) chart.code = Stock(1);
    three.slots[0].stockFixed = 1;
    // A different period shows that charts are matched by stock alone.
    three.slots[2].period = 1;
    ShowCharts({Stock(0)});
    // Chart 1 is the first unfixed one and goes from Stock(1) to Stock(0). Chart 2 still holds
    // Stock(1), so it matches the stock chart 1 had before. Compared with the new stock, it would
    // be left behind.
    SwitchScreenPattern(4, 0);
    EXPECT_EQ(three.slots[0].code, Stock(1)) << "fixed";
    EXPECT_EQ(three.slots[1].code, Stock(0));
    EXPECT_EQ(three.slots[2].code, Stock(0));
    EXPECT_EQ(g_frame.selectedSlot, 1) << "the first unfixed chart";
}

TEST_F(ChartSlotsTest, APatternIndexOutsideTheTwelveDoesNothing)
{
    ShowCharts({Stock(0)});
    const int titles = g_frameDisplayLog.titles;
    // The last valid index is 11. Each bad index is tried with force and without, since force
    // makes even a switch to the current pattern do its work.
    for (int index : {-1, -12, 12, 13, INT_MIN, INT_MAX}) {
        SwitchScreenPattern(index, 1);
        SwitchScreenPattern(index, 0);
    }
    EXPECT_EQ(g_settings.currentPattern, 0);
    EXPECT_EQ(g_frameDisplayLog.titles, titles);
}

TEST_F(ChartSlotsTest, ForecastCandlesStandAgainAfterTheNewestRealBar)
{
    ShowCharts({Stock(0)});
    ChartView* ctx = SlotView(0);
    const int32_t real = Bars(0);
    // A copy, because the candles are made from it after the series has changed.
    const DailyBar newest = ctx->periods[kPeriodDaily].raw->bars[real - 1];
    // Cuts both series back to the real bars, then appends one copy of the newest bar for each
    // date. The last field is the index of the last candle: 700 real bars and 3 candles give 702.
    auto placeCandles = [&](std::initializer_list<PackedDate> dates) {
        for (PriceSeries* series : {ctx->periods[kPeriodDaily].raw, ctx->periods[kPeriodDaily].adjusted}) {
            series->count = real;
            for (PackedDate date : dates) {
                DailyBar bar = newest;
                bar.date = date;
                series->bars[series->count++] = bar;
            }
        }
        const int32_t candles = static_cast<int32_t>(dates.size());
        g_forecast[0] = ForecastState{kForecastShown, candles, real + candles - 1};
    };
    // The dates must rise and lie after the newest real bar, or the load would take a candle for a
    // day that has become real.
    const PackedDate later1 = PackDate(2026, 12, 1), later2 = PackDate(2026, 12, 2), later3 = PackDate(2026, 12, 3);

    placeCandles({later1, later2, later3});
    EXPECT_TRUE(SlotShowsForecastBars(*ctx));
    // With 0 as the second argument the load keeps the forecast and appends its candles to the
    // fresh data. The end of this test passes 1, which drops them.
    LoadChartSlot(0, 0);
    EXPECT_EQ(Bars(0), real + 3);
    EXPECT_EQ(g_forecast[0].forecastCount, 3);
    EXPECT_EQ(g_forecast[0].forecastMode, kForecastShown);
    EXPECT_EQ(Shown(0)->bars[real].date, later1);

    // A candle dated like the newest real bar is counted, not appended.
    placeCandles({newest.date, later1});
    ctx->periods[kPeriodDaily].raw->count = real + 1;   // as if the first had been merged as a real bar
    LoadChartSlot(0, 0);
    // Two candles are counted but one bar is added, since the first has the date of a bar that is
    // already there.
    EXPECT_EQ(Bars(0), real + 1);
    EXPECT_EQ(g_forecast[0].forecastCount, 2);

    // The only candle became a real bar: no forecast left.
    placeCandles({newest.date});
    LoadChartSlot(0, 0);
    EXPECT_EQ(g_forecast[0].forecastMode, kForecastNone);
    EXPECT_EQ(g_forecast[0].forecastCount, 0);
    EXPECT_EQ(Bars(0), real);

    // Escape removes them one by one; the last by reloading every chart.
    placeCandles({later1, later2, later3});
    // Escape works on the selected chart, so the selection is set before the candles are removed.
    g_frame.selectedSlot = 0;
    EraseForecastCandle();
    EXPECT_EQ(g_forecast[0].forecastCount, 2);
    EXPECT_EQ(Bars(0), real + 2);
    EraseForecastCandle();
    EXPECT_EQ(Bars(0), real + 1);
    EraseForecastCandle();
    EXPECT_EQ(Bars(0), real);
    EXPECT_EQ(g_forecast[0].forecastMode, kForecastNone);
    EXPECT_FALSE(SlotShowsForecastBars(*ctx));

    placeCandles({later1});
    LoadChartSlot(0, 1);
    EXPECT_EQ(Bars(0), real) << "discarded";
}

TEST_F(ChartSlotsTest, ForecastSpotsReachFortyEightBarsFromTheFirstPlace)
{
    ShowCharts({Stock(0)});
    const int32_t n = Bars(0);
    g_frame.hoverSlot = 0;
    g_frame.hoverPane = 0;
    struct Case {
        int32_t bar;
        int spot, atEnd;
    };
    // Without candles the one valid spot is n, the place right after the last bar. n - 1 is a real
    // bar, and n + 1 would leave a gap.
    for (const Case& c : {Case{n - 1, 0, 0}, Case{n, 1, 1}, Case{n + 1, 0, 0}}) {
        g_frame.hoverBar = c.bar;
        // Starts from a value that is neither answer, so the check also shows that the function
        // writes the flag when it refuses.
        int atEnd = -1;
        EXPECT_EQ(IsForecastCandleSpot(&atEnd), c.spot) << c.bar;
        EXPECT_EQ(atEnd, c.atEnd) << c.bar;
    }
    // Among three candles the first place is n - 3; n stays the end.
    g_forecast[0] = ForecastState{kForecastShown, 3, n - 1};
    for (const Case& c : {Case{n - 4, 0, 0}, Case{n - 3, 1, 0}, Case{n, 1, 1}}) {
        g_frame.hoverBar = c.bar;
        int atEnd = -1;
        EXPECT_EQ(IsForecastCandleSpot(&atEnd), c.spot) << c.bar;
        EXPECT_EQ(atEnd, c.atEnd) << c.bar;
    }
    g_frame.hoverPane = 1;   // volume
    EXPECT_EQ(IsForecastCandleSpot(nullptr), 0);
    // With n + 47 bars a candle 47 places on is still one; 48 on is not.
    g_forecast[0] = ForecastState{kForecastShown, 1, n - 1};
    PriceSeries* daily = SlotView(0)->periods[kPeriodDaily].adjusted;
    daily->count = n + 60;
    g_frame.hoverPane = 0;
    g_frame.hoverBar = n - 1 + 47;
    EXPECT_EQ(IsForecastCandleSpot(nullptr), 0) << "past the series' end";
    g_forecast[0].forecastCount = 61;
    // The first place is the count less the candles, n + 60 - 61 = n - 1. Bar n + 46 is the 48th
    // place and is accepted, and n + 47 is refused although the series reaches further.
    g_frame.hoverBar = (n + 60 - 61) + 47;
    EXPECT_EQ(IsForecastCandleSpot(nullptr), 1);
    g_frame.hoverBar += 1;
    EXPECT_EQ(IsForecastCandleSpot(nullptr), 0);
}

TEST_F(ChartSlotsTest, AForecastDragPlacesACandleWithinTheLimitAndCopiesIt)
{
    Pattern().slots[1].period = kPeriodWeekly;
    ShowCharts({Stock(0), Stock(0)});
    g_stockTable->records[FindStockIndex(Stock(0))].info.market = 1;
    const int32_t n = Bars(0);
    const int32_t weeks = Bars(1);
    // A copy of the last real bar, the base for the expected date and the price limits.
    const DailyBar last = Shown(0)->bars[n - 1];
    ForecastDrag drag;
    ASSERT_TRUE(BeginForecastDrag(0, n, true, &drag));
    EXPECT_EQ(Bars(0), n + 1);
    EXPECT_EQ(Shown(0)->bars[n].date, NextTradingDate(last.date));
    EXPECT_EQ(g_forecast[0].forecastMode, kForecastPlacing);
    EXPECT_EQ(g_forecast[0].forecastCount, 1);
    EXPECT_EQ(IsForecastCandleSpot(nullptr), 0) << "no second drag while one is placed";

    // A thousand times the last close is far beyond the daily limit, so the price stops at the
    // upper one. Widening to 64 bits comes before the product, which would overflow 32 bits for a
    // close above 2,147,483.
    MoveForecastCandle(drag, int64_t{last.close} * 1000);
    const DailyBar& candle = Shown(0)->bars[n];
    EXPECT_EQ(candle.close, last.close + DailyPriceLimit(last.close));
    EXPECT_EQ(candle.open, candle.close) << "a new candle follows its close";
    EXPECT_EQ(candle.high, candle.close);
    MoveForecastCandle(drag, -5);
    // The falling side stops at the lower limit, or at 1 where the limit is as large as the close
    // itself.
    EXPECT_EQ(Shown(0)->bars[n].close, std::max(last.close - DailyPriceLimit(last.close), 1));

    FinishForecastDrag(drag);
    EXPECT_EQ(g_forecast[0].forecastMode, kForecastShown);
    // Finishing puts the candle into the raw series as well, and into the daily series of the
    // other chart with the same stock.
    EXPECT_EQ(SlotView(0)->periods[kPeriodDaily].raw->count, n + 1);
    EXPECT_EQ(g_forecast[1].forecastMode, kForecastShown);
    EXPECT_EQ(g_forecast[1].forecastCount, 1) << "a weekly chart counts one forecast bar";
    EXPECT_EQ(SlotView(1)->periods[kPeriodDaily].adjusted->count, n + 1);
    // The next trading day may belong to the last week shown or open a new one, so the weekly
    // count either stays or grows.
    EXPECT_GE(Bars(1), weeks);

    // The price cache still holds the real bars only.
    auto fresh = std::make_unique<PriceSeries>();
    LoadDailySeries(Stock(0), fresh.get());
    EXPECT_EQ(fresh->count, n);
    // The count is checked before and after the flush, so a candle that had reached the cached
    // bars would show up either way.
    FlushDailyCache();
    LoadDailySeries(Stock(0), fresh.get());
    EXPECT_EQ(fresh->count, n);
}

TEST_F(ChartSlotsTest, AForecastDragIsRefusedWithoutRoomOrPlace)
{
    ShowCharts({Stock(0)});
    const int32_t n = Bars(0);
    ForecastDrag drag;
    // One chart is shown, so 3 and -1 name no chart. Bar n + 1 would leave n empty, and with false
    // as the third argument place n is refused too.
    EXPECT_FALSE(BeginForecastDrag(3, n, true, &drag));
    EXPECT_FALSE(BeginForecastDrag(-1, n, true, &drag));
    EXPECT_FALSE(BeginForecastDrag(0, n + 1, true, &drag));
    EXPECT_FALSE(BeginForecastDrag(0, 0, false, &drag)) << "no previous bar";
    EXPECT_FALSE(BeginForecastDrag(0, n, false, &drag));
    EXPECT_EQ(drag.slot, -1);
    PriceSeries* daily = SlotView(0)->periods[kPeriodDaily].adjusted;
    // Just the count is raised, to the capacity of the series. The refusal must leave it there, as
    // one more bar would be written past the end.
    daily->count = kMaxDailyBars;
    EXPECT_FALSE(BeginForecastDrag(0, kMaxDailyBars, true, &drag)) << "a full series takes no candle";
    EXPECT_EQ(daily->count, kMaxDailyBars);
    EXPECT_EQ(g_forecast[0].forecastMode, kForecastNone);
    daily->count = 0;
    EXPECT_FALSE(BeginForecastDrag(0, 0, true, &drag)) << "a chart with no bars";
}

TEST_F(ChartSlotsTest, ACursorBarIsMirroredIntoTheOtherCharts)
{
    Pattern().slots[0].period = kPeriodWeekly;
    ShowCharts({Stock(0), Stock(0), Stock(1)});
    // Three from the end, so the week lies inside the data of the daily charts.
    const int week = Bars(0) - 3;
    const int drawings = g_frameDisplayLog.cursorMarkDrawings;
    SetCursorBar(0, 0, week, 100, 100, 1000, false);
    EXPECT_EQ(g_mirroredBoxes.count, 2) << "the daily chart of the stock and the other stock's chart";
    for (int i = 0; i < g_mirroredBoxes.count; ++i) EXPECT_FALSE(IsEmptyRect(g_mirroredBoxes.boxes[i]));
    EXPECT_EQ(g_frameDisplayLog.cursorMarkDrawings, drawings + 1);
    EXPECT_EQ(g_frame.cursorMarksShown, 1);
    // An index of -1 for chart, pane and bar takes the cursor away, and the mirrored boxes go with
    // it.
    SetCursorBar(-1, -1, -1, 0, 0, 0, false);
    EXPECT_EQ(g_mirroredBoxes.count, 0);
    EXPECT_EQ(g_frame.cursorMarksShown, 0);
}

TEST_F(ChartSlotsTest, AWeeklyCursorBarFindsTheDailyBarsOfItsWeek)
{
    Pattern().slots[0].period = kPeriodWeekly;
    ShowCharts({Stock(0), Stock(0)});
    const PriceSeries* weekly = Shown(0);
    const PriceSeries* daily = Shown(1);
    // Ten weeks before the end, so the bars on both sides that the checks read exist.
    const int week = weekly->count - 10;
    int first = -1, last = -1;
    // The start date is exclusive and the end date inclusive. Passing the previous week's date as
    // the start gives exactly the days of this week.
    ASSERT_EQ(FindBarsInDateRange(1, weekly->bars[week - 1].date, weekly->bars[week].date, &first, &last), 1);
    EXPECT_GT(daily->bars[first].date, weekly->bars[week - 1].date);
    EXPECT_LE(daily->bars[first - 1].date, weekly->bars[week - 1].date);
    EXPECT_EQ(daily->bars[last].date, weekly->bars[week].date);
    // A week has at most five trading days, so the two indices differ by 4 at most.
    EXPECT_LE(last - first, 4);
    // A range that begins before the data finds no bar (the first would be bar 0).
    EXPECT_EQ(FindBarsInDateRange(1, 0, daily->bars[3].date, &first, &last), 0);
    // Starts at the newest daily bar. As the start is exclusive, no bar is left, however late the
    // range ends.
    EXPECT_EQ(FindBarsInDateRange(1, daily->bars[daily->count - 1].date, PackDate(2030, 1, 1), &first, &last), 0);
}

TEST_F(ChartSlotsTest, LayoutGivesEachPaneItsBoxInTheDetailColumn)
{
    ShowCharts({Stock(0), Stock(1)});
    // A reference into the frame, so it shows the new rectangles after each LayoutFrame below.
    const ChartSlotView& view = g_frame.slots[1];
    EXPECT_EQ(view.detailColumnRect.left, g_frame.detailListSplitter.right);
    // The user's 100 pixels, widened to what the value panel needs.
    const int32_t needed = view.detailColumnRect.right - view.detailColumnRect.left;
    EXPECT_GE(needed, ValuePanelMinimumWidth(FrameDisplayLayoutSettings().measurer, kChartCaptionFont));
    ExpectPanelHoldsItsRows();
    // The setting acts as a minimum: above what the panel needs it is used as it is, and below
    // that the layout widens the column.
    g_settings.detailListWidth = needed + 30;
    LayoutFrame();
    EXPECT_EQ(view.detailColumnRect.right - view.detailColumnRect.left, needed + 30) << "a wider column stays";
    g_settings.detailListWidth = 100;
    LayoutFrame();
    const ChartView* ctx = SlotView(1);
    // A negative number is no bar index, so after a layout the panel counts as showing no bar.
    EXPECT_EQ(ctx->valuePanelBar, -10000);
    EXPECT_EQ(ctx->layout.panes[2].valuePanelBox.top, ctx->layout.panes[2].paneRect.top);
    EXPECT_TRUE(g_frameDisplayLog.controlsShown[0]);
    EXPECT_TRUE(g_frameDisplayLog.controlsShown[1]);

    ToggleGroupList();
    EXPECT_FALSE(g_frameDisplayLog.controlsShown[0]) << "the lists stay hidden with the group list off";
    EXPECT_EQ(g_frame.slots[0].chartRect.left, 1);
}

// A busy stock's monthly volumes in millions of shares read as shares
// ("2,000,000,000,000,000"): a redraw lays the panel out as wide as the
// volume pane's texts need.
TEST_F(ChartSlotsTest, TheValuePanelWidensToTheTextsOfItsCharts)
{
    g_settings.detailListWidth = 100;
    Pattern().slots[0].period = kPeriodMonthly;
    ShowCharts({Stock(0)});
    // The width that the ordinary volumes need, already widened from the setting if they did not
    // fit in 100.
    const int32_t before = g_frame.detailListWidth;
    ExpectPanelHoldsItsRows();
    SlotView(0)->periods[kPeriodMonthly].volumeUnit = 1000000;
    // Written straight into the loaded series, then redrawn without another load. The stored
    // number still fits in 32 bits, and the unit of 1,000,000 makes the shown one sixteen digits
    // long.
    const_cast<PriceSeries*>(Shown(0))->bars[Bars(0) - 1].volume = 2000000000;
    RedrawChart(0);
    EXPECT_GT(g_frame.detailListWidth, before);
    ExpectPanelHoldsItsRows();
}

}  // namespace
