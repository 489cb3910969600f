#include "app/ChartSlots.h"

#include "analysis/ComputeIndicators.h"
#include "analysis/RefreshAllStocks.h"
#include "app/FrameDisplay.h"
#include "chart/PriceScale.h"
#include "chart/TimeBack.h"
#include "stockdb/PeriodBars.h"
#include "stockdb/PriceCache.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/SplitTable.h"
#include "stockdb/StockTable.h"

#include <algorithm>
#include <cstring>

ForecastState g_forecast[kChartSlots];

namespace {

// The three slot contexts and, last, the main context.
ChartView s_contexts[kChartSlots + 1];
constexpr int kMainContextIndex = kChartSlots;

// The forecast candles a reload puts back after the newest real bar.
struct KeptForecast {
    int32_t count;
    int32_t mode;
    int32_t last;
    DailyBar bars[kMaxForecastCandles];
};

PriceSeries* RawDaily(ChartView* ctx) { return ctx->periods[kPeriodDaily].raw; }

bool AppendBar(PriceSeries* series, const DailyBar& bar)
{
    if (series->count < 0 || series->count >= kMaxDailyBars) return false;
    series->bars[series->count++] = bar;
    return true;
}

// Step one of a reload: in a time-back step the first forecast candle of a
// chart that shows them is kept (true, with the bar); otherwise the
// candles are copied into kept (when asked) and the slot has none.
bool TakeForecastCandles(int slot, ChartView* ctx, KeptForecast* kept, DailyBar* carried)
{
    ForecastState& forecast = g_forecast[slot];
    const PriceSeries* shown = DisplayedSeries(CurrentSlot(slot), *ctx);
    const int32_t count = shown ? std::clamp(shown->count, 0, kMaxDailyBars) : 0;
    const int32_t candles = std::clamp(forecast.forecastCount, 0, std::min(count, kMaxForecastCandles));
    if (IsTimeBackOneStep() && forecast.forecastMode == kForecastShown && candles > 0) {
        forecast.forecastMode = kForecastCarried;
        *carried = shown->bars[count - candles];
        return true;
    }
    if (kept) {
        kept->count = candles;
        kept->mode = forecast.forecastMode;
        kept->last = forecast.forecastLast;
        if (candles > 0) memcpy(kept->bars, shown->bars + count - candles, candles * sizeof(DailyBar));
    }
    forecast.forecastMode = kForecastNone;
    forecast.forecastCount = 0;
    return false;
}

// Kept candles go back after the newest real bar: one dated like that bar
// is counted but not appended (a quote turned it into a real bar), older
// ones are dropped.
void RestoreForecastCandles(int slot, PriceSeries* daily, const KeptForecast& kept)
{
    ForecastState& forecast = g_forecast[slot];
    forecast.forecastLast = kept.last;
    forecast.forecastMode = kForecastShown;
    bool matched = false;
    for (int k = 0; k < kept.count; ++k) {
        const DailyBar& bar = kept.bars[k];
        const PackedDate newest = NewestBarDate(daily);
        if (bar.date == newest) {
            ++forecast.forecastCount;
            matched = true;
        } else if (bar.date > newest && AppendBar(daily, bar)) {
            ++forecast.forecastCount;
            forecast.forecastLast = daily->count - 1;
            matched = false;
        }
    }
    if (forecast.forecastCount == 1 && matched) {
        forecast.forecastMode = kForecastNone;
        forecast.forecastCount = 0;
    }
}

// The main index stands in for a stock the table does not know. When the
// table does not know the main index either (it is empty, or being
// rebuilt), nothing could be shown instead and the slot keeps its stock.
void ReplaceUnknownCode(ChartSlot* slot)
{
    if (FindStockIndex(slot->code) >= 0) return;
    if (FindStockIndex(kReferenceIndexCode) >= 0) slot->code = kReferenceIndexCode;
}

// Steps five to eight: adjusted, weekly and monthly series, indicators,
// and the newest bar for a position of -1.
void FinishLoading(int slot, ChartView* ctx)
{
    ChartSlot& chart = CurrentSlot(slot);
    ChartPeriodBlock* blocks = ctx->periods;
    if (g_settings.splitAdjusted) {
        ApplySplitAdjustment(blocks[kPeriodDaily].raw, blocks[kPeriodDaily].adjusted);
    } else {
        memcpy(blocks[kPeriodDaily].adjusted, blocks[kPeriodDaily].raw, sizeof(PriceSeries));
    }
    BuildPeriodBlocks(ctx);
    ComputeIndicators(chart.code, ctx);
    // Before the chart's first layout the bar pitch is unknown: the position
    // stays -1, which the layout's scroll bar resolves to the newest bar.
    if (chart.scrollPos < 0 && ctx->layout.barPitch > 0) chart.scrollPos = GetChartScrollRange(slot);
}

void LoadSlot(int slot, bool keepCopies, int discardForecast)
{
    ChartView* ctx = SlotView(slot);
    if (!HasChartContextBuffers(ctx)) return;
    ChartSlot& chart = CurrentSlot(slot);
    KeptForecast kept = {};
    DailyBar carried = {};
    const bool stepCarry = TakeForecastCandles(slot, ctx, keepCopies ? &kept : nullptr, &carried);
    ReplaceUnknownCode(&chart);
    LoadDailySeries(chart.code, RawDaily(ctx));
    ctx->newestLoadedDate = NewestBarDate(RawDaily(ctx));
    if (stepCarry) {
        g_forecast[slot].forecastCount = AppendBar(RawDaily(ctx), carried) ? 1 : 0;
    } else if (keepCopies && !discardForecast && kept.mode == kForecastShown) {
        RestoreForecastCandles(slot, RawDaily(ctx), kept);
    }
    FinishLoading(slot, ctx);
}

}  // namespace

// --- Contexts and the current pattern ---------------------------------------

bool AllocChartSlotContexts()
{
    // A new frame's charts start without a layout.
    for (ChartView& ctx : s_contexts) {
        FreeChartContextBuffers(&ctx);
        memset(&ctx, 0, sizeof ctx);
    }
    for (ChartView& ctx : s_contexts) {
        if (AllocChartContextBuffers(&ctx)) continue;
        FreeChartSlotContexts();
        return false;
    }
    for (ForecastState& forecast : g_forecast) forecast = ForecastState{};
    SetMainChartContext(&s_contexts[kMainContextIndex]);
    return true;
}

void FreeChartSlotContexts()
{
    if (GetMainChartContext() == &s_contexts[kMainContextIndex]) SetMainChartContext(nullptr);
    for (ChartView& ctx : s_contexts) FreeChartContextBuffers(&ctx);
}

ChartView* SlotView(int slot) { return slot >= 0 && slot < kChartSlots ? &s_contexts[slot] : nullptr; }

int SlotOfView(const ChartView* ctx)
{
    for (int slot = 0; slot < kChartSlots; ++slot)
        if (ctx == &s_contexts[slot]) return slot;
    return -1;
}

ScreenPattern& CurrentScreenPattern()
{
    const int index = std::clamp(g_settings.currentPattern, 0, kScreenPatterns - 1);
    return g_settings.screenPatterns[index];
}

int CurrentChartCount() { return std::clamp(CurrentScreenPattern().chartCount, 1, kMaxChartsPerPattern); }

ChartSlot& CurrentSlot(int slot) { return CurrentScreenPattern().slots[std::clamp(slot, 0, kChartSlots - 1)]; }

bool IsShownSlot(int slot) { return slot >= 0 && slot < CurrentChartCount(); }

bool SlotShowsForecastBars(const ChartView& ctx)
{
    const int slot = SlotOfView(&ctx);
    return slot >= 0 && g_forecast[slot].forecastMode != kForecastNone;
}

// --- Loading ------------------------------------------------------------------

void LoadChartSlot(int slot, int discardForecast)
{
    if (!IsShownSlot(slot)) return;
    LoadSlot(slot, true, discardForecast);
}

void LoadAllChartSlots()
{
    for (int slot = 0; slot < CurrentChartCount(); ++slot) LoadSlot(slot, false, 1);
}

int32_t GetChartScrollRange(int slot)
{
    const ChartView* ctx = SlotView(slot);
    if (!HasChartContextBuffers(ctx) || ctx->layout.barPitch <= 0) return 0;
    const ChartSlot& chart = CurrentSlot(slot);
    return chart.rightMargin / ctx->layout.barPitch + DisplayedBarCount(chart, *ctx);
}
