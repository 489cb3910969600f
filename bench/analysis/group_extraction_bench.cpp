// The re-extraction of all groups over the full demo market (5000 stocks,
// their latest values computed by one refresh of all stocks), with every
// one of the 124 groups automatic and holding conditions: half of them
// broad (nearly every stock, sorted by a value), half narrow. Beside the
// whole run: the sort of every group alone, one extraction without its
// sort, and the sort of one full group with the stable selection sort
// that scans the members once per place, looking each up every time.
#include "support/BenchMarket.h"

#include "analysis/GroupExtraction.h"
#include "analysis/Groups.h"
#include "analysis/OperandValues.h"
#include "analysis/RefreshAllStocks.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int Item(int category, int item) { return category * kOperandItems + item; }

ExtractCondition Condition(int left, int comparison, int right, double constant)
{
    return ExtractCondition{static_cast<int16_t>(left), static_cast<int16_t>(comparison), static_cast<int16_t>(right),
                            0, constant};
}

// The demo folder with every stock computed, and the groups set up.
class GroupMarket {
public:
    static GroupMarket& Get()
    {
        static GroupMarket market;
        return market;
    }

private:
    GroupMarket() : path_(LoadFullDemoMarket("velmora-group-bench-"))
    {
        BeginAdvanceDeclineCount();
        if (!RefreshAllStocks(0)) exit(1);
        FinishAdvanceDecline();
        if (!AllocateGroupTables()) exit(1);
        SetUpGroups();
    }
    ~GroupMarket()
    {
        FreeGroupTables();
        UnloadFullDemoMarket(path_);
    }

    // Even groups: close above 1 yen and volume at or above 0 over their
    // market mask, sorted by one of the daily items, descending. Odd groups:
    // a rise against the day before and the close above the first average.
    static void SetUpGroups()
    {
        g_groupTable->operandStride = kGroupOperandStride;
        for (int g = 0; g < kGroupCount; ++g) {
            StockGroup& group = g_groupTable->groups[g];
            BuildDefaultGroup(&group, g);
            group.automatic = 1;
            if (g >= kFirstMonitorGroup && g < kFirstNumberedGroup) group.marketMask = 0xFF7F;
            memset(group.markOperandFlags, 0, sizeof group.markOperandFlags);
            if (g % 2 == 0) {
                group.conditionCount = 2;
                group.conditions[0] = Condition(Item(0, kItemClose), 0, -2, 1.0);
                group.conditions[1] = Condition(Item(0, kItemVolume), 2, -2, 0.0);
                group.sortKey = static_cast<uint16_t>(Item(0, g % 60));
                group.sortOrder = 1;
            } else {
                group.conditionCount = 2;
                group.conditions[0] = Condition(Item(0, kItemCloseChange), 0, -2, 0.0);
                group.conditions[1] = Condition(Item(0, kItemClose), 0, Item(0, kItemPriceAverage), 0.0);
            }
        }
    }

    std::string path_;
};

void CountMembers(benchmark::State& state)
{
    int64_t members = 0;
    for (const StockGroup& group : g_groupTable->groups) members += group.memberCount;
    state.counters["members"] = static_cast<double>(members);
}

void BM_ReextractAllGroups(benchmark::State& state)
{
    GroupMarket::Get();
    for (auto _ : state) ReextractAllGroups();
    CountMembers(state);
}

void BM_SortEveryGroup(benchmark::State& state)
{
    GroupMarket::Get();
    ReextractAllGroups();
    for (auto _ : state)
        for (int g = 0; g < kGroupCount; ++g) SortGroup(g_groupTable, g);
    CountMembers(state);
}

// The extraction of one broad group with its sort by code, which looks no
// value up: the scan of the stock table with its conditions.
void BM_ExtractOneBroadGroup(benchmark::State& state)
{
    GroupMarket::Get();
    StockGroup& group = g_groupTable->groups[kFirstNumberedGroup];
    const uint16_t key = group.sortKey;
    group.sortKey = kSortByCode;
    for (auto _ : state) ReextractGroup(g_groupTable, kFirstNumberedGroup);
    state.counters["members"] = group.memberCount;
    group.sortKey = key;
}

// The stable selection sort, as a reference: one scan of the members not
// yet taken per place, each member looked up in the stock table per scan.
void SelectionSort(StockGroup& group, std::vector<PackedStockCode>& scratch, std::vector<bool>& taken)
{
    const int count = group.memberCount;
    scratch.assign(group.members, group.members + count);
    taken.assign(count, false);
    const int category = OperandCategory(group.sortKey), item = OperandItem(group.sortKey);
    auto value = [&](int i) {
        const int index = FindStockIndex(scratch[i]);
        return index < 0 ? 0.0 : g_stockTable->records[index].operandValues[category][item];
    };
    for (int place = 0; place < count; ++place) {
        int best = -1;
        double bestValue = -1e14;
        for (int i = 0; i < count; ++i) {
            if (taken[i]) continue;
            const double v = value(i);
            if (best < 0 || v > bestValue) {
                best = i;
                bestValue = v;
            }
        }
        taken[best] = true;
        group.members[place] = scratch[best];
    }
}

void BM_SortOneFullGroup(benchmark::State& state)
{
    GroupMarket::Get();
    ReextractGroup(g_groupTable, kFirstNumberedGroup);
    StockGroup& group = g_groupTable->groups[kFirstNumberedGroup];
    std::vector<PackedStockCode> scratch;
    std::vector<bool> taken;
    const bool selection = state.range(0) != 0;
    for (auto _ : state) {
        if (selection) SelectionSort(group, scratch, taken);
        else SortGroup(g_groupTable, kFirstNumberedGroup);
    }
    state.counters["members"] = group.memberCount;
}

}  // namespace

BENCHMARK(BM_ReextractAllGroups)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SortEveryGroup)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExtractOneBroadGroup)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SortOneFullGroup)->ArgNames({"selection"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
