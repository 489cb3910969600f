// Updating the groups after stocks changed: one stock at a time, placed
// in every group where it belongs, or many at once, each group's list
// worked out in one pass where its order allows.
#include "analysis/GroupStockUpdates.h"

#include "analysis/CodeLookup.h"
#include "analysis/ExtractConditions.h"
#include "analysis/GroupExtraction.h"
#include "analysis/MonitorConditions.h"
#include "analysis/OperandValues.h"
#include "analysis/TrendLineTable.h"
#include "stockdb/StockTable.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

int TableStockCount() { return g_stockTable ? std::clamp(g_stockTable->count, 0, kMaxStocks) : 0; }

// ------------------------------------------------------------ updating stocks

struct TestedStock {
    PackedStockCode code;
    int index;
};

// The groups in the order an update visits them: the manual ones, then the
// automatic ones, signal groups first (the signal operands of the others
// read their bits, the group operands the manual groups).
template <typename Visit>
void ForEachGroupOfUpdate(Visit visit)
{
    for (int g = 0; g < kGroupCount; ++g)
        if (!g_groupTable->groups[g].automatic) visit(g);
    ForEachGroupSignalsFirst([&](int g) {
        if (g_groupTable->groups[g].automatic) visit(g);
        return true;
    });
}

// Whether the stock belongs to group g after its update: a manual group
// keeps its members, an automatic one tests them. Reads nothing of the
// group but the stock's own membership, so the order of the stocks does
// not matter.
bool BelongsAfterUpdate(int g, const TestedStock& stock, bool wasMember)
{
    if (!g_groupTable->groups[g].automatic) return wasMember;
    return StockMeetsGroupConditions(g_groupTable, g, stock.index);
}

// One stock in one group: re-placed where it belongs, otherwise out.
void UpdateStockInGroup(int g, const TestedStock& stock)
{
    const bool wasMember = IndexOfStockInGroup(g_groupTable, g, stock.code) >= 0;
    if (BelongsAfterUpdate(g, stock, wasMember)) {
        PlaceStockInGroup(stock.code, g);
        return;
    }
    RemoveStockFromGroup(stock.code, g);
    ClearMembershipBit(stock.index, g);
}

struct ValuedMember {
    PackedStockCode code;
    double value;
};

// The members of a sorted group with their sort values; false when the
// list is out of its order (values changed since its sort), for that
// order decides where one stock after another is placed.
template <typename ValueOf>
bool SortedMembersOf(const StockGroup& group, const ValueOf& valueOf, std::vector<ValuedMember>* out)
{
    const bool descending = IsSortedDescending(group);
    const int count = GroupMemberCount(group);
    out->resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        (*out)[i] = {group.members[i], valueOf(i, group.members[i])};
        if (i == 0) continue;
        const double before = (*out)[i - 1].value, value = (*out)[i].value;
        if (descending ? before < value : before > value) return false;
    }
    return true;
}

// Whether a comes before b in the group's order (not for equal values).
bool ComesBefore(const StockGroup& group, const ValuedMember& a, const ValuedMember& b)
{
    return IsSortedDescending(group) ? a.value > b.value : a.value < b.value;
}

// The places past the count keep what the last removal left there: placing
// stocks one by one moves the list's last member into the place it frees.
// This follows the last member through the pass (the members in their
// order, each tested one gone once its turn came; the placed stocks, which
// go after their equals), so the file's bytes come out the same.
struct ListTail {
    const StockGroup& group;
    const std::vector<ValuedMember>& members;
    std::vector<char> gone;
    int last;                        // the last member not yet gone, or -1
    const ValuedMember* lastPlaced;  // the placed stock that stands last
    std::vector<PackedStockCode> left;
    std::vector<char> written;

    ListTail(const StockGroup& g, const std::vector<ValuedMember>& m, size_t room)
        : group(g), members(m), gone(m.size(), 0), last(static_cast<int>(m.size()) - 1), lastPlaced(nullptr),
          left(room, 0), written(room, 0)
    {
    }

    PackedStockCode LastCode()
    {
        while (last >= 0 && gone[static_cast<size_t>(last)]) --last;
        if (last < 0) return lastPlaced ? lastPlaced->code : 0;
        const ValuedMember& member = members[static_cast<size_t>(last)];
        return lastPlaced && !ComesBefore(group, *lastPlaced, member) ? lastPlaced->code : member.code;
    }
    // Member at position leaves a list of count members.
    void Remove(int position, int count)
    {
        left[static_cast<size_t>(count - 1)] = LastCode();
        written[static_cast<size_t>(count - 1)] = 1;
        gone[static_cast<size_t>(position)] = 1;
    }
    void Place(const ValuedMember& placed)
    {
        if (!lastPlaced || !ComesBefore(group, placed, *lastPlaced)) lastPlaced = &placed;
    }
};

// The tested stocks of a sorted group updated in one pass, with the list
// that placing them one by one in code order gives: every member keeps its
// place among the others, and a placed stock comes after the members of
// equal value and after the placed ones of lower code. place[k] is tested
// stock k's place in the list (-1: none), belongs[k] whether it is a member
// after; valueOf(position, code) gives the sort value of the member at a
// position (-1 for a tested stock), the bits follow when setBits. False
// (nothing changed) when the list cannot be promised: it is out of order or
// might fill up on the way. Changed groups are added to changed (or told).
template <typename ValueOf>
bool MergeIntoList(int g, const std::vector<TestedStock>& tested, const std::vector<int>& place,
                   const std::vector<char>& belongs, const ValueOf& valueOf, bool setBits, std::vector<int>* changed)
{
    StockGroup& group = g_groupTable->groups[g];
    const int count = GroupMemberCount(group);
    size_t members = 0;   // of the tested stocks
    bool touched = false;
    for (size_t k = 0; k < tested.size(); ++k) {
        members += place[k] >= 0;
        touched = touched || place[k] >= 0 || belongs[k];
    }
    // No tested stock was or becomes a member: the list stays as it is,
    // whatever its order, and only the bits are cleared.
    if (!touched) {
        if (setBits)
            for (const TestedStock& stock : tested) ClearMembershipBit(stock.index, g);
        return true;
    }
    std::vector<ValuedMember> sorted;
    if (!SortedMembersOf(group, valueOf, &sorted)) return false;
    // A member is taken out before it is placed again; only the others can
    // make the list grow.
    const size_t newcomers = tested.size() - members;
    if (static_cast<size_t>(count) + newcomers > static_cast<size_t>(kMaxGroupMembers)) return false;
    std::vector<char> kept(static_cast<size_t>(count), 1);
    std::vector<ValuedMember> placed;
    placed.reserve(tested.size());
    ListTail tail(group, sorted, static_cast<size_t>(count) + tested.size());
    int counted = count;
    for (size_t k = 0; k < tested.size(); ++k) {
        if (setBits) SetMembershipBitTo(tested[k].index, g, belongs[k]);
        if (place[k] >= 0) {
            kept[static_cast<size_t>(place[k])] = 0;
            tail.Remove(place[k], counted--);
        }
        if (belongs[k]) {
            placed.push_back({tested[k].code, valueOf(-1, tested[k].code)});
            tail.Place(placed.back());
            ++counted;
        }
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [&group](const ValuedMember& a, const ValuedMember& b) { return ComesBefore(group, a, b); });
    std::vector<ValuedMember> stay;
    for (size_t i = 0; i < sorted.size(); ++i)
        if (kept[i]) stay.push_back(sorted[i]);
    std::vector<ValuedMember> merged(stay.size() + placed.size());
    // Ties go to the kept members: a placed stock lands after its equals.
    std::merge(stay.begin(), stay.end(), placed.begin(), placed.end(), merged.begin(),
               [&group](const ValuedMember& a, const ValuedMember& b) { return ComesBefore(group, a, b); });
    const bool same = merged.size() == sorted.size() &&
                      std::equal(merged.begin(), merged.end(), sorted.begin(),
                                 [](const ValuedMember& a, const ValuedMember& b) { return a.code == b.code; });
    for (size_t i = 0; i < merged.size(); ++i) group.members[i] = merged[i].code;
    for (size_t i = merged.size(); i < tail.left.size(); ++i)
        if (tail.written[i]) group.members[i] = tail.left[i];
    group.memberCount = static_cast<int32_t>(merged.size());
    if (!same) changed->push_back(g);
    return true;
}

// The group's merge as the groups are walked one after another: the places
// looked up in the list, each stock tested as the earlier groups left it.
// False also when the list holds a tested stock twice.
bool MergeStocksIntoGroup(int g, const std::vector<TestedStock>& tested, const CodeLookup& lookup)
{
    const StockGroup& group = g_groupTable->groups[g];
    std::vector<int> place(tested.size(), -1);
    for (int i = 0; i < GroupMemberCount(group); ++i) {
        const auto found = std::lower_bound(tested.begin(), tested.end(), group.members[i],
                                            [](const TestedStock& a, PackedStockCode code) { return a.code < code; });
        if (found == tested.end() || found->code != group.members[i]) continue;
        int& at = place[static_cast<size_t>(found - tested.begin())];
        if (at >= 0) return false;
        at = i;
    }
    // Each stock's conditions read its own bits of the groups before this
    // one, never its bit of this one: all are tested before a bit is set.
    std::vector<char> belongs(tested.size());
    for (size_t k = 0; k < tested.size(); ++k) belongs[k] = BelongsAfterUpdate(g, tested[k], place[k] >= 0);
    std::vector<int> changed;
    const bool merged = MergeIntoList(
        g, tested, place, belongs,
        [&](int, PackedStockCode code) { return GroupSortValue(group, code, &lookup); }, true, &changed);
    for (int h : changed) TellGroupChanged(h);
    return merged;
}

// ------------------------------------------------------------ many stocks at once

struct GroupMask {
    uint32_t words[kGroupBitWords];
};

bool HasGroupBit(const uint32_t* words, int g) { return (words[g / 32] >> (g % 32) & 1u) != 0; }

void SetGroupBit(uint32_t* words, int g, bool on)
{
    if (on) words[g / 32] |= 1u << (g % 32);
    else words[g / 32] &= ~(1u << (g % 32));
}

// The sort values of the stocks for each item key that a group which may
// change sorts by, gathered while the table is walked once: the merges then
// read no stock record.
class SortValueTable {
public:
    explicit SortValueTable(int stocks) : stocks_(static_cast<size_t>(stocks))
    {
        for (int g = 0; g < kGroupCount; ++g) {
            const StockGroup& group = g_groupTable->groups[g];
            keyOfGroup_[g] = -1;
            if (!IsItemOperand(group.sortKey) || (!group.automatic && GroupMemberCount(group) == 0)) continue;
            const auto known = std::find(keys_.begin(), keys_.end(), group.sortKey);
            keyOfGroup_[g] = static_cast<int>(known - keys_.begin());
            if (known != keys_.end()) continue;
            keys_.push_back(group.sortKey);
            places_.push_back({OperandCategory(group.sortKey), OperandItem(group.sortKey)});
        }
        values_.resize(keys_.size() * stocks_);
    }
    // Asks the memory for what Gather will read of a record, some records
    // ahead: the records lie pages apart, and waiting for each in turn is
    // most of the walk.
    void Prefetch(const StockRecord& record) const
    {
        for (const Place& place : places_) __builtin_prefetch(&record.operandValues[place.category][place.item]);
    }
    void Gather(int index, const StockRecord& record)
    {
        for (size_t k = 0; k < places_.size(); ++k) {
            const double value = record.operandValues[places_[k].category][places_[k].item];
            values_[k * stocks_ + static_cast<size_t>(index)] = std::isnan(value) ? kOperandUnavailable : value;
        }
    }
    // GroupSortValue of group g for a stock-table index (-1: a code the table
    // does not know).
    double Value(int g, PackedStockCode code, int index) const
    {
        if (keyOfGroup_[g] < 0) return static_cast<int32_t>(code);
        if (index < 0) return 0.0;
        return values_[static_cast<size_t>(keyOfGroup_[g]) * stocks_ + static_cast<size_t>(index)];
    }

private:
    struct Place {
        int category, item;
    };
    size_t stocks_;
    int keyOfGroup_[kGroupCount];     // -1: the group sorts by code (or needs no values)
    std::vector<uint16_t> keys_;
    std::vector<Place> places_;       // each key's value in a record
    std::vector<double> values_;
};

// An update of many stocks that tests each stock against all the groups
// while its record is at hand, instead of walking all tested stocks once per
// group: each stock's conditions read only its own memberships, which the
// walk keeps as the groups before leave them. The lists are then merged
// group after group with the outcomes, and each record's bits written once.
class StockByStockUpdate {
public:
    StockByStockUpdate(const std::vector<TestedStock>& tested, const CodeLookup& lookup)
        : tested_(tested), lookup_(lookup), stocks_(TableStockCount()), slotOf_(static_cast<size_t>(stocks_), -1),
          memberships_(tested.size()), values_(stocks_)
    {
        for (size_t k = 0; k < tested.size(); ++k) slotOf_[static_cast<size_t>(tested[k].index)] = static_cast<int>(k);
        FindSignalAnswers(&answers_);
        ForEachGroupOfUpdate([this](int g) {
            order_[orderCount_++] = g;
            const StockGroup& group = g_groupTable->groups[g];
            if (!group.automatic) {
                SetGroupBit(manual_, g, true);
                return;
            }
            automaticMask_[automaticCount_] = group.conditionCount > 0 ? kTestConditions : group.marketMask;
            // One that holds for no stock is left out as a market group of no market.
            if (group.conditionCount > 0 && GroupHoldsForNoStockAs(g_groupTable, g, answers_))
                automaticMask_[automaticCount_] = 0;
            for (int k = 0; k < std::clamp<int>(group.conditionCount, 0, kMaxConditions); ++k)
                readsMonitorLines_ = readsMonitorLines_ || IsMonitorOperand(group.conditions[k].left);
            if (automaticMask_[automaticCount_] == kTestConditions) {
                marketBefore_[conditionedCount_] = marketGroups_;
                conditioned_[conditionedCount_++] = g;
            } else {
                SetGroupBit(marketGroups_.words, g, true);
            }
            automatic_[automaticCount_++] = g;
        });
    }

    // The groups in their order. From a list that cannot be merged with the
    // outcomes (it holds a tested stock twice, is out of its order or might
    // fill up) on, the groups are updated one after another as before, the
    // bits of those merged so far written first.
    void Run()
    {
        FindListedStocks();
        if (readsMonitorLines_) AnswerMonitorConditions();
        TestStocks();
        std::vector<int> changed;
        for (int p = 0; p < orderCount_; ++p) {
            if (MergeGroup(order_[p], &changed)) continue;
            Finish(p, changed);
            for (int q = p; q < orderCount_; ++q) {
                const int g = order_[q];
                if (MergeStocksIntoGroup(g, tested_, lookup_)) continue;
                for (const TestedStock& stock : tested_) UpdateStockInGroup(g, stock);
            }
            return;
        }
        Finish(orderCount_, changed);
    }

private:
    int SlotOfIndex(int index) const { return index >= 0 ? slotOf_[static_cast<size_t>(index)] : -1; }

    // The groups whose lists hold each tested stock, the members' stock
    // indices, and the lists that hold a tested stock twice.
    void FindListedStocks()
    {
        for (int g = 0; g < kGroupCount; ++g) {
            const StockGroup& group = g_groupTable->groups[g];
            memberStart_[g] = memberIndex_.size();
            int index = -1;
            for (int i = 0; i < GroupMemberCount(group); ++i) {
                index = lookup_.FindAfter(group.members[i], index);
                memberIndex_.push_back(index);
                const int k = SlotOfIndex(index);
                if (k < 0) continue;
                uint32_t* listed = memberships_[static_cast<size_t>(k)].listed;
                twice_[g] = twice_[g] || HasGroupBit(listed, g);
                SetGroupBit(listed, g, true);
                SetGroupBit(touched_, g, true);
                ++listedTested_[g];
            }
        }
        memberStart_[kGroupCount] = memberIndex_.size();
    }

    // What each tested stock's lines answer, in one walk along the lines.
    void AnswerMonitorConditions()
    {
        std::vector<PackedStockCode> codes(tested_.size());
        for (size_t k = 0; k < tested_.size(); ++k) codes[k] = tested_[k].code;
        lineAnswers_.resize(tested_.size());
        FindMonitorAnswers(codes.data(), static_cast<int>(codes.size()), lineAnswers_.data());
    }

    // Every stock of the table once, in its order: the sort values, and for
    // a tested stock its membership of every group after the update (a
    // manual group keeps its members, and its bit follows its list).
    void TestStocks()
    {
        constexpr int kAhead = 8;
        for (int i = 0; i < stocks_; ++i) {
            const StockRecord& record = g_stockTable->records[i];
            if (i + kAhead < stocks_) {
                const StockRecord& ahead = g_stockTable->records[i + kAhead];
                __builtin_prefetch(&ahead.groupBits);
                __builtin_prefetch(&ahead.info);
                values_.Prefetch(ahead);
            }
            values_.Gather(i, record);
            const int slot = slotOf_[static_cast<size_t>(i)];
            if (slot < 0) continue;
            StockMemberships& own = memberships_[static_cast<size_t>(slot)];
            for (int w = 0; w < kGroupBitWords; ++w) {
                own.bits[w] = (record.groupBits[w] & ~manual_[w]) | (own.listed[w] & manual_[w]);
                touched_[w] |= own.listed[w] & manual_[w];
            }
            const GroupMask& joins = MembersOfMarket(GetMarketFlag(record.info.market));
            const MonitorAnswers lines = readsMonitorLines_ ? lineAnswers_[static_cast<size_t>(slot)] : 0;
            GroupMask listedBefore;
            std::copy(std::begin(own.listed), std::end(own.listed), listedBefore.words);
            for (int c = 0; c < conditionedCount_; ++c) {
                // Its conditions see the groups before it as they come out.
                JoinMarketGroups(&own, joins, marketBefore_[c]);
                const int g = conditioned_[c];
                const bool belongs = StockMeetsGroupConditionsAs(g_groupTable, g, i, own, answers_, lines);
                SetGroupBit(own.listed, g, belongs);
                SetGroupBit(own.bits, g, belongs);
                if (belongs) CountBelonging(g, listedBefore);
            }
            JoinMarketGroups(&own, joins, marketGroups_);
            for (int w = 0; w < kGroupBitWords; ++w) {
                touched_[w] |= joins.words[w];
                for (uint32_t rest = joins.words[w]; rest != 0; rest &= rest - 1)
                    CountBelonging(w * 32 + std::countr_zero(rest), listedBefore);
            }
        }
    }

    void CountBelonging(int g, const GroupMask& listedBefore)
    {
        SetGroupBit(touched_, g, true);
        ++belonging_[g];
        stayed_[g] += HasGroupBit(listedBefore.words, g);
    }

    // The automatic groups without conditions (they ask for the market
    // alone) that a stock of the market belongs to, worked out once for
    // each market met.
    const GroupMask& MembersOfMarket(uint16_t flag)
    {
        for (int k = 0; k < marketsKnown_; ++k)
            if (marketFlags_[k] == flag) return marketMembers_[k];
        const int k = marketsKnown_ < kMarketsKept ? marketsKnown_++ : kMarketsKept - 1;
        marketFlags_[k] = flag;
        marketMembers_[k] = {};
        for (int p = 0; p < automaticCount_; ++p)
            if (automaticMask_[p] != kTestConditions && (automaticMask_[p] & flag) != 0)
                SetGroupBit(marketMembers_[k].words, automatic_[p], true);
        return marketMembers_[k];
    }

    // The stock's memberships of the market groups in `which` as they come out.
    static void JoinMarketGroups(StockMemberships* own, const GroupMask& joins, const GroupMask& which)
    {
        for (int w = 0; w < kGroupBitWords; ++w) {
            own->listed[w] = (own->listed[w] & ~which.words[w]) | (joins.words[w] & which.words[w]);
            own->bits[w] = (own->bits[w] & ~which.words[w]) | (joins.words[w] & which.words[w]);
        }
    }

    bool MergeGroup(int g, std::vector<int>* changed)
    {
        if (!HasGroupBit(touched_, g)) return true;
        if (twice_[g]) return false;
        if (ListStaysAsItIs(g)) return true;
        const size_t start = memberStart_[g];
        std::vector<int> place(tested_.size(), -1);
        for (size_t i = start; i < memberStart_[g + 1]; ++i) {
            const int k = SlotOfIndex(memberIndex_[i]);
            if (k >= 0) place[static_cast<size_t>(k)] = static_cast<int>(i - start);
        }
        std::vector<char> belongs(tested_.size());
        for (size_t k = 0; k < tested_.size(); ++k) belongs[k] = HasGroupBit(memberships_[k].bits, g);
        return MergeIntoList(
            g, tested_, place, belongs,
            [&](int position, PackedStockCode code) {
                const int index = position >= 0 ? memberIndex_[start + static_cast<size_t>(position)] : lookup_.Find(code);
                return values_.Value(g, code, index);
            },
            false, changed);
    }

    // Whether the merge would give back the list as it is: each tested
    // stock stays a member or stays out (counted as the stocks were
    // tested), the list is in its order with room for the merge, and in
    // every run of equal values its tested members stand last and in code
    // order, where placing lands them. Most groups of an update that
    // changed no value come out so; this reads only the list, where the
    // merge reads every tested stock.
    bool ListStaysAsItIs(int g) const
    {
        const StockGroup& group = g_groupTable->groups[g];
        // Each listed one stayed and none joined (a manual group keeps its own).
        if (group.automatic && (stayed_[g] != listedTested_[g] || belonging_[g] != listedTested_[g])) return false;
        const size_t start = memberStart_[g], count = memberStart_[g + 1] - start;
        if (count + tested_.size() - static_cast<size_t>(listedTested_[g]) > static_cast<size_t>(kMaxGroupMembers))
            return false;
        ValuedMember before = {};
        int slotBefore = -1;
        for (size_t i = 0; i < count; ++i) {
            const int index = memberIndex_[start + i];
            const int slot = SlotOfIndex(index);
            const ValuedMember member = {group.members[i], values_.Value(g, group.members[i], index)};
            if (i > 0 && !ComesBefore(group, before, member)) {
                if (ComesBefore(group, member, before)) return false;   // out of its order
                if (slotBefore >= 0 && slot < slotBefore) return false;
            }
            before = member;
            slotBefore = slot;
        }
        return true;
    }

    // The bits of the groups merged so far (the first done of the order)
    // into the records, then the lists told.
    void Finish(int done, const std::vector<int>& changed)
    {
        uint32_t mask[kGroupBitWords] = {};
        for (int p = 0; p < done; ++p) SetGroupBit(mask, order_[p], true);
        constexpr size_t kAhead = 8;
        for (size_t k = 0; k < tested_.size(); ++k) {
            if (k + kAhead < tested_.size()) __builtin_prefetch(g_stockTable->records[tested_[k + kAhead].index].groupBits, 1);
            uint32_t* bits = g_stockTable->records[tested_[k].index].groupBits;
            for (int w = 0; w < kGroupBitWords; ++w) bits[w] = (bits[w] & ~mask[w]) | (memberships_[k].bits[w] & mask[w]);
        }
        for (int g : changed) TellGroupChanged(g);
    }

    const std::vector<TestedStock>& tested_;
    const CodeLookup& lookup_;
    int stocks_;
    std::vector<int> slotOf_;   // by stock-table index: the tested stock's slot, or -1
    std::vector<StockMemberships> memberships_;
    std::vector<MonitorAnswers> lineAnswers_;   // by slot, when a group reads the lines
    SortValueTable values_;
    SignalAnswers answers_;
    int order_[kGroupCount];
    int orderCount_ = 0;
    int automatic_[kGroupCount];   // the automatic groups in their order
    // Each one's market mask when it has no conditions, else kTestConditions.
    static constexpr int32_t kTestConditions = -1;
    int32_t automaticMask_[kGroupCount];
    int automaticCount_ = 0;
    // The automatic groups whose conditions are tested, in their order, and
    // before each the market groups (the others) that come earlier.
    int conditioned_[kGroupCount];
    GroupMask marketBefore_[kGroupCount];
    int conditionedCount_ = 0;
    GroupMask marketGroups_ = {};
    static constexpr int kMarketsKept = 32;
    uint16_t marketFlags_[kMarketsKept];
    GroupMask marketMembers_[kMarketsKept];
    int marketsKnown_ = 0;
    uint32_t manual_[kGroupBitWords] = {};
    bool readsMonitorLines_ = false;
    std::vector<int> memberIndex_;   // the members' stock indices, group after group
    size_t memberStart_[kGroupCount + 1];
    bool twice_[kGroupCount] = {};
    uint32_t touched_[kGroupBitWords] = {};   // a tested stock was or becomes a member
    int listedTested_[kGroupCount] = {};      // tested stocks in the list before
    int belonging_[kGroupCount] = {};         // tested stocks in an automatic group after
    int stayed_[kGroupCount] = {};            // of those, the ones in its list before
};

// The known stocks among the codes, each once, in code order.
std::vector<TestedStock> TestedInCodeOrder(const PackedStockCode* codes, int count, const CodeLookup& lookup)
{
    std::vector<TestedStock> tested;
    if (lookup.Ascending()) {
        // The table's order is the codes' order: marks by index need no sort.
        std::vector<char> marked(static_cast<size_t>(TableStockCount()), 0);
        for (int k = 0; k < count; ++k) {
            const int index = lookup.Find(codes[k]);
            if (index >= 0) marked[static_cast<size_t>(index)] = 1;
        }
        for (int index = 0; index < TableStockCount(); ++index)
            if (marked[static_cast<size_t>(index)]) tested.push_back({lookup.CodeAt(index), index});
        return tested;
    }
    for (int k = 0; k < count; ++k) {
        const int index = lookup.Find(codes[k]);
        if (index >= 0) tested.push_back({codes[k], index});
    }
    std::sort(tested.begin(), tested.end(),
              [](const TestedStock& a, const TestedStock& b) { return a.code < b.code; });
    tested.erase(std::unique(tested.begin(), tested.end(),
                             [](const TestedStock& a, const TestedStock& b) { return a.code == b.code; }),
                 tested.end());
    return tested;
}

}  // namespace

void UpdateStockInGroups(PackedStockCode code)
{
    const int index = FindStockIndex(code);
    if (!g_groupTable || index < 0) return;
    const TestedStock stock = {code, index};
    ForEachGroupOfUpdate([&](int g) { UpdateStockInGroup(g, stock); });
}

void UpdateStocksInGroups(const PackedStockCode* codes, int count)
{
    if (!g_groupTable) return;
    const CodeLookup lookup;
    const std::vector<TestedStock> tested = TestedInCodeOrder(codes, count, lookup);
    if (tested.empty()) return;
    BeginMonitorLinesByStock();
    StockByStockUpdate(tested, lookup).Run();
    EndMonitorLinesByStock();
}
