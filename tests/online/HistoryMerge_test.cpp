// The past-price thread's portable steps: the completeness check, the
// merge with the newer local bars and the splits of a history reply.
#include "online/HistoryMerge.h"

#include "stockdb/DailyPriceFixture.h"
#include "stockdb/SplitTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr PackedDate kMergeFirstDay = PackDate(2026, 1, 5);

// The bars of series at the given positions only.
SeriesBuffer Pick(const PriceSeries& series, std::vector<int> positions)
{
    SeriesBuffer picked = NewSeriesBuffer();
    picked->code = series.code;
    // The bars keep the order of the positions, so these must ascend for the dates to ascend, and
    // each must lie within the series.
    for (int position : positions) picked->bars[picked->count++] = series.bars[position];
    return picked;
}

// Both ends are included: Range(0, 19) gives 20 positions. If first is greater than last, the
// result is empty.
std::vector<int> Range(int first, int last)
{
    std::vector<int> positions;
    for (int i = first; i <= last; ++i) positions.push_back(i);
    return positions;
}

}  // namespace

TEST(HistoryIncomplete, Cases)
{
    const SeriesBuffer reference = MakeSeries(Code("1001"), 20, kMergeFirstDay, 100);
    // The last of the 20 reference bars serves as yesterday, so a local series with positions 0 to
    // 19 has every day that counts.
    const PackedDate yesterday = reference->bars[19].date;
    const SeriesBuffer empty = NewSeriesBuffer();
    struct Row {
        const char* id;
        std::vector<int> local;
        // 0 stands for a stock not yet checked. A check date equal to yesterday excuses missing
        // days, but not an empty series; an older one excuses nothing.
        PackedDate checkDate;
        bool expected;
    };
    // With positions 0 to 17 the reference days 18 and 19 are missing, so the series is
    // incomplete. With 5 to 19 the days 0 to 4 are missing too, but they lie before the first
    // local bar and are not asked for.
    const std::vector<Row> rows = {
        {"an empty local series", {}, 0, true},
        {"an empty series even when checked", {}, yesterday, true},
        {"every reference day up to yesterday", Range(0, 19), 0, false},
        {"ends two trading days before yesterday", Range(0, 17), 0, true},
        {"lacks a day in the middle", [] { auto r = Range(0, 19); r.erase(r.begin() + 8); return r; }(), 0, true},
        {"checked yesterday, days missing all the same", Range(0, 10), yesterday, false},
        {"checked the day before yesterday", Range(0, 10), reference->bars[18].date, true},
        {"starts later than the reference: older days do not count", Range(5, 19), 0, false},
    };
    for (const Row& row : rows) {
        const SeriesBuffer local = row.local.empty() ? NewSeriesBuffer() : Pick(*reference, row.local);
        EXPECT_EQ(IsHistoryIncomplete(local.get(), reference.get(), yesterday, row.checkDate), row.expected) << row.id;
    }
    const SeriesBuffer local = Pick(*reference, Range(0, 3));
    EXPECT_FALSE(IsHistoryIncomplete(local.get(), empty.get(), yesterday, 0)) << "no reference bars";
    // The local bars end at position 3 and the date passed in is that of position 3, so the
    // reference bars 4 to 19 are not counted as missing.
    EXPECT_FALSE(IsHistoryIncomplete(local.get(), reference.get(), reference->bars[3].date, 0))
        << "reference days after the reference date do not count";
}

TEST(HistoryMergeBars, A5071BarHistoryKeeps5071WithTheNewerLocalBars)
{
    SeriesBuffer fetched = MakeSeries(Code("7203"), kFetchedHistoryBars, PackDate(2000, 1, 1), 100);
    const PackedDate fetchedEnd = fetched->bars[kFetchedHistoryBars - 1].date;
    // Copied before the merge, because the appends shift the bars within the series.
    const DailyBar fourthOldest = fetched->bars[3];
    // One bar of the same day as the fetched end, three newer ones.
    SeriesBuffer local = MakeSeries(Code("7203"), 4, fetchedEnd, 900);
    // The first local bar has the date of the fetched end and is not newer, so three bars are
    // appended. The series is full, so each append drops the oldest bar: the bar at position 3
    // moves to 0, and the fetched end moves from 5070 to 5067.
    AppendNewerLocalBars(fetched.get(), local.get());
    ASSERT_EQ(fetched->count, kFetchedHistoryBars);
    EXPECT_TRUE(SameBar(fetched->bars[0], fourthOldest)) << "the oldest bar went, one per append";
    EXPECT_TRUE(SameBar(fetched->bars[kFetchedHistoryBars - 1], local->bars[3]));
    EXPECT_TRUE(SameBar(fetched->bars[kFetchedHistoryBars - 3], local->bars[1]));
    EXPECT_EQ(fetched->bars[kFetchedHistoryBars - 4].date, fetchedEnd) << "the fetched end stays the fetched bar";
    // The local series starts at a price of 900, so 900 here would mean that the local bar had
    // replaced the fetched one of the same day.
    EXPECT_NE(fetched->bars[kFetchedHistoryBars - 4].open, 900);
}

TEST(HistoryMergeBars, ALocalBarWithOpenZeroIsNotAppended)
{
    SeriesBuffer fetched = MakeSeries(Code("7203"), 10, kMergeFirstDay, 100);
    SeriesBuffer local = MakeSeries(Code("7203"), 14, kMergeFirstDay, 100);
    // The fetched bars cover positions 0 to 9, so the local bars 10 to 13 are newer. Without bar
    // 11 three are appended, which makes 13, and local bar 12 closes up to position 11.
    local->bars[11].open = 0;
    AppendNewerLocalBars(fetched.get(), local.get());
    ASSERT_EQ(fetched->count, 13);
    EXPECT_TRUE(SameBar(fetched->bars[10], local->bars[10]));
    EXPECT_TRUE(SameBar(fetched->bars[11], local->bars[12]));
}

TEST(HistoryMergeBars, NothingIsAppendedToOrFromAnEmptySeries)
{
    SeriesBuffer fetched = NewSeriesBuffer();
    SeriesBuffer local = MakeSeries(Code("7203"), 4, kMergeFirstDay, 100);
    // An empty fetched series has no last day to compare with, so the local bars are not taken
    // over as if they were a fetched history.
    AppendNewerLocalBars(fetched.get(), local.get());
    EXPECT_EQ(fetched->count, 0);
    SeriesBuffer full = MakeSeries(Code("7203"), 4, kMergeFirstDay, 100);
    SeriesBuffer none = NewSeriesBuffer();
    AppendNewerLocalBars(full.get(), none.get());
    EXPECT_EQ(full->count, 4);
}

class HistoryMergeTest : public DailyPriceTest {};

TEST_F(HistoryMergeTest, TheStoredHistoryKeepsTodaysLocalBar)
{
    FillStockTable({"1001", "1301", "6758", "7203", "9984"}, 12);
    SeriesBuffer local = MakeSeries(Code("7203"), 12, kMergeFirstDay, 500);
    WriteDayFile(*local);
    // Built from the same first day but one bar shorter, so only the twelfth local bar is newer.
    // The prices start at 100 instead of 500, which shows the source of each stored bar.
    SeriesBuffer fetched = MakeSeries(Code("7203"), 11, kMergeFirstDay, 100);
    ASSERT_EQ(MergeFetchedHistory(Code("7203"), fetched.get()), HistoryMergeResult::Saved);
    // The merged series is written to the day file here, before the test reads that file back.
    ASSERT_EQ(FlushDailySeriesOfCode(Code("7203")), 0);
    SeriesBuffer stored = NewSeriesBuffer();
    ReadDailyFile(Code("7203"), stored.get());
    ASSERT_EQ(stored->count, 12);
    EXPECT_EQ(stored->bars[0].open, 100) << "the fetched history";
    EXPECT_TRUE(SameBar(stored->bars[11], local->bars[11])) << "the newer local bar kept";
}

TEST_F(HistoryMergeTest, AnUnreadableLocalSeriesLeavesTheStockForALaterRun)
{
    FillStockTable({"1001", "1301", "6758", "7203", "9984"}, 12);
    SeriesBuffer local = MakeSeries(Code("7203"), 12, kMergeFirstDay, 500);
    WriteDayFile(*local);
    // Read before the fault is armed, since the fault makes opening this very file fail.
    const std::vector<uint8_t> before = ReadBytes("DAY/7203");
    FileFaultPlan plan;
    plan.operation = FileOperation::Open;
    plan.pathPrefix = "DAY\\7203";
    plan.error = 5;
    plan.failuresLeft = -1;
    ArmFileFault(&plan);
    SeriesBuffer fetched = MakeSeries(Code("7203"), 11, kMergeFirstDay, 100);
    // An unreadable file must not be taken for an empty one: the 11 fetched bars would then
    // replace the 12 local ones, and the newest bar would be lost.
    EXPECT_EQ(MergeFetchedHistory(Code("7203"), fetched.get()), HistoryMergeResult::LeftForLater);
    // The fault is lifted before the flush, so that a wrongly kept merge could reach the file and
    // show up in the comparison.
    DisarmFileFault();
    FlushDailyCache();
    EXPECT_EQ(ReadBytes("DAY/7203"), before) << "the local history is as it was";
}

namespace {

// The numbers are passed as text because the reply holds them as quoted strings. That lets the
// tests send empty, signed or overlong values as well.
std::string SplitObject(const char* date, const char* oldShares, const char* newShares)
{
    return std::string("{\"sDate\":\"") + date + "\",\"pDOP\":\"100\",\"pSPUO\":\"" + oldShares + "\",\"pSPUC\":\"" +
           newShares + "\",\"pDPP\":\"101\"}";
}

std::vector<SplitRecord> Scan(const std::string& text)
{
    // No terminating zero: the scan must stay inside the length.
    std::vector<char> bytes(text.begin(), text.end());
    // The vector first offers room for 16 records, the same limit that the scan is given, and is
    // then cut to the number the scan returns.
    std::vector<SplitRecord> found(16);
    found.resize(ScanHistorySplits(bytes.data(), bytes.size(), Code("7203"), found.data(), 16));
    return found;
}

}  // namespace

// The ratio is the change in shares in percent, new * 100 / old - 100, rounded down. For 3 to 2
// that is 66.67 - 100 = -33.33, which gives -34 and not -33.
TEST(HistorySplits, ValuesAndTheirRatios)
{
    struct Row {
        const char* id;
        const char* oldShares;
        const char* newShares;
        int found;
        int32_t ratio;
    };
    // The 15-character count gives 12345612.3 - 100, floored to 12345512, while one of 16
    // characters is rejected. 999999999 would give about 100 billion, too much for the 32-bit
    // ratio, so the record is left out and not cut short.
    const Row rows[] = {
        {"1 to 2", "1", "2", 1, 100},
        {"1 to 1.5", "1", "1.5", 1, 50},
        {"3 to 2, floored", "3", "2", 1, -34},
        {"10 to 1", "10", "1", 1, -90},
        {"no split", "", "2", 0, 0},
        {"a zero old count is no split", "0", "2", 0, 0},
        {"0.5 starts with 0: no split", "0.5", "2", 0, 0},
        {"a new count of 0 divides by zero later", "1", "0", 0, 0},
        {"a new count of 0.0", "1", "0.0", 0, 0},
        {"not a number", "1", "x2", 0, 0},
        {"a sign", "1", "-2", 0, 0},
        {"a ratio beyond 32 bits", "1", "999999999", 0, 0},
        {"15 characters", "1", "123456.12345678", 1, 12345512},
        {"too long", "1", "1234567890123456", 0, 0},
    };
    for (const Row& row : rows) {
        const std::vector<SplitRecord> found = Scan("{\"aCLMMfdsHistory\":[" + SplitObject("20240401", row.oldShares, row.newShares) + "]}");
        // An ASSERT, because the lines below read found[0], which exists only if the count is
        // right.
        ASSERT_EQ(static_cast<int>(found.size()), row.found) << row.id;
        if (row.found == 0) continue;
        EXPECT_EQ(found[0].ratio, row.ratio) << row.id;
        EXPECT_EQ(found[0].exDate, PackDate(2024, 4, 1)) << row.id;
        EXPECT_EQ(found[0].code, Code("7203")) << row.id;
    }
}

TEST(HistorySplits, DatesAndShapes)
{
    EXPECT_EQ(Scan(SplitObject("2024041", "1", "2")).size(), 0u) << "seven digits";
    EXPECT_EQ(Scan(SplitObject("20241301", "1", "2")).size(), 0u) << "month 13";
    EXPECT_EQ(Scan("{\"pSPUO\":\"1\",\"pSPUC\":\"2\"}").size(), 0u) << "no sDate";
    // Both values are there, but an object counts only once its closing brace is found, so a reply
    // that was cut off adds no split.
    EXPECT_EQ(Scan("{\"sDate\":\"20240401\",\"pSPUO\":\"1\",\"pSPUC\":\"2\"").size(), 0u) << "no closing brace";
    EXPECT_EQ(Scan("{\"sDate\":\"20240401\",\"pSPUO\":\"1").size(), 0u) << "cut in the value";
    EXPECT_EQ(Scan("{\"sDate\":\"20240401\",\"pSPUO\" : \"1\", \"pSPUC\" : \"2\"}").size(), 1u) << "spaces";
    // Records come out in the order of the text. The 1 to 1 entry in the middle is kept with ratio
    // 0, so a ratio of 0 does not mean that there is no split.
    const std::vector<SplitRecord> two =
        Scan("[" + SplitObject("20200101", "1", "2") + "," + SplitObject("20210101", "1", "1") + "," +
             SplitObject("20220301", "1", "3") + "]");
    ASSERT_EQ(two.size(), 3u);
    EXPECT_EQ(two[1].ratio, 0);
    EXPECT_EQ(two[2].exDate, PackDate(2022, 3, 1));
    EXPECT_EQ(two[2].ratio, 200);
}

TEST(HistorySplits, AddedOnceWhileTheTableHasRoom)
{
    auto table = std::make_unique<SplitTable>();
    table->count = 0;
    const std::vector<SplitRecord> found = Scan(SplitObject("20240401", "1", "2"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(AddSplitRecords(table.get(), found.data(), 1), 1);
    // The same split comes with every later reply for the stock, so a record that the table
    // already holds must not be added again.
    EXPECT_EQ(AddSplitRecords(table.get(), found.data(), 1), 0) << "a second run adds nothing";
    EXPECT_EQ(table->count, 1);
    EXPECT_EQ(table->records[0].ratio, 100);
    // Only the count is raised, to make the table look full. The other record has a new date and
    // is not a duplicate, so lack of room is what keeps it out.
    table->count = kMaxSplitRecords;
    SplitRecord other = found[0];
    other.exDate = PackDate(2025, 1, 6);
    EXPECT_EQ(AddSplitRecords(table.get(), &other, 1), 0);
    EXPECT_EQ(table->count, kMaxSplitRecords);
}
