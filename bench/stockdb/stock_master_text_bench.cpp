// ParseStockMasterText into an empty master with 5,000 rows in reverse code
// order, where each insertion moves every record after it, beside the same
// rows in code order, where each is appended. Report the ratio.
#include "stockdb/TextExports.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

std::string MasterText(bool reverse)
{
    std::string text;
    for (int i = 0; i < kMaxStocks; ++i) {
        const int n = reverse ? kMaxStocks - 1 - i : i;
        char row[128];
        snprintf(row, sizeof row, "%04d,Name %d,reading %d,S%d,1,256,%d,100\r\n", 2000 + n, n, n, n, n % 33);
        text += row;
    }
    return text;
}

void Parse(benchmark::State& state, bool reverse)
{
    const std::string text = MasterText(reverse);
    auto master = std::make_unique<StockInfoFile>();
    for (auto _ : state) {
        master->count = 0;
        ParseStockMasterText(master.get(), text.data(), static_cast<int64_t>(text.size()));
        benchmark::DoNotOptimize(master->count);
    }
}

void BM_MasterTextReverseOrder(benchmark::State& state) { Parse(state, true); }
void BM_MasterTextCodeOrder(benchmark::State& state) { Parse(state, false); }

BENCHMARK(BM_MasterTextReverseOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MasterTextCodeOrder)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
