// The stock database over a full market: 5000 stocks, twenty years of
// daily bars. The loaders are timed against a plain read of the same bytes
// in the same run (counter "ratio_to_plain_read"), so the figures say what
// the program adds to the file system's own cost. The files are in the page
// cache after the first pass, for the loaders and the plain reads alike.
#include "demodata/DemoMarket.h"
#include "observers/PlatformTestHooks.h"
#include "platform/Platform.h"
#include "stockdb/PriceCache.h"
#include "stockdb/SeriesBlockPool.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"
#include "stockdb/StockTableFile.h"
#include "stockdb/WholeFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The full demo folder, written once per process into the temporary folder
// and removed at exit.
class DemoFolder {
public:
    static const DemoFolder& Get()
    {
        static DemoFolder folder;
        return folder;
    }
    const std::string& Path() const { return path_; }
    const std::vector<PackedStockCode>& Codes() const { return codes_; }
    double WriteSeconds() const { return writeSeconds_; }

private:
    DemoFolder()
    {
        std::random_device random;
        path_ = (fs::temp_directory_path() / ("velmora-bench-" + std::to_string(random()))).string();
        DemoMarketOptions options;
        options.stocks = kDemoFullStocks;
        DemoMarketSummary summary = {};
        Clock::time_point start = Clock::now();
        if (!WriteDemoMarket(path_.c_str(), options, &summary)) {
            fprintf(stderr, "could not write the demo market into %s\n", path_.c_str());
            exit(1);
        }
        writeSeconds_ = SecondsSince(start);
        fprintf(stderr, "demo market: %d stocks, %lld bars, %.1f MB of DAY files written in %.2f s\n", summary.stocks,
                static_cast<long long>(summary.bars), summary.dayFileBytes / 1e6, writeSeconds_);
        memset(&g_settings, 0, sizeof g_settings);
        SetDataRoot(path_.c_str());
        MakeDataRootCurrent();
        if (!LoadStockTable() || g_stockTable->count != kDemoFullStocks) {
            fprintf(stderr, "the demo stock table did not load\n");
            exit(1);
        }
        for (int i = 0; i < g_stockTable->count; ++i) codes_.push_back(g_stockTable->records[i].info.code);
        InitDailyCache();
    }
    ~DemoFolder()
    {
        FreeDailyCache();
        FreeStockTable();
        std::error_code error;
        fs::current_path(fs::temp_directory_path(), error);
        fs::remove_all(path_, error);
    }

    std::string path_;
    std::vector<PackedStockCode> codes_;
    double writeSeconds_ = 0;
};

std::string NativeFilePath(const std::string& relative)
{
    std::string path = DemoFolder::Get().Path() + "/" + relative;
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// The plain read the loaders are compared with: fopen, fread, fclose.
size_t PlainRead(const std::string& path, void* buffer, size_t size)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return 0;
    size_t got = fread(buffer, 1, size, file);
    fclose(file);
    return got;
}

std::vector<std::string> DailyFilePaths()
{
    std::vector<std::string> paths;
    char relative[kMaxPathBytes];
    for (PackedStockCode code : DemoFolder::Get().Codes()) {
        MakeDailyFilePath(code, relative, sizeof relative);
        paths.push_back(NativeFilePath(relative));
    }
    return paths;
}

// Reports the program's time per iteration and the ratio of its total to
// the total of the plain reads done in the same iterations.
void ReportAgainstPlainRead(benchmark::State& state, double programSeconds, double plainSeconds, int64_t bytes)
{
    state.counters["ratio_to_plain_read"] = plainSeconds > 0 ? programSeconds / plainSeconds : 0;
    state.counters["plain_read_ms"] =
        benchmark::Counter(plainSeconds * 1e3 / static_cast<double>(state.iterations()));
    state.SetBytesProcessed(bytes * static_cast<int64_t>(state.iterations()));
}

// LoadStockTable of the full table (stock.dat, 23,880,008 bytes): the
// allocation of the table, the read, the code check and the sort.
void BM_LoadStockTable(benchmark::State& state)
{
    DemoFolder::Get();
    std::string path = NativeFilePath(kStockTableFile);
    std::vector<char> buffer(sizeof(StockTable));
    double programSeconds = 0, plainSeconds = 0;
    for (auto _ : state) {
        FreeDailyCache();
        FreeStockTable();
        Clock::time_point start = Clock::now();
        bool loaded = LoadStockTable();
        double program = SecondsSince(start);
        benchmark::DoNotOptimize(loaded);

        start = Clock::now();
        size_t got = PlainRead(path, buffer.data(), buffer.size());
        double plain = SecondsSince(start);
        benchmark::DoNotOptimize(got);

        state.SetIterationTime(program);
        programSeconds += program;
        plainSeconds += plain;
        if (!loaded || g_stockTable->count != kDemoFullStocks || got != sizeof(StockTable)) state.SkipWithError("load failed");
    }
    InitDailyCache();
    ReportAgainstPlainRead(state, programSeconds, plainSeconds, sizeof(StockTable));
}
BENCHMARK(BM_LoadStockTable)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

int64_t PlainReadAllDailyFiles(const std::vector<std::string>& paths, PriceSeries* buffer, double* seconds)
{
    int64_t bytes = 0;
    Clock::time_point start = Clock::now();
    for (const std::string& path : paths) bytes += static_cast<int64_t>(PlainRead(path, buffer, sizeof(PriceSeries)));
    *seconds = SecondsSince(start);
    return bytes;
}

// The plain read again, each file into a zeroed block of its own as a cache
// must hold them: the price of 600 MB of fresh memory, without the program.
double PlainReadAllDailyFilesIntoNewBlocks(const std::vector<std::string>& paths)
{
    std::vector<void*> blocks(paths.size());
    Clock::time_point start = Clock::now();
    for (size_t i = 0; i < paths.size(); ++i) {
        blocks[i] = calloc(1, sizeof(PriceSeries));
        if (blocks[i]) PlainRead(paths[i], blocks[i], sizeof(PriceSeries));
    }
    double seconds = SecondsSince(start);
    for (void* block : blocks) free(block);
    return seconds;
}

// Empties the cache; with freshPool its blocks' memory goes back to the
// system too, so that the next fill starts on pages never touched, as the
// program's first fill does.
void EmptyCache(bool freshPool)
{
    FreeDailyCache();
    if (freshPool) ReleaseSeriesPoolIfIdle();
    InitDailyCache();
}

// Times a pass that fills the price cache with every series against both
// plain reads of the same files in the same iteration. The files are read
// once untimed before the pass, so that the pass and the plain reads after
// it all find them in the system's file cache (on a busy machine the cache
// may have dropped them meanwhile, and the first to read would pay the disk).
template <typename FillCache>
void BenchmarkCacheFill(benchmark::State& state, FillCache fillCache, bool freshPool = false)
{
    std::vector<std::string> paths = DailyFilePaths();
    PriceSeries* buffer = static_cast<PriceSeries*>(calloc(1, sizeof(PriceSeries)));
    double programSeconds = 0, plainSeconds = 0, plainBlockSeconds = 0;
    int64_t bytes = 0;
    for (auto _ : state) {
        double warm = 0;
        PlainReadAllDailyFiles(paths, buffer, &warm);
        EmptyCache(freshPool);
        Clock::time_point start = Clock::now();
        fillCache();
        double program = SecondsSince(start);
        bool allCached = CountCachedDailySeries() == static_cast<int>(paths.size());
        FreeDailyCache();
        InitDailyCache();

        double plain = 0;
        bytes = PlainReadAllDailyFiles(paths, buffer, &plain);
        plainBlockSeconds += PlainReadAllDailyFilesIntoNewBlocks(paths);
        state.SetIterationTime(program);
        programSeconds += program;
        plainSeconds += plain;
        if (!allCached) state.SkipWithError("not every series was cached");
    }
    free(buffer);
    state.counters["ratio_to_plain_read_new_blocks"] = plainBlockSeconds > 0 ? programSeconds / plainBlockSeconds : 0;
    state.counters["plain_read_new_blocks_ms"] =
        benchmark::Counter(plainBlockSeconds * 1e3 / static_cast<double>(state.iterations()));
    ReportAgainstPlainRead(state, programSeconds, plainSeconds, bytes);
}

// Every DAY file into an empty cache: 5000 x LoadDailySeries, each reading
// its file and keeping a block.
void BM_LoadDailySeriesAllStocks(benchmark::State& state)
{
    PriceSeries* series = static_cast<PriceSeries*>(calloc(1, sizeof(PriceSeries)));
    BenchmarkCacheFill(state, [series] {
        for (PackedStockCode code : DemoFolder::Get().Codes()) LoadDailySeries(code, series);
    });
    free(series);
}
BENCHMARK(BM_LoadDailySeriesAllStocks)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(5.0);

// The first fill: every DAY file into an empty cache whose pool holds no
// memory yet, so that the fill pays for its fresh pages ("ratio_to_plain_read"
// against the plain read into one buffer).
void BM_FirstFillOfTheCache(benchmark::State& state)
{
    PriceSeries* series = static_cast<PriceSeries*>(calloc(1, sizeof(PriceSeries)));
    BenchmarkCacheFill(
        state, [series] {
            for (PackedStockCode code : DemoFolder::Get().Codes()) LoadDailySeries(code, series);
        },
        true);
    free(series);
}
BENCHMARK(BM_FirstFillOfTheCache)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The batch-run preload: flush and free, then fill the cache in table order.
void BM_PreloadDailySeries(benchmark::State& state)
{
    int batches = 0;
    BenchmarkCacheFill(state, [&batches] { batches = PreloadDailySeries(); });
    state.counters["batches"] = batches;
}
BENCHMARK(BM_PreloadDailySeries)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(5.0);

// Every DAY file through LoadDailySeries with the memory load pretended at
// 95 %, so nothing is cached: the program's own reading path (data root,
// open with retries, size, read, code and count checks, price clamps)
// against the plain read, without the cost of fresh cache memory.
void BM_LoadDailySeriesUncached(benchmark::State& state)
{
    const std::vector<PackedStockCode>& codes = DemoFolder::Get().Codes();
    std::vector<std::string> paths = DailyFilePaths();
    PriceSeries* series = static_cast<PriceSeries*>(calloc(1, sizeof(PriceSeries)));
    g_platformTestHooks.memory = PlatformGetMemoryStatus();
    g_platformTestHooks.memory.loadPercent = 95;
    g_platformTestHooks.memoryOverride = true;
    double programSeconds = 0, plainSeconds = 0;
    int64_t bytes = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        for (PackedStockCode code : codes) LoadDailySeries(code, series);
        double program = SecondsSince(start);

        double plain = 0;
        bytes = PlainReadAllDailyFiles(paths, series, &plain);
        state.SetIterationTime(program);
        programSeconds += program;
        plainSeconds += plain;
        if (CountCachedDailySeries() != 0) state.SkipWithError("a series was cached");
    }
    g_platformTestHooks.memoryOverride = false;
    free(series);
    ReportAgainstPlainRead(state, programSeconds, plainSeconds, bytes);
}
BENCHMARK(BM_LoadDailySeriesUncached)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

// A series served from the cache: the whole-buffer copy.
void BM_LoadDailySeriesCached(benchmark::State& state)
{
    const std::vector<PackedStockCode>& codes = DemoFolder::Get().Codes();
    PriceSeries* series = static_cast<PriceSeries*>(calloc(1, sizeof(PriceSeries)));
    for (PackedStockCode code : codes) LoadDailySeries(code, series);
    size_t next = 0;
    for (auto _ : state) {
        LoadDailySeries(codes[next], series);
        benchmark::DoNotOptimize(series->count);
        next = next + 1 == codes.size() ? 0 : next + 1;
    }
    free(series);
    FreeDailyCache();
    InitDailyCache();
}
BENCHMARK(BM_LoadDailySeriesCached)->Unit(benchmark::kMicrosecond);

// FindStockIndex of every code once per iteration, in table order and in
// a shuffled order; consecutive lookups never hit the one-entry cache.
void BM_FindStockIndex(benchmark::State& state)
{
    std::vector<PackedStockCode> codes = DemoFolder::Get().Codes();
    if (state.range(0)) std::shuffle(codes.begin(), codes.end(), std::mt19937(1));
    int64_t found = 0;
    for (auto _ : state)
        for (PackedStockCode code : codes) found += FindStockIndex(code) >= 0;
    benchmark::DoNotOptimize(found);
    if (found != static_cast<int64_t>(codes.size()) * state.iterations()) state.SkipWithError("a code was not found");
    state.SetItemsProcessed(static_cast<int64_t>(codes.size()) * state.iterations());
    state.counters["time_per_lookup"] = benchmark::Counter(static_cast<double>(codes.size()),
                                                           benchmark::Counter::kIsIterationInvariantRate |
                                                               benchmark::Counter::kInvert);
}
BENCHMARK(BM_FindStockIndex)->ArgName("shuffled")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same code again: the one-entry cache.
void BM_FindStockIndexRepeated(benchmark::State& state)
{
    PackedStockCode code = DemoFolder::Get().Codes()[2500];
    for (auto _ : state) benchmark::DoNotOptimize(FindStockIndex(code));
}
BENCHMARK(BM_FindStockIndexRepeated);

}  // namespace

BENCHMARK_MAIN();
