// The robot-link text at its largest: 5,000 stocks, each with today's entry
// mark in all 16 linked scenarios, keys drawn at random with many ties.
// BM_RobotLinkText builds the whole scrambled file; BM_MinimumSearchOrder
// orders the same 16 entry lists by the repeated minimum search (one pass
// over the unwritten stocks per output item), the form the stable sort
// replaced. "ratio_to_search" is the search's time over the whole text's.
#include "analysis/Groups.h"
#include "analysis/OperandValues.h"
#include "platform/Platform.h"
#include "simulator/RobotLink.h"
#include "simulator/Scenarios.h"
#include "stockdb/PriceCache.h"
#include "stockdb/StockTable.h"
#include "stockdb/StockTableFile.h"
#include "stockdb/WholeFile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kStocks = 5000;
constexpr int kEntryGroup = 19;

using Clock = std::chrono::steady_clock;
double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Sets up a data folder of its own and fills the global stock, group and scenario tables that both
// measurements read. It must therefore exist before either starts its clock.
struct Market {
    std::string path;
    std::unique_ptr<uint8_t[]> bytes{new uint8_t[kRobotLinkTextBytes]};
    Market()
    {
        // A random number in the folder's name keeps runs at the same time apart.
        std::random_device random;
        path = (std::filesystem::temp_directory_path() / ("velmora-robot-bench-" + std::to_string(random()))).string();
        std::filesystem::create_directories(path + "/DAY");
        std::filesystem::create_directories(path + "/BASEDATA");
        SetDataRoot(path.c_str());
        if (!MakeDataRootCurrent() || !InitStockTable() || !InitDailyCache() || !AllocateGroupTables()) exit(1);
        auto master = std::make_unique<StockInfoFile>();
        memset(master.get(), 0, sizeof(StockInfoFile));
        master->count = kStocks;
        for (int i = 0; i < kStocks; ++i) {
            char code[8];
            snprintf(code, sizeof code, "%04d", 1300 + i);
            master->records[i].code = TextToStockCode(code);
            // The markets cycle from 1 to 12: stock 11 gets 12 and stock 12 gets 1 again.
            master->records[i].market = static_cast<int16_t>(1 + i % 12);
        }
        if (!MergeStockInfo(master.get())) exit(1);
        g_groupTable->groups[kEntryGroup].automatic = 1;
        g_groupTable->groups[kEntryGroup].signalKind = kSignalShortBuy;
        BuildDefaultScenarioTable(&g_scenarioTable);
        for (int s = 0; s < kScenarioSlots; ++s) {
            g_scenarioTable.scenarios[s].entryGroup = kEntryGroup;
            // Even slots get 1 and odd slots 3. SearchSeconds orders the odd slots descending, so
            // the two places have to change together.
            g_scenarioTable.scenarios[s].robotFlags = s % 2 ? 3 : 1;
            // Item 0 is the operand filled with random keys below and the one SearchSeconds reads.
            g_scenarioTable.scenarios[s].priorityItem = 0;
        }
        // Called once the group and the scenarios that refer to it are both filled in.
        RevalidateScenarios();
        std::mt19937 draw(11);
        for (int i = 0; i < kStocks; ++i) {
            StockRecord& record = g_stockTable->records[i];
            // 5,000 stocks share 500 possible keys, about ten stocks to a key, so the order among
            // ties matters throughout.
            record.operandValues[kOperandToday][0] = static_cast<double>(draw() % 500);
            for (int s = 0; s < kScenarioSlots; ++s) {
                record.ownScenarioCodes[s] = kRobotMarkEntry;
                // The same date is passed to BuildRobotLinkText in TextSeconds; with another one
                // these marks would not be today's.
                record.ownScenarioDates[s] = static_cast<int32_t>(PackDate(2026, 12, 11));
            }
        }
    }
    ~Market()
    {
        FreeGroupTables();
        // The error_code keeps a failed removal from throwing out of the destructor.
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
};

Market& TheMarket()
{
    static Market market;
    return market;
}

double TextSeconds()
{
    // Fetched before the clock starts, so that the first call does not count the building of the
    // market. The output buffer is reused, with the length set back to 0 for each text.
    Market& market = TheMarket();
    RobotLinkText text{market.bytes.get(), 0, false};
    const Clock::time_point start = Clock::now();
    if (!BuildRobotLinkText(true, PackDate(2026, 12, 11), &text)) exit(1);
    benchmark::DoNotOptimize(text.length);
    return SecondsSince(start);
}

// The 16 entry lists ordered as the plain search does it.
double SearchSeconds()
{
    // Called only to make sure the stock table is filled.
    TheMarket();
    std::vector<double> keys(kStocks);
    std::vector<char> written(kStocks);
    std::vector<int> order(kStocks);
    const Clock::time_point start = Clock::now();
    for (int s = 0; s < kScenarioSlots; ++s) {
        const bool descending = s % 2 != 0;
        for (int i = 0; i < kStocks; ++i) keys[i] = g_stockTable->records[i].operandValues[kOperandToday][0];
        std::fill(written.begin(), written.end(), 0);
        // Each output place costs a pass over all stocks: 25 million steps for a list and 400
        // million for the 16.
        for (int n = 0; n < kStocks; ++n) {
            int best = -1;
            // The strict comparisons keep the lowest index among equal keys, the order a stable
            // sort gives. Keys 5, 3, 3 come out as stocks 1, 2, 0 ascending and 0, 1, 2
            // descending. As only n stocks are written before round n, one is always left and best
            // is never -1 after the loop.
            for (int i = 0; i < kStocks; ++i)
                if (!written[i] && (best < 0 || (descending ? keys[i] > keys[best] : keys[i] < keys[best]))) best = i;
            written[best] = 1;
            order[n] = best;
        }
        benchmark::DoNotOptimize(order.data());
    }
    return SecondsSince(start);
}

// The search runs with the timer paused, so the reported time is the text's alone; the ratio comes
// from the seconds the two functions measure themselves.
void BM_RobotLinkText(benchmark::State& state)
{
    double text = 0, search = 0;
    for (auto _ : state) {
        text += TextSeconds();
        state.PauseTiming();
        search += SearchSeconds();
        state.ResumeTiming();
    }
    // A value above 1 means the whole text takes less time than the search: 0.9 seconds against
    // 0.03 gives 30.
    state.counters["ratio_to_search"] = search / text;
}
BENCHMARK(BM_RobotLinkText)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
