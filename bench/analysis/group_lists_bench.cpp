// The portable work behind two group list operations: the lines of a
// 5,000-member monitor group with 10,000 trend lines in the table (each
// member's line scans every trend line; reported in ms per fill), and the
// import of a 5,000-line code list, beside the form that tests each line
// for a duplicate by scanning the codes kept so far.
#include "analysis/ExtractConditions.h"
#include "analysis/GroupCodeList.h"
#include "analysis/GroupExtraction.h"
#include "analysis/Groups.h"
#include "analysis/TrendLineTable.h"
#include "stockdb/CsvText.h"
#include "stockdb/PriceCache.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"
#include "stockdb/StockTableFile.h"
#include "stockdb/WholeFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace {

// Equal to the group's member limit, so the monitor group and the imported list are both exactly
// full, and the checks after the loops expect this same count.
constexpr int kStocks = kMaxGroupMembers;
// Two different groups, so the imports write to one while the line fill reads the members of the
// other.
constexpr int kMonitorGroup = 15;
constexpr int kManualGroup = 30;

// Stock k gets the number 1000 + k, packed from its text: 0 gives "1000" and 4999 gives "5999".
// The master records, the group members and the trend lines all take their codes from here, and
// the list text uses the same numbers, so they agree.
PackedStockCode CodeOf(int k)
{
    char text[12];
    snprintf(text, sizeof text, "%d", 1000 + k);
    return TextToStockCode(text);
}

// 5,000 stocks in a fresh folder, a monitor group holding all of them and
// 10,000 watched lines spread over the stocks.
class ListMarket {
public:
    // Built by whichever benchmark asks first and destroyed at exit. The benchmarks call it before
    // their timing loops, so the set-up is not measured.
    static ListMarket& Get()
    {
        static ListMarket market;
        return market;
    }

private:
    ListMarket()
    {
        namespace fs = std::filesystem;
        // The random suffix keeps the folders of two runs apart.
        path_ = (fs::temp_directory_path() / ("velmora-group-lists-bench-" + std::to_string(std::random_device{}()))).string();
        fs::create_directories(path_);
        SetDataRoot(path_.c_str());
        MakeDataRootCurrent();
        if (!InitStockTable() || !InitDailyCache()) exit(1);
        auto master = std::make_unique<StockInfoFile>();
        // Zeroed first, since the loop below sets only some fields of each record.
        memset(master.get(), 0, sizeof(StockInfoFile));
        master->count = kStocks;
        for (int k = 0; k < kStocks; ++k) {
            StockInfoRecord& record = master->records[k];
            record.code = CodeOf(k);
            snprintf(record.name, sizeof record.name, "Stock %d", 1000 + k);
            record.market = 1;
            record.listedMarkets = GetMarketFlag(1);
            record.tradingUnit = 100;
        }
        if (!MergeStockInfo(master.get()) || !AllocateGroupTables()) exit(1);
        StockGroup& group = g_groupTable->groups[kMonitorGroup];
        group.markOperandFlags[0] = group.markOperandFlags[1] = group.markOperandFlags[2] = 1;
        group.sortKey = kSortByCode;
        group.memberCount = kStocks;
        for (int k = 0; k < kStocks; ++k) group.members[k] = CodeOf(k);
        lines_ = std::make_unique<TrendLineTable>();
        memset(lines_.get(), 0, sizeof(TrendLineTable));
        lines_->count = kMaxTrendLines;
        for (int k = 0; k < kMaxTrendLines; ++k) {
            TrendLineRecord& line = lines_->records[k];
            line.code = CodeOf(k % kStocks);
            line.alertKind = 1 + k % 3;
            line.inRange = 1;
            line.hit = k % 2;
        }
        // Only a raw pointer is handed over; lines_ stays the owner, so the destructor has to
        // withdraw it before the table goes.
        SetMonitorLineTable(lines_.get());
        for (int k = 0; k < kStocks; ++k) list_ += std::to_string(1000 + k) + " Stock\r\n";
    }
    // Releases the tables in the reverse order of their set-up. The line table pointer is cleared
    // first, because lines_ itself is freed only after this body ends.
    ~ListMarket()
    {
        SetMonitorLineTable(nullptr);
        FreeGroupTables();
        FreeDailyCache();
        FreeStockTable();
        std::error_code error;
        // Leaves the folder before deleting it, as Windows refuses to remove a current directory.
        // The error_code forms keep a failure from throwing out of the destructor.
        std::filesystem::current_path(std::filesystem::temp_directory_path(), error);
        std::filesystem::remove_all(path_, error);
    }

public:
    std::string path_;
    std::unique_ptr<TrendLineTable> lines_;
    std::string list_;
};

void BM_FillMonitorGroupLines(benchmark::State& state)
{
    // The value is unused, but the call must stay: it fills g_groupTable, which the loop reads.
    ListMarket& market = ListMarket::Get();
    (void)market;
    char line[kGroupListLineBytes];
    for (auto _ : state) {
        for (int m = 0; m < kStocks; ++m) FormatGroupListLine(g_groupTable, kMonitorGroup, m, line, sizeof line);
        benchmark::DoNotOptimize(line);
    }
}
BENCHMARK(BM_FillMonitorGroupLines)->Unit(benchmark::kMillisecond);

void BM_ImportCodeList(benchmark::State& state)
{
    ListMarket& market = ListMarket::Get();
    auto parse = std::make_unique<CodeListParse>();
    for (auto _ : state) {
        ParseCodeList(market.list_.data(), static_cast<int64_t>(market.list_.size()), parse.get());
        ImportCodeListIntoGroup(kManualGroup, *parse);
    }
    // The list has no duplicates, so a correct parse keeps one code per line; checked after the
    // loop, outside the timing.
    if (parse->count != kStocks) state.SkipWithError("not every code was read");
}
BENCHMARK(BM_ImportCodeList)->Unit(benchmark::kMillisecond);

// The duplicate test by a scan of the codes kept so far, line by line.
void BM_ImportCodeListScanningForDuplicates(benchmark::State& state)
{
    ListMarket& market = ListMarket::Get();
    auto codes = std::make_unique<PackedStockCode[]>(kMaxGroupMembers);
    const char* text = market.list_.data();
    const int64_t length = static_cast<int64_t>(market.list_.size());
    int count = 0;
    for (auto _ : state) {
        count = 0;
        for (int64_t start = 0; start < length;) {
            // A last line without a line feed runs to the end of the text. For the first line,
            // "1000 Stock\r\n", the feed is at 11, so the line passed on still ends in '\r' and
            // the next one starts at 12.
            const void* feed = memchr(text + start, '\n', static_cast<size_t>(length - start));
            const int64_t end = feed ? static_cast<const char*>(feed) - text : length;
            PackedStockCode code = 0;
            bool known = false;
            if (ParseLeadingStockCode(text + start, end - start, &code))
                for (int k = 0; k < count && !known; ++k) known = codes[k] == code;
            // A line without a code leaves code at 0 and is skipped, as are duplicates and codes
            // beyond the buffer's limit. With no duplicates in the list no scan ends early: 0 + 1
            // + ... + 4999 = 12,497,500 comparisons per import.
            if (code && !known && count < kMaxGroupMembers) codes[count++] = code;
            start = end + 1;
        }
        SetGroupMembersInOrder(kManualGroup, codes.get(), count);
    }
    if (count != kStocks) state.SkipWithError("not every code was read");
}
BENCHMARK(BM_ImportCodeListScanningForDuplicates)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
