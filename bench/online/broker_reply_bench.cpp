// The broker's reply readers on a market-price reply of 120 codes and on a
// history of 6,000 entries, each beside one plain scan of the same text
// (strlen and a count of the braces). Report the ratios to the scan.
#include "online/BrokerPrices.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Two generators build the reply texts before timing starts, and each text is used by a reader and
// by the shared scan. All four benchmarks report bytes per second of the text's own size, so the
// scan's rate divided by the reader's gives the ratio for that text. The readers fill storage that
// is allocated once and reused in every iteration.
constexpr int kCodes = 120;
constexpr int kHistoryEntries = 6000;

std::string MarketReply()
{
    std::string text = "{\"p_no\":\"3\",\"p_errno\":\"0\",\"aCLMMfdsMarketPrice\":[";
    // The reply's order is the reverse of the request's.
    for (int i = kCodes - 1; i >= 0; --i) {
        const std::string price = std::to_string(1000 + i) + ".5";
        text += "{\"sIssueCode\":\"" + std::to_string(1301 + i) + "\",\"pDPP\":\"" + price + "\",\"pDOP\":\"" + price +
                "\",\"pDHP\":\"" + price + "\",\"pDLP\":\"" + price + "\",\"pDV\":\"1234567\",\"tDPP:T\":\"14:59\"}";
        if (i) text += ",";
    }
    return text + "]}";
}

std::string HistoryReply()
{
    std::string text = "{\"p_errno\":\"0\",\"aCLMMfdsMarketPriceHistory\":[";
    for (int i = 0; i < kHistoryEntries; ++i) {
        // 25 days a month and 300 entries a year give valid, strictly ascending dates without
        // duplicates: i = 325 gives 19910201 and the last, i = 5999, gives 20091225. Weekends are
        // not left out.
        const int date = (1990 + i / 300) * 10000 + (1 + i / 25 % 12) * 100 + 1 + i % 25;
        const std::string price = std::to_string(500 + i % 700);
        text += "{\"sDate\":\"" + std::to_string(date) + "\",\"pDOP\":\"" + price + "\",\"pDHP\":\"" + price +
                "\",\"pDLP\":\"" + price + "\",\"pDPP\":\"" + price + "\",\"pDV\":\"250000\"}";
        if (i + 1 < kHistoryEntries) text += ",";
    }
    return text + "]}";
}

void PlainScan(benchmark::State& state, const std::string& text)
{
    for (auto _ : state) {
        size_t braces = 0;
        const size_t length = strlen(text.c_str());
        // One brace for the reply and one per object: 121 for the market text, 6,001 for the
        // history.
        for (size_t i = 0; i < length; ++i) braces += text[i] == '{';
        benchmark::DoNotOptimize(braces);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The temporary text lives until PlainScan returns, and building it is not timed.
void MarketScan(benchmark::State& state) { PlainScan(state, MarketReply()); }
void HistoryScan(benchmark::State& state) { PlainScan(state, HistoryReply()); }

void MarketRead(benchmark::State& state)
{
    const std::string text = MarketReply();
    std::vector<BrokerQuoteEntry> entries(kCodes);
    for (auto _ : state) {
        for (int i = 0; i < kCodes; ++i) {
            // The entries are reset and given their codes in every iteration, so no run starts
            // with the values of the one before. This small cost is part of the measured time.
            entries[i] = BrokerQuoteEntry{};
            entries[i].code = TextToStockCode(std::to_string(1301 + i).c_str());
        }
        benchmark::DoNotOptimize(ReadMarketPriceReply(text.c_str(), entries.data(), kCodes, PackDate(2026, 12, 1)));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void HistoryRead(benchmark::State& state)
{
    const std::string text = HistoryReply();
    auto series = std::make_unique<PriceSeries>();
    // The history text carries no issue code, so the caller passes one.
    for (auto _ : state) benchmark::DoNotOptimize(ReadPriceHistoryReply(text.c_str(), TextToStockCode("7203"), series.get()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

}  // namespace

BENCHMARK(MarketScan);
BENCHMARK(MarketRead);
BENCHMARK(HistoryScan);
BENCHMARK(HistoryRead);
BENCHMARK_MAIN();
