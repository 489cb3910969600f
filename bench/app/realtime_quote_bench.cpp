// Live quotes on the full demo market: one quote merged into a cached
// stock beside the recomputation of that stock alone (the merge's largest
// share), 5,000 quotes queued behind a dropped-down group combo and then
// drained one code per idle pass, and the spreadsheet link's parser over
// 10,000 price rows (the merge itself left out).
#include "analysis/RefreshAllStocks.h"
#include "app/ChartSlots.h"
#include "app/FrameDisplay.h"
#include "app/FrameDisplay_posix.h"
#include "app/FrameState.h"
#include "app/FrameView.h"
#include "app/LayerHooks.h"
#include "app/RealtimeQuotes.h"
#include "analysis/GroupFile.h"
#include "observers/PlatformTestHooks.h"
#include "online/RssLink.h"
#include "online/RssMessages.h"
#include "platform/Platform.h"
#include "support/BenchMarket.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Times three paths with Google Benchmark: a quote's merge beside a plain refresh, a queued burst
// with its drain, and message parsing. They share one market held in global tables, which the
// first benchmark to run loads through SetUp, so stock values changed by one benchmark are still
// there for the next. main frees the tables and the market's folder after the last one.
constexpr PackedDate kToday = PackDate(2026, 12, 1);
std::string s_folder;

// The library may call a benchmark function several times while it settles the iteration count, so
// a non-empty s_folder marks the work as done and later calls return at once.
void SetUp()
{
    if (!s_folder.empty()) return;
    s_folder = LoadFullDemoMarket("velmora-realtime-quote-bench-");
    InitDefaultScreenSettings(&g_settings);
    if (!InitGroups()) exit(1);
    InstallLayerHooks();
    g_frame = FrameState{};
    ResetFrameState();
    g_frame.clientWidth = 1280;
    g_frame.clientHeight = 800;
    if (!AllocChartSlotContexts() || !AllocRealtimeQuoteSeries()) exit(1);
    // The clock is pinned to the same day as kToday, so the quotes' date agrees with it whenever
    // the bench is run.
    g_platformTestHooks.clockOverride = true;
    g_platformTestHooks.clock = LocalTime{2026, 12, 1, 10, 0, 0, 2};
}

// A price of 1000 gives 1000, 1005, 995 and 1000 for the four prices.
DailyBar Quote(int32_t price, int32_t volume) { return DailyBar{kToday, price, price + 5, price - 5, price, volume}; }

void BM_RefreshOneStockAlone(benchmark::State& state)
{
    SetUp();
    const PackedStockCode code = g_stockTable->records[10].info.code;
    for (auto _ : state) RefreshOneStock(code);
}
BENCHMARK(BM_RefreshOneStockAlone)->Unit(benchmark::kMicrosecond);

void BM_ApplyRealtimeQuoteOnACachedStock(benchmark::State& state)
{
    SetUp();
    const PackedStockCode code = g_stockTable->records[10].info.code;
    int32_t time = 10 << 16;
    int32_t volume = 1000;
    for (auto _ : state) {
        // Volume and time grow on each pass, so no quote repeats the one before. The first volume
        // is 1001, and 1001 % 7 is 0, so prices start at 1000, climb to 1006 and wrap.
        ++volume;
        benchmark::DoNotOptimize(ApplyRealtimeQuote(code, Quote(1000 + volume % 7, volume), kToday, ++time));
    }
}
BENCHMARK(BM_ApplyRealtimeQuoteOnACachedStock)->Unit(benchmark::kMicrosecond);

void BM_FiveThousandQuotesQueuedThenDrained(benchmark::State& state)
{
    SetUp();
    int32_t volume = 100000;
    for (auto _ : state) {
        g_frameDisplayLog.groupComboDropped = true;
        ++volume;
        for (int i = 0; i < g_stockTable->count; ++i)
            ApplyRealtimeQuote(g_stockTable->records[i].info.code, Quote(1000, volume), kToday, 10 << 16);
        // The flag is lowered before the drain, and the loop ends only when the queue's count
        // reaches zero.
        g_frameDisplayLog.groupComboDropped = false;
        while (g_listUpdateQueue.count > 0) DrainListUpdateQueueIdle();
    }
}
BENCHMARK(BM_FiveThousandQuotesQueuedThenDrained)->Unit(benchmark::kSecond)->Iterations(1);

bool CountMerge(PackedStockCode, const DailyBar&, PackedDate, int32_t) { return true; }

void BM_ParseTenThousandPriceRows(benchmark::State& state)
{
    SetUp();
    std::vector<std::string> rows;
    for (int i = 0; i < 10000; ++i) {
        std::string row("r");
        const std::string code = StockCodeToText(g_stockTable->records[i % g_stockTable->count].info.code);
        // Each of the eight fields follows a NUL byte, built with a count because a "\0" literal
        // would append nothing. Row 51 has price 1001 and volume 510.
        for (const std::string& field : {code, std::to_string(1000 + i % 50), std::string("990"), std::string("1010"),
                                         std::string("980"), std::to_string(i * 10), std::string("2026/12/01"),
                                         std::string("10:00:00")})
            row += std::string(1, '\0') + field;
        rows.push_back(row);
    }
    const RssLinkHooks kept = g_rssLinkHooks;
    g_rssLinkHooks.applyRealtimeQuote = CountMerge;
    // The size is passed along because the NULs inside a row rule out strlen.
    for (auto _ : state)
        for (const std::string& row : rows) benchmark::DoNotOptimize(ParseRssMessage(row.data(), static_cast<uint32_t>(row.size())));
    // Puts the real merge back for whatever runs next.
    g_rssLinkHooks = kept;
}
BENCHMARK(BM_ParseTenThousandPriceRows)->Unit(benchmark::kMillisecond);

}  // namespace

// The market's folder goes when the run ends.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Stays empty when a filter leaves out every benchmark, and then there is nothing to free.
    if (!s_folder.empty()) {
        FreeChartSlotContexts();
        FreeRealtimeQuoteSeries();
        FreeGroupTables();
        UnloadFullDemoMarket(s_folder);
    }
    return 0;
}
