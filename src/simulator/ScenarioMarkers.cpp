// The replay reads only the context's computed series. The signals that
// the scenarios of one source read are tested together at every bar, once
// per computation, each item they compare worked out once over the whole
// series, whatever the number of scenarios and overlapping holdings that
// ask: the answers are kept in per-thread bit sets, so the workers share
// nothing.
#include "simulator/ScenarioMarkers.h"

#include "analysis/ConditionsAtBar.h"
#include "analysis/ExtractConditions.h"
#include "analysis/GroupExtraction.h"
#include "analysis/GroupSignals.h"
#include "analysis/Groups.h"
#include "analysis/SignalFile.h"
#include "chart/PriceScale.h"
#include "simulator/BacktestEngine.h"
#include "simulator/Scenarios.h"
#include "stockdb/StockTable.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

namespace {

constexpr int kUnmarkedMarket = 6;   // indices have no scenario marks
constexpr int kBitsPerWord = 64;
constexpr int kBarWords = (kSeriesCapacity + kBitsPerWord - 1) / kBitsPerWord;
constexpr int kSignalSlots = kGroupCount + kMaxSignalEntries;   // the groups, then a file's entries

// Where one signal held; valid while its stamp is the thread's current one.
struct SignalBits {
    uint32_t stamp;
    uint64_t holds[kBarWords];
};
thread_local SignalBits t_signalBits[kSignalSlots];
thread_local uint32_t t_stamp = 0;

// The weekly and monthly bar of every daily bar of the computation's
// context, found once rather than by a search at every bar.
thread_local int t_weekBars[kSeriesCapacity];
thread_local int t_monthBars[kSeriesCapacity];

// Forgets every answer of the thread's previous computation.
void StartSignalAnswers(const ChartContext* ctx)
{
    FindWeekAndMonthBarsOfAll(ctx, t_weekBars, t_monthBars);
    if (++t_stamp != 0) return;
    for (SignalBits& bits : t_signalBits) bits.stamp = 0;
    t_stamp = 1;
}

// What a replay's group numbers point into, the stock it tests, and every
// signal that the computation's scenarios of that source read.
struct SignalSource {
    const SignalSettings* file;   // plug-in scenarios: the file's entries; null: the group table
    PackedStockCode code;
    const ChartContext* ctx;
    int needed[kSignalSlots];
    int neededCount;
    SignalBarTests* tests;
    bool everyBarTested;
};

bool IsSignalNumber(const SignalSource& source, int group)
{
    return group >= 0 && group < (source.file ? SignalEntryCount(source.file) : kGroupCount);
}

SignalSource MakeSignalSource(int slot, const SignalSettings* file, PackedStockCode code, const ChartContext* ctx)
{
    return {file, code, ctx, {}, 0, BeginSignalBarTests(slot, file, code, ctx), false};
}

SignalBits& BitsOf(const SignalSource& source, int group)
{
    SignalBits& bits = t_signalBits[source.file ? kGroupCount + group : group];
    if (bits.stamp != t_stamp) {
        bits.stamp = t_stamp;
        memset(bits.holds, 0, sizeof bits.holds);
    }
    return bits;
}

// Adds a scenario's signals to what its source tests.
void NeedSignal(SignalSource* source, int group)
{
    if (!IsSignalNumber(*source, group)) return;
    for (int k = 0; k < source->neededCount; ++k)
        if (source->needed[k] == group) return;
    source->needed[source->neededCount++] = group;
}

void NeedScenarioSignals(SignalSource* source, const Scenario& s)
{
    NeedSignal(source, s.entryGroup);
    if (s.takeProfitSignalExit) NeedSignal(source, s.takeProfitSignalGroup);
    if (s.lossCutSignalExit) NeedSignal(source, s.lossCutSignalGroup);
}

int DailyBars(const ChartContext* ctx);

// Every needed signal at every daily bar, once per source: an entry signal
// is asked at every bar anyway, and a replay then reads plain bits.
void TestEveryBar(SignalSource* source)
{
    if (source->everyBarTested) return;
    source->everyBarTested = true;
    uint64_t* holds[kSignalSlots];
    for (int k = 0; k < source->neededCount; ++k) holds[k] = BitsOf(*source, source->needed[k]).holds;
    TestSignalsAtEveryBar(source->tests, source->needed, source->neededCount, DailyBars(source->ctx), t_weekBars,
                          t_monthBars, holds);
}

// Where a signal held at each bar, once every bar was tested; null for a
// number that is no signal (it never holds).
const uint64_t* HoldsOf(const SignalSource& source, int group)
{
    return IsSignalNumber(source, group) ? BitsOf(source, group).holds : nullptr;
}

bool HoldsAt(const uint64_t* holds, int bar)
{
    return holds && (holds[bar / kBitsPerWord] >> (bar % kBitsPerWord) & 1u) != 0;
}

// The market mask of the scenario's entry signal: a stock outside it
// never enters.
uint16_t EntryMarketMask(const SignalSource& source, int group)
{
    if (!IsSignalNumber(source, group)) return 0;
    if (source.file) return source.file->entries[group].marketMask;
    return g_groupTable ? g_groupTable->groups[group].marketMask : 0;
}

int DailyBars(const ChartContext* ctx)
{
    const PriceSeries* daily = ctx ? ctx->periods[kPeriodDaily].adjusted : nullptr;
    return daily ? std::clamp(daily->count, 0, kSeriesCapacity) : 0;
}

int32_t Saturated(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// The stop and take levels of a holding entered at a price: rounded away
// from the position's favour to the stock's tick.
struct HoldingLevels {
    int32_t stop;
    int32_t take;
};

HoldingLevels LevelsOf(const Scenario& s, bool buy, int stockIndex, int32_t entry)
{
    const int64_t sd = ExitDistance(s.stopLossPercent, entry);
    const int64_t td = ExitDistance(s.takeProfitPercent, entry);
    if (buy)
        return {RoundPriceDownToTick(stockIndex, Saturated(entry - sd)),
                RoundPriceDownToTick(stockIndex, Saturated(entry + td))};
    return {RoundPriceUpToTick(stockIndex, Saturated(entry + sd)), RoundPriceUpToTick(stockIndex, Saturated(entry - td))};
}

// The bar reached a level on the position's losing or winning side.
bool StopTouched(const DailyBar& bar, bool buy, int32_t stop) { return buy ? bar.low <= stop : bar.high >= stop; }
bool TakeTouched(const DailyBar& bar, bool buy, int32_t take) { return buy ? bar.high >= take : bar.low <= take; }

// The exit signals a scenario leaves on, where each held (null: none), and
// where either did.
struct ExitSignals {
    const uint64_t* takeProfit;
    const uint64_t* lossCut;
    uint64_t either[kBarWords];
};

void FindEitherExit(ExitSignals* exits)
{
    for (int w = 0; w < kBarWords; ++w)
        exits->either[w] = (exits->takeProfit ? exits->takeProfit[w] : 0) | (exits->lossCut ? exits->lossCut[w] : 0);
}

// The first bar from bar on (below end) whose bit is set; end when none is.
int FirstSetBar(const uint64_t* bits, int bar, int end)
{
    for (int w = bar / kBitsPerWord; w * kBitsPerWord < end; ++w) {
        uint64_t word = bits[w];
        if (w == bar / kBitsPerWord) word &= ~uint64_t{0} << (bar % kBitsPerWord);
        if (word) return std::min(end, w * kBitsPerWord + std::countr_zero(word));
    }
    return end;
}

// One holding's state as it is followed.
struct Holding {
    const Scenario* scenario;
    bool buy;
    HoldingLevels levels;
    const ExitSignals* exits;
};

// The mark that ends the holding at bar k (held days days), or kMarkHeld.
int ExitMarkAt(const Holding& h, const DailyBar* bars, int k, int32_t days)
{
    const Scenario& s = *h.scenario;
    if (HoldsAt(h.exits->takeProfit, k)) return s.takeProfitSignalGroup;
    if (HoldsAt(h.exits->lossCut, k)) return s.lossCutSignalGroup;
    if (s.stopLoss) {
        if (!s.stopLossNextOpen && StopTouched(bars[k], h.buy, h.levels.stop)) return kMarkStopLossIntraday;
        if (s.stopLossNextOpen && days > 1 && StopTouched(bars[k - 1], h.buy, h.levels.stop))
            return kMarkStopLossNextOpen;
    }
    if (s.takeProfit) {
        if (!s.takeProfitNextOpen && TakeTouched(bars[k], h.buy, h.levels.take)) return kMarkTakeProfitIntraday;
        if (s.takeProfitNextOpen && days > 1 && TakeTouched(bars[k - 1], h.buy, h.levels.take))
            return kMarkTakeProfitNextOpen;
    }
    if (s.exitAtOpen && days >= s.openDays) return kMarkExitOpenAfterDays;
    if (s.exitAtClose && days >= s.closeDays) return kMarkExitCloseAfterDays;
    return kMarkHeld;
}

// The first bar after entry bar i at which the holding ends for its days or
// an exit signal, whatever its levels do; count when none before it.
int LastBarOfHolding(const Holding& h, int i, int count)
{
    const Scenario& s = *h.scenario;
    int64_t last = count;
    if (s.exitAtOpen) last = std::min<int64_t>(last, int64_t{i} + 1 + std::max(s.openDays, 0));
    if (s.exitAtClose) last = std::min<int64_t>(last, int64_t{i} + 1 + std::max(s.closeDays, 0));
    return FirstSetBar(h.exits->either, i + 1, static_cast<int>(last));
}

// The first bar from `from` on (below end) that touches a level; end when
// none does.
template <typename Touched>
int FirstTouch(const DailyBar* bars, int from, int end, Touched touched)
{
    for (int k = from; k < end; ++k)
        if (touched(bars[k])) return k;
    return end;
}

// The first bar before end at which a level of the holding entered at bar i
// ends it: within the day on the bar that touches it, at the next open on
// the bar after one that did, held two days at least; end when none does.
int FirstLevelExit(const Holding& h, const DailyBar* bars, int i, int end)
{
    const Scenario& s = *h.scenario;
    const auto stop = [&h](const DailyBar& bar) { return StopTouched(bar, h.buy, h.levels.stop); };
    const auto take = [&h](const DailyBar& bar) { return TakeTouched(bar, h.buy, h.levels.take); };
    if (s.stopLoss && !s.stopLossNextOpen) end = FirstTouch(bars, i + 1, end, stop);
    if (s.stopLoss && s.stopLossNextOpen) end = std::min(end, FirstTouch(bars, i + 2, end - 1, stop) + 1);
    if (s.takeProfit && !s.takeProfitNextOpen) end = FirstTouch(bars, i + 1, end, take);
    if (s.takeProfit && s.takeProfitNextOpen) end = std::min(end, FirstTouch(bars, i + 2, end - 1, take) + 1);
    return end;
}

// Follows the holding opened by the signal at bar i until its exit or the
// last of count bars. Its days and signals say where it ends at the latest,
// its levels whether it ends before that; the exit bar's mark weighs every
// rule in its order.
void FollowHolding(const Holding& h, const DailyBar* bars, int i, int count, ScenarioCodeBuffer* codes,
                   IntSeries* dates)
{
    const int exit = FirstLevelExit(h, bars, i, LastBarOfHolding(h, i, count));
    std::fill(codes->codes + i + 1, codes->codes + exit, MarkByte(kMarkHeld));
    std::fill(dates->values + i + 1, dates->values + std::min(exit + 1, count), dates->values[i]);
    if (exit < count) codes->codes[exit] = MarkByte(ExitMarkAt(h, bars, exit, exit - (i + 1)));
}

void Replay(SignalSource* source, const Scenario& s, ScenarioCodeBuffer* codes, IntSeries* dates)
{
    if (!codes || !dates) return;
    const int index = FindStockIndex(source->code);
    if (index < 0 || !(GetMarketFlag(g_stockTable->records[index].info.market) & EntryMarketMask(*source, s.entryGroup)))
        return;
    SignalSourceInfo entry = {};
    const bool known = source->file ? QuerySignalFileEntry(s.entryGroup, source->file, &entry)
                                    : QueryGroupSignal(s.entryGroup, g_groupTable, &entry);
    const bool buy = entry.signalKind == kSignalShortBuy || entry.signalKind == kSignalLongBuy;
    const bool sell = entry.signalKind == kSignalShortSell || entry.signalKind == kSignalLongSell;
    if (!known || (!buy && !sell)) return;
    TestEveryBar(source);
    const uint64_t* entries = HoldsOf(*source, s.entryGroup);
    if (!entries) return;
    ExitSignals exits = {s.takeProfitSignalExit ? HoldsOf(*source, s.takeProfitSignalGroup) : nullptr,
                         s.lossCutSignalExit ? HoldsOf(*source, s.lossCutSignalGroup) : nullptr, {}};
    FindEitherExit(&exits);
    const int count = std::min(std::clamp(codes->count, 0, kSeriesCapacity), DailyBars(source->ctx));
    const DailyBar* bars = source->ctx->periods[kPeriodDaily].adjusted->bars;
    // The entry bars in order, word by word of the entry signal's bits.
    for (int word = 0; word * kBitsPerWord < count; ++word) {
        for (uint64_t left = entries[word]; left != 0; left &= left - 1) {
            const int i = word * kBitsPerWord + std::countr_zero(left);
            if (i >= count) return;
            codes->codes[i] = MarkByte(kMarkEntryDay);
            dates->values[i] = static_cast<int32_t>(bars[i].date);
            if (i == count - 1) return;
            const Holding holding = {&s, buy, LevelsOf(s, buy, index, bars[i + 1].open), &exits};
            FollowHolding(holding, bars, i, count, codes, dates);
        }
    }
}

// The buffers of a slot count n bars (both, so that the next clearing
// reaches every value written).
void SetMarkCount(ScenarioCodeBuffer* codes, IntSeries* dates, int n)
{
    if (codes) codes->count = n;
    if (dates) dates->count = n;
}

// A scenario as stored, checked afresh: the stored flag must be set and
// the checks must pass again.
bool CheckStored(const Scenario& stored, SignalSourceQuery query, const void* source, Scenario* checked)
{
    *checked = stored;
    return stored.valid && !CheckScenario(checked, query, source);
}

}  // namespace

bool CheckPluginScenario(const SignalSettings* file, int slot, Scenario* checked)
{
    // A file whose counts lie outside their tables is trusted in nothing.
    if (!file || file->scenarioCount < 0 || file->scenarioCount > kMaxSignalScenarios) return false;
    if (file->entryCount < 0 || file->entryCount > kMaxSignalEntries) return false;
    if (slot < 0 || slot >= file->scenarioCount) return false;
    return CheckStored(file->scenarioTable.scenarios[slot], QuerySignalFileEntry, file, checked);
}

bool CheckOwnScenario(const ScenarioTable* own, const GroupTable* groups, int slot, Scenario* checked)
{
    if (!own || !groups || slot < 0 || slot >= kScenarioSlots) return false;
    return CheckStored(own->scenarios[slot], QueryGroupSignal, groups, checked);
}

ScenarioMarkTables CurrentScenarioMarkTables() { return {GetLoadedSignalSettings(), g_ownScenarioTable}; }

void ComputeScenarioMarkersWith(PackedStockCode code, ChartContext* ctx, const ScenarioMarkTables& tables)
{
    if (!ctx) return;
    ClearScenarioMarks(ctx);
    const int bars = DailyBars(ctx);
    ScenarioMarks& marks = ctx->marks;
    Scenario plugin[kScenarioMarkSlots], own[kScenarioMarkSlots];
    bool pluginUsable[kScenarioMarkSlots], ownUsable[kScenarioMarkSlots];
    for (int s = 0; s < kScenarioMarkSlots; ++s) {
        pluginUsable[s] = CheckPluginScenario(tables.file, s, &plugin[s]);
        ownUsable[s] = CheckOwnScenario(tables.own, g_groupTable, s, &own[s]);
        SetMarkCount(marks.pluginCodes[s], marks.pluginValues[s], pluginUsable[s] ? bars : 0);
        SetMarkCount(marks.ownCodes[s], marks.ownValues[s], ownUsable[s] ? bars : 0);
    }
    const int index = FindStockIndex(code);
    if (index < 0 || g_stockTable->records[index].info.market == kUnmarkedMarket || bars == 0) return;
    StartSignalAnswers(ctx);
    SignalSource pluginSource = MakeSignalSource(0, tables.file, code, ctx);
    SignalSource ownSource = MakeSignalSource(1, nullptr, code, ctx);
    for (int s = 0; s < kScenarioMarkSlots; ++s) {
        if (pluginUsable[s]) NeedScenarioSignals(&pluginSource, plugin[s]);
        if (ownUsable[s]) NeedScenarioSignals(&ownSource, own[s]);
    }
    for (int s = 0; s < kScenarioMarkSlots; ++s)
        if (pluginUsable[s]) Replay(&pluginSource, plugin[s], marks.pluginCodes[s], marks.pluginValues[s]);
    for (int s = 0; s < kScenarioMarkSlots; ++s)
        if (ownUsable[s]) Replay(&ownSource, own[s], marks.ownCodes[s], marks.ownValues[s]);
}

void ComputeScenarioMarkers(PackedStockCode code, ChartContext* ctx)
{
    ComputeScenarioMarkersWith(code, ctx, CurrentScenarioMarkTables());
}

void ReplayScenarioOnStock(PackedStockCode code, const ChartContext* ctx, bool own, const Scenario& scenario,
                           ScenarioCodeBuffer* codes, IntSeries* dates)
{
    const SignalSettings* file = own ? nullptr : GetLoadedSignalSettings();
    if (!ctx || (!own && !file)) return;
    StartSignalAnswers(ctx);
    SignalSource source = MakeSignalSource(0, file, code, ctx);
    NeedScenarioSignals(&source, scenario);
    Replay(&source, scenario, codes, dates);
}
