// What the value rows read of the frame on a demo market: its charts, the
// pointer and the selection; the cursor bar that the value panel and the
// value window follow; chart and pane numbers left over from a larger
// pattern. The windows are the native display's record.
#include "app/ChartLinks.h"
#include "app/ChartSlots.h"
#include "app/FrameDisplay.h"
#include "app/FrameDisplay_posix.h"
#include "app/FrameValues.h"
#include "app/FrameView.h"
#include "chart/PriceScale.h"
#include "chart/ValueRows.h"
#include "demodata/DemoMarket.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/SplitTable.h"
#include "stockdb/StockTable.h"
#include "stockdb/StockTableFile.h"
#include "support/DataFolder.h"

#include <gtest/gtest.h>

namespace {

class FrameValuesTest : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        ASSERT_TRUE(WriteDemoMarket(root_.c_str(), DemoMarketOptions{.stocks = 6, .years = 2}));
        ASSERT_TRUE(LoadStockTable());
        LoadKenDat();
        InitDefaultScreenSettings(&g_settings);
        g_frame = FrameState{};
        ResetFrameState();
        g_frame.clientWidth = 1200;
        g_frame.clientHeight = 900;
        for (ForecastState& forecast : g_forecast) forecast = ForecastState{};
        ResetFrameDisplayLog();
        ASSERT_TRUE(AllocChartSlotContexts());
        ScreenPattern& pattern = CurrentScreenPattern();
        pattern.chartCount = 3;
        for (int slot = 0; slot < 3; ++slot) {
            pattern.slots[slot] = pattern.slots[0];
            pattern.slots[slot].code = g_stockTable->records[4 + slot % 2].info.code;
        }
        LoadAllChartSlots();
        LayoutFrame();
    }
    void TearDown() override
    {
        FreeChartSlotContexts();
        FreeSplitTable();
        DataFolderTest::TearDown();
    }
    static const PriceSeries* Shown(int slot) { return DisplayedSeries(CurrentSlot(slot), *SlotView(slot)); }
    static int32_t LastBar(int slot) { return DisplayedBarCount(CurrentSlot(slot), *SlotView(slot)) - 1; }
};

TEST_F(FrameValuesTest, SourcesAreTheFramesChartsPointerAndSelection)
{
    g_frame.hoverSlot = 1;
    g_frame.hoverPane = 2;
    g_frame.hoverBar = 40;
    g_frame.cursorValue = 1234;
    g_frame.selectedSlot = 2;
    g_frame.selectedPane = 1;
    g_forecast[1] = ForecastState{kForecastShown, 2, 0};
    const ValueSources sources = FrameValueSources();
    EXPECT_EQ(sources.chartCount, 3);
    EXPECT_EQ(sources.charts[1].slot, &CurrentSlot(1));
    EXPECT_EQ(sources.charts[1].view, SlotView(1));
    EXPECT_TRUE(sources.charts[1].forecastShown);
    EXPECT_EQ(sources.charts[1].forecastCount, 2);
    EXPECT_FALSE(sources.charts[0].forecastShown);
    EXPECT_EQ(sources.hoverSlot, 1);
    EXPECT_EQ(sources.hoverPane, 2);
    EXPECT_EQ(sources.hoverBar, 40);
    EXPECT_EQ(sources.pointerValue, 1234);
    EXPECT_EQ(sources.selectedSlot, 2);
    EXPECT_EQ(sources.selectedPane, 1);
}

TEST_F(FrameValuesTest, CursorBarRefreshesTheWindowAndThePanelsBar)
{
    g_frame.hoverSlot = 0;
    g_frame.hoverPane = 0;
    g_frame.hoverBar = 30;
    SetCursorBar(0, 0, 30, 10, 10, 100, true);
    EXPECT_EQ(g_frameDisplayLog.valueWindowRefreshes, 1);
    EXPECT_EQ(SlotView(0)->valuePanelBar, 30);
    SetCursorBar(0, 0, 31, 10, 10, 100, false);
    EXPECT_EQ(g_frameDisplayLog.valueWindowRefreshes, 1) << "only a refreshing move";
    // The pointer leaves the charts: every panel bar back to the last bar.
    g_frame.hoverSlot = g_frame.hoverPane = g_frame.hoverBar = -1;
    SetCursorBar(-1, -1, -1, 0, 0, 0, true);
    EXPECT_EQ(g_frameDisplayLog.valueWindowRefreshes, 2);
    for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(SlotView(slot)->valuePanelBar, LastBar(slot)) << slot;
}

// After a chart or a pane was deleted, the hover and selection numbers of
// the frame may name what is gone: nothing is filled then.
TEST_F(FrameValuesTest, NumbersLeftFromADeletedChartOrPaneFillNothing)
{
    g_frame.hoverSlot = 2;
    g_frame.hoverPane = 1;
    g_frame.hoverBar = 40;
    ValueRows rows;
    FillValueRows(FrameValueSources(), g_frame.hoverSlot, g_frame.hoverPane, g_frame.hoverBar, true, &rows);
    EXPECT_GT(rows.count, 3);
    CurrentScreenPattern().chartCount = 2;
    FillValueRows(FrameValueSources(), g_frame.hoverSlot, g_frame.hoverPane, g_frame.hoverBar, true, &rows);
    EXPECT_EQ(rows.count, 0) << "a deleted chart";
    EXPECT_EQ(GetFrameChartBarDate(2, 40), 0u);
    EXPECT_EQ(GetFrameChartBarDate(1, 40), Shown(1)->bars[40].date);
    g_frame.hoverSlot = 1;
    g_frame.hoverPane = CurrentSlot(1).paneCount;
    FillValueRows(FrameValueSources(), g_frame.hoverSlot, g_frame.hoverPane, g_frame.hoverBar, true, &rows);
    EXPECT_EQ(rows.count, 0) << "a deleted pane";
    g_frame.selectedSlot = 2;
    FillValueRows(FrameValueSources(), -1, -1, 0, false, &rows);
    EXPECT_EQ(rows.count, 0) << "a deleted selected chart";
}

}  // namespace
