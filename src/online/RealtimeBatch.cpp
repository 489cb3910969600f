/*
 * Chooses which stocks the next realtime request asks for, how many, and under which codes.
 * BuildRealtimeBatch fills the caller's array from sources in order of priority, and AddCode drops
 * repeats, so an earlier source wins. The turn cursors in RealtimeBatchCursor carry over between
 * batches, letting long lists be covered piece by piece. ChooseRealtimeBatchSize derives the size
 * from times gathered by AddApplyTime. NextRealtimeRoundCount and AdvanceRealtimeCycle, called in
 * that order, keep count of a pass over all stocks.
 */
#include "online/RealtimeBatch.h"

#include "analysis/Groups.h"
#include "analysis/TrendLineTable.h"
#include "online/BrokerClient.h"
#include "stockdb/Limits.h"
#include "stockdb/StockTable.h"

#include <algorithm>

namespace {

// Seconds since midnight, both ends included: 8:49:01 is 31741. Session two starts at 12:29:01 and
// the lunch break ends at 12:29:59, so those 59 seconds belong to both.
constexpr int32_t kSessionOneStart = 8 * 3600 + 49 * 60 + 1;
constexpr int32_t kSessionOneEnd = 11 * 3600 + 29 * 60 + 59;
constexpr int32_t kSessionTwoStart = 12 * 3600 + 29 * 60 + 1;
constexpr int32_t kSessionTwoEnd = 15 * 3600 + 29 * 60 + 59;
constexpr int32_t kLunchStart = 11 * 3600 + 30 * 60;
constexpr int32_t kLunchEnd = 12 * 3600 + 29 * 60 + 59;

struct MainIndexPair {
    PackedStockCode table;
    PackedStockCode broker;
};
// Order matters: BuildRealtimeBatch puts the first two entries at the head of the batch.
constexpr MainIndexPair kMainIndices[] = {
    {PackCode('1', '0', '0', '1'), PackCode('1', '0', '1', 0)},
    {PackCode('1', '0', '0', '2'), PackCode('1', '5', '1', 0)},
    {PackCode('1', '0', '0', '3'), PackCode('1', '7', '8', 0)},
    {PackCode('1', '0', '0', '4'), PackCode('1', '7', '9', 0)},
};

// The user-interface thread writes these words while the polling thread
// reads them: one whole load each.
int32_t LoadWord(const int32_t& word) { return __atomic_load_n(&word, __ATOMIC_RELAXED); }
// Relaxed loads give whole words but no order between them, so a count and the data it describes
// may be from different moments. Loaded counts and positions are therefore bounded before they
// index an array.
uint32_t LoadWord(const uint32_t& word) { return __atomic_load_n(&word, __ATOMIC_RELAXED); }

int32_t ClampCount(int32_t count, int32_t limit) { return std::clamp(count, 0, limit); }

// Writes straight into the caller's array, which must have room for capacity codes.
struct BatchList {
    PackedStockCode* codes;
    int capacity;
    int count;
};

bool IsFull(const BatchList& list) { return list.count >= list.capacity; }

// True when the code went in (a valid code not yet in the list).
bool AddCode(BatchList* list, PackedStockCode code)
{
    if (IsFull(*list) || !IsStockCodeInRange(code)) return false;
    for (int i = 0; i < list->count; ++i)
        if (list->codes[i] == code) return false;
    list->codes[list->count++] = code;
    return true;
}

int32_t TableCount(const RealtimeBatchSources& sources)
{
    return sources.table ? ClampCount(LoadWord(sources.table->count), kMaxStocks) : 0;
}

PackedStockCode CodeOfIndex(const RealtimeBatchSources& sources, int32_t index)
{
    // The index comes from the ranking, which may not match the table's present count, so it is
    // checked again here.
    if (!sources.table || index < 0 || index >= TableCount(sources)) return 0;
    return LoadWord(sources.table->records[index].info.code);
}

// The stock at a ranking position; 0 for a position that holds none.
PackedStockCode RankedCode(const RealtimeBatchSources& sources, int32_t position)
{
    if (!sources.ranking || position < 0 || position >= kMaxStocks) return 0;
    return CodeOfIndex(sources, LoadWord(sources.ranking[position]));
}

int32_t MemberCount(const StockGroup* group)
{
    return group ? ClampCount(LoadWord(group->memberCount), kMaxGroupMembers) : 0;
}

// Checks nothing itself: position must lie below MemberCount, which is 0 for a null group.
PackedStockCode MemberCode(const StockGroup* group, int32_t position)
{
    return LoadWord(group->members[position]);
}

// Outside the sessions: the whole ranking in turn.
void AddRankingTurn(const RealtimeBatchSources& sources, RealtimeBatchCursor* cursor, BatchList* list)
{
    const int32_t count = TableCount(sources);
    if (count < 1) return;
    // At most one full turn, so repeats cannot keep the loop running. With 100 stocks, the cursor
    // at 95 and 25 new codes wanted, it reads 95 to 99 and 0 to 19 and leaves the cursor at 20.
    for (int step = 0; step < count && !IsFull(*list); ++step) {
        if (cursor->rankingCursor < 0 || cursor->rankingCursor >= count) cursor->rankingCursor = 0;
        AddCode(list, RankedCode(sources, cursor->rankingCursor));
        cursor->rankingCursor = (cursor->rankingCursor + 1) % count;
    }
}

// The quota is shared by all charts and counts only codes that went in. Without a cursor, each
// batch starts again at the first members, so these stay in every round.
void AddShownGroups(const RealtimeBatchSources& sources, BatchList* list, int quota)
{
    int added = 0;
    const int charts = ClampCount(sources.chartCount, kRealtimeChartSlots);
    for (int chart = 0; chart < charts; ++chart) {
        const StockGroup* group = sources.chartGroups[chart];
        const int32_t members = MemberCount(group);
        for (int32_t i = 0; i < members; ++i) {
            if (added >= quota || IsFull(*list)) return;
            if (AddCode(list, MemberCode(group, i))) ++added;
        }
    }
}

void AddAlertStocks(const RealtimeBatchSources& sources, RealtimeBatchCursor* cursor, BatchList* list, int quota, int lower)
{
    if (!sources.trendLines) return;
    const int32_t count = ClampCount(LoadWord(sources.trendLines->count), kMaxTrendLines);
    int added = 0;
    // Lines out of range and stocks already listed move the cursor but use no quota. Stopping at
    // lower keeps the end of the batch free for AddRankingRest.
    for (int step = 0; step < count && added < quota && list->count < lower; ++step) {
        if (cursor->alertCursor < 0 || cursor->alertCursor >= count) cursor->alertCursor = 0;
        const TrendLineRecord& line = sources.trendLines->records[cursor->alertCursor];
        if (LoadWord(line.inRange) != 0 && AddCode(list, LoadWord(line.code))) ++added;
        cursor->alertCursor = (cursor->alertCursor + 1) % count;
    }
}

void AddLinkGroup(const RealtimeBatchSources& sources, RealtimeBatchCursor* cursor, BatchList* list, int n, int lower)
{
    const int32_t m = std::min(MemberCount(sources.linkGroup), std::max(sources.linkMaximum, 0));
    // Counts members visited, not codes added: for n = 120 at most 50. An empty group gives 0
    // steps, which also keeps the remainder by m below from dividing by zero.
    const int32_t steps = std::min(5 * n / 12, m);
    for (int step = 0; step < steps && list->count < lower; ++step) {
        if (cursor->linkCursor < 0 || cursor->linkCursor >= m) cursor->linkCursor = 0;
        AddCode(list, MemberCode(sources.linkGroup, cursor->linkCursor));
        cursor->linkCursor = (cursor->linkCursor + 1) % m;
    }
}

void AddFirstGroupRest(const RealtimeBatchSources& sources, RealtimeBatchCursor* cursor, BatchList* list, int n, int lower)
{
    // The first quarter of positions is left to AddShownGroups; this takes the members after it in
    // turn. With n = 120 and 50 members it visits positions 30 to 49 and adds at most 20.
    const int quarter = n / 4;
    const StockGroup* group = sources.chartCount > 0 ? sources.chartGroups[0] : nullptr;
    const int32_t members = MemberCount(group);
    if (members <= quarter) return;
    int added = 0;
    for (int32_t step = 0; step < members - quarter && added < n / 6 && list->count < lower; ++step) {
        if (cursor->groupCursor < quarter || cursor->groupCursor >= members) cursor->groupCursor = quarter;
        if (AddCode(list, MemberCode(group, cursor->groupCursor))) ++added;
        ++cursor->groupCursor;
    }
}

void AddRankingTop(const RealtimeBatchSources& sources, RealtimeBatchCursor* cursor, BatchList* list, int n, int lower)
{
    // A repeat uses up its step here, so with n = 120 ten positions are visited and fewer codes
    // may go in.
    for (int step = 0; step < n / 12 && list->count < lower; ++step) {
        if (cursor->topCursor < 0 || cursor->topCursor >= kRealtimeTopRanked) cursor->topCursor = 0;
        AddCode(list, RankedCode(sources, cursor->topCursor));
        cursor->topCursor = (cursor->topCursor + 1) % kRealtimeTopRanked;
    }
}

void AddRankingRest(const RealtimeBatchSources& sources, RealtimeBatchCursor* cursor, BatchList* list)
{
    const int32_t count = TableCount(sources);
    if (count <= kRealtimeTopRanked) return;
    for (int step = 0; step < count && !IsFull(*list); ++step) {
        // Shares rankingCursor with AddRankingTurn, which may leave it among the top ranks; it is
        // then moved up past them.
        if (cursor->rankingCursor < kRealtimeTopRanked || cursor->rankingCursor >= count)
            cursor->rankingCursor = kRealtimeTopRanked;
        AddCode(list, RankedCode(sources, cursor->rankingCursor));
        ++cursor->rankingCursor;
    }
}

}  // namespace

bool IsInTradingSession(int32_t secondsOfDay)
{
    return (secondsOfDay >= kSessionOneStart && secondsOfDay <= kSessionOneEnd) ||
           (secondsOfDay >= kSessionTwoStart && secondsOfDay <= kSessionTwoEnd);
}

bool IsLunchBreak(int32_t secondsOfDay) { return secondsOfDay >= kLunchStart && secondsOfDay <= kLunchEnd; }

// Starts a new pass over the stocks but leaves the turn cursors where they are. A batch size of 0
// or less means the largest.
void ResetRealtimeBatchCursor(RealtimeBatchCursor* cursor, int32_t stockCount, int32_t batchSize)
{
    cursor->cycleCount = 0;
    cursor->stockCount = stockCount;
    cursor->largestBatch = batchSize > 0 ? std::min(batchSize, kRealtimeLargestBatch) : kRealtimeLargestBatch;
}

// Gives table codes, not the broker's; ToBrokerCodes converts them in place. The count returned
// may be below n when the sources run out.
int BuildRealtimeBatch(const RealtimeBatchSources& sources, RealtimeBatchCursor* cursor, PackedStockCode* codes, int n)
{
    BatchList list{codes, std::clamp(n, 0, kRealtimeLargestBatch), 0};
    AddCode(&list, kMainIndices[0].table);
    AddCode(&list, kMainIndices[1].table);
    const int charts = ClampCount(sources.chartCount, kRealtimeChartSlots);
    for (int chart = 0; chart < charts; ++chart) AddCode(&list, sources.chartCodes[chart]);
    if (!IsInTradingSession(sources.secondsOfDay)) {
        AddRankingTurn(sources, cursor, &list);
        return list.count;
    }
    const int size = list.capacity;
    // The last sixth is reserved for the rest of the ranking, so that it advances even when the
    // other sources are long. For 120 lower is 100, with quotas of 30 for shown groups and 40 for
    // alerts.
    const int lower = std::max(size - size / 6, 0);
    AddShownGroups(sources, &list, size / 4);
    AddAlertStocks(sources, cursor, &list, size / 3, lower);
    AddLinkGroup(sources, cursor, &list, size, lower);
    AddFirstGroupRest(sources, cursor, &list, size, lower);
    AddRankingTop(sources, cursor, &list, size, lower);
    AddRankingRest(sources, cursor, &list);
    return list.count;
}

// The pairs are searched first; other codes go through the general index mapping. FromBrokerCode
// does the reverse in the same order, so replies find their table code.
PackedStockCode ToBrokerCode(PackedStockCode code)
{
    for (const MainIndexPair& pair : kMainIndices)
        if (pair.table == code) return pair.broker;
    return MapIndexCodeToApiCode(code);
}

PackedStockCode FromBrokerCode(PackedStockCode code)
{
    for (const MainIndexPair& pair : kMainIndices)
        if (pair.broker == code) return pair.table;
    return MapApiCodeToIndexCode(code);
}

void ToBrokerCodes(PackedStockCode* codes, int count)
{
    for (int i = 0; i < count; ++i) codes[i] = ToBrokerCode(codes[i]);
}

int32_t ChooseRealtimeBatchSize(int32_t secondsOfDay, int32_t setting, const ApplyStatistics& statistics, uint32_t waitMs)
{
    // The lunch break overrides even a fixed setting.
    if (IsLunchBreak(secondsOfDay)) return kRealtimeLargestBatch;
    if (setting == 30 || setting == 60 || setting == 120) return setting;
    uint32_t applyMs = kAssumedApplyMs;
    // Until enough times are measured the assumed value is used. The average is held at 1 ms or
    // more, as it divides the wait below.
    if (statistics.count >= kApplyMeasuredBeforeUse)
        applyMs = static_cast<uint32_t>(std::max<int64_t>(statistics.sumMs / statistics.count, 1));
    // The number of stocks that can be applied within the wait, rounded down to a size: 3000 ms at
    // 40 ms each gives 75, so 60. Anything under 60 gives 30.
    const uint32_t applies = waitMs / applyMs;
    if (applies >= 120) return 120;
    return applies >= 60 ? 60 : 30;
}

int32_t NextRealtimeRoundCount(RealtimeBatchCursor* cursor, int32_t stockCount, int32_t batchSize)
{
    // A changed stock count makes the old position meaningless, so the pass restarts.
    if (stockCount != cursor->stockCount || stockCount < 1)
        ResetRealtimeBatchCursor(cursor, stockCount, cursor->largestBatch);
    const int32_t left = std::max(stockCount - cursor->cycleCount, 0);
    // The last round takes what is left: 250 stocks in batches of 120 go as 120, 120 and 10, if
    // largestBatch allows 120. No stocks give 0.
    return std::min({batchSize, cursor->largestBatch, left});
}

void AdvanceRealtimeCycle(RealtimeBatchCursor* cursor, int32_t n)
{
    cursor->cycleCount += n;
    // In that example 240 + 10 reaches 250 and the next pass starts at 0.
    if (cursor->cycleCount >= cursor->stockCount) cursor->cycleCount = 0;
}

void AddApplyTime(ApplyStatistics* statistics, int64_t milliseconds)
{
    statistics->sumMs += std::max<int64_t>(milliseconds, 0);
    if (++statistics->count > kApplyStatisticsLimit) {
        // Halving both keeps the average and lets newer times weigh more: 4040 ms over 101 becomes
        // 2020 over 50, 40 ms either way.
        statistics->sumMs /= 2;
        statistics->count /= 2;
    }
}
