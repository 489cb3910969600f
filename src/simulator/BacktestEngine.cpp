// The engine's pieces: the per-stock walk runs on a worker with that
// worker's own context and never touches the sheet; it leaves its trades in
// the stock's slot. The calling thread merges the finished slots in table
// order into the sheet, which alone decides the 10,000-trade cut and every
// statistic, so the result is a serial run's.
#include "simulator/BacktestEngine.h"

#include "analysis/ComputeIndicators.h"
#include "analysis/ConditionsAtBar.h"
#include "analysis/ExtractConditions.h"
#include "analysis/GroupExtraction.h"
#include "analysis/GroupSignals.h"
#include "analysis/RefreshAllStocks.h"
#include "chart/PriceScale.h"
#include "simulator/BacktestPrep.h"
#include "simulator/Scenarios.h"
#include "stockdb/MarketCalendar.h"
#include "stockdb/PeriodBars.h"
#include "stockdb/PriceCache.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/SplitTable.h"
#include "stockdb/StockTable.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

// Every hook is tested for null before it is called. beforeStock runs on the worker that took the
// stock, so calls may overlap; abortTaken runs on the calling thread, at most once a run.
BacktestObservers g_backtestObservers;

namespace {

// The lowest first signal bar when testing the recent months or the whole series. A series with
// fewer bars than this gets an empty range.
constexpr int32_t kFirstTestedBar = 45;
constexpr int32_t kFirstFromToBar = 46;
// Turns months into bars: 3 months of a 500-bar series start at bar 500 - 66 = 434.
constexpr int64_t kBarsPerMonth = 22;
// Starting value of the two shortest-holding minimums. It must lie above any real holding time to
// be replaced by the first trade, and it stays in place while there is no win or no loss.
constexpr int32_t kStartMinDays = 5120;
// Stocks of this market are not walked, but their slots are still finished so that the merge can
// pass them.
constexpr int kSkippedMarket = 6;

// A recorded trade with its exact profit.
struct EngineTrade {
    TradeRecord record;
    // Kept in 64 bits because the record's own profit field is clamped to 32; the statistics add
    // this one.
    int64_t profit;
};

// One stock's result, written by the worker that took it.
struct StockSlot {
    // The worker owns this until it sets finished; after that only the calling thread touches it.
    std::vector<EngineTrade> trades;
    // The handover point: stored with release after the last trade, read with acquire before the
    // first one is merged.
    std::atomic<bool> finished{false};
    // The walk's signal day within the tested range, for the day bar.
    std::atomic<int32_t> day{0};
    std::atomic<int32_t> days{0};
};

void StartDays(StockSlot* slot, const TestedRange& range)
{
    // The last bar of the range can't be a signal day because the entry needs a bar after it: bars
    // 45 to 500 give 454 signal days. A range that ends before it starts gives 0. Relaxed order is
    // enough, as the numbers only feed the progress bar.
    slot->days.store(std::max(range.end - 1 - range.start, 0), std::memory_order_relaxed);
}
void NoteDay(StockSlot* slot, int32_t day) { slot->day.store(day, std::memory_order_relaxed); }

// A signal group as the walk tests it. The member lists do not change
// during a run, so the membership conditions are decided once per stock;
// the others at each bar. Monitor, signal and scenario operands describe
// today only: a group using them never holds at a past bar.
struct SignalTest {
    // When false, StockPassesOnce fails for every stock and the conditions below are never looked
    // at.
    bool usable;                                    // automatic, without those operands
    uint16_t marketMask;
    int memberCount;
    ExtractCondition memberConditions[kMaxConditions];
    int barCount;
    ExtractCondition barConditions[kMaxConditions];
};

// The scenario's rules as the walk reads them; take and loss are null
// when their exit is off.
struct Rules {
    // Points at the sheet's own copies, so the sheet's scenario and settings must stay unchanged
    // while workers run.
    const Scenario* scenario;
    const BacktestSettings* settings;
    bool buy;
    // Set when at least one of take and loss is on; it spares the walks the signal test after each
    // bar.
    bool signalExits;
    // The three tests live in the same EngineShared as these rules, so that object must not be
    // moved or copied.
    const SignalTest* entry;
    const SignalTest* take;
    const SignalTest* loss;
};

// One stock's side of the signal tests.
struct StockSignals {
    PackedStockCode code;
    bool entry;   // market and membership conditions of each group met
    bool take;
    bool loss;
};

// Shared by the calling thread and the workers. It is filled before the pool starts; after that
// the workers write only their own slots, and the calling thread alone writes stop and the members
// of its own side.
struct EngineShared {
    Rules rules;
    SignalTest entryTest;
    SignalTest takeTest;
    SignalTest lossTest;
    IndicatorRestriction restriction;
    IndicatorInputs inputs;
    // 0 tests every stock; another value limits the run to that one code. SelectIndicators lets
    // the entry group's marking set it.
    PackedStockCode stockFilter = 0;
    // Also the switch between the two loops: null means WalkDaily, otherwise WalkPeriods steps
    // along this series' dates.
    const PriceSeries* reference = nullptr;
    bool weekly = false;
    bool monthly = false;
    int32_t stocks = 0;
    std::unique_ptr<StockSlot[]> slots;
    // Passed to the loads of series that are not cached, so that workers take turns there.
    std::mutex uncachedLoadLock;
    // Workers poll this at each day and give up their stock when it is set, leaving its slot
    // unfinished.
    std::atomic<bool> stop{false};
    // The calling thread's side.
    SimSheet* sheet = nullptr;
    const BacktestProgress* progress = nullptr;
    // Slots merged so far, and so also the index of the next slot to merge.
    int32_t merged = 0;
    bool limitReached = false;
    bool aborted = false;
};

// Clamps instead of wrapping, so an oversized price, share count or profit keeps its sign.
int32_t Saturated(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// ------------------------------------------------------------ one trade

// The trade being followed, with its levels.
struct OpenTrade {
    EngineTrade trade;
    int32_t stop;
    int32_t take;
    // Set when a signal exit was found at an earlier bar; the reason already waits in the trade's
    // record.
    bool pendingSignalExit;
};

// Levels rounded to the stock's tick; with slippage both move towards the entry price.
void SetExitLevels(const Rules& rules, int stockIndex, OpenTrade* open)
{
    // Widened to 64 bits so that adding or subtracting a distance can't overflow before Saturated
    // clamps it. A buy at 1000 with a 5% stop and a 10% take gets 950 and 1100 before tick
    // rounding.
    const int64_t entry = open->trade.record.entryPrice;
    const int64_t sd = ExitDistance(rules.scenario->stopLossPercent, open->trade.record.entryPrice);
    const int64_t td = ExitDistance(rules.scenario->takeProfitPercent, open->trade.record.entryPrice);
    const int32_t stop = Saturated(rules.buy ? entry - sd : entry + sd);
    const int32_t take = Saturated(rules.buy ? entry + td : entry - td);
    if (!rules.settings->considerSlippage) {
        open->stop = RoundPriceToTick(stockIndex, stop);
        open->take = RoundPriceToTick(stockIndex, take);
    } else if (rules.buy) {
        // For a buy the stop lies below the entry and the take above it, so towards the entry
        // means up for the stop and down for the take. A sell mirrors this.
        open->stop = RoundPriceUpToTick(stockIndex, stop);
        open->take = RoundPriceDownToTick(stockIndex, take);
    } else {
        open->stop = RoundPriceDownToTick(stockIndex, stop);
        open->take = RoundPriceUpToTick(stockIndex, take);
    }
}

// False when no trade opens (the gap rule, or an open of 0).
bool OpenTradeAt(const Rules& rules, const ChartPeriodBlock& daily, const StockRecord& record, int stockIndex,
                 int signalBar, const DailyBar& signal, const DailyBar& entry, OpenTrade* open)
{
    if (entry.open <= 0) return false;
    // A buy is skipped when it would open below the signal bar's close, a sell when it would open
    // above it. With a close of 500, an open of 498 blocks a buy and an open of 500 blocks
    // neither.
    if (rules.settings->skipGapEntries && (rules.buy ? entry.open < signal.close : entry.open > signal.close))
        return false;
    *open = {};
    TradeRecord& trade = open->trade.record;
    // The condition values come from the signal bar, while price and date below come from the
    // entry bar.
    SnapshotTradeValues(daily, signalBar, record.info.tradingUnit, &trade);
    trade.side = rules.buy ? 1 : 0;
    trade.code = record.info.code;
    trade.entryDate = entry.date;
    trade.entryPrice = entry.open;
    trade.shares = PositionShares(rules.settings->purchaseAmount, entry.open, record.info.tradingUnit);
    // Must follow the entry price, from which both levels are computed.
    SetExitLevels(rules, stockIndex, open);
    return true;
}

struct ExitDecision {
    bool fires;
    int32_t price;
    int16_t reason;
};

// The exit rules in their order; the first that fires decides.
ExitDecision DecideExit(const Rules& rules, const OpenTrade& open, bool endOfData, int32_t days, const DailyBar& bar,
                        const DailyBar& previous)
{
    const Scenario& s = *rules.scenario;
    const bool buy = rules.buy;
    // Ahead of everything else, so a trade still open on the last bar closes at its close even if
    // a signal exit is pending.
    if (endOfData) return {true, bar.close, kExitEndOfData};
    // The signal was found at an earlier bar, so this bar's open is the first price it can trade
    // at. The reason is the one NoteSignalExit left in the record.
    if (open.pendingSignalExit) return {true, bar.open, open.trade.record.exitReason};
    // Looks at the bar before and sells at this one's open. With days at least 2 the bar before is
    // later than the entry bar, so the entry bar's own range never triggers this exit.
    if (s.stopLoss && s.stopLossNextOpen && days >= 2 &&
        (buy ? previous.low <= open.stop : previous.high >= open.stop))
        return {true, bar.open, kExitStopNextOpen};
    // A bar that opens beyond the stop fills at its open. With a buy's stop at 950, an open of 930
    // gives 930, while an open of 970 and a low of 940 give 950. The entry bar is tested too.
    if (s.stopLoss && !s.stopLossNextOpen && (buy ? bar.low <= open.stop : bar.high >= open.stop))
        return {true, buy ? std::min(bar.open, open.stop) : std::max(bar.open, open.stop), kExitStopIntraday};
    if (s.takeProfit && s.takeProfitNextOpen && days >= 2 &&
        (buy ? previous.high >= open.take : previous.low <= open.take))
        return {true, bar.open, kExitTakeNextOpen};
    // The gap works in the trade's favour here: with a buy's take at 1100, an open of 1120 fills
    // at 1120, and a high of 1110 after a lower open fills at 1100.
    if (s.takeProfit && !s.takeProfitNextOpen && (buy ? bar.high >= open.take : bar.low <= open.take))
        return {true, buy ? std::max(bar.open, open.take) : std::min(bar.open, open.take), kExitTakeIntraday};
    if (s.exitAtOpen && days >= s.openDays) return {true, bar.open, kExitOpenAfterDays};
    if (s.exitAtClose && days >= s.closeDays) return {true, bar.close, kExitCloseAfterDays};
    return {false, 0, 0};
}

// True when the trade closed at this bar (it is then in trades).
bool CheckExitAndRecord(const Rules& rules, OpenTrade* open, bool endOfData, int32_t days, const DailyBar& bar,
                        const DailyBar& previous, std::vector<EngineTrade>* trades)
{
    // For an open trade both walks call this at each new bar, and once more with endOfData on the
    // last one, which always fires. So no opened trade is left unrecorded unless the run is
    // stopped.
    const ExitDecision exit = DecideExit(rules, *open, endOfData, days, bar, previous);
    if (!exit.fires) return false;
    TradeRecord& trade = open->trade.record;
    trade.exitReason = exit.reason;
    trade.exitDate = bar.date;
    trade.exitPrice = exit.price;
    trade.daysHeld = days;
    // Positive when the price went the trade's way: up for a buy, down for a sell.
    const int64_t move = rules.buy ? int64_t{exit.price} - trade.entryPrice : int64_t{trade.entryPrice} - exit.price;
    open->trade.profit = move * trade.shares;
    // The record's field holds 32 bits: a move of 1,000 on 3,000,000 shares is 3,000,000,000 in
    // the slot and 2,147,483,647 in the record.
    trade.profit = Saturated(open->trade.profit);
    trades->push_back(open->trade);
    return true;
}

// ------------------------------------------------------------ signal tests

SignalTest PrepareSignalTest(const StockGroup& group)
{
    SignalTest test = {};
    test.usable = group.automatic == 1 && !GroupUsesMarkOperands(group);
    // One flag that is set is enough to make the whole group unusable.
    for (int flag = 0; flag < 3; ++flag) test.usable = test.usable && group.markOperandFlags[flag] == 0;
    test.marketMask = group.marketMask;
    // Keeps a bad stored count from running past the group's conditions or the two arrays filled
    // below, which together take at most kMaxConditions entries.
    const int count = std::clamp<int>(group.conditionCount, 0, kMaxConditions);
    for (int k = 0; k < count; ++k) {
        const ExtractCondition& condition = group.conditions[k];
        // Membership conditions are recognised by their left operand alone.
        if (IsGroupOperand(condition.left)) test.memberConditions[test.memberCount++] = condition;
        else test.barConditions[test.barCount++] = condition;
    }
    return test;
}

// kCompareMember asks that the stock is in the group; every other valid comparison asks that it is
// not. A comparison out of range fails either way.
bool MembershipHolds(const ExtractCondition& condition, PackedStockCode code)
{
    if (condition.comparison < 0 || condition.comparison >= kComparisonCount) return false;
    const bool member = IndexOfStockInGroup(g_groupTable, GroupOfOperand(condition.left), code) >= 0;
    return condition.comparison == kCompareMember ? member : !member;
}

// A null test, meaning an exit that is off, gives false here, and HoldsAt relies on that. With no
// membership conditions the market alone decides.
bool StockPassesOnce(const SignalTest* test, const StockRecord& record)
{
    if (!test || !test->usable || !(GetMarketFlag(record.info.market) & test->marketMask)) return false;
    for (int k = 0; k < test->memberCount; ++k)
        if (!MembershipHolds(test->memberConditions[k], record.info.code)) return false;
    return true;
}

// Called once per stock, before the day loop, so that each bar only has to test the bar
// conditions.
StockSignals StockSignalsOf(const Rules& rules, const StockRecord& record)
{
    return {record.info.code, StockPassesOnce(rules.entry, record), StockPassesOnce(rules.take, record),
            StockPassesOnce(rules.loss, record)};
}

bool HoldsAt(const SignalTest* test, bool stockPasses, PackedStockCode code, const ChartContext* ctx, int dayBar,
             int weekBar, int monthBar)
{
    // stockPasses must come first: it is false whenever test is null, and the short circuit then
    // keeps test from being read.
    return stockPasses &&
           ConditionsHoldAtBars(test->barConditions, test->barCount, code, ctx, dayBar, weekBar, monthBar);
}

// A signal exit found at bar: recorded at the next bar's open.
void NoteSignalExit(const Rules& rules, const StockSignals& stock, const ChartContext* ctx, int dayBar, int weekBar,
                    int monthBar, OpenTrade* open)
{
    int16_t reason = 0;
    // The take signal is asked first, so it gives the reason when both groups hold at the same
    // bar.
    if (HoldsAt(rules.take, stock.take, stock.code, ctx, dayBar, weekBar, monthBar))
        reason = kExitTakeSignal;
    else if (HoldsAt(rules.loss, stock.loss, stock.code, ctx, dayBar, weekBar, monthBar))
        reason = kExitLossSignal;
    if (!reason) return;
    // Parked in the record until DecideExit reads it back at the next bar; another exit rule can't
    // come between, except the end of the data.
    open->trade.record.exitReason = reason;
    open->pendingSignalExit = true;
}

// ------------------------------------------------------------ the daily loop

int BarCount(const PriceSeries* series) { return std::clamp(series->count, 0, kMaxDailyBars); }

void LoadStockSeries(EngineShared& shared, int index, PackedStockCode code, PriceSeries* out)
{
    // A cached series is read without the lock, so workers wait for each other only on uncached
    // stocks.
    if (IsDailySeriesCached(index)) LoadDailySeries(code, out);
    else LoadDailySeriesTakingTurns(code, out, shared.uncachedLoadLock);
}

// False when the walk stopped before the stock's end.
bool WalkDaily(EngineShared& shared, int index, ChartContext* ctx, StockSlot* slot)
{
    std::vector<EngineTrade>* trades = &slot->trades;
    const StockRecord& record = g_stockTable->records[index];
    const PackedStockCode code = record.info.code;
    ChartPeriodBlock& daily = ctx->periods[kPeriodDaily];
    LoadStockSeries(shared, index, code, daily.raw);
    ApplySplitAdjustment(daily.raw, daily.adjusted);
    // The context still holds the last stock's bars. A count of 0 marks the longer periods as
    // empty, as this walk tests daily conditions only.
    for (int p = kPeriodWeekly; p < kChartPeriods; ++p) ctx->periods[p].adjusted->count = 0;
    // Too few bars or no indicators is an ordinary end: true lets the slot be finished with no
    // trades.
    if (BarCount(daily.adjusted) < 2 || !ComputeIndicatorsWith(code, ctx, shared.inputs)) return true;
    const Rules& rules = shared.rules;
    const StockSignals stock = StockSignalsOf(rules, record);
    if (!stock.entry) return true;
    const DailyBar* bars = daily.adjusted->bars;
    // Measured on the stock's own bars, so the same settings can start at different dates for
    // different stocks.
    const TestedRange range = TestedRangeOf(*rules.settings, *daily.adjusted);
    StartDays(slot, range);
    // Stops one bar short of the end so that bars[d + 1], the entry bar, lies within the range.
    // The loop goes on at the next day whatever the trade did, so trades of one stock may overlap:
    // signals at bars 100 and 101 open two trades.
    for (int d = range.start; d < range.end - 1; ++d) {
        // The trades found so far stay in an unfinished slot and are not merged, so the sheet
        // never holds half a stock because of a stop.
        if (shared.stop) return false;
        NoteDay(slot, d - range.start);
        if (!HoldsAt(rules.entry, stock.entry, code, ctx, d, -1, -1)) continue;
        OpenTrade open;
        if (!OpenTradeAt(rules, daily, record, index, d, bars[d], bars[d + 1], &open)) continue;
        // Starts at the entry bar itself, where bars[k - 1] is the signal bar.
        for (int k = d + 1; k < range.end; ++k) {
            const int32_t days = k - (d + 1);
            if (CheckExitAndRecord(rules, &open, false, days, bars[k], bars[k - 1], trades)) break;
            // Tested only after the price exits left the trade open at this bar. Once an exit is
            // pending the reason must not be replaced.
            if (rules.signalExits && !open.pendingSignalExit) NoteSignalExit(rules, stock, ctx, k, -1, -1, &open);
            // Reached only on the range's last bar; it also closes a trade whose signal exit has
            // no next bar to use.
            if (k + 1 >= range.end && CheckExitAndRecord(rules, &open, true, days, bars[k], bars[k - 1], trades)) break;
        }
        // Later trades would fall beyond the sheet's cut anyway.
        if (static_cast<int>(trades->size()) >= kMaxSheetTrades) return true;
    }
    return true;
}

// ------------------------------------------------------------ the weekly/monthly loop

// The stock as it stood on one date: its bars up to that date, adjusted,
// and with the periods wanted, their weekly and monthly bars.
struct CutStock {
    // Must not be the context's own raw series, which CutAt overwrites.
    const PriceSeries* full;   // raw bars of the stock, as loaded
    int32_t cutCount;          // bars of the current cut
};

// The bars must be in ascending date order. The count includes a bar on the date itself: bars
// dated the 3rd, 4th and 6th give 2 for the 5th and 3 for the 6th.
int32_t BarsUpTo(const PriceSeries* full, PackedDate date)
{
    const DailyBar* bars = full->bars;
    const DailyBar* end = bars + BarCount(full);
    return static_cast<int32_t>(std::upper_bound(bars, end, date, [](PackedDate d, const DailyBar& bar) {
                                    return d < bar.date;
                                }) - bars);
}

// Rebuilds the daily bars from the full series, so cuts may go forwards or backwards. Indicators
// are not computed here; callers that test signals must run ComputeIndicatorsWith afterwards.
void CutAt(const EngineShared& shared, CutStock* stock, PackedDate date, ChartContext* ctx, bool withPeriods)
{
    ChartPeriodBlock* blocks = ctx->periods;
    stock->cutCount = BarsUpTo(stock->full, date);
    PriceSeries* raw = blocks[kPeriodDaily].raw;
    raw->code = stock->full->code;
    raw->count = stock->cutCount;
    memcpy(raw->bars, stock->full->bars, sizeof(DailyBar) * static_cast<size_t>(stock->cutCount));
    // The adjusted bars are made anew from the cut raw bars, so they hold nothing from the cut
    // before.
    ApplySplitAdjustment(raw, blocks[kPeriodDaily].adjusted);
    // Without periods the weekly and monthly bars stay those of an earlier cut, which is enough
    // for price exits but not for a signal test.
    if (!withPeriods) return;
    if (shared.weekly) BuildAdjustedPeriodBlock(ctx, kPeriodWeekly);
    else blocks[kPeriodWeekly].adjusted->count = 0;
    if (shared.monthly) BuildAdjustedPeriodBlock(ctx, kPeriodMonthly);
    else blocks[kPeriodMonthly].adjusted->count = 0;
}

// Gives -1 for an empty series, the same value WalkDaily passes for the periods it doesn't have.
int LastBar(const ChartContext* ctx, int period) { return BarCount(ctx->periods[period].adjusted) - 1; }

bool EntryAtCut(const EngineShared& shared, const StockSignals& stock, ChartContext* ctx)
{
    // The adjusted count is checked before the indicators, so a stock with fewer than two bars at
    // this date costs no computing.
    if (LastBar(ctx, kPeriodDaily) < 1 || !ComputeIndicatorsWith(stock.code, ctx, shared.inputs)) return false;
    return HoldsAt(shared.rules.entry, stock.entry, stock.code, ctx, LastBar(ctx, kPeriodDaily),
                   LastBar(ctx, kPeriodWeekly), LastBar(ctx, kPeriodMonthly));
}

// A date counts only when the next business day starts a new week or month. With both periods in
// use it must end both: Friday the 31st does, Wednesday the 31st ends the month only and is passed
// over.
bool IsTestedDate(const EngineShared& shared, PackedDate date)
{
    const PackedDate next = AddBusinessDays(date, 1);
    if (shared.monthly && !IsNewMonth(date, next)) return false;
    if (shared.weekly && !IsNewWeek(date, next)) return false;
    return true;
}

// Follows one trade from reference position t + 1; the position reached.
// Steps without a new bar of the stock test and count nothing; the entry
// is the newest bar of the first step that brings a bar dated after the
// signal bar (never the signal bar itself, whatever the stock lacks).
int FollowPeriodTrade(EngineShared& shared, int index, const StockSignals& signals, ChartContext* ctx,
                      CutStock* stock, int t, int32_t end, int32_t signalBar, std::vector<EngineTrade>* trades,
                      bool* stopped)
{
    const Rules& rules = shared.rules;
    const StockRecord& record = g_stockTable->records[index];
    const DailyBar* refBars = shared.reference->bars;
    const PriceSeries* adjusted = ctx->periods[kPeriodDaily].adjusted;
    OpenTrade open;
    bool opened = false;
    int32_t days = 0;
    // Cuts are all prefixes of the same full series, so a bar keeps its index from one cut to the
    // next and indices can be compared.
    int32_t lastBar = signalBar;
    double signalValues[kValueColumns];
    TradeRecord snapshot = {};
    // Taken before the loop because its first CutAt replaces the daily bars without computing
    // indicators, so the signal bar's values could not be read afterwards.
    SnapshotTradeValues(ctx->periods[kPeriodDaily], signalBar, record.info.tradingUnit, &snapshot);
    memcpy(signalValues, snapshot.conditionValues, sizeof signalValues);
    int p = t + 1;
    for (; p < end; ++p) {
        if (shared.stop) {
            *stopped = true;
            return p;
        }
        const bool lastPosition = p + 1 >= end;
        // Daily bars alone are enough for the price exits; the costlier cut with periods is made
        // below only when a signal test needs it.
        CutAt(shared, stock, refBars[p].date, ctx, false);
        const int32_t k = stock->cutCount - 1;
        if (k > lastBar) {
            const DailyBar* bars = adjusted->bars;
            if (!opened) {
                // The signal bar is read from the current cut, so its close and the entry's open
                // come from the same adjustment. A refused entry ends the follow; later bars are
                // not tried.
                if (!OpenTradeAt(rules, ctx->periods[kPeriodDaily], record, index, signalBar, bars[signalBar], bars[k],
                                 &open))
                    return p;
                // OpenTradeAt took its own snapshot from this later cut, so the signal date's
                // values are put back over it.
                memcpy(open.trade.record.conditionValues, signalValues, sizeof signalValues);
                opened = true;
            } else {
                // Counts steps that brought a new bar, not reference days, so days without trading
                // in the stock don't bring a timed exit nearer.
                ++days;
            }
            lastBar = k;
            if (CheckExitAndRecord(rules, &open, false, days, bars[k], bars[k - 1], trades)) return p;
            if (rules.signalExits && !open.pendingSignalExit) {
                // The same date again, now with weekly and monthly bars, and then the indicators,
                // so the signals are tested on what was known that day.
                CutAt(shared, stock, refBars[p].date, ctx, true);
                if (LastBar(ctx, kPeriodDaily) >= 1 && ComputeIndicatorsWith(record.info.code, ctx, shared.inputs))
                    NoteSignalExit(rules, signals, ctx, LastBar(ctx, kPeriodDaily),
                                   LastBar(ctx, kPeriodWeekly), LastBar(ctx, kPeriodMonthly), &open);
            }
        }
        // Outside the test for a new bar: a stock that has no bar on the last date still closes,
        // at the newest bar it has.
        if (lastPosition && opened) {
            const DailyBar* bars = adjusted->bars;
            const int32_t last = stock->cutCount - 1;
            CheckExitAndRecord(rules, &open, true, days, bars[last], bars[std::max(last - 1, 0)], trades);
            return p;
        }
    }
    return p;
}

bool WalkPeriods(EngineShared& shared, int index, ChartContext* ctx, StockSlot* slot)
{
    std::vector<EngineTrade>* trades = &slot->trades;
    const StockRecord& record = g_stockTable->records[index];
    const PackedStockCode code = record.info.code;
    // Decided before the load, so a stock that fails on market or membership costs no reading.
    const StockSignals signals = StockSignalsOf(shared.rules, record);
    if (!signals.entry) return true;
    auto full = std::make_unique<PriceSeries>();
    LoadStockSeries(shared, index, code, full.get());
    CutStock stock = {full.get(), 0};
    const PriceSeries& reference = *shared.reference;
    // Positions belong to the reference series here, so every stock is tested over the same dates.
    const TestedRange range = TestedRangeOf(*shared.rules.settings, reference);
    StartDays(slot, range);
    for (int t = range.start; t < range.end - 1; ++t) {
        if (shared.stop) return false;
        NoteDay(slot, t - range.start);
        if (!IsTestedDate(shared, reference.bars[t].date)) continue;
        // Needed at each tested date, since following a trade leaves the context cut at a later
        // one.
        CutAt(shared, &stock, reference.bars[t].date, ctx, true);
        if (!EntryAtCut(shared, signals, ctx)) continue;
        bool stopped = false;
        // The signal bar is the newest bar of this cut; its index is passed by value because the
        // call changes stock.cutCount.
        FollowPeriodTrade(shared, index, signals, ctx, &stock, t, range.end, stock.cutCount - 1, trades, &stopped);
        if (stopped) return false;
        if (static_cast<int>(trades->size()) >= kMaxSheetTrades) return true;
    }
    return true;
}

// ------------------------------------------------------------ stocks

bool IsStockTested(const EngineShared& shared, const StockRecord& record)
{
    if (record.info.market == kSkippedMarket) return false;
    return shared.stockFilter == 0 || record.info.code == shared.stockFilter;
}

// Runs on a worker. False means that the run is stopping.
bool WorkOnStock(int index, ChartContext* ctx, void* user)
{
    EngineShared& shared = *static_cast<EngineShared*>(user);
    if (g_backtestObservers.beforeStock) g_backtestObservers.beforeStock(index);
    if (shared.stop) return false;
    StockSlot& slot = shared.slots[index];
    const StockRecord& record = g_stockTable->records[index];
    bool complete = true;
    // A stock that is filtered out keeps complete at true and finishes with an empty slot;
    // otherwise the merge would wait at it for good.
    if (IsStockTested(shared, record) && IsStockCodeInRange(record.info.code))
        complete = shared.reference ? WalkPeriods(shared, index, ctx, &slot) : WalkDaily(shared, index, ctx, &slot);
    if (!complete) return false;
    // Must come after the last write to the slot: from here on the calling thread may read and
    // free the trades.
    slot.finished.store(true, std::memory_order_release);
    return !shared.stop;
}

void RecordTrade(EngineShared& shared, const EngineTrade& trade)
{
    SimSheet& sheet = *shared.sheet;
    // There is no bounds check here; MergeFinished stops as soon as tradeCount reaches
    // kMaxSheetTrades.
    sheet.trades[sheet.tradeCount] = trade.record;
    ++sheet.tradeCount;
    // After the increment, because the averages divide by a count that includes this trade.
    AddTradeToStatistics(&sheet.statistics, trade.record, trade.profit, sheet.tradeCount);
}

// The finished stocks after the merged ones, in table order.
void MergeFinished(EngineShared& shared)
{
    const BacktestProgress& progress = *shared.progress;
    bool added = false;
    // Stops at the first unfinished slot even if later ones are done: with slots 0, 1 and 3
    // finished it merges two and waits for slot 2. This keeps the trades in table order whatever
    // order the workers end in.
    while (!shared.limitReached && shared.merged < shared.stocks &&
           shared.slots[shared.merged].finished.load(std::memory_order_acquire)) {
        StockSlot& slot = shared.slots[shared.merged];
        for (const EngineTrade& trade : slot.trades) {
            RecordTrade(shared, trade);
            added = true;
            if (shared.sheet->tradeCount >= kMaxSheetTrades) {
                shared.limitReached = true;
                // Tells the workers to stop; stocks later in the table could not add anything to a
                // full sheet.
                shared.stop = true;
                break;
            }
        }
        // Swapping with an empty vector gives the memory back at once, which clear() would not do.
        std::vector<EngineTrade>().swap(slot.trades);
        // Also reached after the break, so the stock whose trades were cut counts as merged and is
        // named by MarkPartialResult.
        ++shared.merged;
    }
    if (added && progress.tradesRecorded) progress.tradesRecorded(*shared.sheet, progress.user);
    // Called once a run, since both callers skip MergeFinished after the limit is reached.
    if (shared.limitReached && progress.tradeLimitReached) progress.tradeLimitReached(progress.user);
    if (progress.stocksDone) progress.stocksDone(shared.merged, shared.stocks, progress.user);
}

// A run that stopped early says why and up to which stock, in table order,
// its trades reach: the last stock merged (the trade limit may have cut
// that stock's own trades).
void MarkPartialResult(const EngineShared& shared, BacktestOutcome outcome)
{
    SimSheet& sheet = *shared.sheet;
    sheet.partialReason = outcome == kBacktestTradeLimit ? kSheetPartialTradeLimit
                          : outcome == kBacktestAborted  ? kSheetPartialCancelled
                                                         : kSheetWhole;
    // 0 when the result is whole or nothing was merged, which also keeps the index from becoming
    // -1.
    sheet.partialLastCode =
        sheet.partialReason != kSheetWhole && shared.merged > 0 ? g_stockTable->records[shared.merged - 1].info.code : 0;
}

bool WaitStep(void* user)
{
    EngineShared& shared = *static_cast<EngineShared*>(user);
    const BacktestProgress& progress = *shared.progress;
    // Asked at every step, also once the run has stopped: the caller's
    // window keeps answering there while the workers finish their stocks.
    const bool abortAsked = progress.abortRequested && progress.abortRequested(progress.user);
    // An abort asked for after the trade limit stopped the run is ignored, so the outcome remains
    // the limit.
    if (abortAsked && !shared.stop) {
        shared.aborted = true;
        shared.stop = true;
        if (g_backtestObservers.abortTaken) g_backtestObservers.abortTaken();
    }
    // Merging goes on after an abort, so stocks finished in the meantime are kept.
    if (!shared.limitReached) MergeFinished(shared);
    // The day bar follows the first stock not merged yet.
    if (progress.dayReached && shared.merged < shared.stocks) {
        const StockSlot& slot = shared.slots[shared.merged];
        progress.dayReached(slot.day.load(std::memory_order_relaxed), slot.days.load(std::memory_order_relaxed),
                            progress.user);
    }
    return shared.stop;
}

// ------------------------------------------------------------ the run

void CopySignalBlocks(const Scenario& scenario, SimSheet* sheet)
{
    FillSignalBlock(g_groupTable, scenario.entryGroup, &sheet->entryBlock);
    if (scenario.takeProfitSignalExit)
        FillSignalBlock(g_groupTable, scenario.takeProfitSignalGroup, &sheet->takeProfitBlock);
    if (scenario.lossCutSignalExit) FillSignalBlock(g_groupTable, scenario.lossCutSignalGroup, &sheet->lossCutBlock);
}

void SelectIndicators(EngineShared& shared, const Scenario& scenario)
{
    StartRestriction(&shared.restriction);
    // Only the entry group may set the stock filter; the exit groups below pass null, as they
    // apply to trades already open.
    MarkGroupIndicatorsNeeded(&shared.restriction, g_groupTable->groups[scenario.entryGroup], &shared.stockFilter);
    if (scenario.takeProfitSignalExit)
        MarkGroupIndicatorsNeeded(&shared.restriction, g_groupTable->groups[scenario.takeProfitSignalGroup], nullptr);
    if (scenario.lossCutSignalExit)
        MarkGroupIndicatorsNeeded(&shared.restriction, g_groupTable->groups[scenario.lossCutSignalGroup], nullptr);
    // Known only after every group in use has been marked, as an exit group alone can bring in a
    // period.
    shared.weekly = shared.restriction.periodFlags[kPeriodWeekly] != 0;
    shared.monthly = shared.restriction.periodFlags[kPeriodMonthly] != 0;
    // Holds the address of this restriction, another reason why the shared object must stay where
    // it is.
    shared.inputs = {g_settings.indicatorParams, &shared.restriction, nullptr, nullptr, true};
}

// The per-day and per-year figures over the span of all trades.
void FinishStatistics(SimSheet* sheet)
{
    // Returns before trades[0] is read; the figures stay as StartStatistics left them.
    if (sheet->tradeCount == 0) return;
    PackedDate first = sheet->trades[0].entryDate, last = sheet->trades[0].exitDate;
    // The whole list is searched because trades lie in table order, not by date.
    for (int i = 1; i < sheet->tradeCount; ++i) {
        first = std::min(first, sheet->trades[i].entryDate);
        last = std::max(last, sheet->trades[i].exitDate);
    }
    BacktestStatistics& st = sheet->statistics;
    const int32_t span = first < last ? DaysBetween(first, last) : 0;
    // Replaces the running figure per day held with one per calendar day: a profit of 73,000 over
    // 365 days gives 200 a day and 73,000 a year. A span of 0 gives 0 instead of a division by
    // zero.
    st.profitPerDay = span > 0 ? st.profitSum / span : 0.0;
    st.profitPercentPerDay = span > 0 ? st.profitPercent / span : 0.0;
    st.profitPerYear = st.profitPerDay * 365;
    st.profitPercentPerYear = st.profitPercentPerDay * 365;
}

}  // namespace

int32_t ExitDistance(int32_t percent, int32_t entryPrice)
{
    // Every replay asks at each entry. Below 2^40 the product is exact in a
    // double, and product / 100 + 0.5 is either a whole number, which the
    // double sum hits exactly, or at least a hundredth away from one, far
    // beyond its rounding error: the integer division gives the same number
    // without the floating division's wait.
    const int64_t product = int64_t{percent} * entryPrice;
    // Adding 50 rounds halves up: 3% of 1,250 is 3,750, and (3,750 + 50) / 100 gives 38 for 37.5.
    if (product >= 0 && product < (int64_t{1} << 40)) return Saturated((product + 50) / 100);
    return Saturated(static_cast<int64_t>(static_cast<double>(percent) * entryPrice / 100.0 + 0.5));
}

int32_t DaysBetween(PackedDate from, PackedDate to)
{
    // Negative when to lies before from; FinishStatistics checks the order first.
    return static_cast<int32_t>(DayNumberOfDate(to) - DayNumberOfDate(from));
}

int32_t PositionShares(int64_t purchaseAmount, int32_t entryPrice, int32_t tradingUnit)
{
    if (entryPrice <= 0) return 0;
    // A unit of 0 or less counts as 1, which also keeps the division below from failing.
    const int64_t unit = std::max<int32_t>(tradingUnit, 1);
    int64_t shares = purchaseAmount / entryPrice;
    // Rounds to the nearest whole unit, halves up, so the cost may exceed the amount: 1,000,000 at
    // 640 buys 1,562 shares, which a unit of 100 makes (50 + 1,562) / 100 = 16 units, or 1,600.
    if (unit != 1) shares = unit * ((unit / 2 + shares) / unit);
    // At least one unit is bought however small the amount: 100,000 at 5,000 is 20 shares, rounds
    // to 0 units of 100 and still becomes 100 shares.
    return Saturated(std::max(shares, unit));
}

// The end is exclusive. Both walks treat a start at or beyond it as nothing to test.
TestedRange TestedRangeOf(const BacktestSettings& settings, const PriceSeries& series)
{
    const int32_t n = BarCount(&series);
    if (settings.periodMode == kPeriodRecentMonths) {
        const int64_t start = int64_t{n} - kBarsPerMonth * settings.recentMonths;
        // The upper bound is raised to kFirstTestedBar because clamp needs its bounds in order.
        // With 30 bars the start is 45 and the end 30, so the range is empty.
        return {static_cast<int32_t>(std::clamp<int64_t>(start, kFirstTestedBar, std::max(n, kFirstTestedBar))), n};
    }
    if (settings.periodMode == kPeriodFromTo) {
        // The search stops at bar n - 2. In a series too short for this first bar neither loop
        // runs, no bar is read, and start and end are equal.
        int32_t start = kFirstFromToBar;
        while (start < n - 2 && series.bars[start].date < settings.fromDate) ++start;
        // Moves to the first bar dated toDate or later, at most the last bar; being exclusive,
        // that bar itself is not walked.
        int32_t end = start;
        while (end < n - 1 && series.bars[end].date < settings.toDate) ++end;
        return {start, end};
    }
    return {kFirstTestedBar, n};
}

void StartStatistics(BacktestStatistics* statistics)
{
    // Clears everything at once, so the sums, counts and maximums start from 0; only the two
    // minimums need another start.
    memset(statistics, 0, sizeof *statistics);
    statistics->minWinDays = kStartMinDays;
    statistics->minLossDays = kStartMinDays;
}

// Called once per trade in sheet order, with tradeCount already including it. All ratios are
// worked out again each time, so the sheet can be shown while the run goes on.
void AddTradeToStatistics(BacktestStatistics* st, const TradeRecord& trade, int64_t profit, int32_t tradeCount)
{
    const double gain = static_cast<double>(profit);
    const double days = trade.daysHeld;
    st->totalProfit += gain;
    // Multiplied in 64 bits, since shares times price easily exceeds 32.
    st->totalInvested += static_cast<double>(int64_t{trade.shares} * trade.entryPrice);
    st->totalDaysHeld += days;
    st->profitSum += gain;
    // A trade that ends with exactly 0 counts as a loss.
    if (profit > 0) {
        ++st->winCount;
        st->winProfitSum += gain;
        st->winDaysSum += days;
        st->minWinDays = std::min(st->minWinDays, trade.daysHeld);
        st->maxWinDays = std::max(st->maxWinDays, trade.daysHeld);
        st->largestWin = std::max(st->largestWin, gain);
        st->averageWin = st->winProfitSum / st->winCount;
        st->averageWinDays = st->winDaysSum / st->winCount;
    } else {
        ++st->lossCount;
        st->lossProfitSum += gain;
        st->lossDaysSum += days;
        st->minLossDays = std::min(st->minLossDays, trade.daysHeld);
        st->maxLossDays = std::max(st->maxLossDays, trade.daysHeld);
        // Losses are negative or 0, so the largest loss is the minimum.
        st->largestLoss = std::min(st->largestLoss, gain);
        st->averageLoss = st->lossProfitSum / st->lossCount;
        st->averageLossDays = st->lossDaysSum / st->lossCount;
    }
    st->winRatePercent = st->winCount * 100.0 / tradeCount;
    st->averageDaysHeld = st->totalDaysHeld / tradeCount;
    // A figure per day held, for use during the run; FinishStatistics puts the one over the
    // calendar span in its place.
    st->profitPerDay = st->profitSum / st->averageDaysHeld;
    st->profitPerYear = st->profitPerDay * 365;
    st->profitPercent = st->totalProfit * 100 / st->totalInvested;
    st->profitPercentPerDay = st->profitPercent / st->averageDaysHeld;
    st->profitPercentPerYear = st->profitPercentPerDay * 365;
    st->profitFactor = st->winProfitSum / -st->lossProfitSum;
}

int64_t ExactTradeProfit(const TradeRecord& trade)
{
    // Only a profit at either end of the 32-bit range can have been clamped; any other stored
    // value is already exact.
    const bool saturated = trade.profit == std::numeric_limits<int32_t>::max() ||
                           trade.profit == std::numeric_limits<int32_t>::min();
    if (!saturated) return trade.profit;
    const int64_t move = trade.side ? int64_t{trade.exitPrice} - trade.entryPrice
                                    : int64_t{trade.entryPrice} - trade.exitPrice;
    const int64_t exact = move * trade.shares;
    // Only a product the field would have stopped at its stored end is the
    // record's own profit.
    return Saturated(exact) == trade.profit ? exact : trade.profit;
}

void RecomputeSheetStatistics(SimSheet* sheet)
{
    StartStatistics(&sheet->statistics);
    // Keeps a stored count within the trades array.
    const int count = std::clamp(sheet->tradeCount, 0, kMaxSheetTrades);
    for (int i = 0; i < count; ++i)
        AddTradeToStatistics(&sheet->statistics, sheet->trades[i], ExactTradeProfit(sheet->trades[i]), i + 1);
    FinishStatistics(sheet);
}

BacktestOutcome RunBacktestEngine(const Scenario& scenario, const BacktestSettings& settings, const BacktestRun& run,
                                  SimSheet* sheet)
{
    // A copy, because the check takes a pointer it may write through; everything below uses the
    // checked copy, not the caller's scenario.
    Scenario checked = scenario;
    if (!g_groupTable || !g_stockTable || CheckScenario(&checked, QueryGroupSignal, g_groupTable))
        return kBacktestInvalid;
    // On the heap and never moved, since the rules and the indicator inputs point into it.
    auto shared = std::make_unique<EngineShared>();
    SelectIndicators(*shared, checked);
    const bool periodLoop = NeedsPeriodLoop(shared->restriction);
    // The last return before the sheet is written: up to here a refused run leaves the caller's
    // sheet as it was.
    if (periodLoop && (!run.reference || BarCount(run.reference) < 2)) return kBacktestNoReference;

    sheet->magic = kSimSheetMagic;
    sheet->scenario = checked;
    sheet->settings = settings;
    CopySignalBlocks(checked, sheet);
    sheet->itemsPerTimeframe = kItemsPerTimeframe;
    sheet->tradeCount = 0;
    // Must precede the first merge, which adds to these figures.
    StartStatistics(&sheet->statistics);
    WriteConditionColumnNames(sheet, g_settings.indicatorParams);

    EngineShared& s = *shared;
    const StockGroup* groups = g_groupTable->groups;
    s.entryTest = PrepareSignalTest(groups[checked.entryGroup]);
    if (checked.takeProfitSignalExit) s.takeTest = PrepareSignalTest(groups[checked.takeProfitSignalGroup]);
    if (checked.lossCutSignalExit) s.lossTest = PrepareSignalTest(groups[checked.lossCutSignalGroup]);
    // Takes the addresses of the sheet's copies made above, not of the local ones.
    s.rules = {&sheet->scenario,
               &sheet->settings,
               checked.side == 1,
               checked.takeProfitSignalExit != 0 || checked.lossCutSignalExit != 0,
               &s.entryTest,
               checked.takeProfitSignalExit ? &s.takeTest : nullptr,
               checked.lossCutSignalExit ? &s.lossTest : nullptr};
    s.reference = periodLoop ? run.reference : nullptr;
    // Bounds the slots, the merge and the indices into the stock table alike.
    s.stocks = std::clamp(g_stockTable->count, 0, kMaxStocks);
    s.slots = std::make_unique<StockSlot[]>(static_cast<size_t>(s.stocks));
    s.sheet = sheet;
    s.progress = &run.progress;

    // An abort asked for before the first stock keeps nothing.
    WaitStep(&s);
    const StockPoolJob job = {run.threads, WorkOnStock, WaitStep, &s};
    // By now the sheet has already been given its new heading and an empty trade list.
    if (RunStockPool(job) == 0) return kBacktestNotStarted;
    // Picks up slots that finished after the last WaitStep.
    if (!s.limitReached) MergeFinished(s);
    // After the last merge, as it needs the first and last date over the whole trade list.
    FinishStatistics(sheet);
    // The limit is asked first because it too can leave stocks unmerged. An abort counts as such
    // even if every stock was merged in the end.
    const BacktestOutcome outcome = s.limitReached                       ? kBacktestTradeLimit
                                    : s.aborted || s.merged < s.stocks ? kBacktestAborted
                                                                        : kBacktestFinished;
    MarkPartialResult(s, outcome);
    return outcome;
}
