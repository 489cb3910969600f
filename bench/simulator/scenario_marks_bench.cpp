// The scenario-mark replay with every scenario usable: the 16 own ones and
// the 12 a signal file may use (its most), over stocks of 5,120 daily bars
// (a demo market of 300 stocks, 21 years, cut to 5,120 bars).
//
// BM_MarksPerStock: ComputeScenarioMarkers on one stock whose indicators
// are computed; "share_of_compute" is its part of ComputeIndicators with
// the replay. BM_MarksShareOfRefresh: RefreshAllStocks with 8 workers, with
// the scenarios usable and with none; "marks_share" is the time the
// replay adds, as a part of the whole run; "cpu_ratio_with_to_without" the
// same ratio of the CPU time of all workers.
//
// Entries buy on an RSI below 30 or 25 and sell on one above 70 or 75;
// half the scenarios leave on an RSI signal, a third on a close change of
// 5% against the position, all on a 5% stop, a 10% take or after 10 to 25
// days at the open.
#include "analysis/ComputeIndicators.h"
#include "analysis/Groups.h"
#include "analysis/OperandValues.h"
#include "analysis/RefreshAllStocks.h"
#include "analysis/SignalFile.h"
#include "observers/RefreshTestHooks.h"
#include "simulator/ScenarioMarkers.h"
#include "simulator/Scenarios.h"
#include "support/BenchMarket.h"
#include "support/ThreadClock.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

constexpr int kMarketStocks = 300;
constexpr int kRefreshThreads = 8;

// The signals: four entries, then the exits of each side.
struct SignalRow {
    int kind;
    int16_t item;
    int16_t comparison;
    double value;
};
constexpr SignalRow kSignals[] = {
    {kSignalShortBuy, kItemRsi, kCompareLess, 30},       {kSignalShortSell, kItemRsi, kCompareGreater, 70},
    {kSignalLongBuy, kItemRsi, kCompareLess, 25},        {kSignalLongSell, kItemRsi, kCompareGreater, 75},
    {kSignalBuyExit, kItemRsi, kCompareGreater, 60},     {kSignalSellExit, kItemRsi, kCompareLess, 40},
    {kSignalBuyLossCut, kItemCloseChange, kCompareLess, -5}, {kSignalSellLossCut, kItemCloseChange, kCompareGreater, 5},
};
constexpr int kSignalCount = 8;
constexpr int kFirstGroup = 24;   // groups kFirstGroup + k hold signal k

ExtractCondition ConditionOf(const SignalRow& row) { return {row.item, row.comparison, kOperandConstant, 0, row.value}; }

// Scenario s on signals numbered from first: entry s % 4, its side's exits.
Scenario MakeScenario(int s, int first)
{
    Scenario scenario;
    BuildDefaultScenario(&scenario, s);
    const int entry = s % 4;
    const bool buy = entry % 2 == 0;
    scenario.entryGroup = first + entry;
    scenario.takeProfitSignalExit = s % 2;
    scenario.takeProfitSignalGroup = first + (buy ? 4 : 5);
    scenario.lossCutSignalExit = s % 3 == 0;
    scenario.lossCutSignalGroup = first + (buy ? 6 : 7);
    scenario.exitAtOpen = 1;
    scenario.openDays = 10 + s;
    scenario.valid = 1;
    return scenario;
}

class MarksMarket {
public:
    static MarksMarket& Get()
    {
        static MarksMarket market;
        return market;
    }

    std::unique_ptr<SignalSettings> file = std::make_unique<SignalSettings>();
    ScenarioTable own;

    // Every scenario usable (the file's and the own), or none.
    void UseScenarios(bool usable)
    {
        SignalSettings* loaded = const_cast<SignalSettings*>(GetLoadedSignalSettings());
        loaded->scenarioCount = usable ? kMaxSignalScenarios : 0;
        g_ownScenarioTable = usable ? &own : nullptr;
    }

private:
    MarksMarket()
    {
        DemoMarketOptions options;
        options.stocks = kMarketStocks;
        options.years = 21;
        path_ = LoadDemoMarket("velmora-marks-bench-", options);
        if (!AllocateGroupTables() || !AllocateSignalSettings(DefaultBufferAllocator())) exit(1);
        SetScenarioMarker(ComputeScenarioMarkers);
        memset(file.get(), 0, sizeof(SignalSettings));
        file->magic = kSignalSettingsMagic;
        ResetIndicatorParamRecords(file->params);
        file->operandStride = kOperandItems;
        file->needMask.flags[kPeriodDaily][kNeedRsi] = 1;
        file->entryCount = kSignalCount;
        for (int k = 0; k < kSignalCount; ++k) {
            StockGroup& group = g_groupTable->groups[kFirstGroup + k];
            group.automatic = 1;
            group.marketMask = 0xFFFF;
            group.signalKind = static_cast<uint32_t>(kSignals[k].kind);
            group.conditionCount = 1;
            group.conditions[0] = ConditionOf(kSignals[k]);
            SignalEntry& entry = file->entries[k];
            entry.marketMask = 0xFFFF;
            entry.signalKind = static_cast<uint32_t>(kSignals[k].kind);
            entry.conditionCount = 1;
            entry.conditions[0] = ConditionOf(kSignals[k]);
        }
        file->scenarioCount = kMaxSignalScenarios;
        BuildDefaultScenarioTable(&file->scenarioTable);
        BuildDefaultScenarioTable(&own);
        for (int s = 0; s < kScenarioSlots; ++s) {
            if (s < kMaxSignalScenarios) file->scenarioTable.scenarios[s] = MakeScenario(s, 0);
            own.scenarios[s] = MakeScenario(s, kFirstGroup);
        }
        std::filesystem::create_directories("PLUGIN");
        FILE* out = fopen("PLUGIN/bench.dat", "wb");
        if (!out || fwrite(file.get(), 1, sizeof(SignalSettings), out) != sizeof(SignalSettings)) exit(1);
        fclose(out);
        snprintf(g_settings.signalFilePath, sizeof g_settings.signalFilePath, "PLUGIN\\bench.dat");
        if (LoadSignalSettings() != kSignalFileLoaded) exit(1);
        // Every series in the cache, as after the program's start.
        auto series = std::make_unique<PriceSeries>();
        for (int i = 0; i < g_stockTable->count; ++i) LoadDailySeries(g_stockTable->records[i].info.code, series.get());
    }
    ~MarksMarket()
    {
        g_ownScenarioTable = nullptr;
        FreeSignalSettings();
        FreeGroupTables();
        UnloadFullDemoMarket(path_);
    }

    std::string path_;
};

// The stock with the most bars among those the marks are replayed for
// (an index of market 6 gets none).
int LongestStock()
{
    int best = -1;
    for (int i = 0; i < g_stockTable->count; ++i) {
        const StockRecord& record = g_stockTable->records[i];
        if (record.info.market != 6 && (best < 0 || record.dailyBarCount > g_stockTable->records[best].dailyBarCount))
            best = i;
    }
    if (best < 0) exit(1);
    return best;
}

void BM_MarksPerStock(benchmark::State& state)
{
    MarksMarket& market = MarksMarket::Get();
    market.UseScenarios(true);
    auto ctx = std::make_unique<ChartContext>();
    if (!AllocChartContextBuffers(ctx.get()) || !AllocKernelScratch()) exit(1);
    const PackedStockCode code = g_stockTable->records[LongestStock()].info.code;
    ChartPeriodBlock& daily = ctx->periods[kPeriodDaily];
    LoadDailySeries(code, daily.raw);
    ApplySplitAdjustment(daily.raw, daily.adjusted);
    IndicatorInputs skipping = CurrentIndicatorInputs();
    skipping.skipScenarioMarks = true;
    auto start = Clock::now();
    ComputeIndicatorsWith(code, ctx.get(), skipping);
    const double indicators = SecondsSince(start);
    const ScenarioMarkTables tables = CurrentScenarioMarkTables();
    double marks = 0.0;
    for (auto _ : state) {
        start = Clock::now();
        ComputeScenarioMarkersWith(code, ctx.get(), tables);
        const double once = SecondsSince(start);
        marks += once;
        state.SetIterationTime(once);
    }
    marks /= static_cast<double>(state.iterations());
    int marked = 0;
    for (int s = 0; s < kScenarioMarkSlots; ++s)
        marked += (ctx->marks.pluginCodes[s]->count > 0) + (ctx->marks.ownCodes[s]->count > 0);
    state.counters["bars"] = daily.adjusted->count;
    state.counters["scenarios"] = marked;
    state.counters["share_of_compute"] = marks / (marks + indicators);
    FreeKernelScratch();
    FreeChartContextBuffers(ctx.get());
}

void BM_MarksShareOfRefresh(benchmark::State& state)
{
    MarksMarket& market = MarksMarket::Get();
    g_refreshTestHooks.forcedThreadCount = kRefreshThreads;
    double with = 0.0, without = 0.0, cpuWith = 0.0, cpuWithout = 0.0;
    for (auto _ : state) {
        market.UseScenarios(false);
        auto start = Clock::now();
        double cpuStart = ProcessSeconds();
        if (!RefreshAllStocks(0)) exit(1);
        without += SecondsSince(start);
        cpuWithout += ProcessSeconds() - cpuStart;
        market.UseScenarios(true);
        start = Clock::now();
        cpuStart = ProcessSeconds();
        if (!RefreshAllStocks(0)) exit(1);
        const double once = SecondsSince(start);
        cpuWith += ProcessSeconds() - cpuStart;
        with += once;
        state.SetIterationTime(once);
    }
    g_refreshTestHooks = RefreshTestHooks{};
    state.SetItemsProcessed(int64_t{kMarketStocks} * state.iterations());
    state.counters["marks_share"] = (with - without) / with;
    state.counters["ratio_with_to_without"] = with / without;
    // The workers' CPU time together, which a loaded machine does not stretch.
    state.counters["cpu_ratio_with_to_without"] = cpuWith / cpuWithout;
}

}  // namespace

BENCHMARK(BM_MarksPerStock)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarksShareOfRefresh)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
