// A chart to lay out in the chart tests: one known stock in the stock
// table, a context with its buffers, a slot showing the stock, and a text
// measurer whose every byte is 8 pixels wide and every line 12 high.
#pragma once

#include "analysis/TrendLineTable.h"
#include "chart/ChartLayout.h"
#include "chart/Palette.h"
#include "chart/PriceScale.h"
#include "chart/TextMeasure.h"
#include "stockdb/MarketCalendar.h"
#include "stockdb/ScreenPattern.h"
#include "stockdb/StockTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

constexpr int32_t kFakeCharWidth = 8;
constexpr int32_t kFakeLineHeight = 12;
constexpr PackedStockCode kChartStock = PackCode('7', '2', '0', '3');
constexpr PackedStockCode kOtherStock = PackCode('9', '9', '8', '4');
// 2024-01-04 is the first trading day of 2024.
constexpr PackedDate kFirstBarDate = PackDate(2024, 1, 4);

inline TextExtent FakeMeasure(ChartFont, const char*, int32_t length, void*)
{
    return TextExtent{length * kFakeCharWidth, kFakeLineHeight};
}
inline int32_t FakeLineHeight(ChartFont, void*) { return kFakeLineHeight; }
inline TextMeasurer FakeMeasurer() { return TextMeasurer{FakeMeasure, FakeLineHeight, nullptr}; }

// Every palette entry a colour of its own, none white, black or grey; the
// background stays white.
inline uint32_t TestPaletteColor(int entry)
{
    return entry == 0 ? Rgb(255, 255, 255) : Rgb(10 + entry, 100 + entry, 250 - entry);
}

class ChartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(InitStockTable());
        g_stockTable->count = 2;
        SetStock(0, kChartStock, 1, 100);
        SetStock(1, kOtherStock, 1, 100);
        ctx_ = std::make_unique<ChartView>();
        memset(ctx_.get(), 0, sizeof(ChartView));
        ASSERT_TRUE(AllocChartContextBuffers(ctx_.get()));
        memset(&slot_, 0, sizeof slot_);
        slot_.code = kChartStock;
        slot_.period = kPeriodDaily;
        slot_.scrollPos = -1;
        slot_.barWidth = 5;
        slot_.paneCount = 1;
        slot_.paneKinds[0] = kPaneCandles;
        slot_.rightMargin = 32;
        settings_ = {};
        settings_.textSize = 12;
        for (int kind = 0; kind < kPaneKindHeightSlots; ++kind) settings_.paneHeights[kind] = DefaultPaneHeight(kind);
        settings_.measurer = FakeMeasurer();
        lines_ = std::make_unique<TrendLineTable>();
        memset(lines_.get(), 0, sizeof(TrendLineTable));
    }

    void TearDown() override
    {
        FreeChartContextBuffers(ctx_.get());
        FreeStockTable();
    }

    static void SetStock(int index, PackedStockCode code, int market, int unit)
    {
        StockRecord& record = g_stockTable->records[index];
        memset(&record, 0, sizeof record);
        record.info.code = code;
        record.info.market = static_cast<int16_t>(market);
        record.info.tradingUnit = static_cast<int16_t>(unit);
        ResetStockLookupCache();
    }

    PriceSeries& Series(int period = kPeriodDaily) { return *ctx_->periods[period].adjusted; }

    // count bars on consecutive trading days (weeks, month ends) from the
    // first bar date, each with the given low and high.
    void FillBars(int count, int32_t low, int32_t high, int period = kPeriodDaily)
    {
        PriceSeries& series = Series(period);
        series.code = kChartStock;
        series.count = count;
        for (int i = 0; i < count; ++i) {
            PackedDate date = period == kPeriodWeekly    ? AddWeeksToBarDate(kFirstBarDate, i)
                              : period == kPeriodMonthly ? AddMonthsToBarDate(kFirstBarDate, i)
                                                         : AddBusinessDays(kFirstBarDate, i);
            series.bars[i] = DailyBar{date, low, high, low, high, 1000};
        }
    }

    void SetIntSeries(int slot, int count, int32_t value, int period = kPeriodDaily)
    {
        IntSeries* series = ctx_->periods[period].intSeries[slot];
        series->count = count;
        for (int i = 0; i < count; ++i) series->values[i] = value;
    }

    void FillReal(int slot, int count, double value, int period = kPeriodDaily)
    {
        RealSeries* series = ctx_->periods[period].realSeries[slot];
        series->count = count;
        for (int i = 0; i < count; ++i) series->values[i] = value;
    }

    // Every series of the period count bars long: the bars from 1000 to
    // 1100, the real series at 1050 and the integer series at 5000.
    void FillEverySeries(int count, int period = kPeriodDaily)
    {
        FillBars(count, 1000, 1100, period);
        for (int slot = 0; slot < kRealSeriesSlots; ++slot) FillReal(slot, count, 1050, period);
        for (int slot = 0; slot < kIntSeriesSlots; ++slot) SetIntSeries(slot, count, 5000, period);
    }

    // A chart whose plot column is plotHeight pixels high and plotWidth wide
    // at text size 12 (scale column 60, title 16, date axis 24 pixels).
    static ChartRect ChartWithPlot(int32_t plotWidth, int32_t plotHeight)
    {
        return ChartRect{0, 0, 60 + plotWidth, plotHeight + 40};
    }

    int32_t Layout(const ChartRect& chart) { return PrepareChartLayout(chart, slot_, ctx_.get(), settings_); }

    const PaneGeometry& Pane(int pane) const { return ctx_->layout.panes[pane]; }

    TrendLineRecord& AddLine(PackedDate date1, int32_t value1, PackedDate date2, int32_t value2, int paneKind = 0)
    {
        TrendLineRecord& line = lines_->records[lines_->count++];
        memset(&line, 0, sizeof line);
        line.code = kChartStock;
        line.date1 = date1;
        line.value1 = value1;
        line.date2 = date2;
        line.value2 = value2;
        line.paneKind = static_cast<int16_t>(paneKind);
        line.period = kPeriodDaily;
        line.penWidth = 1;
        return line;
    }

    std::unique_ptr<ChartView> ctx_;
    ChartSlot slot_;
    ChartLayoutSettings settings_;
    std::unique_ptr<TrendLineTable> lines_;
};

// A laid-out scale every later conversion can rely on.
inline void ExpectUsableScale(const PaneGeometry& pane)
{
    EXPECT_LT(pane.minValue, pane.maxValue);
    EXPECT_NE(pane.minValue, INT32_MAX);
    EXPECT_NE(pane.maxValue, INT32_MAX);
    EXPECT_GT(pane.valuePerPixel, 0);
    EXPECT_TRUE(std::isfinite(pane.valuePerPixel));
    EXPECT_TRUE(std::isfinite(pane.logPerPixel));
    EXPECT_GE(pane.plotRect.bottom, pane.plotRect.top);
    EXPECT_GE(pane.paneRect.bottom, pane.paneRect.top);
}
