// The broker's two worker threads on the full demo market:
// - the apply time per record of the idle pass's quote step (what sets the
//   automatic batch size), with a polling thread that queues quotes of the
//   whole table;
// - the past-price pre-scan over the 5,000 local series beside loading them
//   all (report the ratio);
// - the quote ring's throughput with a real producer thread beside copying
//   the same records (report the ratio).
#include "app/LayerHooks.h"
#include "app/RealtimeQuotes.h"
#include "analysis/GroupFile.h"
#include "observers/PlatformTestHooks.h"
#include "online/BrokerFeeds.h"
#include "online/FeedQueue.h"
#include "online/HistoryMerge.h"
#include "online/OnlineLinks.h"
#include "online/RealtimeFeed.h"
#include "platform/Platform.h"
#include "stockdb/PrivateSettings.h"
#include "support/BenchMarket.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <thread>

namespace {

constexpr int kRingRecords = 100000;
std::string s_folder;

void SetUp()
{
    if (!s_folder.empty()) return;
    s_folder = LoadFullDemoMarket("velmora-broker-feeds-bench-");
    InitDefaultScreenSettings(&g_settings);
    if (!InitGroups()) exit(1);
    InstallLayerHooks();
    if (!AllocRealtimeQuoteSeries()) exit(1);
    g_platformTestHooks.clockOverride = true;
    g_platformTestHooks.clock = LocalTime{2026, 12, 1, 10, 0, 0, 2};
    // The price cache filled once, so that the pre-scan and the plain loads
    // are timed alike.
    auto series = std::make_unique<PriceSeries>();
    for (int i = 0; i < g_stockTable->count; ++i) LoadDailySeries(g_stockTable->records[i].info.code, series.get());
}

bool SessionThere() { return true; }
uint32_t ShortInterval() { return 1; }

// Every code asked for gets a quote that moves a little each round.
int32_t MovingPrices(const PackedStockCode* codes, int count, BrokerQuoteEntry* entries, int capacity)
{
    static int32_t tick = 0;
    ++tick;
    for (int i = 0; i < count && i < capacity; ++i) {
        const int32_t price = 1000 + (tick + i) % 9;
        entries[i] = BrokerQuoteEntry{};
        entries[i].code = codes[i];
        entries[i].open = entries[i].high = entries[i].low = entries[i].current = price;
        entries[i].high += 5;
        entries[i].volume = 1000 + tick;
        entries[i].time = 10 << 16;
    }
    return 0;
}

void BM_ApplyOneQueuedQuotePerPass(benchmark::State& state)
{
    SetUp();
    g_realtimeFeedHooks.ensureLogin = SessionThere;
    g_realtimeFeedHooks.fetchMarketPrices = MovingPrices;
    g_realtimeFeedHooks.pollInterval = ShortInterval;
    g_privateSettings.realtimeFeedOn = 0;
    ToggleRealtimeFeed();
    if (!IsRealtimePollingRunning()) {
        state.SkipWithError("polling did not start");
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (QueuedQuoteCount() < kQuoteQueueSlots && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (auto _ : state) ProcessRealtimeQuotes();
    ToggleRealtimeFeed();
    ResetRealtimeFeedHooks();
}
BENCHMARK(BM_ApplyOneQueuedQuotePerPass)->Unit(benchmark::kMicrosecond)->Iterations(5000);

void BM_LoadEveryLocalSeries(benchmark::State& state)
{
    SetUp();
    auto series = std::make_unique<PriceSeries>();
    for (auto _ : state)
        for (int i = 0; i < g_stockTable->count; ++i) LoadDailySeries(g_stockTable->records[i].info.code, series.get());
}
BENCHMARK(BM_LoadEveryLocalSeries)->Unit(benchmark::kMillisecond);

void BM_PastPricePreScan(benchmark::State& state)
{
    SetUp();
    auto reference = std::make_unique<PriceSeries>();
    auto series = std::make_unique<PriceSeries>();
    LoadDailySeries(kReferenceIndexCode, reference.get());
    const PackedDate referenceDate = reference->count > 0 ? reference->bars[reference->count - 1].date : 0;
    for (auto _ : state) {
        int incomplete = 0;
        for (int i = 0; i < g_stockTable->count; ++i) {
            LoadDailySeries(g_stockTable->records[i].info.code, series.get());
            incomplete += IsHistoryIncomplete(series.get(), reference.get(), referenceDate, 0);
        }
        benchmark::DoNotOptimize(incomplete);
    }
}
BENCHMARK(BM_PastPricePreScan)->Unit(benchmark::kMillisecond);

using Ring = FeedQueue<BrokerQuoteRecord, kQuoteQueueSlots>;

void BM_QuoteRingWithAProducerThread(benchmark::State& state)
{
    auto ring = std::make_unique<Ring>();
    BrokerQuoteRecord record = {};
    for (auto _ : state) {
        std::thread producer([&ring, record] {
            for (int i = 0; i < kRingRecords; ++i)
                if (!PushFeedRecord(*ring, record)) return;
        });
        BrokerQuoteRecord taken;
        for (int i = 0; i < kRingRecords;)
            if (TakeFeedRecord(*ring, &taken)) ++i;
        producer.join();
    }
    state.SetItemsProcessed(state.iterations() * kRingRecords);
}
BENCHMARK(BM_QuoteRingWithAProducerThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QuoteRecordCopiesAlone(benchmark::State& state)
{
    auto slots = std::make_unique<BrokerQuoteRecord[]>(kQuoteQueueSlots);
    BrokerQuoteRecord record = {}, taken;
    for (auto _ : state) {
        for (int i = 0; i < kRingRecords; ++i) {
            slots[i % kQuoteQueueSlots] = record;
            taken = slots[i % kQuoteQueueSlots];
            benchmark::DoNotOptimize(taken);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRingRecords);
}
BENCHMARK(BM_QuoteRecordCopiesAlone)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
