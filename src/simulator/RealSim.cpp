/*
 * Plays the sheet's trades through one account day by day, then turns the resulting rows into
 * statistics. RunRealSimulator sorts the trades and fills a RunState that the daily helpers share.
 * SimulateDays takes each day through EnterDay, ExitDay, ValueDay and EndDay in that order, and
 * AddRow stores what happened in the buffer. ComputeRealSimStatistics works from those rows and
 * the sheet, not from the RunState. Rows and per-trade arrays name trades by their position in the
 * sorted sheet, so the order must not change while they are in use.
 */
#include "simulator/RealSim.h"

#include "simulator/BacktestEngine.h"
#include "simulator/TradeGrid.h"
#include "stockdb/MarketCalendar.h"
#include "stockdb/PriceCache.h"
#include "stockdb/PriceSeries.h"
#include "stockdb/SplitTable.h"
#include "stockdb/StockTable.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr int kSortColumnCode = 0;
constexpr int kSortColumnEntryDate = 2;
constexpr int kDaysPerYear = 365;

// A close of a held stock from its entry date on; the valuation walks
// them forward as the days go by.
struct HeldClose {
    PackedDate date;
    int32_t close;
};

struct SeriesDeleter {
    void operator()(PriceSeries* series) const { free(series); }
};

// The working state of one run. The pointers are borrowed: RunRealSimulator owns the two price
// series, and the sheet and the buffer are passed in to it.
struct RunState {
    SimSheet* sheet;
    const RealSimParams* params;
    RealSimBuffer* buffer;
    bool cash;
    PackedDate start, end;
    // What new entries may still cost. OpenPosition lowers it during the day; exits raise it only
    // in EndDay, so a sale never pays for an entry of the same day.
    double buyingPower;
    double cashAmount;
    double previousTotal;
    bool full;
    std::vector<int32_t> stockOf;       // stock index of each trade, -1 unknown
    std::vector<int32_t> heldCount;     // open positions of each stock
    std::vector<HeldClose> closes;      // every opened trade's closes, one run after another
    std::vector<int32_t> closeFirst, closeCount, closeCursor;
    PriceSeries* raw;
    PriceSeries* adjusted;
};

// What settling a position on a day gives; the valuation uses the same.
struct Settlement {
    int32_t days;
    int64_t entryAmount;
    double interest;
    double profit;
    double cashEffect;
};

int16_t ClampDays(int64_t days)
{
    return static_cast<int16_t>(std::clamp<int64_t>(days, std::numeric_limits<int16_t>::min(),
                                                    std::numeric_limits<int16_t>::max()));
}

// A false result means no room for a further row, not that this one was lost: the row that fills
// the buffer is stored and still returns false. Once the buffer is full, later rows are dropped.
bool AddRow(RunState& run, const RealSimRow& row)
{
    RealSimBuffer* buffer = run.buffer;
    if (run.full) return false;
    buffer->rows[buffer->rowCount++] = row;
    if (buffer->rowCount >= kRealSimMaxRows) run.full = true;
    return !run.full;
}

// The -1 marks a row that belongs to no trade; trade rows overwrite it. Entry and shortage rows
// keep the zeros for days, interest and profit.
RealSimRow DayRow(uint8_t kind, PackedDate date)
{
    RealSimRow row = {};
    row.kind = kind;
    row.date = date;
    row.tradeIndex = -1;
    return row;
}

// The rate is the part of a position that own money must cover: 1,000,000 at 30 percent allows
// floor(3,333,333.3) = 3,333,333.
double MarginBuyingPower(double amount, double marginRatePercent) { return std::floor(amount * 100.0 / marginRatePercent); }

Settlement Settle(const RunState& run, int t, PackedDate date, int32_t price)
{
    const TradeRecord& trade = run.sheet->trades[t];
    const int64_t shares = run.buffer->openShares[t];
    Settlement out = {};
    // Both end days count, so a position settled on its entry day is held for 1 day and a margin
    // buyer pays one day's interest.
    out.days = DaysBetween(trade.entryDate, date) + 1;
    out.entryAmount = static_cast<int64_t>(trade.entryPrice) * shares;
    const int64_t priceAmount = static_cast<int64_t>(price) * shares;
    const bool buy = trade.side == 1;
    // For a short position the entry is the sale and the later price the purchase: 1,000 shares
    // sold at 500 and settled at 450 give 500,000 - 450,000 = 50,000 before fees.
    const double purchase = static_cast<double>(buy ? out.entryAmount : priceAmount);
    const double sale = static_cast<double>(buy ? priceAmount : out.entryAmount);
    // Only bought positions on margin pay interest, cut to a whole amount: 1,000,000 at 2.8
    // percent for 10 days is 767.1, so 767.
    if (buy && !run.cash)
        out.interest = std::trunc(run.params->buyerInterestPercent / 100.0 * static_cast<double>(out.entryAmount) *
                                  out.days / kDaysPerYear);
    const double fee = run.params->feePerTrade;
    out.profit = sale - 2 * fee - purchase - out.interest;
    // The cash account paid the price and the entry fee in OpenPosition, so only the sale less the
    // exit fee comes back. On margin no purchase money left the account, so the profit alone is
    // booked.
    out.cashEffect = run.cash ? sale - fee : out.profit;
    return out;
}

RealSimRow TradeRow(const RunState& run, uint8_t kind, int t, PackedDate date, int32_t price, const Settlement& s)
{
    RealSimRow row = DayRow(kind, date);
    row.tradeIndex = t;
    row.days = ClampDays(s.days);
    row.price = price;
    row.shares = run.buffer->openShares[t];
    row.interest = s.interest;
    row.fee = run.params->feePerTrade;
    row.profit = s.profit;
    row.profitRatio = RealSimProfitRatio(s.profit, static_cast<double>(s.entryAmount));
    row.capacity = run.buyingPower;
    return row;
}

// The closes the valuation may use: the split-adjusted bars from the entry
// date to the period's end, loaded once when the position opens.
void KeepCloses(RunState& run, int t)
{
    const TradeRecord& trade = run.sheet->trades[t];
    // An index rather than a pointer, because later push_back calls can move the whole vector.
    run.closeFirst[t] = static_cast<int32_t>(run.closes.size());
    run.closeCursor[t] = 0;
    LoadDailySeries(trade.code, run.raw);
    ApplySplitAdjustment(run.raw, run.adjusted);
    const int count = std::clamp(run.adjusted->count, 0, kMaxDailyBars);
    for (int i = 0; i < count; ++i) {
        const DailyBar& bar = run.adjusted->bars[i];
        if (bar.date >= trade.entryDate && bar.date <= run.end) run.closes.push_back({bar.date, bar.close});
    }
    run.closeCount[t] = static_cast<int32_t>(run.closes.size()) - run.closeFirst[t];
}

// The last close on or before the date (never a later one), or the entry
// price while no bar since the entry is that old.
int32_t ValuationPrice(RunState& run, int t, PackedDate date)
{
    const HeldClose* closes = run.closes.data() + run.closeFirst[t];
    // The cursor only moves forward, so a trade must be valued in date order. With closes on days
    // 5, 6 and 8, day 7 leaves it at 2 and gives the close of day 6.
    int32_t& cursor = run.closeCursor[t];
    while (cursor < run.closeCount[t] && closes[cursor].date <= date) ++cursor;
    return cursor == 0 ? run.sheet->trades[t].entryPrice : closes[cursor - 1].close;
}

// Tries to enter one trade: either the position opens and its cost leaves the buying power, or a
// shortage row records the size that could not be afforded. EnterDay has already ruled out an
// unknown stock and a price of 0 or below, which the table lookup and the share count rely on.
void OpenPosition(RunState& run, int t, PackedDate date)
{
    const TradeRecord& trade = run.sheet->trades[t];
    const int stock = run.stockOf[t];
    const int64_t shares = RealSimShares(run.params->purchaseGuide, trade.entryPrice,
                                         g_stockTable->records[stock].info.tradingUnit);
    // On margin the entry fee is not taken here; Settle charges it together with the exit fee.
    const double cost = static_cast<double>(shares) * trade.entryPrice + (run.cash ? run.params->feePerTrade : 0);
    RealSimRow row = DayRow(kRealRowShortage, date);
    row.tradeIndex = t;
    row.price = trade.entryPrice;
    row.shares = static_cast<double>(shares);
    row.fee = run.params->feePerTrade;
    // Shares beyond 32 bits cost more than any buying power can hold.
    if (run.buyingPower >= cost && shares <= std::numeric_limits<int32_t>::max()) {
        run.buyingPower -= cost;
        run.buffer->openFlags[t] = 1;
        run.buffer->openShares[t] = static_cast<int32_t>(shares);
        ++run.heldCount[stock];
        KeepCloses(run, t);
        row.kind = kRealRowEntry;
    }
    row.capacity = run.buyingPower;
    AddRow(run, row);
}

void ClosePosition(RunState& run, int t)
{
    run.buffer->openFlags[t] = 0;
    --run.heldCount[run.stockOf[t]];
}

// Trades first..last-1 enter on the day; with held stocks last, the
// stocks not held go first and the held ones after them.
void EnterDay(RunState& run, int first, int last, PackedDate date)
{
    const bool heldLast = run.params->heldStocksLast != 0;
    for (int t = first; t < last && !run.full; ++t) {
        if (run.stockOf[t] < 0 || run.sheet->trades[t].entryPrice <= 0) continue;
        // A second trade of a stock opened earlier in this loop already counts as held and waits
        // for the second pass.
        if (!heldLast || run.heldCount[run.stockOf[t]] == 0) OpenPosition(run, t, date);
    }
    if (!heldLast) return;
    for (int t = first; t < last && !run.full; ++t) {
        // Positions opened in the first pass now have a held count above zero, so the flag test is
        // what keeps them from being opened twice.
        if (run.stockOf[t] < 0 || run.sheet->trades[t].entryPrice <= 0 || run.buffer->openFlags[t]) continue;
        if (run.heldCount[run.stockOf[t]] > 0) OpenPosition(run, t, date);
    }
}

// Settles what exits on the day, or exited on a day the calendar skipped.
double ExitDay(RunState& run, PackedDate date)
{
    double change = 0;
    for (int t = 0; t < run.sheet->tradeCount && !run.full; ++t) {
        const TradeRecord& trade = run.sheet->trades[t];
        // Trades marked kExitEndOfData are not settled here; they stay open and ValueDay goes on
        // listing them.
        if (!run.buffer->openFlags[t] || trade.exitReason == kExitEndOfData || trade.exitDate > date) continue;
        const Settlement s = Settle(run, t, date, trade.exitPrice);
        AddRow(run, TradeRow(run, kRealRowExit, t, date, trade.exitPrice, s));
        change += s.cashEffect;
        ClosePosition(run, t);
    }
    return change;
}

// Runs after ExitDay, so only positions that stay open are listed. It adds to the two sums, which
// the caller must have set to zero.
void ValueDay(RunState& run, PackedDate date, double* positionValue, double* entrySum)
{
    for (int t = 0; t < run.sheet->tradeCount && !run.full; ++t) {
        if (!run.buffer->openFlags[t]) continue;
        const int32_t price = ValuationPrice(run, t, date);
        const Settlement s = Settle(run, t, date, price);
        AddRow(run, TradeRow(run, kRealRowHold, t, date, price, s));
        *positionValue += s.cashEffect;
        *entrySum += static_cast<double>(s.entryAmount);
    }
}

// Books the day's exits, sets the buying power for the next day and closes the day with its total.
// The caller stops before this if the buffer is full, because the sums would then cover only part
// of the positions.
void EndDay(RunState& run, PackedDate date, double change, double positionValue, double entrySum)
{
    if (run.cash) {
        // Purchases already came off the buying power, so what is left plus the sale money is the
        // new cash.
        run.cashAmount = run.buyingPower + change;
        run.buyingPower = run.cashAmount;
    } else {
        // With 1,000,000 cash, a rate of 30 percent, an open loss of 30,000 and entries of
        // 500,000, the new buying power is floor(970,000 x 100 / 30 - 500,000) = 2,733,333.
        run.cashAmount += change;
        // Unrealised gains do not raise the buying power; losses lower it.
        run.buyingPower = std::floor((run.cashAmount + std::min(positionValue, 0.0)) * 100.0 /
                                         run.params->marginRatePercent -
                                     entrySum);
    }
    RealSimBuffer* buffer = run.buffer;
    // A day start still being the last row means nothing was entered, short of money, settled or
    // held today.
    if (buffer->rowCount > 0 && buffer->rows[buffer->rowCount - 1].kind == kRealRowDayStart &&
        !AddRow(run, DayRow(kRealRowNoTrade, date)))
        return;
    RealSimRow end = DayRow(kRealRowDayEnd, date);
    // In the cash account positionValue is what the holdings would fetch after the exit fee, on
    // margin only their open profit or loss; added to the cash, both give the total assets.
    const double total = run.cashAmount + positionValue;
    end.price = run.cashAmount;
    end.shares = positionValue;
    end.interest = total;
    end.profit = total - run.previousTotal;
    end.capacity = run.buyingPower;
    run.previousTotal = total;
    if (!AddRow(run, end)) return;
    AddRow(run, DayRow(kRealRowSeparator, date));
}

bool AddDayStart(RunState& run, PackedDate date)
{
    RealSimRow row = DayRow(kRealRowDayStart, date);
    row.days = ClampDays(static_cast<int64_t>(DaysBetween(run.start, date)) + 1);
    row.capacity = run.buyingPower;
    return AddRow(run, row);
}

// Needs the trades sorted by entry date, since one cursor moves through them and never goes back.
// Trades that entered before the period are passed over for good, even if they would still be open
// in it.
void SimulateDays(RunState& run, void (*step)(int, int, void*), void* context)
{
    const SimSheet& sheet = *run.sheet;
    const int count = sheet.tradeCount;
    int entryCursor = 0;
    while (entryCursor < count && sheet.trades[entryCursor].entryDate < run.start) ++entryCursor;
    const int days = std::max(DaysBetween(run.start, run.end) + 1, 1);
    PackedDate date = run.start;
    if (!AddDayStart(run, date)) return;
    for (int day = 0;; ++day) {
        if (step) step(day, days, context);
        int last = entryCursor;
        // Entries dated on a day the calendar skips come with the next day.
        while (last < count && sheet.trades[last].entryDate <= date) ++last;
        // Entries come before exits so that a trade entering and leaving on the same day is
        // settled that same day.
        EnterDay(run, entryCursor, last, date);
        entryCursor = last;
        const double change = ExitDay(run, date);
        double positionValue = 0, entrySum = 0;
        ValueDay(run, date, &positionValue, &entrySum);
        if (run.full) break;
        EndDay(run, date, change, positionValue, entrySum);
        const PackedDate next = AddBusinessDays(date, 1);
        // The next <= date test ends the run if the calendar does not move forward, which would
        // otherwise loop until the rows run out.
        if (run.full || next > run.end || next <= date) break;
        date = next;
        if (!AddDayStart(run, date)) break;
    }
    if (run.full) {
        run.buffer->endsEarly = 1;
        run.buffer->endsEarlyDate = date;
    }
}

bool PrepareRun(RunState& run)
{
    const int count = run.sheet->tradeCount;
    run.stockOf.assign(static_cast<size_t>(count), -1);
    run.heldCount.assign(static_cast<size_t>(std::max(g_stockTable ? g_stockTable->count : 0, 1)), 0);
    run.closeFirst.assign(static_cast<size_t>(count), 0);
    run.closeCount.assign(static_cast<size_t>(count), 0);
    run.closeCursor.assign(static_cast<size_t>(count), 0);
    return run.raw && run.adjusted;
}

// ------------------------------------------------------------ statistics

struct StatisticsWalk {
    // Both peaks start at 0, so the first positive day end becomes the first peak; the start
    // capital itself is not one.
    double valuationPeak = 0;
    double cashPeak = 0;
    int winStreak = 0;
    int lossStreak = 0;
};

// Takes in one settled trade, or one still held at the end of its data. Rows must come in the
// order they were written, because the streaks depend on it.
void TakeClosedTrade(const SimSheet& sheet, const RealSimRow& row, RealSimBuffer* buffer, StatisticsWalk& walk)
{
    BacktestStatistics& s = buffer->statistics;
    const double p = row.profit;
    const int32_t d = row.days;
    s.totalProfit += p;
    s.profitSum += p;
    if (row.tradeIndex >= 0 && row.tradeIndex < sheet.tradeCount)
        s.totalInvested += static_cast<double>(sheet.trades[row.tradeIndex].entryPrice) * row.shares;
    s.totalDaysHeld += d;
    // A trade that breaks even counts as a loss and ends a winning streak.
    if (p <= 0) {
        ++s.lossCount;
        s.lossProfitSum += p;
        s.lossDaysSum += d;
        s.minLossDays = std::min(s.minLossDays, d);
        s.maxLossDays = std::max(s.maxLossDays, d);
        s.largestLoss = std::min(s.largestLoss, p);
        walk.winStreak = 0;
        ++walk.lossStreak;
    } else {
        ++s.winCount;
        s.winProfitSum += p;
        s.winDaysSum += d;
        s.minWinDays = std::min(s.minWinDays, d);
        s.maxWinDays = std::max(s.maxWinDays, d);
        s.largestWin = std::max(s.largestWin, p);
        walk.lossStreak = 0;
        ++walk.winStreak;
    }
    buffer->totalInterest += row.interest;
    buffer->totalFees += 2.0 * row.fee;
    buffer->maxWinStreak = std::max(buffer->maxWinStreak, walk.winStreak);
    buffer->maxLossStreak = std::max(buffer->maxLossStreak, walk.lossStreak);
}

void TakeMaximum(RealSimExtreme* extreme, double value, PackedDate date, int32_t point)
{
    if (value > extreme->value) *extreme = {value, date, point};
}

void TakeMinimum(RealSimExtreme* extreme, double value, PackedDate date, int32_t point)
{
    if (value < extreme->value) *extreme = {value, date, point};
}

// Percentages only from a positive peak: a total at or below 0 from the
// start has no drawdown to divide by.
void TakeDrawdown(double value, double* peak, double* percent, double* yen)
{
    if (value > *peak) {
        *peak = value;
        return;
    }
    if (*peak <= 0) return;
    // The largest percentage wins and the amount goes with it: a fall from 1,000,000 to 800,000
    // (20 percent) stays on record after a later one from 3,000,000 to 2,600,000 (13.3 percent),
    // though that one is 400,000.
    const double candidate = (*peak - value) * 100.0 / *peak;
    if (candidate > *percent) {
        *percent = candidate;
        *yen = *peak - value;
    }
}

void TakeDayEnd(const RealSimRow& row, RealSimBuffer* buffer, StatisticsWalk& walk)
{
    const double cash = row.price, valuation = row.interest;
    const bool room = buffer->pointCount < kRealSimMaxPoints;
    const int32_t point = room ? buffer->pointCount : -1;
    TakeMaximum(&buffer->maxValuation, valuation, row.date, point);
    TakeMaximum(&buffer->maxCash, cash, row.date, point);
    TakeMinimum(&buffer->minValuation, valuation, row.date, point);
    TakeMinimum(&buffer->minCash, cash, row.date, point);
    TakeDrawdown(valuation, &walk.valuationPeak, &buffer->maxDrawdownValuationPercent, &buffer->maxDrawdownValuation);
    TakeDrawdown(cash, &walk.cashPeak, &buffer->maxDrawdownCashPercent, &buffer->maxDrawdownCash);
    buffer->finalCash = cash;
    buffer->finalValuation = valuation;
    if (!room) {
        buffer->pointsCut = 1;
        return;
    }
    buffer->graphMin = std::min(buffer->graphMin, valuation);
    buffer->graphMax = std::max(buffer->graphMax, valuation);
    // In the cash account the cash line does not widen the graph's range; only the total does.
    if (!buffer->cashAccount) {
        buffer->graphMin = std::min(buffer->graphMin, cash);
        buffer->graphMax = std::max(buffer->graphMax, cash);
    }
    buffer->pointDates[point] = row.date;
    buffer->cashSeries[point] = cash;
    buffer->valuationSeries[point] = valuation;
    buffer->lastPointDate = row.date;
    ++buffer->pointCount;
}

void ResetStatistics(RealSimBuffer* buffer, double capital, PackedDate start)
{
    buffer->statistics = {};
    buffer->statistics.minWinDays = buffer->statistics.minLossDays = kRealSimShortestDaysStart;
    buffer->totalFees = buffer->totalInterest = 0;
    buffer->shortageCount = buffer->maxWinStreak = buffer->maxLossStreak = 0;
    const RealSimExtreme first = {capital, start, 0};
    buffer->maxValuation = buffer->maxCash = buffer->minValuation = buffer->minCash = first;
    buffer->maxDrawdownValuation = buffer->maxDrawdownValuationPercent = 0;
    buffer->maxDrawdownCash = buffer->maxDrawdownCashPercent = 0;
    buffer->finalCash = buffer->finalValuation = capital;
    buffer->heldToEndCount = 0;
    // Point 0 is the start capital before any day end, so the day ends fill the series from index
    // 1.
    buffer->pointCount = 1;
    buffer->pointDates[0] = 0;
    buffer->cashSeries[0] = buffer->valuationSeries[0] = capital;
    buffer->graphMin = buffer->graphMax = capital;
    buffer->pointsCut = 0;
    buffer->lastPointDate = 0;
}

void FinishStatistics(RealSimBuffer* buffer, PackedDate first, PackedDate lastDayEnd)
{
    BacktestStatistics& s = buffer->statistics;
    const double closed = static_cast<double>(s.lossCount) + s.winCount;
    // Divisions by a zero count leave a NaN or an infinity, which the summary shows as " - ".
    s.winRatePercent = s.winCount * 100.0 / closed;
    s.averageDaysHeld = (s.lossDaysSum + s.winDaysSum) / closed;
    s.profitPercent = s.totalProfit * 100.0 / s.totalInvested;
    s.averageWin = s.winProfitSum / s.winCount;
    s.averageWinDays = s.winDaysSum / s.winCount;
    s.averageLoss = s.lossProfitSum / s.lossCount;
    s.averageLossDays = s.lossDaysSum / s.lossCount;
    s.profitFactor = s.winProfitSum / -s.lossProfitSum;
    // The span leaves out the first day, so a run of one day has 0 days and takes the branch that
    // avoids dividing by it.
    const int32_t days = first && lastDayEnd ? DaysBetween(first, lastDayEnd) : 0;
    if (days > 0) {
        s.profitPerDay = s.profitSum / days;
        s.profitPercentPerDay = s.profitPercent / days;
    } else {
        s.profitPerDay = s.profitPercentPerDay = 0;
    }
    s.profitPerYear = s.profitPerDay * kDaysPerYear;
    s.profitPercentPerYear = s.profitPercentPerDay * kDaysPerYear;
}

}  // namespace

RealSimBuffer* AllocateRealSimBuffer() { return static_cast<RealSimBuffer*>(calloc(1, sizeof(RealSimBuffer))); }

void FreeRealSimBuffer(RealSimBuffer* buffer) { free(buffer); }

bool IsRealSimStale(const RealSimBuffer& buffer, int32_t shownView) { return buffer.simulatorNumber != shownView; }

void MarkRealSimParamsChanged(SimSheet* sheet, RealSimBuffer* buffer)
{
    if (buffer) buffer->simulatorNumber = -1;
    sheet->shownView = -1;
    sheet->modified = 1;
}

// The cash formulas pay at entry and receive at exit, which fits bought positions only; other
// sheets use margin whatever the setting says.
bool UsesCashAccount(const SimSheet& sheet, const RealSimParams& params)
{
    return params.cashAccount == 1 && sheet.scenario.side == 1;
}

bool IsFiniteDouble(double value) { return std::isfinite(value); }

void GetTradeDateSpan(const SimSheet& sheet, PackedDate* first, PackedDate* last)
{
    *first = *last = 0;
    const int count = std::clamp(sheet.tradeCount, 0, kMaxSheetTrades);
    for (int t = 0; t < count; ++t) {
        const TradeRecord& trade = sheet.trades[t];
        if (t == 0 || trade.entryDate < *first) *first = trade.entryDate;
        if (t == 0 || trade.exitDate > *last) *last = trade.exitDate;
    }
}

void GetRealSimPeriod(const SimSheet& sheet, int index, PackedDate* start, PackedDate* end)
{
    PackedDate first, last;
    GetTradeDateSpan(sheet, &first, &last);
    const RealSimParams& params = sheet.realSim[std::clamp(index, 0, kRealSimulators - 1)];
    // A chosen period is clipped to the trades' span, the end first. One that lies wholly outside
    // the span shrinks to a single day, because the start is held to the end.
    if (params.wholePeriod) {
        *start = std::min(first, last);
        *end = last;
        return;
    }
    *end = std::min(params.periodTo, last);
    *start = std::min(std::max(params.periodFrom, first), *end);
}

bool SortTradesForRealSim(SimSheet* sheet, int index)
{
    const RealSimParams& params = sheet->realSim[index];
    const int priority = kTradeFirstValueColumn + std::clamp(params.priorityCondition, 0, kValueColumns - 1);
    // The last sort decides first: entry date, then the priority, then the code.
    return SortTradesBy(sheet, kSortColumnEntryDate, true) && SortTradesBy(sheet, kSortColumnCode, true) &&
           SortTradesBy(sheet, priority, params.priorityDescending == 0) &&
           SortTradesBy(sheet, kSortColumnEntryDate, true);
}

// A guide of 1,000,000 at a price of 2,800 gives 357 shares; with a unit of 100 that is (357 + 50)
// / 100 x 100 = 400, so the cost can exceed the guide.
int64_t RealSimShares(int32_t purchaseGuide, int32_t entryPrice, int32_t tradingUnit)
{
    if (entryPrice <= 0) return 0;
    const int64_t unit = tradingUnit > 0 ? tradingUnit : 1;
    int64_t shares = static_cast<int64_t>(purchaseGuide) / entryPrice;
    if (unit != 1) shares = (shares + unit / 2) / unit * unit;
    return std::max(shares, unit);
}

int32_t RealSimProfitRatio(double profit, double entryAmount)
{
    // A profit of 12,345 on 1,000,000 gives 123, read as 1.23 percent. An entry amount of 0 gives
    // a NaN or an infinity; the NaN becomes 0 and the infinity is held at the 32-bit limit, as
    // converting either directly is undefined.
    const double ratio = std::trunc(profit / entryAmount * 10000.0);
    if (std::isnan(ratio)) return 0;
    return static_cast<int32_t>(std::clamp(ratio, static_cast<double>(std::numeric_limits<int32_t>::min()),
                                           static_cast<double>(std::numeric_limits<int32_t>::max())));
}

RealSimRun RunRealSimulator(SimSheet* sheet, int number, RealSimBuffer* buffer, void (*step)(int, int, void*),
                            void* context)
{
    buffer->rowCount = 0;
    if (sheet->tradeCount <= 0 || number < 1 || number > kRealSimulators) return RealSimRun::NoTrades;
    const int index = number - 1;
    std::unique_ptr<PriceSeries, SeriesDeleter> raw(static_cast<PriceSeries*>(malloc(sizeof(PriceSeries))));
    std::unique_ptr<PriceSeries, SeriesDeleter> adjusted(static_cast<PriceSeries*>(malloc(sizeof(PriceSeries))));
    RunState run = {};
    run.sheet = sheet;
    run.params = &sheet->realSim[index];
    run.buffer = buffer;
    run.raw = raw.get();
    run.adjusted = adjusted.get();
    // PrepareRun goes first, so a failed allocation leaves the trade order untouched.
    if (!PrepareRun(run) || !SortTradesForRealSim(sheet, index)) {
        buffer->simulatorNumber = -1;
        return RealSimRun::NoMemory;
    }
    // The stock of each trade in the new order.
    for (int t = 0; t < sheet->tradeCount; ++t) run.stockOf[t] = FindStockIndex(sheet->trades[t].code);
    buffer->simulatorNumber = number;
    buffer->endsEarly = 0;
    buffer->endsEarlyDate = 0;
    memset(buffer->openFlags, 0, sizeof buffer->openFlags);
    memset(buffer->openShares, 0, sizeof buffer->openShares);
    run.cash = UsesCashAccount(*sheet, *run.params);
    buffer->cashAccount = run.cash ? 1 : 0;
    GetRealSimPeriod(*sheet, index, &run.start, &run.end);
    run.cashAmount = run.params->startCapital;
    run.previousTotal = run.cashAmount;
    run.buyingPower = run.cash ? run.cashAmount : MarginBuyingPower(run.cashAmount, run.params->marginRatePercent);
    SimulateDays(run, step, context);
    ComputeRealSimStatistics(*sheet, *run.params, buffer);
    return RealSimRun::Ran;
}

void ComputeRealSimStatistics(const SimSheet& sheet, const RealSimParams& params, RealSimBuffer* buffer)
{
    const int count = std::clamp(buffer->rowCount, 0, kRealSimMaxRows);
    const PackedDate first = count > 0 ? buffer->rows[0].date : 0;
    ResetStatistics(buffer, params.startCapital, first);
    StatisticsWalk walk;
    PackedDate lastDayEnd = 0;
    for (int r = 0; r < count; ++r) {
        const RealSimRow& row = buffer->rows[r];
        switch (row.kind) {
        case kRealRowDayEnd:
            TakeDayEnd(row, buffer, walk);
            lastDayEnd = row.date;
            break;
        case kRealRowExit: TakeClosedTrade(sheet, row, buffer, walk); break;
        case kRealRowHold:
            if (row.tradeIndex >= 0 && row.tradeIndex < sheet.tradeCount) {
                const TradeRecord& trade = sheet.trades[row.tradeIndex];
                // A trade that ran into the end of its data gets no exit row, so its hold row of
                // that date is taken as the close.
                if (trade.exitReason == kExitEndOfData && trade.exitDate == row.date) {
                    ++buffer->heldToEndCount;
                    TakeClosedTrade(sheet, row, buffer, walk);
                }
            }
            break;
        case kRealRowShortage: ++buffer->shortageCount; break;
        default: break;
        }
    }
    FinishStatistics(buffer, first, lastDayEnd);
}
