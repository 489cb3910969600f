// The series work of the data maintenance commands on a small market.
#include "DailyPriceFixture.h"

#include "stockdb/DataMaintenance.h"
#include "stockdb/SettingsImage.h"

namespace {

// The commands get the current day as a parameter, so the results here do not depend on the clock
// of the machine.
constexpr PackedDate kToday = PackDate(2020, 1, 20);

// A progress callback answers true to go on and false to stop, as the cancel test below shows.
// This one lets every run go to its end.
bool Never(int, int, void*) { return true; }

}  // namespace

class DataMaintenanceTest : public DailyPriceTest {
protected:
    SeriesBuffer work_ = NewSeriesBuffer();
    // What the file holds once the cache has written its changes.
    SeriesBuffer ReadBack(const char* code)
    {
        // The commands leave their changes in the cache. Read without this flush, the file could
        // still show the bars from before the run.
        FlushDailyCache();
        auto series = NewSeriesBuffer();
        ReadDailyFile(Code(code), series.get());
        return series;
    }
};

TEST_F(DataMaintenanceTest, FutureBarsAreDroppedAndOnlyChangedStocksStored)
{
    // 1001 runs from 2020-01-06 for 20 bars: up to 01-25, so six lie after the 20th.
    FillTenStocksWithFiles();
    const auto before1010 = ReadBytes("DAY/1010");
    MaintenanceRun run = RemoveFutureRecordsOfAll(kToday, work_.get(), Never, nullptr);
    EXPECT_EQ(run.stocksChanged, 10);
    EXPECT_EQ(run.stocksVisited, 10);
    // The bar of the current day itself stays: 6 to 20 January are 15 daily bars, and only those
    // from the 21st on go.
    EXPECT_EQ(ReadBack("1001")->count, 15);
    EXPECT_EQ(RecordOf("1001").dailyBarCount, 15);
    EXPECT_EQ(RecordOf("1001").lastBarDate, kToday);
    EXPECT_EQ(RecordOf("1001").staleMark, 0);
    EXPECT_EQ(g_settings.recalculationNeeded, 1);
    // A second run finds nothing and writes nothing.
    FlushDailyCache();
    const auto after1010 = ReadBytes("DAY/1010");
    EXPECT_NE(after1010, before1010);
    run = RemoveFutureRecordsOfAll(kToday, work_.get(), Never, nullptr);
    EXPECT_EQ(run.stocksChanged, 0);
    FlushDailyCache();
    EXPECT_EQ(ReadBytes("DAY/1010"), after1010);
}

TEST_F(DataMaintenanceTest, AStockWithEveryBarInTheFutureIsEmptied)
{
    FillTenStocksWithFiles();
    // The date lies before the first bar, so every bar counts as future. The record has to follow
    // the empty series: count, last date and last bar all return to zero instead of keeping a
    // price that no longer has a bar.
    MaintenanceRun run = RemoveFutureRecordsOfAll(PackDate(2019, 12, 31), work_.get(), Never, nullptr);
    EXPECT_EQ(run.stocksChanged, 10);
    EXPECT_EQ(ReadBack("1003")->count, 0);
    EXPECT_EQ(RecordOf("1003").dailyBarCount, 0);
    EXPECT_EQ(RecordOf("1003").lastBarDate, 0u);
    EXPECT_EQ(RecordOf("1003").staleMark, 0);
    EXPECT_EQ(RecordOf("1003").lastBar.close, 0);
}

TEST_F(DataMaintenanceTest, AnUnreadableSeriesIsNeverStored)
{
    FillTenStocksWithFiles();
    Remove("DAY/1002");
    WriteBytes("DAY/1004", std::vector<uint8_t>{1, 2, 3});
    // With this early date a series taken as readable would lose bars and be stored. A store would
    // create the missing DAY/1002 or replace the three bytes of DAY/1004, so both checks below
    // would notice it.
    RemoveFutureRecordsOfAll(PackDate(2019, 12, 31), work_.get(), Never, nullptr);
    // A wrong store could still wait in the cache; without the flush the checks on the files would
    // pass unnoticed.
    FlushDailyCache();
    EXPECT_FALSE(Exists("DAY/1002"));
    EXPECT_EQ(ReadBytes("DAY/1004"), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(DataMaintenanceTest, CancelStopsBetweenTwoStocksAndCountsWhatWasDone)
{
    FillTenStocksWithFiles();
    struct Stop {
        int at;
    } stop = {3};
    // The callback is a plain function pointer, so the lambda captures nothing and gets its limit
    // through the void pointer. It agrees while fewer than three stocks are done and refuses at
    // three.
    MaintenanceRun run = DeleteRecordsOfDateOfAll(
        PackDate(2020, 1, 10), work_.get(), [](int done, int, void* c) { return done < static_cast<Stop*>(c)->at; },
        &stop);
    EXPECT_TRUE(run.stopped);
    EXPECT_EQ(run.stocksVisited, 3);
    EXPECT_EQ(run.stocksChanged, 3);
    EXPECT_EQ(run.barsRemoved, 3);
    // 1004 is the fourth stock and keeps all its 23 bars. 1003 was the third and lost one of its
    // 22.
    EXPECT_EQ(ReadBack("1004")->count, 23);
    EXPECT_EQ(ReadBack("1003")->count, 21);
}

TEST_F(DataMaintenanceTest, DeletingADateKeepsTheOrderAndTheLastDateWhenUnchanged)
{
    FillTenStocksWithFiles();
    // An arbitrary mark that must survive. The 25th is the date of the last bar, and deleting the
    // 10th leaves that bar in place, so the record's mark has no reason to be reset.
    RecordOf("1001").staleMark = 12345;
    RecordOf("1001").lastBarDate = PackDate(2020, 1, 25);
    MaintenanceRun run = DeleteRecordsOfDateOfAll(PackDate(2020, 1, 10), work_.get(), Never, nullptr);
    EXPECT_EQ(run.barsRemoved, 10);
    EXPECT_EQ(run.stocksChanged, 10);
    auto series = ReadBack("1001");
    ASSERT_EQ(series->count, 19);
    for (int i = 1; i < series->count; ++i) EXPECT_LT(series->bars[i - 1].date, series->bars[i].date);
    EXPECT_EQ(RecordOf("1001").staleMark, 12345);
    // The 31st of February matches no bar.
    run = DeleteRecordsOfDateOfAll(PackDate(2020, 2, 31), work_.get(), Never, nullptr);
    EXPECT_EQ(run.barsRemoved, 0);
}

TEST(DataMaintenance, GapsOfMoreThanThirtyOneDays)
{
    struct Row {
        PackedDate first, second;
        bool gap;
    };
    // The limit is exceeded only from 32 days on: 5 January to 6 February is 32 days, to 5
    // February 31. The other rows cross a year's end (32 days) and the 29 days of a leap February
    // (31 days).
    const Row rows[] = {
        {PackDate(2026, 1, 5), PackDate(2026, 2, 6), true},
        {PackDate(2026, 1, 5), PackDate(2026, 2, 5), false},
        {PackDate(2023, 12, 31), PackDate(2024, 2, 1), true},
        {PackDate(2024, 2, 1), PackDate(2024, 3, 3), false},
    };
    for (const Row& row : rows) {
        auto series = NewSeriesBuffer();
        series->count = 2;
        series->bars[0].date = row.first;
        series->bars[1].date = row.second;
        EXPECT_EQ(HasDailyGap(series.get()), row.gap) << std::hex << row.first << " " << row.second;
    }
}

TEST(DataMaintenance, DateEntry)
{
    struct Row {
        const char* text;
        PackedDate date;   // 0: refused
    };
    // Accepted are exactly eight digits with blanks around them, years 1980 to 2999, months 1 to
    // 12 and days 1 to 31. The length of the month is not checked, so 31 February passes. As for
    // wrapping, 4315227915 less 2^32 is 20260619, which a 32-bit conversion would take for a date.
    const Row rows[] = {
        {"20260811", PackDate(2026, 8, 11)},
        {" 19800101 ", PackDate(1980, 1, 1)},
        {"29991231", PackDate(2999, 12, 31)},
        {"20260231", PackDate(2026, 2, 31)},
        {"20261311", 0},
        {"20260001", 0},
        {"20260100", 0},
        {"20260132", 0},
        {"19791231", 0},
        {"30000101", 0},
        {"", 0},
        {"2026-08-11", 0},
        {"+20260811", 0},
        {"2026081a", 0},
        // Numbers that wrap a 32-bit value into a valid date.
        {"4315227915", 0},
        {"18446744073729551616", 0},
        {"000000000020260811", 0},
    };
    for (const Row& row : rows) {
        PackedDate date = 0;
        EXPECT_EQ(ParseDateEntry(row.text, &date), row.date != 0) << row.text;
        // For a refused text only the return value is checked; what the date then holds is left
        // open.
        if (row.date) {
            EXPECT_EQ(date, row.date) << row.text;
        }
    }
}
