#include "analysis/GroupExtraction.h"

#include "analysis/AdvanceDecline.h"
#include "analysis/ExtractConditionText.h"
#include "analysis/ExtractConditions.h"
#include "analysis/GroupExtractionTexts.h"
#include "analysis/OperandValues.h"
#include "analysis/SignalFile.h"
#include "analysis/TrendLineTable.h"
#include "platform/ProgressWindow.h"
#include "stockdb/MarketCalendar.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"
#include "stockdb/WholeFile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

GroupListHooks s_listHooks;

constexpr int kSignalFileSizes[] = {kSignalSettingsBytes, 6192, 6200};
constexpr int kMonitorFlags = 3;   // markOperandFlags 0..2: date, upper, lower watch
constexpr int32_t kAlertKindOfFlag[kMonitorFlags] = {3, 2, 1};

int StockCount() { return g_stockTable ? std::clamp(g_stockTable->count, 0, kMaxStocks) : 0; }

StockRecord* RecordAt(int index) { return index >= 0 && index < StockCount() ? &g_stockTable->records[index] : nullptr; }

StockGroup* LiveGroup(int g) { return g_groupTable && IsGroupIndex(g) ? &g_groupTable->groups[g] : nullptr; }

bool IsSignalGroup(const StockGroup& group) { return group.signalKind != 0; }

// Signal groups first: the signal operands of the others read their bits.
template <typename Visit>
void ForEachGroupSignalsFirst(Visit visit)
{
    for (bool signalPass : {true, false})
        for (int g = 0; g < kGroupCount; ++g)
            if (IsSignalGroup(g_groupTable->groups[g]) == signalPass && !visit(g)) return;
}

void SetBit(int stockIndex, int g, bool member)
{
    if (member) SetMembershipBit(stockIndex, g);
    else ClearMembershipBit(stockIndex, g);
}

void TellPlaced(int g, int from, int to, PackedStockCode code)
{
    if (s_listHooks.memberPlaced) s_listHooks.memberPlaced(g, from, to, code);
}

void TellRemoved(int g, int from, PackedStockCode code)
{
    if (s_listHooks.memberRemoved) s_listHooks.memberRemoved(g, from, code);
}

void TellChanged(int g)
{
    if (s_listHooks.groupChanged) s_listHooks.groupChanged(g);
}

void RemoveMemberAt(StockGroup& group, int position)
{
    const int count = GroupMemberCount(group);
    std::copy(group.members + position + 1, group.members + count, group.members + position);
    group.memberCount = count - 1;
}

// ------------------------------------------------------------ sort values

// The stock table's codes in a hash, for a pass that looks up the members
// of every group: FindStockIndex's search reads one stock record per step,
// far apart in memory; this one finds a code in a step or two. A table that
// holds a code twice is searched as FindStockIndex searches it, so that the
// answers stay the same.
class CodeLookup {
public:
    CodeLookup()
    {
        const int count = StockCount();
        codes_.resize(static_cast<size_t>(count));
        // The records lie pages apart: each code is asked for some records ahead.
        constexpr int kAhead = 16;
        for (int i = 0; i < count; ++i) {
            if (i + kAhead < count) __builtin_prefetch(&g_stockTable->records[i + kAhead].info.code);
            codes_[static_cast<size_t>(i)] = g_stockTable->records[i].info.code;
        }
        size_t size = 16;
        while (size < 2 * codes_.size()) size *= 2;
        slots_.assign(size, Slot{0, -1});
        mask_ = size - 1;
        for (int i = 0; i < count && !twice_; ++i) {
            Slot& slot = SlotOf(codes_[static_cast<size_t>(i)]);
            twice_ = slot.index >= 0;
            slot = {codes_[static_cast<size_t>(i)], i};
            ascending_ = ascending_ && (i == 0 || codes_[static_cast<size_t>(i - 1)] < codes_[static_cast<size_t>(i)]);
        }
    }
    // The codes rise with the index as unsigned numbers (a sound table).
    bool Ascending() const { return ascending_ && !twice_; }
    PackedStockCode CodeAt(int index) const { return codes_[static_cast<size_t>(index)]; }
    // Find, looking first at the stock after the one found before (-1: none),
    // where the next member of a list in code order often is.
    int FindAfter(PackedStockCode code, int before) const
    {
        const size_t next = static_cast<size_t>(before + 1);
        if (before >= 0 && next < codes_.size() && codes_[next] == code && Ascending()) return static_cast<int>(next);
        return Find(code);
    }
    int Find(PackedStockCode code) const
    {
        if (!twice_) return SlotOf(code).index;
        int lo = 0, hi = static_cast<int>(codes_.size()) - 1;
        while (lo <= hi) {
            const int mid = lo + (hi - lo) / 2;
            const int order = CompareStockCodes(codes_[static_cast<size_t>(mid)], code);
            if (order == 0) return mid;
            if (order < 0) lo = mid + 1;
            else hi = mid - 1;
        }
        return -1;
    }

private:
    struct Slot {
        PackedStockCode code;
        int index;   // -1: empty
    };
    template <typename Self>
    static auto& SlotIn(Self& self, PackedStockCode code)
    {
        size_t at = static_cast<size_t>((code * 0x9E3779B97F4A7C15ull) >> 32) & self.mask_;
        while (self.slots_[at].index >= 0 && self.slots_[at].code != code) at = (at + 1) & self.mask_;
        return self.slots_[at];
    }
    Slot& SlotOf(PackedStockCode code) { return SlotIn(*this, code); }
    const Slot& SlotOf(PackedStockCode code) const { return SlotIn(*this, code); }

    std::vector<PackedStockCode> codes_;
    std::vector<Slot> slots_;
    size_t mask_ = 0;
    bool twice_ = false;
    bool ascending_ = true;
};

// The number a member sorts by: its code, or its latest value of the key
// (0 for a code the stock table does not know).
double SortValue(const StockGroup& group, PackedStockCode code, const CodeLookup* lookup = nullptr)
{
    if (!IsItemOperand(group.sortKey)) return static_cast<int32_t>(code);
    const StockRecord* record = RecordAt(lookup ? lookup->Find(code) : FindStockIndex(code));
    if (!record) return 0.0;
    const double value = record->operandValues[OperandCategory(group.sortKey)][OperandItem(group.sortKey)];
    // A damaged stock.dat may hold any bytes: NaN would make the order arbitrary.
    return std::isnan(value) ? kOperandUnavailable : value;
}

bool IsDescending(const StockGroup& group) { return group.sortOrder != 0; }

// The members' places by value, for the sort: each looked up once.
struct SortEntry {
    double value;
    int position;
    PackedStockCode code;
};
SortEntry s_sortEntries[kMaxGroupMembers];

// ------------------------------------------------------------ monitor lines

struct ReachedCount {
    int lines, reached;
};

ReachedCount CountWatchedLines(const StockGroup& group, PackedStockCode code)
{
    ReachedCount count = {0, 0};
    const TrendLineTable* lines = GetMonitorLineTable();
    if (!lines) return count;
    const int records = std::clamp(lines->count, 0, kMaxTrendLines);
    for (int i = 0; i < records; ++i) {
        const TrendLineRecord& line = lines->records[i];
        if (line.code != code || !line.inRange) continue;
        for (int flag = 0; flag < kMonitorFlags; ++flag)
            if (group.markOperandFlags[flag] && line.alertKind == kAlertKindOfFlag[flag]) {
                ++count.lines;
                count.reached += line.hit != 0;
                break;
            }
    }
    return count;
}

bool WatchesMonitorLines(const StockGroup& group)
{
    for (int flag = 0; flag < kMonitorFlags; ++flag)
        if (group.markOperandFlags[flag]) return true;
    return false;
}

const char* MemberLineFormat(const StockGroup& group, PackedStockCode code)
{
    if (!WatchesMonitorLines(group)) return kTextMemberLine;
    const ReachedCount count = CountWatchedLines(group, code);
    if (count.reached == count.lines) return kTextMemberAllReached;
    return count.reached > 0 ? kTextMemberSomeReached : kTextMemberNoneReached;
}

// ------------------------------------------------------------ signals

const SignalSettings* LoadedFile() { return GetLoadedSignalSettings(); }

// Whether a signal kind answers a signal operand.
bool KindAnswers(uint32_t kind, int code)
{
    if (code == kOperandAnySignal) return kind >= 1 && kind <= 4;
    return static_cast<int64_t>(kind) == kOperandAnySignal - code;
}

int LastBarOf(const ChartContext* ctx, int period)
{
    const PriceSeries* series = ctx->periods[period].adjusted;
    return series ? std::clamp(series->count, 0, kMaxDailyBars) - 1 : -1;
}

bool HasSeries(const ChartContext* ctx)
{
    if (!ctx) return false;
    for (const ChartPeriodBlock& block : ctx->periods)
        if (!block.adjusted) return false;
    return true;
}

// The first bar of the series dated on or after the date, or count.
int FirstBarFrom(const PriceSeries* series, PackedDate date)
{
    const int count = std::clamp(series->count, 0, kMaxDailyBars);
    const DailyBar* end = series->bars + count;
    const DailyBar* found =
        std::find_if(series->bars, end, [date](const DailyBar& bar) { return bar.date >= date; });
    return static_cast<int>(found - series->bars);
}

// The first bar dated on or after a date is the first whose running
// maximum of dates reaches it; the running maximum never falls, so a binary
// search finds that bar whatever order a damaged series holds its dates in.
struct DateIndex {
    PackedDate running[kMaxDailyBars];
    int count;
};

void BuildDateIndex(const PriceSeries* series, DateIndex* out)
{
    out->count = std::clamp(series->count, 0, kMaxDailyBars);
    for (int k = 0; k < out->count; ++k)
        out->running[k] = k == 0 ? series->bars[0].date : std::max(out->running[k - 1], series->bars[k].date);
}

int FirstBarFromIndex(const DateIndex& index, PackedDate date)
{
    return static_cast<int>(std::lower_bound(index.running, index.running + index.count, date) - index.running);
}

// Walks the signals of a kind that the stock meets at a daily bar: groups
// by index, then entries; visit(group, entry) returns false to stop. The
// signals of each source are tested together, the bar's values worked out
// once for all of them.
template <typename Visit>
void WalkSignals(PackedStockCode code, const ChartContext* ctx, int dayBar, int kind, Visit visit)
{
    int week = -1, month = -1;
    FindWeekAndMonthBars(ctx, dayBar, &week, &month);
    int numbers[kGroupCount];
    bool holds[kGroupCount];
    int count = 0;
    if (g_groupTable) {
        for (int g = 0; g < kGroupCount; ++g)
            if (g_groupTable->groups[g].signalKind == static_cast<uint32_t>(kind)) numbers[count++] = g;
        StockMeetsSignalsAtBar(nullptr, numbers, count, code, ctx, dayBar, week, month, holds);
        for (int k = 0; k < count; ++k)
            if (holds[k] && !visit(numbers[k], -1)) return;
    }
    const SignalSettings* file = LoadedFile();
    SignalEntry entry;
    count = 0;
    for (int e = 0; e < SignalEntryCount(file); ++e)
        if (ReadSignalEntry(file, e, &entry) && entry.signalKind == static_cast<uint32_t>(kind)) numbers[count++] = e;
    if (count == 0) return;
    StockMeetsSignalsAtBar(file, numbers, count, code, ctx, dayBar, week, month, holds);
    for (int k = 0; k < count; ++k)
        if (holds[k] && !visit(-1, numbers[k])) return;
}

bool IsCancelled() { return IsProgressWindowOpen() && IsProgressCancelled(); }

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
    const bool descending = IsDescending(group);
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
    return IsDescending(group) ? a.value > b.value : a.value < b.value;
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
        if (setBits) SetBit(tested[k].index, g, belongs[k]);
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
        [&](int, PackedStockCode code) { return SortValue(group, code, &lookup); }, true, &changed);
    for (int h : changed) TellChanged(h);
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
    // SortValue of group g for a stock-table index (-1: a code the table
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
        : tested_(tested), lookup_(lookup), stocks_(StockCount()), slotOf_(static_cast<size_t>(stocks_), -1),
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
        for (int g : changed) TellChanged(g);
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
        std::vector<char> marked(static_cast<size_t>(StockCount()), 0);
        for (int k = 0; k < count; ++k) {
            const int index = lookup.Find(codes[k]);
            if (index >= 0) marked[static_cast<size_t>(index)] = 1;
        }
        for (int index = 0; index < StockCount(); ++index)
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

// ------------------------------------------------------------ the lists

void SetGroupListHooks(const GroupListHooks& hooks) { s_listHooks = hooks; }

void FormatMemberLine(const StockGroup& group, int stockIndex, char* out, size_t size)
{
    const StockRecord* record = RecordAt(stockIndex);
    if (!record || size == 0) {
        if (size > 0) out[0] = 0;
        return;
    }
    char code[5];
    StockCodeToBuffer(record->info.code, code);
    snprintf(out, size, MemberLineFormat(group, record->info.code), code, GetStockNameByIndex(stockIndex));
}

bool FormatGroupListLine(const GroupTable* table, int g, int position, char* out, size_t size)
{
    if (!table || !IsGroupIndex(g) || size == 0) return false;
    const StockGroup& group = table->groups[g];
    if (position < 0 || position >= GroupMemberCount(group)) return false;
    const PackedStockCode code = group.members[position];
    const int index = FindStockIndex(code);
    if (index < 0) {
        char text[5];
        StockCodeToBuffer(code, text);
        snprintf(out, size, kTextUnknownMember, text);
        return true;
    }
    FormatMemberLine(group, index, out, size);
    if (table != g_groupTable || !IsItemOperand(group.sortKey)) return true;
    char value[kOperandValueBytes], unit[kOperandUnitBytes];
    FormatOperandValue(kValueFormList, group.sortKey, SortValue(group, code), value, sizeof value, unit, sizeof unit);
    const size_t used = strlen(out);
    snprintf(out + used, size - used, "\t%s%s", value, unit);
    return true;
}

// ------------------------------------------------------------ members

void ReextractGroup(GroupTable* table, int g)
{
    if (!table || !IsGroupIndex(g) || !table->groups[g].automatic) return;
    StockGroup& group = table->groups[g];
    const bool live = table == g_groupTable;
    group.memberCount = 0;
    for (int i = 0; i < StockCount(); ++i) {
        const bool member = group.memberCount < kMaxGroupMembers && StockMeetsGroupConditions(table, g, i);
        if (member) group.members[group.memberCount++] = g_stockTable->records[i].info.code;
        if (live) SetBit(i, g, member);
    }
    SortGroup(table, g);
}

void SortGroup(GroupTable* table, int g)
{
    if (!table || !IsGroupIndex(g)) return;
    StockGroup& group = table->groups[g];
    const int count = GroupMemberCount(group);
    for (int i = 0; i < count; ++i) s_sortEntries[i] = {SortValue(group, group.members[i]), i, group.members[i]};
    // The order a stable selection sort gives: by value, ties in their old order.
    const bool descending = IsDescending(group);
    std::sort(s_sortEntries, s_sortEntries + count, [descending](const SortEntry& a, const SortEntry& b) {
        if (a.value != b.value) return descending ? a.value > b.value : a.value < b.value;
        return a.position < b.position;
    });
    for (int i = 0; i < count; ++i) group.members[i] = s_sortEntries[i].code;
    group.memberCount = count;
}

bool IsGroupInSortOrder(const GroupTable* table, int g)
{
    if (!table || !IsGroupIndex(g)) return true;
    const StockGroup& group = table->groups[g];
    const bool descending = IsDescending(group);
    double previous = 0.0;
    for (int i = 0; i < GroupMemberCount(group); ++i) {
        const double value = SortValue(group, group.members[i]);
        if (i > 0 && (descending ? value > previous : value < previous)) return false;
        previous = value;
    }
    return true;
}

int DropUnknownMembers(GroupTable* table, int g)
{
    if (!table || !IsGroupIndex(g)) return 0;
    StockGroup& group = table->groups[g];
    const int count = GroupMemberCount(group);
    int kept = 0;
    for (int m = 0; m < count; ++m)
        if (FindStockIndex(group.members[m]) >= 0) group.members[kept++] = group.members[m];
    group.memberCount = kept;
    return count - kept;
}

int InsertStockSorted(GroupTable* table, int g, PackedStockCode code)
{
    if (!table || !IsGroupIndex(g)) return -1;
    StockGroup& group = table->groups[g];
    const int count = GroupMemberCount(group);
    if (count >= kMaxGroupMembers) return -1;
    const double value = SortValue(group, code);
    const bool descending = IsDescending(group);
    int position = 0;
    while (position < count) {
        const double other = SortValue(group, group.members[position]);
        if (descending ? other < value : other > value) break;
        ++position;
    }
    std::copy_backward(group.members + position, group.members + count, group.members + count + 1);
    group.members[position] = code;
    group.memberCount = count + 1;
    return position;
}

int PlaceStockInGroup(PackedStockCode code, int g)
{
    StockGroup* group = LiveGroup(g);
    if (!group) return -1;
    const int from = IndexOfStockInGroup(g_groupTable, g, code);
    if (from >= 0) RemoveMemberAt(*group, from);
    const int to = InsertStockSorted(g_groupTable, g, code);
    SetBit(FindStockIndex(code), g, to >= 0);
    if (to >= 0) TellPlaced(g, from, to, code);
    else if (from >= 0) TellRemoved(g, from, code);
    return to;
}

bool AddStockToGroup(PackedStockCode code, int g)
{
    StockGroup* group = LiveGroup(g);
    if (!group || IndexOfStockInGroup(g_groupTable, g, code) >= 0) return false;
    const int count = GroupMemberCount(*group);
    if (count >= kMaxGroupMembers) return false;
    group->members[count] = code;
    group->memberCount = count + 1;
    SetMembershipBit(FindStockIndex(code), g);
    SortGroup(g_groupTable, g);
    TellChanged(g);
    return true;
}

void RemoveStockFromGroup(PackedStockCode code, int g)
{
    StockGroup* group = LiveGroup(g);
    const int from = IndexOfStockInGroup(g_groupTable, g, code);
    if (!group || from < 0) return;
    RemoveMemberAt(*group, from);
    ClearMembershipBit(FindStockIndex(code), g);
    TellRemoved(g, from, code);
}

void ClearGroupMembers(int g)
{
    StockGroup* group = LiveGroup(g);
    if (!group) return;
    group->memberCount = 0;
    SyncMembershipBits(g);
    TellChanged(g);
}

int ReplaceGroupMembers(int g, const PackedStockCode* codes, int count)
{
    StockGroup* group = LiveGroup(g);
    if (!group) return 0;
    constexpr int kStoredMemberLimit = kMaxGroupMembers - 1;
    group->memberCount = 0;
    for (int i = 0; i < count && group->memberCount < kStoredMemberLimit; ++i)
        if (IndexOfStockInGroup(g_groupTable, g, codes[i]) < 0) group->members[group->memberCount++] = codes[i];
    SortGroup(g_groupTable, g);
    SyncMembershipBits(g);
    TellChanged(g);
    return group->memberCount;
}

void SetGroupMembersInOrder(int g, const PackedStockCode* codes, int count)
{
    StockGroup* group = LiveGroup(g);
    if (!group) return;
    const int kept = std::clamp(count, 0, kMaxGroupMembers);
    std::copy(codes, codes + kept, group->members);
    group->memberCount = kept;
    SyncMembershipBits(g);
    TellChanged(g);
}

void ReextractAllGroups()
{
    if (!g_groupTable) return;
    SetProgressDetailText(kTextExtractingGroups);
    SetProgressStepCount(kGroupCount);
    for (int i = 0; i < StockCount(); ++i) std::fill(std::begin(g_stockTable->records[i].groupBits),
                                                     std::end(g_stockTable->records[i].groupBits), 0u);
    bool extracted[kGroupCount] = {};
    bool cancelled = false;
    ForEachGroupSignalsFirst([&](int g) {
        if ((cancelled = IsCancelled())) return false;
        ReextractGroup(g_groupTable, g);
        extracted[g] = g_groupTable->groups[g].automatic != 0;
        AdvanceProgressStep(1);
        return true;
    });
    // Manual groups, and those a cancel left with their old members, keep
    // bits that say what their lists say.
    for (int g = 0; g < kGroupCount; ++g)
        if (!extracted[g]) SyncMembershipBits(g);
    NextProgressStage();
    if (cancelled) return;
    // Ratio files that could not be written keep the mark: their former
    // contents disagree with the values in memory.
    if (!AreRatioFilesUnsaved()) g_settings.recalculationNeeded = 0;
    if (IsTimeBackModeOn()) {
        const StockRecord* index = RecordAt(FindStockIndex(kReferenceIndexCode));
        if (index) g_settings.timeBackEntryDate = index->lastBarDate;
    }
}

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

void PurgeUnknownStocksAndReextract()
{
    if (!g_groupTable) return;
    for (int g = 0; g < kGroupCount; ++g) {
        if (g_groupTable->groups[g].automatic) continue;
        DropUnknownMembers(g_groupTable, g);
        // Records may have moved or been made anew by the merge.
        SyncMembershipBits(g);
    }
    ForEachGroupSignalsFirst([](int g) {
        ReextractGroup(g_groupTable, g);
        return true;
    });
}

// ------------------------------------------------------------ signals

void EvaluateSignalEntriesWith(const SignalSettings* file, int stockIndex, const ChartContext* ctx)
{
    StockRecord* record = RecordAt(stockIndex);
    if (!record) return;
    record->signalEntryBits = 0;
    if (!HasSeries(ctx)) return;
    const int day = LastBarOf(ctx, kPeriodDaily);
    if (day < 0) return;
    const int week = LastBarOf(ctx, kPeriodWeekly), month = LastBarOf(ctx, kPeriodMonthly);
    for (int e = 0; e < SignalEntryCount(file); ++e)
        if (StockMeetsSignalEntryOf(file, e, record->info.code, ctx, day, week, month))
            record->signalEntryBits |= 1u << e;
}

void EvaluateSignalEntriesAt(int stockIndex, const ChartContext* ctx)
{
    EvaluateSignalEntriesWith(LoadedFile(), stockIndex, ctx);
}

void EvaluateSignalEntriesForStock(PackedStockCode code, const ChartContext* ctx)
{
    EvaluateSignalEntriesAt(FindStockIndex(code), ctx);
}

void FindWeekAndMonthBars(const ChartContext* ctx, int dayBar, int* week, int* month)
{
    *week = *month = -1;
    if (!HasSeries(ctx) || dayBar < 0 || dayBar > LastBarOf(ctx, kPeriodDaily)) return;
    const PackedDate date = ctx->periods[kPeriodDaily].adjusted->bars[dayBar].date;
    const PriceSeries* weekly = ctx->periods[kPeriodWeekly].adjusted;
    const int weekBar = FirstBarFrom(weekly, date);
    *week = weekBar < std::clamp(weekly->count, 0, kMaxDailyBars) ? weekBar : LastBarOf(ctx, kPeriodWeekly);
    *month = FirstBarFrom(ctx->periods[kPeriodMonthly].adjusted, date);
}

namespace {

// FirstBarFromIndex for dates met one after another: as long as they rise,
// the answer moves on from the previous one (the index does not fall), so
// that a whole series costs one walk over the index instead of a search a
// bar; a date that falls (a damaged series) is searched for.
struct DateWalk {
    const DateIndex* index;
    PackedDate date;
    int bar;
};

int WalkTo(DateWalk* walk, PackedDate date)
{
    const DateIndex& index = *walk->index;
    if (date < walk->date) {
        walk->bar = FirstBarFromIndex(index, date);
    } else {
        while (walk->bar < index.count && index.running[walk->bar] < date) ++walk->bar;
    }
    walk->date = date;
    return walk->bar;
}

}  // namespace

void FindWeekAndMonthBarsOfAll(const ChartContext* ctx, int weeks[kSeriesCapacity], int months[kSeriesCapacity])
{
    int days = 0;   // the daily bars given a week and month; the rest get -1
    if (HasSeries(ctx)) {
        thread_local DateIndex t_weekly, t_monthly;
        BuildDateIndex(ctx->periods[kPeriodWeekly].adjusted, &t_weekly);
        BuildDateIndex(ctx->periods[kPeriodMonthly].adjusted, &t_monthly);
        DateWalk weekWalk = {&t_weekly, 0, 0}, monthWalk = {&t_monthly, 0, 0};
        const DailyBar* bars = ctx->periods[kPeriodDaily].adjusted->bars;
        for (; days <= LastBarOf(ctx, kPeriodDaily); ++days) {
            const int week = WalkTo(&weekWalk, bars[days].date);
            weeks[days] = week < t_weekly.count ? week : t_weekly.count - 1;
            months[days] = WalkTo(&monthWalk, bars[days].date);
        }
    }
    std::fill(weeks + days, weeks + kSeriesCapacity, -1);
    std::fill(months + days, months + kSeriesCapacity, -1);
}

int CountGroupSignalsForStock(PackedStockCode code, const ChartContext* ctx, int dayBar, int kind)
{
    int count = 0;
    WalkSignals(code, ctx, dayBar, kind, [&](int, int) {
        ++count;
        return true;
    });
    return count;
}

uint32_t StripSignalKindsAtBar(PackedStockCode code, const ChartContext* ctx, int dayBar)
{
    int week = -1, month = -1;
    FindWeekAndMonthBars(ctx, dayBar, &week, &month);
    constexpr uint32_t kStripKindBits = (1u << (kStripSignalKinds + 1)) - 2;   // kinds 1..4
    return SignalKindsMetAtBar(kStripKindBits, code, ctx, dayBar, week, month);
}

int FindNthSignalForStock(PackedStockCode code, const ChartContext* ctx, int dayBar, int kind, int n, int* group,
                          int* entry)
{
    *group = *entry = -1;
    int seen = 0;
    bool found = false;
    WalkSignals(code, ctx, dayBar, kind, [&](int g, int e) {
        if (seen++ < n) return true;
        *group = g;
        *entry = e;
        found = true;
        return false;
    });
    return found ? 1 : 0;
}

void VisitSignalsForStock(PackedStockCode code, const ChartContext* ctx, int dayBar, int kind, SignalVisitor visit,
                          void* context)
{
    WalkSignals(code, ctx, dayBar, kind, [&](int g, int e) { return visit(g, e, context); });
}

int StockHasGroupSignal(int stockIndex, int code)
{
    const StockRecord* record = RecordAt(stockIndex);
    if (!record || !IsSignalOperand(code)) return 0;
    if (g_groupTable)
        for (int g = 0; g < kGroupCount; ++g) {
            const StockGroup& group = g_groupTable->groups[g];
            if (group.automatic && HasMembershipBit(stockIndex, g) && KindAnswers(group.signalKind, code)) return 1;
        }
    const SignalSettings* file = LoadedFile();
    SignalEntry entry;
    for (int e = 0; e < SignalEntryCount(file); ++e)
        if ((record->signalEntryBits >> e & 1u) && ReadSignalEntry(file, e, &entry) &&
            KindAnswers(entry.signalKind, code))
            return 1;
    return 0;
}

void FindSignalAnswers(SignalAnswers* out)
{
    memset(out, 0, sizeof *out);
    const SignalSettings* file = LoadedFile();
    SignalEntry entry;
    for (int s = 0; s < kSignalOperandCodes; ++s) {
        const int code = kOperandAnySignal - s;
        if (g_groupTable)
            for (int g = 0; g < kGroupCount; ++g) {
                const StockGroup& group = g_groupTable->groups[g];
                if (group.automatic && KindAnswers(group.signalKind, code)) SetGroupBit(out->groups[s], g, true);
            }
        for (int e = 0; e < SignalEntryCount(file); ++e)
            if (ReadSignalEntry(file, e, &entry) && KindAnswers(entry.signalKind, code)) out->entries[s] |= 1u << e;
    }
}

int IsNewMonth(PackedDate a, PackedDate b) { return DateMonth(a) != DateMonth(b) ? 1 : 0; }

int IsNewWeek(PackedDate previous, PackedDate date)
{
    const int64_t days = DayNumberOfDate(date) - DayNumberOfDate(previous);
    return days >= 7 || days <= -7 || GetWeekday(date) <= GetWeekday(previous) ? 1 : 0;
}

int IsValidSignalFile(const char* path)
{
    if (!path || !path[0]) return 0;
    const int64_t size = GetFileSizeByName(path);
    const bool knownSize = std::find(std::begin(kSignalFileSizes), std::end(kSignalFileSizes), size) !=
                           std::end(kSignalFileSizes);
    return knownSize && ReadFileFirstDword(path) == kSignalSettingsMagic ? 1 : 0;
}
