// Backup and restore of the full demo market beside `cp -r` of the same
// two folders (and beside `cp -r` followed by `sync`, the least a durable
// copy costs, in one run: "ratio_to_cp_sync"), and the maintenance walks over 5,000 stocks with the price
// cache empty (range 0) and full (range 1): stocks per second.
#include "support/BenchMarket.h"

#include "stockdb/Backups.h"
#include "stockdb/DataMaintenance.h"
#include "stockdb/PriceCache.h"
#include "stockdb/SeriesBlockPool.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

std::string s_market;
std::string s_backupRoot;

const std::string& Market()
{
    if (s_market.empty()) {
        s_market = LoadFullDemoMarket("velmora-backup-bench-");
        s_backupRoot = s_market + "-backups";
        std::filesystem::create_directories(s_backupRoot);
        setenv(kBackupRootVariable, s_backupRoot.c_str(), 1);
    }
    return s_market;
}

void BM_BackupFullMarket(benchmark::State& state)
{
    const std::string& market = Market();
    char path[260];
    for (auto _ : state) {
        if (CreateBackup(market.c_str(), path, sizeof path, nullptr) != BackupOutcome::Made) state.SkipWithError("backup");
        state.PauseTiming();
        std::filesystem::remove_all(path);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BackupFullMarket)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_CpOfTheSameFolders(benchmark::State& state)
{
    const std::string& market = Market();
    const std::string target = s_backupRoot + "/cp";
    const std::string command = "mkdir -p '" + target + "' && cp -r '" + market + "/DAY' '" + market + "/BASEDATA' '" + target + "'";
    for (auto _ : state) {
        if (system(command.c_str()) != 0) state.SkipWithError("cp");
        state.PauseTiming();
        std::filesystem::remove_all(target);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CpOfTheSameFolders)->Iterations(2)->Unit(benchmark::kMillisecond);

double SecondsOf(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration times the backup, every file of which is on the disk when
// it returns, and then `cp -r` of the same folders followed by `sync`. An
// untimed `sync` before each leaves neither paying for the other's writes.
void BM_BackupAgainstCpAndSync(benchmark::State& state)
{
    const std::string& market = Market();
    const std::string target = s_backupRoot + "/cp";
    const std::string copy = "mkdir -p '" + target + "' && cp -r '" + market + "/DAY' '" + market + "/BASEDATA' '" + target + "' && sync";
    char path[260];
    double backupSeconds = 0, copySeconds = 0;
    for (auto _ : state) {
        if (system("sync") != 0) state.SkipWithError("sync");
        auto start = std::chrono::steady_clock::now();
        if (CreateBackup(market.c_str(), path, sizeof path, nullptr) != BackupOutcome::Made) state.SkipWithError("backup");
        const double backup = SecondsOf(start);
        if (system("sync") != 0) state.SkipWithError("sync");
        start = std::chrono::steady_clock::now();
        if (system(copy.c_str()) != 0) state.SkipWithError("cp");
        const double copied = SecondsOf(start);
        std::filesystem::remove_all(path);
        std::filesystem::remove_all(target);
        state.SetIterationTime(backup);
        backupSeconds += backup;
        copySeconds += copied;
    }
    state.counters["ratio_to_cp_sync"] = copySeconds > 0 ? backupSeconds / copySeconds : 0;
    state.counters["cp_sync_ms"] = benchmark::Counter(copySeconds * 1e3 / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_BackupAgainstCpAndSync)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RestoreFullMarket(benchmark::State& state)
{
    const std::string& market = Market();
    char path[260];
    if (CreateBackup(market.c_str(), path, sizeof path, nullptr) != BackupOutcome::Made) state.SkipWithError("backup");
    for (auto _ : state)
        if (RestoreBackup(path, market.c_str(), nullptr) != RestoreOutcome::Restored) state.SkipWithError("restore");
    std::filesystem::remove_all(path);
}
BENCHMARK(BM_RestoreFullMarket)->Iterations(2)->Unit(benchmark::kMillisecond);

void PrepareCache(bool full)
{
    FlushAndFreeDailyCache();
    if (full) PreloadDailySeries();
}

// Nothing lies after the far date, so every run reads and keeps every stock.
void BM_RemoveFutureRecords(benchmark::State& state)
{
    Market();
    auto work = std::make_unique<PriceSeries>();
    PrepareCache(state.range(0) != 0);
    for (auto _ : state) {
        if (state.range(0) == 0) {
            state.PauseTiming();
            PrepareCache(false);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(RemoveFutureRecordsOfAll(PackDate(2999, 12, 31), work.get(), nullptr, nullptr));
    }
    state.SetItemsProcessed(state.iterations() * g_stockTable->count);
}
BENCHMARK(BM_RemoveFutureRecords)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A date of no bar: each run reads and scans every stock.
void BM_DeleteRecordsOfDate(benchmark::State& state)
{
    Market();
    auto work = std::make_unique<PriceSeries>();
    PrepareCache(state.range(0) != 0);
    for (auto _ : state) {
        if (state.range(0) == 0) {
            state.PauseTiming();
            PrepareCache(false);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(DeleteRecordsOfDateOfAll(PackDate(1990, 2, 31), work.get(), nullptr, nullptr));
    }
    state.SetItemsProcessed(state.iterations() * g_stockTable->count);
}
BENCHMARK(BM_DeleteRecordsOfDate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The figure of the cache's first fill in the maintenance walk: each
// iteration removes the future records (none) with the cache empty and its
// pool holding no memory, then runs the read-and-scan walk of a deletion of
// a date without bars with the cache empty again ("ratio_to_delete_walk").
// An untimed walk first brings the files into the system's file cache, so
// that neither timed walk pays the disk for them.
void BM_RemoveFutureRecordsAgainstDeleteWalk(benchmark::State& state)
{
    Market();
    auto work = std::make_unique<PriceSeries>();
    double removeSeconds = 0, deleteSeconds = 0;
    for (auto _ : state) {
        PrepareCache(false);
        DeleteRecordsOfDateOfAll(PackDate(1990, 2, 31), work.get(), nullptr, nullptr);
        PrepareCache(false);
        ReleaseSeriesPoolIfIdle();
        auto start = std::chrono::steady_clock::now();
        const MaintenanceRun removed = RemoveFutureRecordsOfAll(PackDate(2999, 12, 31), work.get(), nullptr, nullptr);
        const double remove = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        PrepareCache(false);
        start = std::chrono::steady_clock::now();
        const MaintenanceRun deleted = DeleteRecordsOfDateOfAll(PackDate(1990, 2, 31), work.get(), nullptr, nullptr);
        const double scan = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (removed.stocksChanged != 0 || deleted.stocksChanged != 0) state.SkipWithError("a stock was changed");
        state.SetIterationTime(remove);
        removeSeconds += remove;
        deleteSeconds += scan;
    }
    state.counters["ratio_to_delete_walk"] = deleteSeconds > 0 ? removeSeconds / deleteSeconds : 0;
    state.counters["delete_walk_ms"] = benchmark::Counter(deleteSeconds * 1e3 / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_RemoveFutureRecordsAgainstDeleteWalk)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (!s_market.empty()) {
        UnloadFullDemoMarket(s_market);
        std::filesystem::remove_all(s_backupRoot);
    }
    benchmark::Shutdown();
    return 0;
}
