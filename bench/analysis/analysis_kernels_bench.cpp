// The indicator kernels over a full daily series (5120 bars), each alone in
// time per bar (the windowed ones over a sweep of periods from 5 to 300),
// then the daily set of every kernel (with and without the RCI lines) and
// everything one stock costs a refresh worker: split adjustment, weekly and
// monthly bars and every kernel of the three periods. Counter "per_bar" is
// the time per input bar (shown in seconds: 12n = 12 ns). Each kernel is
// set beside its floor loop over the same bars, timed in the same
// benchmark, the two taking turns (counter "ratio_to_floor", thread CPU time): a
// plain running sum of the closes divided by the period for the windowed
// and per-bar kernels, a plain exponential step in doubles for the chains.
// The floors alone are Floor/RunningSum/<n> and Floor/ExponentialStep.
// The RCI, which needs the ranks of its window, is also set beside a count
// over the window afresh at every bar (Kernel/ComputeRci/ToWindowCount/<n>,
// Floor/WindowCount/<n>).
#include "support/BenchSeries.h"
#include "support/ThreadClock.h"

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

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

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

// One kernel on the workspace with period n (ignored by those without one).
using KernelRun = std::function<void(Workspace&, int n)>;

// The floor loops: the least work a kernel of its kind does per bar.
enum class Floor { kRunningSum, kExponentialStep, kWindowCount };

// A plain running sum of the closes over windows of n bars, each divided by n.
void RunningSumFloor(Workspace& w, int n)
{
    const PriceSeries* prices = w.Prices();
    RealSeries* out = w.RealOut(1);
    n = std::clamp(n, 1, kBars);
    int64_t sum = 0;
    for (int i = 0; i < n; ++i) sum += prices->bars[i].close;
    for (int i = n; i < kBars; ++i) {
        sum += prices->bars[i].close - prices->bars[i - n].close;
        out->values[i] = static_cast<double>(sum) / n;
    }
    out->count = kBars;
}

// A plain exponential step in doubles over the closes.
void ExponentialStepFloor(Workspace& w, int n)
{
    const PriceSeries* prices = w.Prices();
    RealSeries* out = w.RealOut(1);
    const double a = 2.0 / (std::max(n, 1) + 1);
    double average = prices->bars[0].close;
    for (int i = 1; i < kBars; ++i) {
        average += a * (prices->bars[i].close - average);
        out->values[i] = average;
    }
    out->count = kBars;
}

// The least a rank of the window's newest close takes: for each bar the
// closes of its window above the newest one counted afresh (one masked
// count over a plain array of the closes, which the compiler vectorizes),
// divided by n. A rank correlation needs the ranks of a window, so no
// running sum can stand for it.
void WindowCountFloor(Workspace& w, int n)
{
    static int32_t closes[kBars];
    const PriceSeries* prices = w.Prices();
    RealSeries* out = w.RealOut(1);
    n = std::clamp(n, 1, kBars);
    for (int i = 0; i < kBars; ++i) closes[i] = prices->bars[i].close;
    for (int i = n - 1; i < kBars; ++i) {
        int32_t above = 0;
        for (int k = i - n + 1; k < i; ++k) above += closes[k] > closes[i];
        out->values[i] = static_cast<double>(above) / n;
    }
    out->count = kBars;
}

void RunFloor(Workspace& w, Floor floor, int n)
{
    if (floor == Floor::kRunningSum) RunningSumFloor(w, n);
    else if (floor == Floor::kExponentialStep) ExponentialStepFloor(w, n);
    else WindowCountFloor(w, n);
}

// The kernel and its floor take turns, one run each per iteration, so that
// both see the same load on a shared machine: timed apart, a busy
// neighbour in one of the two stretches moved the ratio by a third.
void RunKernel(benchmark::State& state, const KernelRun& run, Floor floor, int n)
{
    Workspace& work = Workspace::Get();
    // The window's length does not change a running sum's cost; the kernels
    // without a period are set beside a window of 14.
    const int floorN = n > 0 ? n : 14;
    double kernelSeconds = 0.0, floorSeconds = 0.0;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        run(work, n);
        benchmark::ClobberMemory();
        const double between = ThreadSeconds();
        RunFloor(work, floor, floorN);
        benchmark::ClobberMemory();
        kernelSeconds += between - start;
        floorSeconds += ThreadSeconds() - between;
    }
    // The kernel's own time per bar; the iterations' time holds both.
    const double bars = static_cast<double>(state.iterations()) * kBars;
    if (kernelSeconds > 0.0) state.counters["per_bar"] = benchmark::Counter(bars / kernelSeconds, benchmark::Counter::kInvert);
    if (floorSeconds > 0.0) state.counters["ratio_to_floor"] = kernelSeconds / floorSeconds;
}

void BM_Floor(benchmark::State& state, Floor floor)
{
    Workspace& work = Workspace::Get();
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        RunFloor(work, floor, n);
        benchmark::ClobberMemory();
    }
    CountBars(state, kBars);
}

// The windowed kernels run over this sweep of periods, so that a cost that
// grows with the window shows at once.
const std::vector<int> kSweep = {5, 9, 14, 25, 75, 150, 300};
const std::vector<int> kNoPeriod = {};

struct KernelBenchmark {
    const char* name;
    std::vector<int> periods;   // one benchmark each; none: one without a period
    KernelRun run;
    Floor floor = Floor::kRunningSum;
};

const KernelBenchmark kKernels[] = {
    {"AverageIntSeries", kSweep, [](Workspace& w, int n) { AverageIntSeries(w.Ints(), w.Out(), n); }},
    {"AverageCloseInt", kSweep, [](Workspace& w, int n) { AverageCloseInt(w.Prices(), w.Out(), n); }},
    {"ComputeVolumeAverage", kSweep, [](Workspace& w, int n) { ComputeVolumeAverage(w.Prices(), w.Out(), n); }},
    {"AverageCloseReal", kSweep, [](Workspace& w, int n) { AverageCloseReal(w.Prices(), w.RealOut(), n); }},
    {"AverageRealSeries", kSweep, [](Workspace& w, int n) { AverageRealSeries(w.Reals(), w.RealOut(), n); }},
    {"EmaOfCloses", {13}, [](Workspace& w, int n) { EmaOfCloses(w.Prices(), w.Out(), n); }, Floor::kExponentialStep},
    {"EmaOfIntSeries", {12}, [](Workspace& w, int n) { EmaOfIntSeries(w.Ints(), w.Out(), n); }, Floor::kExponentialStep},
    {"ScaledEmaOfCloses", {12, 26}, [](Workspace& w, int n) { ScaledEmaOfCloses(w.Prices(), w.Out(), n); }, Floor::kExponentialStep},
    {"ComputeBollingerBands", kSweep,
     [](Workspace& w, int n) { ComputeBollingerBands(w.Prices(), w.Out(), w.Bands(), n); }},
    {"IchimokuConversionLine", kNoPeriod, [](Workspace& w, int) { IchimokuConversionLine(w.Prices(), w.RealOut()); }},
    {"IchimokuBaseLine", kNoPeriod, [](Workspace& w, int) { IchimokuBaseLine(w.Prices(), w.RealOut()); }},
    {"IchimokuLeadingSpan2", kNoPeriod, [](Workspace& w, int) { IchimokuLeadingSpan2(w.Prices(), w.RealOut()); }},
    {"DeviationFromAverage", kNoPeriod, [](Workspace& w, int) { DeviationFromAverage(w.Prices(), w.Ints(), w.Out()); }},
    {"ComputeDeviationRate", kSweep, [](Workspace& w, int n) { ComputeDeviationRate(w.Prices(), w.Out(), n, 0); }},
    {"ComputeDeviationRate+75", kSweep,
     [](Workspace& w, int n) { ComputeDeviationRate(w.Prices(), w.Out(), n, 75); }},
    {"ComputeRsi", kSweep, [](Workspace& w, int n) { ComputeRsi(w.Prices(), w.Out(), n); }},
    {"ComputeRci", kSweep, [](Workspace& w, int n) { ComputeRci(w.Prices(), w.Out(), n); }},
    {"ComputeRci", kSweep, [](Workspace& w, int n) { ComputeRci(w.Prices(), w.Out(), n); }, Floor::kWindowCount},
    {"ComputeStochastics+3", kSweep,
     [](Workspace& w, int n) { ComputeStochastics(w.Prices(), w.Out(0), n, w.Out(1), 3); }},
    {"ComputePsychological", kSweep, [](Workspace& w, int n) { ComputePsychological(w.Prices(), w.Out(), n); }},
    {"RatioToLagged", {21}, [](Workspace& w, int n) { RatioToLagged(w.Ints(), w.Out(), n); }},
    {"ComputeDirectionalMovement", kNoPeriod,
     [](Workspace& w, int) { ComputeDirectionalMovement(w.Prices(), w.Out(0), w.Out(1)); }},
    {"ComputeTrueRange", kNoPeriod, [](Workspace& w, int) { ComputeTrueRange(w.Prices(), w.Out()); }},
    {"RatioSeries", kNoPeriod, [](Workspace& w, int) { RatioSeries(w.Ints(), w.Ints(), w.Out()); }},
    {"DirectionalIndexSeries", kNoPeriod, [](Workspace& w, int) { DirectionalIndexSeries(w.Ints(), w.Ints(), w.Out()); }},
    {"ComputeParabolicSar", kNoPeriod, [](Workspace& w, int) { ComputeParabolicSar(w.Prices(), w.RealOut(), w.Out()); }},
    {"ComputeObv", kNoPeriod, [](Workspace& w, int) { ComputeObv(w.Prices(), w.Out()); }},
    {"ComputeVolumeRatio", kSweep, [](Workspace& w, int n) { ComputeVolumeRatio(w.Prices(), w.Out(), n); }},
};

// Every kernel of one period with its parameters, in the order and with the
// combinations of the indicator computation (first set only). The RCI lines
// can be left out, to see the rest of the set apart from them.
void ComputeEveryKernel(ChartPeriodBlock& block, bool withRci = true)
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
    for (int k = 0; k < kRciLines && withRci; ++k) ComputeRci(prices, in[kIntRci + k], p[kParamRci + k]);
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

void EveryKernelDaily(benchmark::State& state, bool withRci)
{
    Workspace& work = Workspace::Get();
    ChartPeriodBlock& block = work.Block();
    for (auto _ : state) {
        ComputeEveryKernel(block, withRci);
        benchmark::ClobberMemory();
    }
    CountBars(state, kBars);
}

void BM_EveryKernelDaily(benchmark::State& state) { EveryKernelDaily(state, true); }
void BM_EveryKernelDailyWithoutRci(benchmark::State& state) { EveryKernelDaily(state, false); }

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

// The kernels set beside a floor of their own shape say so in their names.
const char* FloorSuffix(Floor floor) { return floor == Floor::kWindowCount ? "/ToWindowCount" : ""; }

bool RegisterKernelBenchmarks()
{
    for (const KernelBenchmark& kernel : kKernels) {
        const std::string name = std::string("Kernel/") + kernel.name + FloorSuffix(kernel.floor);
        auto add = [&kernel](const std::string& fullName, int n) {
            benchmark::RegisterBenchmark(fullName.c_str(), [run = kernel.run, floor = kernel.floor, n](benchmark::State& state) {
                RunKernel(state, run, floor, n);
            });
        };
        if (kernel.periods.empty()) add(name, 0);
        for (int n : kernel.periods) add(name + "/" + std::to_string(n), n);
    }
    auto floors = benchmark::RegisterBenchmark("Floor/RunningSum", BM_Floor, Floor::kRunningSum);
    for (int n : kSweep) floors->Arg(n);
    benchmark::RegisterBenchmark("Floor/ExponentialStep", BM_Floor, Floor::kExponentialStep)->Arg(13);
    auto counts = benchmark::RegisterBenchmark("Floor/WindowCount", BM_Floor, Floor::kWindowCount);
    for (int n : kSweep) counts->Arg(n);
    return true;
}
[[maybe_unused]] const bool kRegistered = RegisterKernelBenchmarks();

}  // namespace

BENCHMARK(BM_EveryKernelDaily);
BENCHMARK(BM_EveryKernelDailyWithoutRci);
BENCHMARK(BM_OneStockAllPeriods);
BENCHMARK(BM_SplitAdjustment);
BENCHMARK(BM_WeeklyAndMonthlyBars);
BENCHMARK_MAIN();
