/*
 * Tests watched trend lines against their stock's last bar and reacts once when a line becomes
 * hit. Checks of one line, of a stock's lines and of the whole table all go through TestLine,
 * which stores the range and hit states in the record and passes a fresh hit to AnnounceHit. That
 * tries the automatic order first and the notice second. Groups are updated after the tests, so
 * they read finished line states. Calls that order or touch the window go through
 * g_trendLineHooks, whose entries may be null.
 */
#include "chart/TrendLineAlerts.h"

#include "analysis/GroupExtraction.h"
#include "analysis/GroupStockUpdates.h"
#include "analysis/OperandValues.h"
#include "chart/PriceScale.h"
#include "chart/TrendLineAlertsTexts.h"
#include "chart/TrendLines.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/ScreenPattern.h"
#include "stockdb/StockTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kNoItem = -1;
constexpr double kHundredths = 100.0;
constexpr uint8_t kOrderArmed = 1;
constexpr uint8_t kOrderEndedUnordered = 3;

// The operand items a pane kind's watch line compares with, by bit of the
// sub-line mask; forcedFirst: the first is tested whatever the mask says.
struct WatchedItems {
    // The position in the array is the mask bit, so the order matters; kNoItem fills bits without
    // a sub-line.
    int items[3];
    bool forcedFirst;
};
constexpr WatchedItems kWatchedItems[kPaneKindCount] = {
    {{kItemClose, kNoItem, kNoItem}, true},                                        // candles
    {{kItemClose, kNoItem, kNoItem}, true},                                        // Ichimoku
    {{kItemVolume, kItemVolumeAverage, kItemVolumeAverage + 1}, false},            // volume
    {{kItemRsi, kItemRsi + 1, kItemRsi + 2}, false},
    {{kItemRci, kItemRci + 1, kItemRci + 2}, false},
    {{kItemDeviation, kItemDeviation + 1, kItemDeviation + 2}, false},
    {{kItemStochastics + 1, kItemStochastics + 2, kNoItem}, false},                // %D, %SD
    {{kItemMacd, kItemMacd + 1, kNoItem}, false},
    {{kItemDmi, kItemDmi + 1, kItemDmi + 2}, false},
    {{kItemSroc, kNoItem, kNoItem}, true},
    {{kItemPsychological, kItemPsychological + 1, kItemPsychological + 2}, false},
    {{kItemObv, kItemObv + 1, kNoItem}, false},
    {{kItemVolumeRatio, kNoItem, kNoItem}, false},
    {{kItemAdvanceDecline, kNoItem, kNoItem}, false},
};

// Price panes and the volume pane keep their values as they are; every
// other pane in hundredths.
bool IsStoredAsIs(int paneKind) { return paneKind <= kPaneVolume; }

int OperandSlotOfPeriod(int32_t period)
{
    switch (period) {
    case kPeriodWeekly: return kOperandThisWeek;
    case kPeriodMonthly: return kOperandThisMonth;
    default: return kOperandToday;
    }
}

bool IsLiveIndex(const TrendLineTable* table, int32_t index)
{
    // The count is clamped to the table's capacity, so a bad count cannot let an index past the
    // records.
    return table && index >= 0 && index < std::clamp(table->count, 0, kMaxTrendLines);
}

bool IsInRange(const TrendLineRecord& line, const StockRecord& stock, PackedDate lastDate)
{
    // A price or indicator watch needs two different dates with the last bar between them, both
    // ends included. A date watch needs both dates equal. Any other kind is out of range, which
    // also clears the hit in TestLine.
    switch (line.alertKind) {
    case kAlertLower:
    case kAlertUpper:
        return line.date1 != line.date2 && stock.monthlyBarCount >= 1 &&
               std::min(line.date1, line.date2) <= lastDate && lastDate <= std::max(line.date1, line.date2);
    case kAlertDate: return line.date1 == line.date2;
    default: return false;
    }
}

// Whether any tested sub-line's value stands on the watched side of v; a
// value that could not be computed is never reached.
bool WatchedValueReached(const TrendLineRecord& line, const StockRecord& stock, double v)
{
    // The pane kind comes from the record and indexes kWatchedItems, so an unknown kind counts as
    // not reached.
    if (line.paneKind < 0 || line.paneKind >= kPaneKindCount) return false;
    const WatchedItems& watched = kWatchedItems[line.paneKind];
    const double* values = stock.operandValues[OperandSlotOfPeriod(line.period)];
    for (int bit = 0; bit < 3; ++bit) {
        const int item = watched.items[bit];
        // The shift binds tighter than the mask: with subLineMask 5, bits 0 and 2 are tested and
        // bit 1 is skipped.
        const bool tested = (bit == 0 && watched.forcedFirst) || (line.subLineMask >> bit & 1u);
        if (item == kNoItem || !tested) continue;
        const double value = values[item];
        if (IsOperandValueUnavailable(value)) continue;
        // Touching the line counts on both sides. With the line at 500, a lower watch is reached
        // at 500 or less, an upper watch at 500 or more.
        if (line.alertKind == kAlertLower ? v >= value : value >= v) return true;
    }
    return false;
}

bool IsHit(const TrendLineRecord& line, const StockRecord& stock, PackedDate lastDate)
{
    // A date watch has no value to compare, and it stays hit on every later bar.
    if (line.alertKind == kAlertDate) return line.date1 <= lastDate;
    // The two ends can be stored in either date order. Each value moves with its own date, so the
    // interpolation runs from the earlier end to the later one.
    const bool firstIsStart = line.date1 < line.date2;
    const PackedDate startDate = firstIsStart ? line.date1 : line.date2;
    const PackedDate endDate = firstIsStart ? line.date2 : line.date1;
    const int32_t startValue = firstIsStart ? line.value1 : line.value2;
    const int32_t endValue = firstIsStart ? line.value2 : line.value1;
    double v = InterpolateWatchValue(startDate, startValue, endDate, endValue, lastDate);
    // A line value of 7050 on an indicator pane is compared as 70.5.
    if (!IsStoredAsIs(line.paneKind)) v /= kHundredths;
    // The volume items count shares; the line counts in the unit of the pane it was drawn on.
    if (line.paneKind == kPaneVolume) v *= LineVolumeUnit(line);
    return WatchedValueReached(line, stock, v);
}

void CallHook(void (*hook)())
{
    if (hook) hook();
}

// A rung armed for an automatic order orders on the real-time road only;
// reached on any other road it ends unordered.
LineOrderOutcome FireRungOrder(TrendLineRecord* line, int32_t lineIndex, bool mayOrder)
{
    LineOrderOutcome outcome = {};
    // Only an armed line that is a rung on at least one side goes on; exit and stop roles are
    // negative and leave with attempted false.
    if (line->orderState != kOrderArmed || (line->buyRung < 1 && line->shortRung < 1)) return outcome;
    outcome.attempted = true;
    if (mayOrder) {
        // Without a hook the order number is 0, which counts as a failed order.
        outcome.orderNumber = g_trendLineHooks.placeLineOrder ? g_trendLineHooks.placeLineOrder(lineIndex) : 0;
        outcome.succeeded = outcome.orderNumber != 0;
    } else {
        // Leaving the armed state also means that a later hit of this line does not try an order
        // again.
        line->orderState = kOrderEndedUnordered;
        CallHook(g_trendLineHooks.fillAutoOrderList);
    }
    return outcome;
}

void AnnounceHit(TrendLineRecord* line, int32_t lineIndex, bool mayOrder)
{
    // Cleared before the hooks run, so code called from them no longer sees this hit as new.
    line->newHit = 0;
    // The order comes before the notice checks: a line with notices off, or a hidden main window,
    // still orders.
    const LineOrderOutcome outcome = FireRungOrder(line, lineIndex, mayOrder);
    if (line->notify == 0) return;
    if (!g_trendLineHooks.mainWindowVisible || !g_trendLineHooks.mainWindowVisible()) return;
    if (!g_trendLineHooks.openNotice) return;
    // The menus are updated here only when the hook reports that it opened no notice.
    if (!g_trendLineHooks.openNotice(lineIndex, outcome)) CallHook(g_trendLineHooks.updateMenus);
}

const char* PeriodText(int32_t period)
{
    switch (period) {
    case kPeriodWeekly: return kTextPeriodWeekly;
    case kPeriodMonthly: return kTextPeriodMonthly;
    default: return kTextPeriodDaily;
    }
}

// Indexed by pane kind. The two price panes have no entry because FormatTrendLineCondition handles
// them before it looks here.
constexpr const char* kIndicatorWatchFormats[kPaneKindCount] = {
    nullptr, nullptr, kTextVolumeWatch, kTextRsiWatch, kTextRciWatch, kTextDeviationWatch, kTextStochasticsWatch,
    kTextMacdWatch, kTextDmiWatch, kTextSrocWatch, kTextPsychologicalWatch, kTextObvWatch, kTextVolumeRatioWatch,
    kTextAdvanceDeclineWatch,
};

const char* WatchKindText(int32_t alertKind)
{
    switch (alertKind) {
    case kAlertLower: return kTextWatchLower;
    case kAlertUpper: return kTextWatchUpper;
    case kAlertDate: return kTextWatchDate;
    default: return kTextWatchNone;
    }
}

// Recomputes one line (and announces a new hit); false when there is no
// such line or its stock is not in the stock table.
bool TestLine(int32_t lineIndex, bool notify, bool mayOrder)
{
    TrendLineTable* table = g_trendLines;
    if (!IsLiveIndex(table, lineIndex)) return false;
    TrendLineRecord& line = table->records[lineIndex];
    const int stockIndex = FindStockIndex(line.code);
    if (stockIndex < 0) return false;
    const StockRecord& stock = g_stockTable->records[stockIndex];
    const PackedDate lastDate = stock.lastBar.date;
    const int32_t oldHit = line.hit;
    // The order matters: IsHit relies on the range check, which keeps the last date between the
    // line's ends.
    line.inRange = IsInRange(line, stock, lastDate);
    line.hit = line.inRange && IsHit(line, stock, lastDate);
    // Only a change of hit touches newHit: 0 to 1 sets it, 1 to 0 clears it. A line that stays hit
    // is therefore not announced on every test.
    if (line.hit != oldHit) line.newHit = line.hit != 0;
    // A silent test still stores the new hit, so the next test with notify on sees no change and
    // announces nothing.
    if (!notify) {
        line.newHit = 0;
        return true;
    }
    if (line.newHit == 1) AnnounceHit(&line, lineIndex, mayOrder);
    return true;
}

}  // namespace

double InterpolateWatchValue(PackedDate startDate, int32_t startValue, PackedDate endDate, int32_t endValue,
                             PackedDate lastDate)
{
    // A horizontal line needs no day count and returns its exact value.
    if (startValue == endValue) return startValue;
    const int32_t n = CountPeriodsBetweenDates(kPeriodDaily, endDate, startDate);
    // A Saturday and the following Monday lie no trading day apart: the line
    // reaches its end's value at once.
    if (n == 0) return endValue;
    const int32_t k = CountPeriodsBetweenDates(kPeriodDaily, lastDate, startDate);
    // The difference is taken in double, so values far apart cannot overflow. From 1000 to 1100
    // over n = 10 trading days, k = 4 gives 1000 + 4 x 100 / 10 = 1040.
    return startValue + static_cast<double>(k) * (static_cast<double>(endValue) - startValue) / n;
}

void CheckTrendLineAlert(int32_t lineIndex, bool notify, bool mayOrder)
{
    // The groups are left alone when the line does not exist or its stock is unknown.
    if (TestLine(lineIndex, notify, mayOrder)) UpdateStockInGroups(g_trendLines->records[lineIndex].code);
}

void CheckAllTrendLineAlerts()
{
    TrendLineTable* table = g_trendLines;
    if (!table) return;
    if (g_trendLineHooks.showWaitCursor) g_trendLineHooks.showWaitCursor(true);
    std::vector<PackedStockCode> tested;
    // The last argument forbids orders, so an armed rung newly reached in this pass ends
    // unordered. A stock with several watched lines enters the list once for each.
    for (int32_t i = 0; i < std::clamp(table->count, 0, kMaxTrendLines); ++i)
        if (table->records[i].alertKind != kAlertNone && TestLine(i, true, false)) tested.push_back(table->records[i].code);
    // The groups see the lines as the pass left them, every group worked
    // out once for all tested stocks rather than once per stock.
    UpdateStocksInGroups(tested.data(), static_cast<int>(tested.size()));
    if (g_trendLineHooks.showWaitCursor) g_trendLineHooks.showWaitCursor(false);
}

void CheckStockTrendLineAlerts(PackedStockCode code)
{
    TrendLineTable* table = g_trendLines;
    if (!table) return;
    // This is the one pass that can allow orders by itself, and only while the automatic order
    // switch is on.
    const bool mayOrder = g_privateSettings.autoOrderSwitch != 0;
    bool tested = false;
    for (int32_t i = 0; i < std::clamp(table->count, 0, kMaxTrendLines); ++i)
        if (table->records[i].code == code && table->records[i].alertKind != kAlertNone)
            tested = TestLine(i, true, mayOrder) || tested;
    if (tested) UpdateStockInGroups(code);
}

void FormatTrendLineCondition(const TrendLineRecord& line, char (&out)[kConditionTextBytes])
{
    // Lines without a watch, or with an unknown pane kind, leave with this empty text.
    out[0] = '\0';
    if (line.alertKind == kAlertDate) {
        snprintf(out, sizeof out, kTextDateReached, DateYear(line.date1), DateMonth(line.date1), DateDay(line.date1));
        return;
    }
    if (line.alertKind != kAlertLower && line.alertKind != kAlertUpper) return;
    if (line.paneKind < 0 || line.paneKind >= kPaneKindCount) return;
    const char* comparison = line.alertKind == kAlertLower ? kTextCompareLower : kTextCompareUpper;
    if (line.paneKind <= kPaneIchimoku) snprintf(out, sizeof out, kTextPriceWatch, comparison);
    else snprintf(out, sizeof out, kIndicatorWatchFormats[line.paneKind], PeriodText(line.period), comparison);
}

void BuildNoticeTexts(const TrendLineRecord& line, const LineOrderOutcome& outcome, NoticeTexts* texts)
{
    memset(texts, 0, sizeof *texts);
    const int stockIndex = FindStockIndex(line.code);
    if (stockIndex >= 0) {
        const StockRecord& stock = g_stockTable->records[stockIndex];
        // One byte longer than the stored name and zero-filled, so a name that fills its whole
        // field still ends in a zero.
        char name[sizeof stock.info.name + 1] = {};
        memcpy(name, stock.info.name, sizeof stock.info.name);
        snprintf(texts->stock, sizeof texts->stock, kTextNoticeStock, StockCodeToText(line.code), name);
    }
    snprintf(texts->kind, sizeof texts->kind, "%s", WatchKindText(line.alertKind));
    FormatTrendLineCondition(line, texts->condition);
    // Without an attempted order the order text stays empty from the memset.
    if (!outcome.attempted) return;
    // FireRungOrder has already changed the line, so its order state tells a rung stopped without
    // ordering from an order that failed.
    if (outcome.succeeded) snprintf(texts->order, sizeof texts->order, kTextOrderPlaced, outcome.orderNumber);
    else if (line.orderState == kOrderEndedUnordered) snprintf(texts->order, sizeof texts->order, "%s", kTextOrderStopped);
    else snprintf(texts->order, sizeof texts->order, "%s", kTextOrderFailed);
}

void FormatNoticeTitle(int32_t openNotices, char* out, size_t size)
{
    snprintf(out, size, kTextNoticeTitle, openNotices);
}
