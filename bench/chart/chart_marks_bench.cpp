// The marks of a daily chart of 1,800 shown bars over a full series of
// 5,120: the volume-by-price accumulation (its cells worked out, not
// painted: the paint is measured under Wine by the GUI and chart tools),
// with the fills one paint makes; and the signal strip with 124 automatic
// signal groups and a signal file of 12 entries, each bar's four kinds
// found in one pass over the groups and entries beside four passes, one
// per kind, as counting each kind does it. Both strips are compared first.
#include "support/BenchSeries.h"

#include "analysis/ComputeIndicators.h"
#include "analysis/GroupExtraction.h"
#include "analysis/GroupSignals.h"
#include "analysis/Groups.h"
#include "analysis/IndicatorParams.h"
#include "analysis/OperandValues.h"
#include "analysis/SignalFile.h"
#include "chart/ChartLayout.h"
#include "chart/PriceScale.h"
#include "chart/VolumeShading.h"
#include "stockdb/PeriodBars.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"
#include "stockdb/WholeFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Builds one Workspace holding a single stock with its bars, indicators, signal conditions and a
// finished chart layout, and times the shading and the signal strip on it. Space() creates it on
// first use and lets the benchmarks have it only after both ways of making the strip have agreed.
// The steps of the constructor depend on each other: bars come before indicators, and both before
// the layout that fixes the range of shown bars.
constexpr int kShownBars = 1800;
// Signal kind drawn in each row of the strip: row 0 holds kind 4, row 2 kind 1. Both strip
// builders index this array, so their bits can be compared directly.
constexpr int kStripKinds[4] = {4, 3, 1, 2};

// Eight units per character whatever the font, so the layout comes out the same on any machine.
TextExtent FixedWidthMeasure(ChartFont, const char*, int32_t length, void*) { return TextExtent{length * 8, 16}; }
int32_t FixedLineHeight(ChartFont, void*) { return 16; }

// The casts are needed because braces refuse to narrow an int to int16_t.
ExtractCondition Condition(int left, int comparison, int right, double constant)
{
    return ExtractCondition{static_cast<int16_t>(left), static_cast<int16_t>(comparison), static_cast<int16_t>(right),
                            0, constant};
}

// Crossings and levels of the daily items, varied by n: some hold on some bars.
void FillConditions(ExtractCondition* conditions, int16_t* count, int n)
{
    const int average = kItemPriceAverage + n % 3;
    // This and the next condition compare close with the same average in opposite directions, the
    // second on operands shifted by kOperandItems, so together they ask for a crossing. With n = 0
    // the first wants close below the average and the second wants it above.
    conditions[0] = Condition(kItemClose, n % 2 ? kCompareGreater : kCompareLess, average, 0);
    conditions[1] = Condition(kOperandItems + kItemClose, n % 2 ? kCompareLess : kCompareGreater,
                              kOperandItems + average, 0);
    // The limit runs from 30 to 69. With n = 45 it asks for the first RSI item below 35, as 45 %
    // 40 is 5.
    conditions[2] = Condition(kItemRsi + n % 3, n % 2 ? kCompareLess : kCompareGreater, kOperandConstant, 30 + n % 40);
    *count = 3;
}

// storage points into this object's own cells and weights, so a Workspace must not be copied, and
// cells must not be resized once the constructor has set the band pointers.
struct Workspace {
    std::unique_ptr<ChartView> ctx = std::make_unique<ChartView>();
    ChartSlot slot = {};
    std::vector<double> cells;
    double weights[kShadingPriceBands][kShadingPriceBands];
    ShadingStorage storage = {};
    std::string folder;
    int32_t first = 0, last = 0;

    Workspace()
    {
        // Must come before the buffers are allocated, since clearing the view later would wipe
        // their pointers.
        memset(ctx.get(), 0, sizeof(ChartView));
        if (!InitStockTable() || !AllocChartContextBuffers(ctx.get())) abort();
        g_stockTable->count = 1;
        StockRecord& record = g_stockTable->records[0];
        record.info.code = kBenchStock;
        record.info.market = 1;
        record.info.tradingUnit = 100;
        ResetStockLookupCache();
        ResetIndicatorParams();
        LoadSignalFile();
        MakeGroups();
        FillBenchDailySeries(ctx->periods[kPeriodDaily].raw);
        FillBenchDailySeries(ctx->periods[kPeriodDaily].adjusted);
        // Weekly and monthly bars are made from the adjusted daily ones, so the daily series has
        // to be filled first.
        DailyToWeekly(ctx->periods[kPeriodDaily].adjusted, ctx->periods[kPeriodWeekly].adjusted);
        DailyToMonthly(ctx->periods[kPeriodDaily].adjusted, ctx->periods[kPeriodMonthly].adjusted);
        if (!ComputeIndicators(kBenchStock, ctx.get())) abort();
        Layout();
        FillShadingWeights(weights);
        cells.assign(static_cast<size_t>(kShadingPriceBands) * kShadingColumns, 0.0);
        // The cells are one flat block, and band b starts at b * kShadingColumns.
        for (int band = 0; band < kShadingPriceBands; ++band) storage.bands[band] = cells.data() + band * kShadingColumns;
        storage.weights = weights;
    }

    // A file of 12 entries, written and loaded as the start-up loads one.
    void LoadSignalFile()
    {
        namespace fs = std::filesystem;
        // The random suffix keeps runs at the same time out of each other's folder.
        folder = (fs::temp_directory_path() / ("velmora-marks-bench-" + std::to_string(std::random_device()()))).string();
        fs::create_directories(fs::path(folder) / "PLUGIN");
        SetDataRoot(folder.c_str());
        MakeDataRootCurrent();
        auto file = std::make_unique<SignalSettings>();
        // The whole struct is written out as raw bytes, so fields not set below must hold zeros.
        memset(file.get(), 0, sizeof(SignalSettings));
        file->magic = kSignalSettingsMagic;
        ResetIndicatorParamRecords(file->params);
        file->entryCount = kMaxSignalEntries;
        for (int e = 0; e < kMaxSignalEntries; ++e) {
            SignalEntry& entry = file->entries[e];
            entry.marketMask = 0xFFFF;
            entry.signalKind = static_cast<uint32_t>(1 + e % 4);
            // The shift by 7 gives entry 0 the conditions of group 7, but with kind 1 where that
            // group has kind 4, so an entry doesn't merely repeat a group's signal.
            FillConditions(entry.conditions, &entry.conditionCount, e + 7);
            for (int k = 0; k < entry.conditionCount; ++k) {
                // Both sides of a condition are marked, as either may name an indicator.
                MarkSignalIndicatorNeeded(&file->needMask, entry.conditions[k].left);
                MarkSignalIndicatorNeeded(&file->needMask, entry.conditions[k].right);
            }
        }
        file->operandStride = 91;
        if (WriteWholeFile("PLUGIN\\bench.dat", file.get(), sizeof(SignalSettings)) != 0) abort();
        snprintf(g_settings.signalFilePath, sizeof g_settings.signalFilePath, "PLUGIN\\bench.dat");
        if (!AllocateSignalSettings(DefaultBufferAllocator()) || LoadSignalSettings() != kSignalFileLoaded) abort();
    }

    static void MakeGroups()
    {
        if (!AllocateGroupTables()) abort();
        memset(g_groupTable, 0, sizeof(GroupTable));
        for (int g = 0; g < kGroupCount; ++g) {
            StockGroup& group = g_groupTable->groups[g];
            group.automatic = 1;
            group.marketMask = 0xFFFF;
            // Kinds 1 to 4 in turn, which gives 31 of the 124 groups to each kind.
            group.signalKind = static_cast<uint32_t>(1 + g % 4);
            FillConditions(group.conditions, &group.conditionCount, g);
        }
    }

    // Bar width 1 (pitch 3): 1,800 bars across the plot.
    void Layout()
    {
        slot.code = kBenchStock;
        slot.period = kPeriodDaily;
        slot.scrollPos = -1;
        slot.barWidth = 1;
        slot.paneCount = 1;
        slot.paneKinds[0] = kPaneCandles;
        slot.paneOptions[0] = 0x3 | 1u << 8;
        slot.rightMargin = 32;
        ChartLayoutSettings settings = {};
        settings.textSize = 12;
        for (int kind = 0; kind < kPaneKindHeightSlots; ++kind) settings.paneHeights[kind] = DefaultPaneHeight(kind);
        settings.measurer = TextMeasurer{FixedWidthMeasure, FixedLineHeight, nullptr};
        // The width allows 3 pixels for each of 1,803 bars and for each of the 32 units of right
        // margin, plus fixed extras: 5,607 in all.
        PrepareChartLayout(ChartRect{0, 0, 60 + 3 * (kShownBars + 3) + 2 + 32 * 3 + 40, 800}, slot, ctx.get(), settings);
        last = LastShownBar(slot, *ctx);
        // Counts back from the last shown bar: a last of 5119 gives a first of 3320. If the series
        // were too short, the clamp to 0 would leave fewer than 1,800 bars and the check below
        // would abort.
        first = std::max(last - kShownBars + 1, 0);
        if (last - first + 1 != kShownBars || ctx->layout.visibleBarCount + 3 < kShownBars) {
            fprintf(stderr, "the chart shows %d bars, not %d\n", ctx->layout.visibleBarCount + 3, kShownBars);
            abort();
        }
    }

    // Walks from the newest bar to the oldest and makes one byte per bar, with bit r set when row
    // r's kind has a signal. Signals of kinds 4 and 1 set bits 0 and 2, giving 5. The groups and
    // entries are searched again for each row.
    std::vector<uint8_t> StripByFourPasses() const
    {
        std::vector<uint8_t> strip;
        for (int32_t bar = last; bar >= first; --bar) {
            uint8_t cells = 0;
            for (int row = 0; row < 4; ++row)
                if (CountGroupSignalsForStock(kBenchStock, ctx.get(), bar, kStripKinds[row]) > 0) cells |= 1u << row;
            strip.push_back(cells);
        }
        return strip;
    }

    std::vector<uint8_t> StripByOnePass() const
    {
        std::vector<uint8_t> strip;
        for (int32_t bar = last; bar >= first; --bar) {
            // Bit k of the result stands for kind k, so it has to be mapped to rows. Kinds 4 and 1
            // come back as 18; row 0 tests 16 and row 2 tests 2, which gives the same 5 as the
            // four passes.
            const uint32_t kinds = StripSignalKindsAtBar(kBenchStock, ctx.get(), bar);
            uint8_t cells = 0;
            for (int row = 0; row < 4; ++row)
                if (kinds & 1u << kStripKinds[row]) cells |= 1u << row;
            strip.push_back(cells);
        }
        return strip;
    }
};

Workspace& Space()
{
    static Workspace space;
    // A static initializer, so the comparison runs once, on the first call. Benchmarks call
    // Space() ahead of their timed loop, which keeps this and the building of the workspace out of
    // the figures.
    static bool compared = [] {
        const std::vector<uint8_t> four = space.StripByFourPasses(), one = space.StripByOnePass();
        int triangles = 0;
        for (uint8_t cells : one) triangles += __builtin_popcount(cells);
        fprintf(stderr, "strip of %d bars: %d triangles, one pass %s four\n", kShownBars, triangles,
                four == one ? "equals" : "DIFFERS FROM");
        if (four != one) abort();
        return true;
    }();
    (void)compared;
    return space;
}

void BM_ShadingAccumulation(benchmark::State& state)
{
    Workspace& space = Space();
    int fills = 0;
    for (auto _ : state) {
        // The accumulation fills space.storage and the cell computation then reads it, so the two
        // calls must stay in this order with the same bar range.
        const ShadingAccumulation result =
            AccumulateVolumeByPrice(space.slot, *space.ctx, 0, space.first, space.last, &space.storage);
        // The sink drops each cell, and only the returned count is kept for the counter.
        fills = ComputeShadingCells(space.slot, *space.ctx, 0, space.first, space.last, result, space.storage,
                                    ShadingCellSink{[](const ShadingCell&, void*) {}, nullptr});
        benchmark::DoNotOptimize(fills);
    }
    state.counters["fills_per_paint"] = fills;
    // The rate is inverted to give time per bar: 3.6 ms per iteration over 1,800 bars shows as 2
    // microseconds.
    state.counters["us_per_shown_bar"] =
        benchmark::Counter(kShownBars * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ShadingAccumulation)->Unit(benchmark::kMillisecond);

void BM_SignalStripFourPasses(benchmark::State& state)
{
    Workspace& space = Space();
    for (auto _ : state) benchmark::DoNotOptimize(space.StripByFourPasses());
}
BENCHMARK(BM_SignalStripFourPasses)->Unit(benchmark::kMillisecond);

// Growing the result vector is timed here as in the four-pass run, so the difference between the
// two comes from finding the signals.
void BM_SignalStripOnePass(benchmark::State& state)
{
    Workspace& space = Space();
    for (auto _ : state) benchmark::DoNotOptimize(space.StripByOnePass());
}
BENCHMARK(BM_SignalStripOnePass)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
