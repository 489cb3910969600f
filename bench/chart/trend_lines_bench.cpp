// The trend-line table: loading and saving a full tline.dat beside a plain
// read and write of the same 1,240,008 bytes; removing 5,000 selected lines
// of 10,000 in one pass beside the removal one line at a time; and the
// alert check of 10,000 watch lines over the full demo market (per line:
// see the items-per-second counter, whose inverse is the time of a line).
#include "support/BenchMarket.h"
#include "support/ThreadClock.h"

#include "analysis/Groups.h"
#include "chart/TrendLineAlerts.h"
#include "chart/TrendLines.h"
#include "stockdb/MarketCalendar.h"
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

namespace fs = std::filesystem;

void FillTable(TrendLineTable* table, int count, uint32_t seed)
{
    std::mt19937 random(seed);
    memset(table, 0, sizeof *table);
    for (int i = 0; i < count; ++i) {
        TrendLineRecord& line = table->records[table->count++];
        line.code = PackCode('1', '3', '0', static_cast<char>('0' + i % 10));
        line.date1 = PackDate(2020 + static_cast<int>(random() % 4), 1 + static_cast<int>(random() % 12), 10);
        line.date2 = PackDate(2024, 1 + static_cast<int>(random() % 12), 20);
        line.value1 = 1000 + static_cast<int32_t>(random() % 1000);
        line.value2 = 1000 + static_cast<int32_t>(random() % 1000);
        line.penWidth = 2;
        line.buyRung = i % 50 == 0 ? 1 + i / 50 % 10 : 0;
    }
}

// A temporary data folder holding a full tline.dat.
class FileFolder {
public:
    static FileFolder& Get()
    {
        static FileFolder folder;
        return folder;
    }
    std::string path;

private:
    FileFolder()
    {
        std::random_device random;
        path = (fs::temp_directory_path() / ("velmora-tline-bench-" + std::to_string(random()))).string();
        fs::create_directories(path);
        SetDataRoot(path.c_str());
        MakeDataRootCurrent();
        auto table = std::make_unique<TrendLineTable>();
        FillTable(table.get(), kMaxTrendLines, 1);
        if (WriteWholeFile(kTrendLineFile, table.get(), sizeof *table) != 0) exit(1);
    }
    ~FileFolder()
    {
        std::error_code error;
        fs::current_path(fs::temp_directory_path(), error);
        fs::remove_all(path, error);
    }
};

void BM_LoadTrendLines(benchmark::State& state)
{
    FileFolder::Get();
    for (auto _ : state) {
        if (!LoadTrendLines() || g_trendLines->count != kMaxTrendLines) state.SkipWithError("not loaded");
        benchmark::DoNotOptimize(g_trendLines->records[0]);
    }
    FreeTrendLineTables();
}
BENCHMARK(BM_LoadTrendLines)->Unit(benchmark::kMillisecond);

void BM_PlainRead(benchmark::State& state)
{
    FileFolder::Get();
    std::vector<uint8_t> bytes(sizeof(TrendLineTable));
    for (auto _ : state) {
        FILE* file = fopen("tline.dat", "rb");
        if (!file || fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) state.SkipWithError("not read");
        if (file) fclose(file);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

void BM_SaveTrendLines(benchmark::State& state)
{
    FileFolder::Get();
    if (!LoadTrendLines()) state.SkipWithError("not loaded");
    for (auto _ : state)
        if (SaveTrendLines() != 0) state.SkipWithError("not saved");
    FreeTrendLineTables();
}
BENCHMARK(BM_SaveTrendLines)->Unit(benchmark::kMillisecond);

// The file and its three backups written plainly: what a save writes.
void BM_PlainWriteFourTimes(benchmark::State& state)
{
    FileFolder::Get();
    std::vector<uint8_t> bytes(sizeof(TrendLineTable), 7);
    for (auto _ : state) {
        for (const char* name : {"plain.dat", "plain1.dat", "plain2.dat", "plain3.dat"}) {
            FILE* file = fopen(name, "wb");
            if (!file || fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) state.SkipWithError("not written");
            if (file) fclose(file);
        }
    }
}
BENCHMARK(BM_PlainWriteFourTimes)->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------ deletion

// 10,000 lines, every other one selected.
std::unique_ptr<TrendLineTable> HalfSelected()
{
    auto table = std::make_unique<TrendLineTable>();
    FillTable(table.get(), kMaxTrendLines, 2);
    for (int i = 0; i < kMaxTrendLines; i += 2) table->records[i].selected = 1;
    table->selectedCount = kMaxTrendLines / 2;
    return table;
}

// The removal of the selected lines one at a time, each moving every line
// after it down by one place.
void RemoveOneAtATime(TrendLineTable* table)
{
    int32_t i = 0;
    while (i < table->count) {
        TrendLineRecord& line = table->records[i];
        if (!line.selected) {
            ++i;
            continue;
        }
        for (int32_t j = 0; j < table->count; ++j) {
            TrendLineRecord& other = table->records[j];
            if (other.code != line.code) continue;
            if (line.buyRung > 0 && other.buyRung > line.buyRung) --other.buyRung;
            if (line.shortRung > 0 && other.shortRung > line.shortRung) --other.shortRung;
        }
        memmove(&table->records[i], &table->records[i + 1], sizeof(TrendLineRecord) * (table->count - 1 - i));
        --table->count;
    }
}

void BM_DeleteHalfOnePass(benchmark::State& state)
{
    const auto source = HalfSelected();
    auto table = std::make_unique<TrendLineTable>();
    for (auto _ : state) {
        state.PauseTiming();
        memcpy(table.get(), source.get(), sizeof *table);
        state.ResumeTiming();
        RemoveSelectedTrendLines(table.get(), nullptr, nullptr);
        benchmark::DoNotOptimize(table->count);
    }
}
BENCHMARK(BM_DeleteHalfOnePass)->Unit(benchmark::kMillisecond);

void BM_DeleteHalfOneAtATime(benchmark::State& state)
{
    const auto source = HalfSelected();
    auto table = std::make_unique<TrendLineTable>();
    for (auto _ : state) {
        state.PauseTiming();
        memcpy(table.get(), source.get(), sizeof *table);
        state.ResumeTiming();
        RemoveOneAtATime(table.get());
        benchmark::DoNotOptimize(table->count);
    }
}
BENCHMARK(BM_DeleteHalfOneAtATime)->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------ alerts

// The full demo market, the factory groups, and 10,000 watch lines of
// every kind on stocks across the market, ending after their stock's last
// date so that they are in range.
class AlertMarket {
public:
    static AlertMarket& Get()
    {
        static AlertMarket market;
        return market;
    }

private:
    AlertMarket() : path_(LoadFullDemoMarket("velmora-alert-bench-"))
    {
        if (!AllocateGroupTables() || !AllocTrendLineTables()) exit(1);
        ResetGroups(g_groupTable, 0, kGroupCount - 1);
        std::mt19937 random(3);
        for (int i = 0; i < kMaxTrendLines; ++i) {
            const StockRecord& stock = g_stockTable->records[random() % g_stockTable->count];
            TrendLineRecord& line = g_trendLines->records[g_trendLines->count++];
            line.code = stock.info.code;
            line.date1 = AddBusinessDays(stock.lastBar.date, -20);
            line.date2 = AddBusinessDays(stock.lastBar.date, 20);
            line.value1 = stock.lastBar.close - 50;
            line.value2 = stock.lastBar.close + 50;
            line.paneKind = static_cast<int16_t>(i % kPaneKindCount);
            line.period = i % 3;
            line.alertKind = 1 + i % 3;
            line.subLineMask = 7;
            line.penWidth = 2;
        }
    }
    ~AlertMarket()
    {
        FreeTrendLineTables();
        FreeGroupTables();
        UnloadFullDemoMarket(path_);
    }
    std::string path_;
};

// CPU seconds of one check of every line, the groups updated or left out
// (the check runs on the calling thread; its CPU time keeps the ratio on a
// loaded machine).
double SecondsOfAlertCheck(bool withGroups)
{
    GroupTable* groups = g_groupTable;
    if (!withGroups) g_groupTable = nullptr;
    const double start = ThreadSeconds();
    CheckAllTrendLineAlerts();
    const double seconds = ThreadSeconds() - start;
    g_groupTable = groups;
    return seconds;
}

// "ratio_to_without_groups": the check with the groups' update beside the
// lines alone, in the same run.
void BM_CheckAllTrendLineAlerts(benchmark::State& state)
{
    AlertMarket::Get();
    double with = 0.0, without = 0.0;
    for (auto _ : state) {
        without += SecondsOfAlertCheck(false);
        const double once = SecondsOfAlertCheck(true);
        with += once;
        state.SetIterationTime(once);
    }
    state.SetItemsProcessed(state.iterations() * kMaxTrendLines);
    state.counters["ratio_to_without_groups"] = with / without;
}
BENCHMARK(BM_CheckAllTrendLineAlerts)->UseManualTime()->Unit(benchmark::kMillisecond);

// The lines alone: the groups' update after each stock left out.
void BM_CheckAllTrendLineAlertsWithoutGroups(benchmark::State& state)
{
    AlertMarket::Get();
    GroupTable* groups = g_groupTable;
    g_groupTable = nullptr;
    for (auto _ : state) CheckAllTrendLineAlerts();
    g_groupTable = groups;
    state.SetItemsProcessed(state.iterations() * kMaxTrendLines);
}
BENCHMARK(BM_CheckAllTrendLineAlertsWithoutGroups)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
