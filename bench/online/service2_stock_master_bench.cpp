// The stock-master rows of the second data service for 4,000 stocks against
// a 4,000-row day file: the one-pass index of the day file beside the scan
// of the whole day file for every stock.
#include "online/ServiceReplies.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kStocks = 4000;

struct Texts {
    std::string info, day;
};

const Texts& MakeTexts()
{
    static Texts texts;
    if (!texts.info.empty()) return texts;
    for (int i = 0; i < kStocks; ++i) {
        char code[8], line[160];
        snprintf(code, sizeof code, "%04d", 1300 + i);
        snprintf(line, sizeof line, "%s,Company %d,COMPANY%d,1,100,3\r\n", code, i, i);
        texts.info += line;
        // The day file lists the codes in another order.
        snprintf(code, sizeof code, "%04d", 1300 + (i * 7919) % kStocks);
        snprintf(line, sizeof line, "20261204,%s,tp,100,110,90,105,12000\r\n", code);
        texts.day += line;
    }
    return texts;
}

template <bool kScan>
void BM_Service2StockMaster(benchmark::State& state)
{
    const Texts& texts = MakeTexts();
    std::vector<char> out(1 << 20);
    for (auto _ : state) {
        size_t length = 0;
        const auto build = kScan ? BuildService2StockMasterByScan : BuildService2StockMaster;
        const bool built = build(texts.info.data(), texts.info.size(), texts.day.data(), texts.day.size(),
                                 PackDate(2026, 12, 4), out.data(), out.size(), &length);
        benchmark::DoNotOptimize(built);
        benchmark::DoNotOptimize(length);
    }
}
BENCHMARK(BM_Service2StockMaster<false>)->Name("OnePassIndex")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Service2StockMaster<true>)->Name("ScanPerStock")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
