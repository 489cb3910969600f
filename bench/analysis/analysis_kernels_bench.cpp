// The indicator kernels over a full daily series (5120 bars), each alone in
// time per bar, then everything one stock costs a refresh worker: split
// adjustment, weekly and monthly bars and every kernel of the three periods.
// Counter "per_bar" is the time per input bar (shown in seconds: 12n = 12 ns).
#include "support/BenchSeries.h"

#include "analysis/AverageKernels.h"
#include "analysis/BandKernels.h"
#include "analysis/ChartContext.h"
#include "analysis/OscillatorKernels.h"
#include "analysis/TrendKernels.h"
#include "analysis/VolumeKernels.h"
#include "stockdb/MarketCalendar.h"
#include "stockdb/PeriodBars.h"
#include "stockdb/SplitTable.h"
#include "stockdb/StockTable.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>

namespace {

constexpr int kBars = kMaxDailyBars;

// A random walk with a spread and volumes, on business days from 2005.
// The stock in the table (the OBV looks up its trading unit) and a split
// table of many stocks, three splits of them the benchmarked stock's.
void SetUpTables(const PriceSeries& series)
{
    InitStockTable();
    memset(&g_stockTable->records[0], 0, sizeof(StockRecord));
    g_stockTable->count = 1;
    g_stockTable->records[0].info.code = kBenchStock;
    g_stockTable->records[0].info.tradingUnit = 100;

    FillBenchSplitTable(series);
}

// One stock's context with its daily series loaded; built once per process.
struct Workspace {
    std::unique_ptr<PriceSeries> daily = NewBenchDailySeries();
    std::unique_ptr<ChartContext> ctx = std::make_unique<ChartContext>();
    Workspace()
    {
        SetUpTables(*daily);
        if (!AllocChartContextBuffers(ctx.get()) || !AllocKernelScratch()) abort();
        IndicatorParams defaults[kChartPeriods];
        ResetIndicatorParamRecords(defaults);
        for (int period = 0; period < kChartPeriods; ++period) ctx->periods[period].params = defaults[period];
        ApplySplitAdjustment(daily.get(), Block().adjusted);
        // An integer input for the kernels that take one: the closes.
        IntSeries* closes = Block().intSeries[kIntTypicalPrice];
        closes->count = kBars;
        for (int i = 0; i < kBars; ++i) closes->values[i] = Prices()->bars[i].close;
        AverageCloseReal(Prices(), Block().realSeries[0], 25);
    }
    ChartPeriodBlock& Block() { return ctx->periods[kPeriodDaily]; }
    const PriceSeries* Prices() { return Block().adjusted; }
    const IntSeries* Ints() { return Block().intSeries[kIntTypicalPrice]; }
    const RealSeries* Reals() { return Block().realSeries[0]; }
    IntSeries* Out(int k = 0) { return Block().intSeries2[k]; }
    RealSeries* RealOut(int k = 0) { return Block().realSeries2[k]; }
    BollingerLines Bands()
    {
        RealSeries** real = Block().realSeries2;
        return {real[11], real[12], real[13], real[14], real[15], real[16], real[17]};
    }
    static Workspace& Get()
    {
        static Workspace workspace;
        return workspace;
    }
};

void CountBars(benchmark::State& state, int64_t barsPerIteration)
{
    state.SetItemsProcessed(state.iterations() * barsPerIteration);
    state.counters["per_bar"] = benchmark::Counter(static_cast<double>(state.iterations() * barsPerIteration),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

using KernelRun = std::function<void(Workspace&)>;

void RunKernel(benchmark::State& state, const KernelRun& run)
{
    Workspace& work = Workspace::Get();
    for (auto _ : state) {
        run(work);
        benchmark::ClobberMemory();
    }
    CountBars(state, kBars);
}

struct KernelBenchmark {
    const char* name;
    KernelRun run;
};

const KernelBenchmark kKernels[] = {
    {"AverageIntSeries/25", [](Workspace& w) { AverageIntSeries(w.Ints(), w.Out(), 25); }},
    {"AverageCloseInt/25", [](Workspace& w) { AverageCloseInt(w.Prices(), w.Out(), 25); }},
    {"ComputeVolumeAverage/13", [](Workspace& w) { ComputeVolumeAverage(w.Prices(), w.Out(), 13); }},
    {"AverageCloseReal/25", [](Workspace& w) { AverageCloseReal(w.Prices(), w.RealOut(), 25); }},
    {"AverageCloseReal/300", [](Workspace& w) { AverageCloseReal(w.Prices(), w.RealOut(), 300); }},
    {"AverageRealSeries/25", [](Workspace& w) { AverageRealSeries(w.Reals(), w.RealOut(), 25); }},
    {"EmaOfCloses/13", [](Workspace& w) { EmaOfCloses(w.Prices(), w.Out(), 13); }},
    {"EmaOfIntSeries/12", [](Workspace& w) { EmaOfIntSeries(w.Ints(), w.Out(), 12); }},
    {"ScaledEmaOfCloses/26", [](Workspace& w) { ScaledEmaOfCloses(w.Prices(), w.Out(), 26); }},
    {"ComputeBollingerBands/25", [](Workspace& w) { ComputeBollingerBands(w.Prices(), w.Out(), w.Bands(), 25); }},
    {"IchimokuConversionLine", [](Workspace& w) { IchimokuConversionLine(w.Prices(), w.RealOut()); }},
    {"IchimokuBaseLine", [](Workspace& w) { IchimokuBaseLine(w.Prices(), w.RealOut()); }},
    {"IchimokuLeadingSpan2", [](Workspace& w) { IchimokuLeadingSpan2(w.Prices(), w.RealOut()); }},
    {"DeviationFromAverage", [](Workspace& w) { DeviationFromAverage(w.Prices(), w.Ints(), w.Out()); }},
    {"ComputeDeviationRate/26", [](Workspace& w) { ComputeDeviationRate(w.Prices(), w.Out(), 26, 0); }},
    {"ComputeDeviationRate/26+75", [](Workspace& w) { ComputeDeviationRate(w.Prices(), w.Out(), 26, 75); }},
    {"ComputeRsi/14", [](Workspace& w) { ComputeRsi(w.Prices(), w.Out(), 14); }},
    {"ComputeRci/9", [](Workspace& w) { ComputeRci(w.Prices(), w.Out(), 9); }},
    {"ComputeRci/27", [](Workspace& w) { ComputeRci(w.Prices(), w.Out(), 27); }},
    {"ComputeRci/300", [](Workspace& w) { ComputeRci(w.Prices(), w.Out(), 300); }},
    {"ComputeStochastics/5+3", [](Workspace& w) { ComputeStochastics(w.Prices(), w.Out(0), 5, w.Out(1), 3); }},
    {"ComputePsychological/12", [](Workspace& w) { ComputePsychological(w.Prices(), w.Out(), 12); }},
    {"RatioToLagged/21", [](Workspace& w) { RatioToLagged(w.Ints(), w.Out(), 21); }},
    {"ComputeDirectionalMovement", [](Workspace& w) { ComputeDirectionalMovement(w.Prices(), w.Out(0), w.Out(1)); }},
    {"ComputeTrueRange", [](Workspace& w) { ComputeTrueRange(w.Prices(), w.Out()); }},
    {"RatioSeries", [](Workspace& w) { RatioSeries(w.Ints(), w.Ints(), w.Out()); }},
    {"DirectionalIndexSeries", [](Workspace& w) { DirectionalIndexSeries(w.Ints(), w.Ints(), w.Out()); }},
    {"ComputeParabolicSar", [](Workspace& w) { ComputeParabolicSar(w.Prices(), w.RealOut(), w.Out()); }},
    {"ComputeObv", [](Workspace& w) { ComputeObv(w.Prices(), w.Out()); }},
    {"ComputeVolumeRatio/25", [](Workspace& w) { ComputeVolumeRatio(w.Prices(), w.Out(), 25); }},
};

// Every kernel of one period with its parameters, in the order and with the
// combinations of the indicator computation (first set only).
void ComputeEveryKernel(ChartPeriodBlock& block)
{
    const uint16_t* p = block.params.entries;
    const PriceSeries* prices = block.adjusted;
    IntSeries** in = block.intSeries;
    RealSeries** real = block.realSeries;
    auto combine = [](const IntSeries* a, const IntSeries* b, IntSeries* out, int sign) {
        out->count = a->count;
        for (int i = 0; i < a->count; ++i) out->values[i] = a->values[i] + sign * b->values[i];
    };
    for (int k = 0; k < kPriceAverages; ++k) AverageCloseReal(prices, real[kRealPriceAverage + k], p[kParamPriceAverage + k]);
    for (int k = 0; k < kVolumeAverages; ++k) ComputeVolumeAverage(prices, in[kIntVolumeAverage + k], p[kParamVolumeAverage + k]);
    for (int k = 0; k < kDeviationRates; ++k)
        ComputeDeviationRate(prices, in[kIntDeviation + k], p[kParamDeviationAverage + k], p[kParamDeviationSecond + k]);
    ScaledEmaOfCloses(prices, in[kIntMacdShort], p[kParamMacdShort]);
    ScaledEmaOfCloses(prices, in[kIntMacdLong], p[kParamMacdLong]);
    combine(in[kIntMacdShort], in[kIntMacdLong], in[kIntMacdLine], -1);
    AverageIntSeries(in[kIntMacdLine], in[kIntMacdSignal], p[kParamMacdSignal]);
    combine(in[kIntMacdLine], in[kIntMacdSignal], in[kIntMacdHistogram], -1);
    ComputeDirectionalMovement(prices, in[kIntPlusDm], in[kIntMinusDm]);
    ComputeTrueRange(prices, in[kIntTrueRange]);
    RatioSeries(in[kIntPlusDm], in[kIntTrueRange], in[kIntPlusDmRatio]);
    RatioSeries(in[kIntMinusDm], in[kIntTrueRange], in[kIntMinusDmRatio]);
    AverageIntSeries(in[kIntPlusDmRatio], in[kIntPlusDi], p[kParamDmiPlus]);
    AverageIntSeries(in[kIntMinusDmRatio], in[kIntMinusDi], p[kParamDmiMinus]);
    DirectionalIndexSeries(in[kIntPlusDi], in[kIntMinusDi], in[kIntDx]);
    AverageIntSeries(in[kIntDx], in[kIntAdx], p[kParamAdx]);
    ComputeStochastics(prices, in[kIntStochasticsK], p[kParamStochasticsK], in[kIntStochasticsD], p[kParamStochasticsD]);
    AverageIntSeries(in[kIntStochasticsD], in[kIntStochasticsSD], p[kParamStochasticsSD]);
    EmaOfCloses(prices, in[kIntSrocAverage], p[kParamSrocAverage]);
    RatioToLagged(in[kIntSrocAverage], in[kIntSroc], p[kParamSrocSpan]);
    for (int k = 0; k < kRsiLines; ++k) ComputeRsi(prices, in[kIntRsi + k], p[kParamRsi + k]);
    for (int k = 0; k < kRciLines; ++k) ComputeRci(prices, in[kIntRci + k], p[kParamRci + k]);
    ComputeVolumeRatio(prices, in[kIntVolumeRatio], p[kParamVolumeRatio]);
    ComputeObv(prices, in[kIntObv]);
    EmaOfIntSeries(in[kIntObv], in[kIntObvAverage], p[kParamObvAverage]);
    for (int k = 0; k < kPsychologicalLines; ++k)
        ComputePsychological(prices, in[kIntPsychological + k], p[kParamPsychological + k]);
    IchimokuConversionLine(prices, real[kRealIchimokuConversion]);
    IchimokuBaseLine(prices, real[kRealIchimokuBase]);
    IchimokuLeadingSpan2(prices, real[kRealIchimokuSpan2]);
    ComputeBollingerBands(prices, in[kIntTypicalPrice],
                          {real[11], real[12], real[13], real[14], real[15], real[16], real[17]}, p[kParamBollinger]);
    ComputeParabolicSar(prices, real[kRealParabolicSar], in[kIntParabolicPosition]);
}

void BM_EveryKernelDaily(benchmark::State& state)
{
    Workspace& work = Workspace::Get();
    ChartPeriodBlock& block = work.Block();
    for (auto _ : state) {
        ComputeEveryKernel(block);
        benchmark::ClobberMemory();
    }
    CountBars(state, kBars);
}

// A refresh worker's whole work on one stock once its file is read.
void BM_OneStockAllPeriods(benchmark::State& state)
{
    Workspace& work = Workspace::Get();
    ChartContext* ctx = work.ctx.get();
    for (auto _ : state) {
        ChartPeriodBlock& daily = ctx->periods[kPeriodDaily];
        ApplySplitAdjustment(work.daily.get(), daily.adjusted);
        DailyToWeekly(daily.adjusted, ctx->periods[kPeriodWeekly].adjusted);
        DailyToMonthly(daily.adjusted, ctx->periods[kPeriodMonthly].adjusted);
        for (ChartPeriodBlock& block : ctx->periods) ComputeEveryKernel(block);
        benchmark::ClobberMemory();
    }
    CountBars(state, kBars);
}

void BM_SplitAdjustment(benchmark::State& state)
{
    Workspace& work = Workspace::Get();
    auto adjusted = std::make_unique<PriceSeries>();
    for (auto _ : state) {
        ApplySplitAdjustment(work.daily.get(), adjusted.get());
        benchmark::ClobberMemory();
    }
    CountBars(state, kBars);
}

void BM_WeeklyAndMonthlyBars(benchmark::State& state)
{
    Workspace& work = Workspace::Get();
    auto weekly = std::make_unique<PriceSeries>(), monthly = std::make_unique<PriceSeries>();
    for (auto _ : state) {
        benchmark::DoNotOptimize(DailyToWeekly(work.daily.get(), weekly.get()));
        benchmark::DoNotOptimize(DailyToMonthly(work.daily.get(), monthly.get()));
        benchmark::ClobberMemory();
    }
    CountBars(state, kBars);
}

bool RegisterKernelBenchmarks()
{
    for (const KernelBenchmark& kernel : kKernels)
        benchmark::RegisterBenchmark((std::string("Kernel/") + kernel.name).c_str(),
                                     [run = kernel.run](benchmark::State& state) { RunKernel(state, run); });
    return true;
}
[[maybe_unused]] const bool kRegistered = RegisterKernelBenchmarks();

}  // namespace

BENCHMARK(BM_EveryKernelDaily);
BENCHMARK(BM_OneStockAllPeriods);
BENCHMARK(BM_SplitAdjustment);
BENCHMARK(BM_WeeklyAndMonthlyBars);
BENCHMARK_MAIN();
