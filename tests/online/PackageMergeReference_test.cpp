// The package merges find duplicates through an index; here beside the
// former merges that walked the table for every record, kept as the
// reference: the same tables, byte for byte, and the same counts, over
// random packages full of duplicates (of the table, of earlier package
// records, differing in one compared field or only in others), tables that
// reach their limit, and memo texts that fill their room.
#include "online/SettingsApply.h"

#include "chart/Memos.h"
#include "chart/TrendLines.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

// --- The former merges ------------------------------------------------------

bool FormerSameTrendLine(const TrendLineRecord& a, const TrendLineRecord& b)
{
    // Seven fields make two lines the same. Pen, selection, hit and order fields may differ, so of
    // two such lines the one already in the table stays as it is.
    return a.code == b.code && a.date1 == b.date1 && a.value1 == b.value1 && a.date2 == b.date2 &&
           a.value2 == b.value2 && a.paneKind == b.paneKind && a.period == b.period;
}

PackageMergeCount FormerMergeTrendLines(TrendLineTable* live, const TrendLineTable& downloaded)
{
    PackageMergeCount count = {};
    // Lines of an earlier package go first, by closing the gaps in place. With fromDefault 0, 1, 0
    // the third record moves to slot 1, slot 2 is zeroed and removed becomes 1.
    int32_t kept = 0;
    for (int32_t k = 0; k < live->count; ++k) {
        if (live->records[k].fromDefault == 1) continue;
        if (kept != k) live->records[kept] = live->records[k];
        ++kept;
    }
    // The vacated slots must be zero, because the test compares the whole table and not only the
    // records below count.
    for (int32_t k = kept; k < live->count; ++k) memset(&live->records[k], 0, sizeof(TrendLineRecord));
    count.removed = live->count - kept;
    live->count = kept;
    for (int32_t k = 0; k < downloaded.count && k < kMaxTrendLines; ++k) {
        TrendLineRecord line = downloaded.records[k];
        bool held = false;
        // live->count grows with each line added, so a package line is also compared with the
        // package lines taken before it.
        for (int32_t j = 0; j < live->count && !held; ++j) held = FormerSameTrendLine(live->records[j], line);
        if (held) {
            ++count.duplicates;
            continue;
        }
        // Asked only after the duplicate search: a duplicate meeting a full table is counted and
        // the walk goes on, while the first new line ends it.
        if (live->count >= kMaxTrendLines) {
            count.limitReached = true;
            break;
        }
        line.orderState = 0;
        line.orderId = 0;
        line.hit = 0;
        line.newHit = 0;
        line.selected = 0;
        // This mark is what lets the first loop of the next merge take the line out again.
        line.fromDefault = 1;
        live->records[live->count++] = line;
        ++count.added;
    }
    // Counted afresh, since the lines taken out may have been selected.
    live->selectedCount = CountSelectedTrendLines(*live);
    return count;
}

bool FormerSameMemo(const MemoRecord& a, const MemoRecord& b)
{
    // strncmp stops at the first zero, so bytes behind the end of a text do not count, and the
    // bound covers a text that fills its room without a closing zero.
    return a.code == b.code && a.paneKind == b.paneKind && a.period == b.period && a.anchorDate == b.anchorDate &&
           strncmp(a.text, b.text, kMemoTextBytes) == 0;
}

// The records the former memo merge leaves after the live ones it keeps.
std::vector<MemoRecord> FormerMergeMemos(const MemoTable& live, const MemoTable& downloaded, PackageMergeCount* count)
{
    *count = {};
    std::vector<MemoRecord> records;
    for (int32_t k = 0; k < live.count; ++k)
        if (MemoRecords(&live)[k].fromDefault != 1) records.push_back(MemoRecords(&live)[k]);
    count->removed = live.count - static_cast<int32_t>(records.size());
    for (int32_t k = 0; k < downloaded.count; ++k) {
        const MemoRecord& memo = MemoRecords(&downloaded)[k];
        bool held = false;
        for (const MemoRecord& record : records) held = held || FormerSameMemo(record, memo);
        if (held) {
            ++count->duplicates;
            continue;
        }
        // The record is taken whole, including the bytes behind the end of its text, which the
        // comparison of the results sees.
        records.push_back(memo);
        records.back().fromDefault = 1;
        records.back().selected = 0;
        ++count->added;
    }
    return records;
}

// --- Random tables ---------------------------------------------------------------

struct FreeBlock {
    void operator()(void* block) const { free(block); }
};
using LineBlock = std::unique_ptr<TrendLineTable, FreeBlock>;

// calloc gives zeroed slots, so the unused part of two tables compares equal. FreeBlock must then
// release it with free, not delete.
LineBlock NewLines() { return LineBlock(static_cast<TrendLineTable*>(calloc(1, sizeof(TrendLineTable)))); }

// Few distinct values per field, so that duplicates and near duplicates
// (one compared field apart) are common.
TrendLineRecord RandomLine(std::mt19937& random)
{
    TrendLineRecord line = {};
    // The compared fields allow 3 * 3 * 3 * 2 * 3 * 2 * 2 = 648 different lines, few enough for
    // hundreds of records to repeat each other.
    line.code = PackCode('1', '3', '0', static_cast<char>('0' + random() % 3));
    line.date1 = PackDate(2024, 1, 1 + static_cast<int>(random() % 3));
    line.value1 = static_cast<int32_t>(random() % 3);
    line.date2 = PackDate(2024, 2, 1 + static_cast<int>(random() % 2));
    line.value2 = static_cast<int32_t>(random() % 3);
    line.paneKind = static_cast<int16_t>(random() % 2);
    line.period = static_cast<int32_t>(random() % 2);
    line.penWidth = 1 + static_cast<int32_t>(random() % 3);   // not compared
    line.selected = static_cast<int32_t>(random() % 2);
    line.hit = static_cast<int32_t>(random() % 2);
    line.orderState = static_cast<uint8_t>(random() % 5);
    line.fromDefault = random() % 3 == 0 ? 1 : 0;
    return line;
}

// The parameter seeds the generator, and mt19937 gives the same numbers for the same seed, so a
// failing case can be run again alone.
class PackageMergeReferenceTest : public ::testing::TestWithParam<uint32_t> {};

TEST_P(PackageMergeReferenceTest, TrendLinesEqualTheFormerMerge)
{
    std::mt19937 random(GetParam());
    const LineBlock live = NewLines(), downloaded = NewLines();
    // Some seeds bring the table near its limit.
    live->count = GetParam() % 3 == 0 ? kMaxTrendLines - 40 : static_cast<int32_t>(random() % 400);
    for (int32_t k = 0; k < live->count; ++k) live->records[k] = RandomLine(random);
    downloaded->count = static_cast<int32_t>(random() % 600);
    for (int32_t k = 0; k < downloaded->count; ++k) downloaded->records[k] = RandomLine(random);

    const LineBlock former = NewLines();
    // Both merges change the table they are given, so the copy has to be taken before either of
    // them runs.
    memcpy(former.get(), live.get(), sizeof(TrendLineTable));
    const PackageMergeCount expected = FormerMergeTrendLines(former.get(), *downloaded);
    const PackageMergeCount count = MergeTrendLineTables(live.get(), *downloaded);
    // Without a duplicate the run would say nothing about the search, so such a seed counts as a
    // failure.
    EXPECT_GT(expected.duplicates, 0);
    EXPECT_EQ(count.added, expected.added);
    EXPECT_EQ(count.duplicates, expected.duplicates);
    EXPECT_EQ(count.removed, expected.removed);
    EXPECT_EQ(count.limitReached, expected.limitReached);
    EXPECT_EQ(memcmp(live.get(), former.get(), sizeof(TrendLineTable)), 0);
}

MemoRecord RandomMemo(std::mt19937& random)
{
    MemoRecord memo = {};
    // Two values in each of four fields and four distinct texts, \"memo 0\" to \"memo 2\" and the
    // full one, make 64 different memos.
    memo.code = PackCode('7', '2', '0', static_cast<char>('0' + random() % 2));
    memo.paneKind = static_cast<int16_t>(random() % 2);
    memo.period = static_cast<int32_t>(random() % 2);
    memo.anchorDate = PackDate(2024, 3, 1 + static_cast<int>(random() % 2));
    memo.anchorValue = static_cast<int32_t>(random() % 100);   // not compared
    // Texts of a few forms: short, differing after the end, filling the room.
    const int form = static_cast<int>(random() % 4);
    // This text has no closing zero, so code that looks for its end without a bound would run past
    // the field.
    if (form == 3) memset(memo.text, 'x', kMemoTextBytes);
    else snprintf(memo.text, kMemoTextBytes, "memo %d", static_cast<int>(random() % 3));
    if (form == 2) memo.text[kMemoTextBytes - 1] = static_cast<char>('a' + random() % 3);   // after the end
    memo.fromDefault = random() % 3 == 0 ? 1 : 0;
    return memo;
}

struct FreeMemos {
    void operator()(MemoTable* table) const { FreeMemoTable(table); }
};
using MemoBlock = std::unique_ptr<MemoTable, FreeMemos>;

MemoBlock RandomMemos(std::mt19937& random, int32_t count)
{
    MemoBlock table(AllocateMemoTable(count));
    table->count = count;
    for (int32_t k = 0; k < count; ++k) MemoRecords(table.get())[k] = RandomMemo(random);
    return table;
}

TEST_P(PackageMergeReferenceTest, MemosEqualTheFormerMerge)
{
    std::mt19937 random(GetParam());
    // Both tables draw from one generator, count before records; another order of draws gives each
    // seed other data.
    const MemoBlock live = RandomMemos(random, static_cast<int32_t>(random() % 200));
    const MemoBlock downloaded = RandomMemos(random, static_cast<int32_t>(random() % 300));
    PackageMergeCount expected, count;
    const std::vector<MemoRecord> former = FormerMergeMemos(*live, *downloaded, &expected);
    // Both inputs are const and the result is a table of its own, which MemoBlock frees; no copy
    // of live is needed.
    const MemoBlock merged(MergeMemoTables(*live, *downloaded, &count));
    ASSERT_TRUE(merged);
    EXPECT_GT(expected.duplicates, 0);
    EXPECT_EQ(count.added, expected.added);
    EXPECT_EQ(count.duplicates, expected.duplicates);
    EXPECT_EQ(count.removed, expected.removed);
    // Must stop the test when it fails, because the length compared below comes from former and
    // could reach past a shorter table.
    ASSERT_EQ(merged->count, static_cast<int32_t>(former.size()));
    EXPECT_EQ(memcmp(MemoRecords(merged.get()), former.data(), former.size() * sizeof(MemoRecord)), 0);
}

// The end of Range is left out, so the seeds are 1 to 9; 3, 6 and 9 start the trend lines at
// kMaxTrendLines - 40.
INSTANTIATE_TEST_SUITE_P(Seeds, PackageMergeReferenceTest, ::testing::Range(1u, 10u));

}  // namespace
