// The stock master text of a full market: 5000 "vmvs" rows and 4000 rows of
// other kinds and markets for the same codes (9000 rows), in a fresh data
// folder with an empty stock table.
//   BM_ProcessStockMasterText  the whole processing: both passes, the
//                              writing of stockinf.dat and of the processed
//                              copy, and the merge into the stock table;
//   BM_SplitRowsAlone          the parse alone: every row split into its
//                              fields, nothing looked up or written;
//   BM_NaiveListedMarketsPass  what a second pass that searched the records
//                              row by row would cost (rows x records).
#include "stockdb/CsvText.h"
#include "stockdb/InfoTextImport.h"
#include "stockdb/PriceCache.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"
#include "stockdb/WholeFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kStocks = 5000;
constexpr int kExtraRows = 4000;
constexpr int kRowFields = 9;

std::string CodeOf(int i)
{
    char code[8];
    snprintf(code, sizeof code, "%04d", 1300 + i);
    return code;
}

const std::string& MasterText()
{
    static const std::string text = [] {
        static const char* const kMarkets[] = {"tp", "ts", "tg", "n", "q", "j"};
        std::string out = "20261211,0\r\n";
        for (int i = 0; i < kStocks; ++i)
            out += CodeOf(i) + "," + kMarkets[i % 6] + ",vmvs,kana" + std::to_string(i) + ",Name " + std::to_string(i) +
                   ",N" + std::to_string(i) + "," + std::to_string(50 + i % 3000) + ",x,100\r\n";
        for (int i = 0; i < kExtraRows; ++i)
            out += CodeOf(i * 7 % kStocks) + "," + kMarkets[(i + 1) % 6] + ",etf,k,N,N,0,x,1\r\n";
        return out;
    }();
    return text;
}

void EnsureFolder()
{
    static std::string path;
    if (!path.empty()) return;
    std::random_device random;
    path = (fs::temp_directory_path() / ("velmora-master-bench-" + std::to_string(random()))).string();
    fs::create_directories(path + "/BASEDATA");
    fs::create_directories(path + "/DAY");
    SetDataRoot(path.c_str());
    MakeDataRootCurrent();
    memset(&g_settings, 0, sizeof g_settings);
    if (!InitStockTable() || !InitDailyCache()) exit(1);
}

void BM_ProcessStockMasterText(benchmark::State& state)
{
    EnsureFolder();
    std::vector<char> text(MasterText().begin(), MasterText().end());
    for (auto _ : state) {
        state.PauseTiming();
        memcpy(text.data(), MasterText().data(), text.size());
        state.ResumeTiming();
        if (ProcessStockMasterText(text.data(), static_cast<int64_t>(text.size()), true) != 1) state.SkipWithError("refused");
    }
    state.counters["stocks"] = g_stockTable->count;
}
BENCHMARK(BM_ProcessStockMasterText)->Unit(benchmark::kMillisecond);

void BM_SplitRowsAlone(benchmark::State& state)
{
    const std::string& text = MasterText();
    const int64_t length = static_cast<int64_t>(text.size());
    char field[256];
    for (auto _ : state) {
        int64_t pos = 0, rows = 0;
        do {
            for (int f = 0; f < kRowFields; ++f) ReadCsvField(text.data(), length, &pos, field, sizeof field);
            ++rows;
        } while (NextCsvLine(text.data(), length, &pos) >= 0);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_SplitRowsAlone)->Unit(benchmark::kMillisecond);

void BM_NaiveListedMarketsPass(benchmark::State& state)
{
    const std::string& text = MasterText();
    const int64_t length = static_cast<int64_t>(text.size());
    std::vector<uint32_t> codes(kStocks);
    std::vector<uint16_t> bits(kStocks);
    for (int i = 0; i < kStocks; ++i) codes[i] = TextToStockCode(CodeOf(i).c_str());
    char field[256];
    for (auto _ : state) {
        int64_t pos = 0;
        do {
            ReadCsvField(text.data(), length, &pos, field, sizeof field);
            const uint32_t code = TextToStockCode(field);
            for (int r = 0; r < kStocks; ++r)
                if (codes[r] == code) bits[r] |= 1;
        } while (NextCsvLine(text.data(), length, &pos) >= 0);
        benchmark::DoNotOptimize(bits.data());
    }
}
BENCHMARK(BM_NaiveListedMarketsPass)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
