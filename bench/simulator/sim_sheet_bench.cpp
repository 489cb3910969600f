// The result sheet's file and the all-trades sort at their largest: open
// and save of a 10,000-trade sheet (2,587,624 bytes) in a temporary
// folder, and the sort of 10,000 trades by a value column, each beside the
// selection sort that orders the same keys one output row at a time
// ("ratio_to_selection"). The sheet's trades run over 2,000 stocks of a
// stock table made in the folder.
#include "platform/Platform.h"
#include "simulator/SimSheetFile.h"
#include "simulator/TradeGrid.h"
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

// Codes run from 1300 to 1300 + 2000 - 1 = 3299, so each stays at four digits. FullSheet draws its
// record indexes below this same count.
constexpr int kStocks = 2000;
constexpr int kValueColumn = 16;   // the trading value: keys above 32 bits

using Clock = std::chrono::steady_clock;
double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// NewSheet takes its memory from calloc, so it must go back through free; the default deleter of
// unique_ptr would call delete on it.
struct SheetDeleter {
    void operator()(SimSheet* sheet) const { free(sheet); }
};
using SheetBuffer = std::unique_ptr<SimSheet, SheetDeleter>;
// The trades lie inside the struct, which makes a sheet megabytes large, so it is kept on the
// heap. calloc hands it over zeroed.
SheetBuffer NewSheet() { return SheetBuffer(static_cast<SimSheet*>(calloc(1, sizeof(SimSheet)))); }

class Folder {
public:
    // The folder and its stock table are built on the first call and shared by both benchmarks;
    // the static's destructor removes the folder at normal program exit.
    static Folder& Get()
    {
        static Folder folder;
        return folder;
    }
    ~Folder()
    {
        // With an error_code, remove_all reports a failed removal there instead of throwing a
        // filesystem error out of the destructor.
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    const std::string& Path() const { return path_; }

private:
    Folder()
    {
        std::random_device random;
        path_ = (std::filesystem::temp_directory_path() / ("velmora-simsheet-bench-" + std::to_string(random()))).string();
        std::filesystem::create_directories(path_ + "/DAY");
        std::filesystem::create_directories(path_ + "/BASEDATA");
        // The root is set before it is made current and before the table and cache are
        // initialised.
        SetDataRoot(path_.c_str());
        if (!MakeDataRootCurrent() || !InitStockTable() || !InitDailyCache()) exit(1);
        auto master = std::make_unique<StockInfoFile>();
        memset(master.get(), 0, sizeof(StockInfoFile));
        master->count = kStocks;
        for (int i = 0; i < kStocks; ++i) {
            char code[8];
            snprintf(code, sizeof code, "%04d", 1300 + i);
            master->records[i].code = TextToStockCode(code);
            snprintf(master->records[i].name, sizeof master->records[i].name, "Stock %s", code);
            master->records[i].market = 1;
            master->records[i].tradingUnit = 100;
        }
        // The merge puts the made stocks into g_stockTable, where FullSheet reads their codes.
        if (!MergeStockInfo(master.get())) exit(1);
    }
    std::string path_;
};

SheetBuffer FullSheet()
{
    // Called only for its side effect: the stock table must be filled before the loop reads codes
    // from it.
    Folder::Get();
    SheetBuffer sheet = NewSheet();
    InitSimSheet(sheet.get(), 1000000);
    sheet->itemsPerTimeframe = kItemsPerTimeframe;
    // The fixed seed gives every call the same trades, so runs stay comparable.
    std::mt19937 random(7);
    for (int i = 0; i < kMaxSheetTrades; ++i) {
        TradeRecord& trade = sheet->trades[i];
        trade.code = g_stockTable->records[random() % kStocks].info.code;
        trade.entryPrice = 100 + static_cast<int32_t>(random() % 5000);
        trade.exitPrice = 100 + static_cast<int32_t>(random() % 5000);
        trade.shares = 100;
        // The 100 is the share count set above. Prices lie in 100..5099, so the profit stays
        // within 4999 * 100 = 499,900 either way.
        trade.profit = (trade.exitPrice - trade.entryPrice) * 100;
        // The largest value is 99,999 * 1.0e5 = 9,999,900,000, beyond what 32 bits hold.
        for (double& value : trade.conditionValues) value = static_cast<double>(random() % 100000) * 1.0e5;
    }
    sheet->tradeCount = kMaxSheetTrades;
    return sheet;
}

// The selection sort of the same keys: for each output row, the first
// unplaced trade with the smallest key.
void SelectionSort(SimSheet* sheet, SimSheet* scratch, std::vector<double>* keys, int column)
{
    const int count = sheet->tradeCount;
    // The output overwrites sheet->trades from the front, so the rows are picked from this copy.
    // The keys, too, are all taken before the first overwrite.
    memcpy(scratch->trades, sheet->trades, sizeof(TradeRecord) * count);
    for (int i = 0; i < count; ++i) {
        (*keys)[i] = TradeSortKey(*sheet, column, i);
        // In the scratch copy, selected serves as the mark of a row already placed.
        scratch->trades[i].selected = 0;
    }
    for (int out = 0; out < count; ++out) {
        int best = -1;
        double bestKey = 0;
        for (int i = 0; i < count; ++i) {
            if (scratch->trades[i].selected) continue;
            // The strict comparison keeps the earlier of two equal keys: keys 5, 3, 3 come out as
            // rows 1, 2, 0. The first unplaced row is taken whatever its key, so the starting
            // bestKey is never compared.
            if (best < 0 || (*keys)[i] < bestKey) {
                best = i;
                bestKey = (*keys)[i];
            }
        }
        // Copied before the mark is set, so the output row carries selected as 0.
        sheet->trades[out] = scratch->trades[best];
        scratch->trades[best].selected = 1;
    }
}

void BM_OpenTenThousandTrades(benchmark::State& state)
{
    SheetBuffer sheet = FullSheet();
    const std::string path = Folder::Get().Path() + "/full.tsx";
    if (WriteSimSheetFile(path.c_str(), *sheet) != 0) state.SkipWithError("cannot write the sheet");
    SheetBuffer back = NewSheet();
    double openSeconds = 0, saveSeconds = 0;
    int rounds = 0;
    for (auto _ : state) {
        const Clock::time_point open = Clock::now();
        // The clearing of the buffer counts as part of the open time.
        memset(back.get(), 0, sizeof(SimSheet));
        if (ReadSimSheetFile(path.c_str(), back.get()) != SimSheetRead::Loaded) state.SkipWithError("cannot read");
        openSeconds += SecondsSince(open);
        const Clock::time_point save = Clock::now();
        // Saves the sheet just read over the same file, which the next round then opens.
        if (WriteSimSheetFile(path.c_str(), *back) != 0) state.SkipWithError("cannot save");
        saveSeconds += SecondsSince(save);
        ++rounds;
    }
    state.counters["open_ms"] = openSeconds * 1000.0 / rounds;
    state.counters["save_ms"] = saveSeconds * 1000.0 / rounds;
    state.counters["open_to_save"] = openSeconds / saveSeconds;
}
BENCHMARK(BM_OpenTenThousandTrades)->Unit(benchmark::kMillisecond);

void BM_SortTenThousandTrades(benchmark::State& state)
{
    SheetBuffer original = FullSheet();
    SheetBuffer sheet = NewSheet(), scratch = NewSheet();
    std::vector<double> keys(kMaxSheetTrades);
    double sortSeconds = 0, selectionSeconds = 0;
    int rounds = 0;
    for (auto _ : state) {
        // Every round starts from the unsorted trades; without this the second round would sort
        // rows already in order.
        memcpy(sheet.get(), original.get(), sizeof(SimSheet));
        const Clock::time_point sort = Clock::now();
        SortTradesBy(sheet.get(), kValueColumn, true);
        sortSeconds += SecondsSince(sort);
        // Keeps the selection sort out of the library's own timing; selectionSeconds is still
        // measured with the separate clock.
        state.PauseTiming();
        memcpy(sheet.get(), original.get(), sizeof(SimSheet));
        const Clock::time_point selection = Clock::now();
        SelectionSort(sheet.get(), scratch.get(), &keys, kValueColumn);
        selectionSeconds += SecondsSince(selection);
        state.ResumeTiming();
        ++rounds;
    }
    state.counters["sort_ms"] = sortSeconds * 1000.0 / rounds;
    // Both totals cover the same rounds, so their number cancels out. Below 1, SortTradesBy is the
    // faster.
    state.counters["ratio_to_selection"] = sortSeconds / selectionSeconds;
}
// The count is fixed because the library would otherwise choose it from the timed part alone, and
// repeat the long paused selection sort as often.
BENCHMARK(BM_SortTenThousandTrades)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
