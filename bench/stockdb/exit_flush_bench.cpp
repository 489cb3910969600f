// The exit's write-back of the price cache over the full demo market: every
// stock's series changed in the cache, then FlushDailyCache as the exit calls
// it. Timed in the same iteration against plain writes of the same bytes
// into files of a folder of their own: "ratio_to_plain_write" against open,
// write, fsync and close of each file one after another (the bytes on the
// disk, as the exit promises), "ratio_to_unsynced_write" against open, write
// and close alone.
#include "support/BenchMarket.h"

#include "platform/Platform.h"
#include "stockdb/DailyFile.h"
#include "stockdb/PriceCache.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string s_market;

const std::string& Market()
{
    if (s_market.empty()) s_market = LoadFullDemoMarket("velmora-exit-bench-");
    return s_market;
}

// Every stock's series changed in the cache (stored again as it is); the
// files' byte images are kept for the plain writes.
std::vector<std::vector<char>> ChangeEverySeries()
{
    std::vector<std::vector<char>> images;
    auto series = std::make_unique<PriceSeries>();
    for (int i = 0; i < g_stockTable->count; ++i) {
        const PackedStockCode code = g_stockTable->records[i].info.code;
        LoadDailySeries(code, series.get());
        SaveDailySeries(code, series.get());
        const char* bytes = reinterpret_cast<const char*>(series.get());
        images.emplace_back(bytes, bytes + SeriesFileBytes(series->count));
    }
    return images;
}

double PlainWrites(const std::string& folder, const std::vector<std::vector<char>>& images, bool sync)
{
    Clock::time_point start = Clock::now();
    for (size_t i = 0; i < images.size(); ++i) {
        const std::string path = folder + "/" + std::to_string(i);
        int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (file < 0) return 0;
        bool whole = write(file, images[i].data(), images[i].size()) == static_cast<ssize_t>(images[i].size());
        if (sync) whole = fsync(file) == 0 && whole;
        close(file);
        if (!whole) return 0;
    }
    return SecondsSince(start);
}

void BM_ExitWithEveryChangedSeries(benchmark::State& state)
{
    const std::string folder = Market() + "-plain";
    std::filesystem::create_directories(folder);
    double exitSeconds = 0, plainSeconds = 0, unsyncedSeconds = 0;
    for (auto _ : state) {
        const std::vector<std::vector<char>> images = ChangeEverySeries();
        if (CountDirtyDailySeries() != g_stockTable->count) state.SkipWithError("not every series was changed");
        int32_t firstError = 0;
        Clock::time_point start = Clock::now();
        const int failures = FlushDailyCache(&firstError);
        const double exit = SecondsSince(start);
        if (failures != 0 || CountDirtyDailySeries() != 0) state.SkipWithError("a series was not written");

        const double plain = PlainWrites(folder, images, true);
        const double unsynced = PlainWrites(folder, images, false);
        if (plain <= 0 || unsynced <= 0) state.SkipWithError("a plain write failed");
        state.SetIterationTime(exit);
        exitSeconds += exit;
        plainSeconds += plain;
        unsyncedSeconds += unsynced;
    }
    std::filesystem::remove_all(folder);
    state.counters["ratio_to_plain_write"] = plainSeconds > 0 ? exitSeconds / plainSeconds : 0;
    state.counters["ratio_to_unsynced_write"] = unsyncedSeconds > 0 ? exitSeconds / unsyncedSeconds : 0;
    state.counters["plain_write_ms"] = benchmark::Counter(plainSeconds * 1e3 / static_cast<double>(state.iterations()));
    state.counters["unsynced_write_ms"] =
        benchmark::Counter(unsyncedSeconds * 1e3 / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ExitWithEveryChangedSeries)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (!s_market.empty()) UnloadFullDemoMarket(s_market);
    benchmark::Shutdown();
    return 0;
}
