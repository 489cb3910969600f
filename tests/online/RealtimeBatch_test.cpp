// Which stocks a real-time round asks for, and how many.
#include "online/RealtimeBatch.h"

#include "analysis/Groups.h"
#include "analysis/TrendLineTable.h"
#include "stockdb/StockTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

// Counts from midnight, so 10:00 is 36000.
constexpr int32_t Seconds(int hour, int minute) { return hour * 3600 + minute * 60; }

// Pads to four digits, as the table's codes are written; the tests pass numbers of four digits at
// most, which fit the buffer.
PackedStockCode NumberedCode(int number)
{
    char text[8];
    snprintf(text, sizeof text, "%04d", number);
    return TextToStockCode(text);
}

// A table of count stocks "2000".., ranked in table order.
struct BatchFixture {
    std::unique_ptr<StockTable> table = std::make_unique<StockTable>();
    // Ranks past the fixture's count keep -1, which stands for no stock.
    std::vector<int32_t> ranking = std::vector<int32_t>(kMaxStocks, -1);
    std::unique_ptr<StockGroup> group = std::make_unique<StockGroup>();
    std::unique_ptr<TrendLineTable> lines = std::make_unique<TrendLineTable>();
    // Holds raw pointers into the tables owned above, so the fixture must outlive every build that
    // uses it.
    RealtimeBatchSources sources{};
    RealtimeBatchCursor cursor{};

    explicit BatchFixture(int count)
    {
        table->count = count;
        for (int i = 0; i < count; ++i) {
            // Index, rank and code run in step: rank 117 is table index 117 and code 2117. The
            // expectations below compute codes from ranks this way.
            table->records[i].info.code = NumberedCode(2000 + i);
            ranking[i] = i;
        }
        sources.table = table.get();
        sources.ranking = ranking.data();
        sources.trendLines = lines.get();
        ResetRealtimeBatchCursor(&cursor, count, 120);
    }
    // The cursor stays in the fixture between calls, so a second build continues the ranking where
    // the first one stopped.
    std::vector<PackedStockCode> Build(int n, int32_t secondsOfDay)
    {
        sources.secondsOfDay = secondsOfDay;
        // The buffer has the largest batch's size before the call, whatever n is, and is then cut
        // to the number of codes really written.
        std::vector<PackedStockCode> codes(kRealtimeLargestBatch);
        codes.resize(BuildRealtimeBatch(sources, &cursor, codes.data(), n));
        return codes;
    }
};

bool AllDistinctAndValid(const std::vector<PackedStockCode>& codes)
{
    // The set drops repeats, so a smaller set means that a code was asked for twice. An empty
    // batch passes, so tests that need a full one check the size themselves.
    std::set<PackedStockCode> seen(codes.begin(), codes.end());
    for (PackedStockCode code : codes)
        if (!IsStockCodeInRange(code)) return false;
    return seen.size() == codes.size();
}

}  // namespace

TEST(RealtimeBatchSize, ACycleOf3900StocksIs32RoundsOf120AndOneOf60)
{
    RealtimeBatchCursor cursor{};
    ResetRealtimeBatchCursor(&cursor, 3900, 120);
    std::vector<int32_t> rounds;
    // The count is zero both before the first round and after the last, so the test has to come
    // after the advance.
    do {
        const int32_t n = NextRealtimeRoundCount(&cursor, 3900, 120);
        rounds.push_back(n);
        AdvanceRealtimeCycle(&cursor, n);
    } while (cursor.cycleCount != 0);
    ASSERT_EQ(rounds.size(), 33u);
    // 32 rounds of 120 cover 3840 stocks, which leaves 60 for the last one.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(rounds[i], 120) << i;
    EXPECT_EQ(rounds[32], 60);
}

TEST(RealtimeBatchSize, ATableOfAnotherCountStartsANewCycle)
{
    RealtimeBatchCursor cursor{};
    ResetRealtimeBatchCursor(&cursor, 3900, 120);
    // Moves the cycle off zero first; otherwise the zero expected after the change of count would
    // prove nothing.
    AdvanceRealtimeCycle(&cursor, 120);
    EXPECT_EQ(NextRealtimeRoundCount(&cursor, 50, 120), 50);
    EXPECT_EQ(cursor.cycleCount, 0);
    EXPECT_EQ(NextRealtimeRoundCount(&cursor, 0, 120), 0) << "an empty table asks for nothing";
}

TEST(RealtimeBatchSize, ByTimeSettingAndApplyTime)
{
    struct Row {
        const char* id;
        int32_t secondsOfDay;
        int32_t setting;
        // Holds the summed milliseconds first and the number of samples second, so {250, 50} is an
        // average of 5 ms.
        ApplyStatistics statistics;
        uint32_t waitMs;
        int32_t expected;
    };
    // In the automatic rows the wait is divided by the time per stock, and the result is a step of
    // 30, 60 or 120 that does not exceed the quotient, with 30 as the floor. 3000 / 50 gives 60,
    // 1000 / 10 is 100 and also gives 60, 1000 / 5 is 200 and gives 120, and 1000 / 50 is only 20
    // but still gives 30. Three samples are too few to count as measured, so {10, 3} uses the
    // assumed 50 ms.
    const Row rows[] = {
        {"lunch, whatever the setting", Seconds(11, 45), 30, {}, 1000, 120},
        {"lunch's first second", Seconds(11, 30), 60, {}, 1000, 120},
        {"lunch's last second", Seconds(12, 29) + 59, 30, {}, 1000, 120},
        {"setting 30", Seconds(10, 0), 30, {}, 1000, 30},
        {"setting 60", Seconds(10, 0), 60, {}, 1000, 60},
        {"setting 120", Seconds(16, 0), 120, {}, 1000, 120},
        {"automatic, unmeasured: 50 ms", Seconds(10, 0), 0, {10, 3}, 3000, 60},
        {"automatic, unmeasured, 1 s", Seconds(10, 0), 0, {}, 1000, 30},
        {"automatic, 5 ms measured", Seconds(10, 0), 0, {250, 50}, 1000, 120},
        {"automatic, 10 ms measured", Seconds(10, 0), 0, {500, 50}, 1000, 60},
        {"automatic, 0 ms counts as 1", Seconds(10, 0), 0, {0, 60}, 1000, 120},
        {"an unknown setting is automatic", Seconds(10, 0), 45, {}, 1000, 30},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ChooseRealtimeBatchSize(row.secondsOfDay, row.setting, row.statistics, row.waitMs), row.expected)
            << row.id;
}

TEST(RealtimeBatchSize, ApplyStatisticsAreHalvedPast1000)
{
    ApplyStatistics statistics{};
    for (int i = 0; i < 1000; ++i) AddApplyTime(&statistics, 4);
    EXPECT_EQ(statistics.count, 1000);
    // The 1001st time brings the sum to 4004, and both values are then halved: 4004 / 2 is 2002
    // and 1001 / 2 is 500 in whole numbers. The average stays at about 4 ms, while later times
    // weigh more than the older ones.
    AddApplyTime(&statistics, 4);
    EXPECT_EQ(statistics.count, 500);
    EXPECT_EQ(statistics.sumMs, 2002);
}

TEST(RealtimeBatchCodes, MainIndicesAndSectorsTravelUnderTheBrokersCodes)
{
    struct Row {
        const char* table;
        PackedStockCode broker;
    };
    // The three-character codes carry a zero in the fourth place. The last row is an ordinary
    // stock, which must pass through unchanged in both directions.
    const Row rows[] = {
        {"1001", PackCode('1', '0', '1', 0)}, {"1002", PackCode('1', '5', '1', 0)},
        {"1003", PackCode('1', '7', '8', 0)}, {"1004", PackCode('1', '7', '9', 0)},
        {"1051", PackCode('3', '2', '1', 0)}, {"1083", PackCode('3', '5', '3', 0)},
        {"7203", PackCode('7', '2', '0', '3')},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ToBrokerCode(TextToStockCode(row.table)), row.broker) << row.table;
        EXPECT_EQ(FromBrokerCode(row.broker), TextToStockCode(row.table)) << row.table;
    }
}

TEST(RealtimeBatchCodes, OutsideTheSessionsIndicesChartsAndTheRankingOnly)
{
    BatchFixture fixture(300);
    fixture.sources.chartCount = 2;
    fixture.sources.chartCodes[0] = NumberedCode(2100);
    // This code is not among the table's 2000 to 2299; a chart's stock is asked for all the same.
    fixture.sources.chartCodes[1] = NumberedCode(7203);
    fixture.group->memberCount = 1;
    // Also outside the table, so it could reach the batch only through the group.
    fixture.group->members[0] = NumberedCode(9999);
    fixture.sources.chartGroups[0] = fixture.group.get();
    const std::vector<PackedStockCode> codes = fixture.Build(120, Seconds(16, 0));
    ASSERT_EQ(codes.size(), 120u);
    EXPECT_EQ(codes[0], TextToStockCode("1001"));
    EXPECT_EQ(codes[1], TextToStockCode("1002"));
    EXPECT_EQ(codes[2], NumberedCode(2100));
    EXPECT_EQ(codes[3], NumberedCode(7203));
    EXPECT_EQ(codes[4], NumberedCode(2000)) << "the ranking from its start";
    EXPECT_TRUE(AllDistinctAndValid(codes));
    for (PackedStockCode code : codes) EXPECT_NE(code, NumberedCode(9999)) << "no group member outside the sessions";
    // The next round goes on where the ranking stopped.
    const std::vector<PackedStockCode> next = fixture.Build(120, Seconds(16, 0));
    // Four places go to the indices and charts, which leaves 116 for the ranking. Rank 100 is code
    // 2100, already present as a chart and therefore skipped, so the first round used ranks 0 to
    // 116 and the next starts at 117.
    EXPECT_EQ(next[4], NumberedCode(2000 + 117));
}

TEST(RealtimeBatchCodes, InTheSessionsEverySourceHasItsShare)
{
    // The table covers 2000 to 2999, so the chart, group and line codes below are all stocks of
    // it.
    BatchFixture fixture(1000);
    fixture.sources.chartCount = 1;
    fixture.sources.chartCodes[0] = NumberedCode(2500);
    // More members than a quarter of the batch can hold, so the group's first share and its later
    // rest can be told apart.
    fixture.group->memberCount = 200;
    for (int i = 0; i < 200; ++i) fixture.group->members[i] = NumberedCode(2600 + i);
    fixture.sources.chartGroups[0] = fixture.group.get();
    fixture.lines->count = 3;
    fixture.lines->records[0] = {};
    fixture.lines->records[0].code = NumberedCode(2900);
    fixture.lines->records[0].inRange = 1;
    fixture.lines->records[1].code = NumberedCode(2901);
    fixture.lines->records[2].code = NumberedCode(2902);
    fixture.lines->records[2].inRange = 1;
    const std::vector<PackedStockCode> codes = fixture.Build(120, Seconds(10, 0));
    ASSERT_EQ(codes.size(), 120u);
    EXPECT_TRUE(AllDistinctAndValid(codes));
    const std::set<PackedStockCode> set(codes.begin(), codes.end());
    // 3 fixed + 30 group members (n / 4), then the alerts.
    EXPECT_EQ(codes[3], NumberedCode(2600));
    // Thirty members from position 3 end at position 32, so the last of them is 2600 + 29.
    EXPECT_EQ(codes[32], NumberedCode(2629));
    EXPECT_EQ(codes[33], NumberedCode(2900));
    // The line out of range leaves no gap: the next one in range follows directly.
    EXPECT_EQ(codes[34], NumberedCode(2902));
    EXPECT_EQ(set.count(NumberedCode(2901)), 0u) << "a line out of range brings no stock";
    EXPECT_EQ(codes[35], NumberedCode(2630)) << "the group's rest after its first quarter";
    // Its position is left open, because it depends on how many places the group's rest takes;
    // what matters is that the group does not crowd out the ranking.
    EXPECT_EQ(set.count(NumberedCode(2000)), 1u) << "the ranking's top";
}

TEST(RealtimeBatchCodes, CountsBeyondTheirTablesAreClamped)
{
    BatchFixture fixture(200);
    // Only 200 records were filled, so the counts set here claim far more than the tables hold,
    // and the build must limit each one before using it as a bound.
    fixture.table->count = 999999;
    fixture.group->memberCount = 999999;
    fixture.lines->count = 999999;
    fixture.ranking[3] = 123456;    // an index outside the table
    fixture.ranking[4] = -7;
    fixture.sources.chartCount = 99;
    fixture.sources.chartGroups[0] = fixture.group.get();
    // The same group serves as chart group and link group, so its members are offered twice and
    // must still appear once.
    fixture.sources.linkGroup = fixture.group.get();
    fixture.sources.linkMaximum = 999999;
    // The two times take different paths: the group and line counts matter during the sessions,
    // while the ranking is also read outside them.
    for (int32_t time : {Seconds(10, 0), Seconds(16, 0)}) {
        const std::vector<PackedStockCode> codes = fixture.Build(120, time);
        EXPECT_TRUE(AllDistinctAndValid(codes));
        // Only an upper bound, since entries that name no valid stock are left out.
        EXPECT_LE(codes.size(), 120u);
    }
    // The caller's own n is limited too; the buffer behind it does not grow with the request.
    EXPECT_EQ(fixture.Build(500, Seconds(16, 0)).size(), 120u) << "never more than a request carries";
}

// The user-interface thread edits a group and the lines while the polling
// thread builds batches: never an index outside a table.
TEST(RealtimeBatchConcurrent, EditsDuringABuildPickOtherStocksOnly)
{
    BatchFixture fixture(500);
    fixture.sources.chartCount = 1;
    fixture.sources.chartGroups[0] = fixture.group.get();
    std::atomic<bool> done{false};
    // The builder alone touches the cursor and the time of day; the other thread changes only the
    // group, the lines and the ranking.
    std::thread builder([&fixture, &done] {
        std::vector<PackedStockCode> codes(kRealtimeLargestBatch);
        for (int round = 0; round < 300; ++round) {
            // Alternates between the paths inside and outside the sessions, so both run against
            // the edits.
            fixture.sources.secondsOfDay = round % 2 ? Seconds(10, 0) : Seconds(16, 0);
            const int n = BuildRealtimeBatch(fixture.sources, &fixture.cursor, codes.data(), 120);
            for (int i = 0; i < n; ++i) ASSERT_TRUE(IsStockCodeInRange(codes[i]));
        }
        // Set after the last round, so the edits go on for as long as batches are being built.
        done = true;
    });
    for (int edit = 0; !done; ++edit) {
        // The count jumps between 3 and 5000, so it can change while a build walks the members.
        // Relaxed atomic stores keep each value whole but set no order between fields: a build may
        // see a new count together with old members.
        __atomic_store_n(&fixture.group->memberCount, edit % 2 ? 5000 : 3, __ATOMIC_RELAXED);
        // The codes run from 3000 to 6999 and are all valid, so an invalid code in a batch cannot
        // come from the edit itself.
        __atomic_store_n(&fixture.group->members[edit % 5000], NumberedCode(3000 + edit % 4000), __ATOMIC_RELAXED);
        __atomic_store_n(&fixture.lines->count, edit % 10001, __ATOMIC_RELAXED);
        // Each value is a valid index, but old and new entries mix during the edits, so one stock
        // may stand at two ranks for a while. That is why the builder checks the range of the
        // codes and not that they are distinct.
        __atomic_store_n(&fixture.ranking[edit % 500], (edit * 7) % 500, __ATOMIC_RELAXED);
    }
    // The thread uses the fixture by reference and must have ended before the fixture is
    // destroyed.
    builder.join();
}
