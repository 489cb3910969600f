// Shared by the daily file and price cache tests: a data folder with a
// small stock table, series made to order, DAY files written byte by byte,
// and file faults aimed at one path.
#pragma once

#include "observers/PlatformTestHooks.h"
#include "stockdb/StockTableFile.h"
#include "support/DataFolder.h"
#include "support/StockCodes.h"

#include "platform/Platform.h"
#include "platform/Ui.h"
#include "stockdb/PriceCache.h"
#include "stockdb/PriceSeries.h"
#include "stockdb/StockTable.h"
#include "stockdb/WholeFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using SeriesBuffer = std::unique_ptr<PriceSeries>;

inline SeriesBuffer NewSeriesBuffer() { return std::make_unique<PriceSeries>(); }


// The calendar date days after date (negative: before).
inline PackedDate DateAfter(PackedDate date, int days)
{
    using namespace std::chrono;
    sys_days day = year_month_day{year{DateYear(date)}, month{static_cast<unsigned>(DateMonth(date))},
                                  std::chrono::day{static_cast<unsigned>(DateDay(date))}};
    year_month_day moved{day + std::chrono::days{days}};
    return PackDate(static_cast<int>(moved.year()), static_cast<int>(static_cast<unsigned>(moved.month())),
                    static_cast<int>(static_cast<unsigned>(moved.day())));
}

// count bars on consecutive calendar days from first; bar i has open
// base + i, high +5, low -5, close +1 and volume 1000 + i.
inline SeriesBuffer MakeSeries(PackedStockCode code, int count, PackedDate first, int32_t base)
{
    SeriesBuffer series = NewSeriesBuffer();
    series->code = code;
    series->count = count;
    for (int i = 0; i < count; ++i) {
        DailyBar& bar = series->bars[i];
        bar.date = DateAfter(first, i);
        bar.open = base + i;
        bar.high = base + i + 5;
        bar.low = base + i - 5;
        bar.close = base + i + 1;
        bar.volume = 1000 + i;
    }
    return series;
}

inline bool SameBar(const DailyBar& a, const DailyBar& b) { return memcmp(&a, &b, sizeof a) == 0; }

// Same count and the same bars; the codes are not compared.
inline ::testing::AssertionResult SameBars(const PriceSeries& actual, const PriceSeries& expected)
{
    if (actual.count != expected.count)
        return ::testing::AssertionFailure() << "count " << actual.count << ", expected " << expected.count;
    for (int i = 0; i < actual.count; ++i)
        if (!SameBar(actual.bars[i], expected.bars[i]))
            return ::testing::AssertionFailure() << "bar " << i << " differs (date " << std::hex
                                                 << actual.bars[i].date << " vs " << expected.bars[i].date << ")";
    return ::testing::AssertionSuccess();
}

// Makes one file operation fail with a Win32 error. Matches every call of
// the operation whose path begins with pathPrefix (read, write and flush
// calls carry no path: an empty prefix matches them). failuresLeft < 0
// fails every match.
struct FileFaultPlan {
    FileOperation operation = FileOperation::Open;
    std::string pathPrefix;
    int32_t error = kErrorSharingViolation;
    std::atomic<int> failuresLeft{-1};
    std::atomic<int> matchingCalls{0};
};

inline int32_t InjectPlannedFault(FileOperation operation, const char* path, void* context)
{
    FileFaultPlan* plan = static_cast<FileFaultPlan*>(context);
    if (operation != plan->operation) return 0;
    // Daily files are opened by full paths: the prefix is relative to the data root.
    const size_t rootLength = strlen(GetDataRoot());
    if (path && rootLength && strncmp(path, GetDataRoot(), rootLength) == 0 && path[rootLength] == '\\')
        path += rootLength + 1;
    if (!plan->pathPrefix.empty() && (!path || strncmp(path, plan->pathPrefix.c_str(), plan->pathPrefix.size()) != 0))
        return 0;
    ++plan->matchingCalls;
    if (plan->failuresLeft.load() == 0) return 0;
    if (plan->failuresLeft.load() > 0) --plan->failuresLeft;
    return plan->error;
}

inline void ArmFileFault(FileFaultPlan* plan) { InstallFileFault(InjectPlannedFault, plan); }
inline void DisarmFileFault() { RemoveFileFault(); }

class DailyPriceTest : public DataFolderTest {
protected:
    // Fills the stock table through a master image (the merge needs at least
    // five records); every record shows barCount daily bars.
    void FillStockTable(const std::vector<const char*>& codes, int barCount = 0)
    {
        auto master = std::make_unique<StockInfoFile>();
        memset(master.get(), 0, sizeof(StockInfoFile));
        master->count = static_cast<int32_t>(codes.size());
        for (size_t i = 0; i < codes.size(); ++i) {
            master->records[i].code = Code(codes[i]);
            snprintf(master->records[i].name, sizeof master->records[i].name, "Stock %s", codes[i]);
            master->records[i].market = 1;
            master->records[i].tradingUnit = 100;
        }
        ASSERT_TRUE(MergeStockInfo(master.get()));
        ASSERT_EQ(g_stockTable->count, static_cast<int32_t>(codes.size()));
        for (int i = 0; i < g_stockTable->count; ++i) g_stockTable->records[i].dailyBarCount = barCount;
    }

    // Ten stocks "1001".."1010", each with a DAY file of 20 + index bars
    // whose prices start at 100 x (index + 1).
    void FillTenStocksWithFiles()
    {
        FillStockTable({"1001", "1002", "1003", "1004", "1005", "1006", "1007", "1008", "1009", "1010"}, 20);
        for (int i = 0; i < 10; ++i) WriteDayFile(*FileSeries(i));
    }
    SeriesBuffer FileSeries(int index) const
    {
        return MakeSeries(CodeAt(index), 20 + index, PackDate(2020, 1, 6), 100 * (index + 1));
    }

    PackedStockCode CodeAt(int index) const { return g_stockTable->records[index].info.code; }
    StockRecord& RecordOf(const char* code) { return g_stockTable->records[FindStockIndex(Code(code))]; }

    static std::string DayPath(PackedStockCode code) { return std::string("DAY/") + StockCodeToText(code); }

    // The DAY file exactly as the program lays it out, written by the test.
    void WriteDayFile(const PriceSeries& series) const
    {
        WriteBytes(DayPath(series.code), &series, static_cast<size_t>(SeriesFileBytes(series.count)));
    }
    // A header and bars as given, whatever the header claims.
    void WriteRawDayFile(const char* code, uint32_t headerCode, int32_t headerCount, const std::vector<DailyBar>& bars) const
    {
        std::vector<uint8_t> bytes(8 + bars.size() * sizeof(DailyBar));
        memcpy(bytes.data(), &headerCode, 4);
        memcpy(bytes.data() + 4, &headerCount, 4);
        if (!bars.empty()) memcpy(bytes.data() + 8, bars.data(), bars.size() * sizeof(DailyBar));
        WriteBytes(std::string("DAY/") + code, bytes);
    }
    // The series in the DAY file as raw bytes (count 0 when missing or short).
    SeriesBuffer ReadDayFileBytes(PackedStockCode code) const
    {
        std::vector<uint8_t> bytes = ReadBytes(DayPath(code));
        SeriesBuffer series = NewSeriesBuffer();
        memcpy(series.get(), bytes.data(), std::min(bytes.size(), sizeof(PriceSeries)));
        if (bytes.size() < 8) series->count = 0;
        return series;
    }

    void SetMemoryLoad(uint32_t percent)
    {
        g_platformTestHooks.memory = MemoryStatus{percent, uint64_t(8) << 30, uint64_t(1) << 40};
        g_platformTestHooks.memoryOverride = true;
    }

    void TearDown() override
    {
        DisarmFileFault();
        DataFolderTest::TearDown();
    }
};
