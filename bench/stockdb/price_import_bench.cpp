// The price import over a full market: the demo market's 5000 stocks with
// twenty years of daily bars, one month archive (every stock on every
// trading day of December 2026) and one day archive (2027-01-04), both
// made here in the layout of the data service's price lists.
//   BM_ParsePriceList        the parse of a list into the month slots alone;
//   BM_ReadPriceZipFile      unzip, parse and merge into every stock, with
//                            the writing of every changed series;
//   BM_LoadAndSaveEverySeries  the price cache's part of that alone: every
//                            series loaded, saved and written unchanged;
//   BM_ReadDownloadedPriceZips  the whole run over TMPDOWN: the cache
//                            preload, the merge of each window and the
//                            recomputation of every stock.
// Every iteration starts from the same files: the bars an import appended
// are cut off again outside the timed part.
#include "analysis/AdvanceDecline.h"
#include "demodata/DemoMarket.h"
#include "stockdb/MarketCalendar.h"
#include "stockdb/PriceCache.h"
#include "stockdb/PriceImport.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"
#include "stockdb/StockTableFile.h"
#include "stockdb/WholeFile.h"

#include <benchmark/benchmark.h>
#include "app/PriceImportRun.h"
#include "fixtures/ZipWriter.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

const char* MarketLetters(int market)
{
    static const char* const kLetters[] = {"t1", "tp", "ts", "tg", "t", "n", "i", "t1", "t2", "m", "q", "o", "j"};
    return market >= 1 && market <= 12 ? kLetters[market] : kLetters[0];
}

struct PriceList {
    std::string name;       // the archive's file name, relative to the data root
    std::string text;
    int lines = 0;
};

class ImportFolder {
public:
    static ImportFolder& Get()
    {
        static ImportFolder folder;
        return folder;
    }
    const PriceList& Month() const { return month_; }
    const PriceList& Day() const { return day_; }

    // Every DAY file back to its size before any import, the cache empty.
    void RestoreDayFiles()
    {
        FreeDailyCache();
        InitDailyCache();
        for (size_t i = 0; i < dayPaths_.size(); ++i) {
            std::error_code error;
            if (fs::file_size(dayPaths_[i], error) == static_cast<uintmax_t>(daySizes_[i])) continue;
            fs::resize_file(dayPaths_[i], static_cast<uintmax_t>(daySizes_[i]), error);
            std::fstream file(dayPaths_[i], std::ios::in | std::ios::out | std::ios::binary);
            int32_t count = static_cast<int32_t>((daySizes_[i] - 8) / 24);
            file.seekp(4);
            file.write(reinterpret_cast<const char*>(&count), 4);
        }
    }
    std::string NativePath(const std::string& relative) const
    {
        std::string path = path_ + "/" + relative;
        for (char& c : path)
            if (c == '\\') c = '/';
        return path;
    }

private:
    ImportFolder()
    {
        std::random_device random;
        path_ = (fs::temp_directory_path() / ("velmora-import-bench-" + std::to_string(random()))).string();
        DemoMarketOptions options;
        options.stocks = kDemoFullStocks;
        Clock::time_point start = Clock::now();
        if (!WriteDemoMarket(path_.c_str(), options)) Fail("could not write the demo market");
        fprintf(stderr, "demo market of %d stocks written in %.1f s\n", kDemoFullStocks, SecondsSince(start));
        SetDataRoot(path_.c_str());
        MakeDataRootCurrent();
        LoadSettings();
        if (!InitDailyCache() || !LoadStockTable() || g_stockTable->count != kDemoFullStocks) Fail("the table did not load");
        if (!InitAdvanceDecline()) Fail("no advance/decline buffers");
        fs::create_directories(path_ + "/TMPDOWN");
        fs::create_directories(path_ + "/archives");
        RememberDayFiles();
        MakePriceLists();
    }
    ~ImportFolder()
    {
        FreeAdvanceDecline();
        FreeDailyCache();
        FreeStockTable();
        std::error_code error;
        fs::current_path(fs::temp_directory_path(), error);
        fs::remove_all(path_, error);
    }
    [[noreturn]] static void Fail(const char* what)
    {
        fprintf(stderr, "price import bench: %s\n", what);
        exit(1);
    }

    void RememberDayFiles()
    {
        char relative[kMaxPathBytes];
        for (int i = 0; i < g_stockTable->count; ++i) {
            MakeDailyFilePath(g_stockTable->records[i].info.code, relative, sizeof relative);
            dayPaths_.push_back(NativePath(relative));
            std::error_code error;
            daySizes_.push_back(static_cast<int64_t>(fs::file_size(dayPaths_.back(), error)));
        }
    }

    // A random walk from every stock's last close over the given days.
    PriceList MakeList(const char* name, const std::vector<PackedDate>& days, uint32_t seed)
    {
        PriceList list;
        list.name = std::string("archives\\") + name;
        list.text = "date,code,market,open,high,low,close,volume\r\n";
        std::mt19937 random(seed);
        PriceSeries* series = static_cast<PriceSeries*>(calloc(1, sizeof(PriceSeries)));
        for (int i = 0; i < g_stockTable->count; ++i) {
            const StockRecord& record = g_stockTable->records[i];
            ReadDailyFile(record.info.code, series);
            int32_t close = series->count > 0 ? series->bars[series->count - 1].close : 1000;
            char code[5];
            StockCodeToBuffer(record.info.code, code);
            for (PackedDate day : days) {
                int32_t open = std::max(1, close + static_cast<int32_t>(random() % 41) - 20);
                close = std::max(1, open + static_cast<int32_t>(random() % 41) - 20);
                int32_t spread = static_cast<int32_t>(random() % 30);
                char line[160];
                bool index = record.info.market == kMarketIndex;
                snprintf(line, sizeof line, index ? "%04d%02d%02d,%s,%s,%d,%d,%d,%d,%u.5\r\n" : "%04d%02d%02d,%s,%s,%d,%d,%d,%d,%u\r\n",
                         DateYear(day), DateMonth(day), DateDay(day), code, MarketLetters(record.info.market), open,
                         std::max(open, close) + spread, std::max(1, std::min(open, close) - spread), close,
                         100000u + static_cast<unsigned>(random() % 9000000));
                list.text += line;
                ++list.lines;
            }
        }
        free(series);
        WriteArchive(list, name);
        return list;
    }

    void WriteArchive(const PriceList& list, const char* name)
    {
        std::string path = NativePath(list.name);
        std::string member = std::string(name, strlen(name) - 4) + ".txt";
        if (!WriteZipArchive(path, {{member, list.text}})) Fail("could not write an archive");
    }

    void MakePriceLists()
    {
        std::vector<PackedDate> december;
        for (int day = 1; day <= 31; ++day)
            if (IsDemoTradingDay(PackDate(2026, 12, day))) december.push_back(PackDate(2026, 12, day));
        month_ = MakeList("n2612.zip", december, 11);
        day_ = MakeList("d270104.zip", {PackDate(2027, 1, 4)}, 12);
        fprintf(stderr, "month list: %d lines, %.1f MB; day list: %d lines\n", month_.lines, month_.text.size() / 1e6,
                day_.lines);
    }

    std::string path_;
    std::vector<std::string> dayPaths_;
    std::vector<int64_t> daySizes_;
    PriceList month_, day_;
};

enum class Archive { Month, Day };

const PriceList& ListOf(Archive archive)
{
    return archive == Archive::Month ? ImportFolder::Get().Month() : ImportFolder::Get().Day();
}

void BM_ParsePriceList(benchmark::State& state, Archive archive)
{
    const PriceList& list = ListOf(archive);
    std::unique_ptr<MonthSlots> slots(new MonthSlots());
    for (auto _ : state) {
        ParsePriceListText(list.text.data(), static_cast<int64_t>(list.text.size()), slots.get());
        benchmark::DoNotOptimize(slots->slots[0].count);
    }
    state.SetItemsProcessed(static_cast<int64_t>(list.lines) * state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(list.text.size()) * state.iterations());
}
BENCHMARK_CAPTURE(BM_ParsePriceList, month, Archive::Month)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParsePriceList, day, Archive::Day)->Unit(benchmark::kMillisecond);

// One archive into every stock: the cache is empty, so each merged series
// is cached and saved into the cache; the timed part ends when all of them
// are written to their files.
void BM_ReadPriceZipFile(benchmark::State& state, Archive archive)
{
    ImportFolder& folder = ImportFolder::Get();
    const PriceList& list = ListOf(archive);
    for (auto _ : state) {
        folder.RestoreDayFiles();
        Clock::time_point start = Clock::now();
        int32_t goOn = ReadPriceZipFile(list.name.c_str());
        int failures = FlushAndFreeDailyCache();
        state.SetIterationTime(SecondsSince(start));
        if (goOn != 1 || failures != 0) state.SkipWithError("the import failed");
    }
    state.SetItemsProcessed(static_cast<int64_t>(list.lines) * state.iterations());
}
BENCHMARK_CAPTURE(BM_ReadPriceZipFile, month, Archive::Month)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ReadPriceZipFile, day, Archive::Day)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// What ReadPriceZipFile costs beyond the price cache's own work: every
// series loaded, saved unchanged into the cache and written to its file.
void BM_LoadAndSaveEverySeries(benchmark::State& state)
{
    ImportFolder& folder = ImportFolder::Get();
    PriceSeries* series = static_cast<PriceSeries*>(calloc(1, sizeof(PriceSeries)));
    for (auto _ : state) {
        folder.RestoreDayFiles();
        Clock::time_point start = Clock::now();
        for (int i = 0; i < g_stockTable->count; ++i) {
            PackedStockCode code = g_stockTable->records[i].info.code;
            LoadDailySeries(code, series);
            SaveDailySeries(code, series);
        }
        int failures = FlushAndFreeDailyCache();
        state.SetIterationTime(SecondsSince(start));
        if (failures != 0) state.SkipWithError("a write failed");
    }
    free(series);
}
BENCHMARK(BM_LoadAndSaveEverySeries)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole run over TMPDOWN with that one archive in it.
void BM_ReadDownloadedPriceZips(benchmark::State& state, Archive archive)
{
    ImportFolder& folder = ImportFolder::Get();
    const PriceList& list = ListOf(archive);
    std::string inTmpdown = folder.NativePath("TMPDOWN/" + fs::path(folder.NativePath(list.name)).filename().string());
    for (auto _ : state) {
        folder.RestoreDayFiles();
        std::error_code error;
        fs::copy_file(folder.NativePath(list.name), inTmpdown, fs::copy_options::overwrite_existing, error);
        Clock::time_point start = Clock::now();
        int32_t files = ReadDownloadedPriceZips();
        FlushAndFreeDailyCache();
        state.SetIterationTime(SecondsSince(start));
        fs::remove(inTmpdown, error);
        if (files != 1) state.SkipWithError("the run imported no file");
    }
    state.SetItemsProcessed(static_cast<int64_t>(list.lines) * state.iterations());
}
BENCHMARK_CAPTURE(BM_ReadDownloadedPriceZips, month, Archive::Month)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ReadDownloadedPriceZips, day, Archive::Day)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
