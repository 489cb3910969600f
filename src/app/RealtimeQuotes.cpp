/*
 * Takes one live quote from check to screen. ApplyRealtimeQuote compares it with the stock's
 * record, loads, merges and saves the daily series, and then has the computed values, group lists,
 * charts and sheets refreshed in that order. While a group combo is dropped down the code waits in
 * g_listUpdateQueue instead, and DrainListUpdateQueueIdle takes it from there later. The work
 * series is one shared buffer, so one merge must end before the next begins.
 */
#include "app/RealtimeQuotes.h"

#include "analysis/GroupExtraction.h"
#include "analysis/GroupStockUpdates.h"
#include "analysis/RefreshAllStocks.h"
#include "app/ChartLinks.h"
#include "app/ChartSlots.h"
#include "app/FrameDisplay.h"
#include "app/FrameView.h"
#include "app/Recalculation.h"
#include "app/Startup.h"
#include "app/UserInput.h"
#include "chart/TrendLineAlerts.h"
#include "online/RssLink.h"
#include "platform/Platform.h"
#include "stockdb/Codes.h"
#include "stockdb/PriceCache.h"
#include "stockdb/PriceImport.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include <cstdlib>
#include <cstring>

ListUpdateQueue g_listUpdateQueue;

namespace {

constexpr PackedStockCode kMainIndexCode = PackCode('1', '0', '0', '1');

// The merge's work series: one allocated for it (tests, benchmarks), else
// the start-up's last work series, else a block for the one quote.
PriceSeries* s_work = nullptr;

// The date is left out: the caller has already found the two days equal.
bool SameBar(const DailyBar& a, const DailyBar& b)
{
    return a.open == b.open && a.high == b.high && a.low == b.low && a.close == b.close && a.volume == b.volume;
}

// On the last bar's own day a quote is still taken until staleMark says the bar is finished.
// Before that, staleMark holds the time of the latest quote.
bool IsRefused(const StockRecord& record, PackedDate date)
{
    if (date < record.lastBarDate || date > GetTodayPacked()) return true;
    return date == record.lastBarDate && record.staleMark == kLastBarFinished;
}

// A code that finds the queue full is not kept; the flag alone remembers that something was lost.
// Repeated codes are queued again, not merged.
void QueueListUpdate(PackedStockCode code)
{
    ListUpdateQueue& queue = g_listUpdateQueue;
    if (queue.count >= kMaxStocks) {
        queue.overflow = 1;
        return;
    }
    queue.codes[queue.count++] = code;
}

// The loop goes on after a match because several charts may show the same stock.
void RefreshChartsOfStock(PackedStockCode code)
{
    for (int slot = 0; slot < CurrentChartCount(); ++slot) {
        if (CurrentSlot(slot).code != code) continue;
        if (g_settings.valueWindowShown) FrameDisplayRefreshValueWindow();
        else if (g_settings.detailListShown) RefreshCursorHighlight();
        LoadChartSlot(slot, 0);
        RedrawChart(slot);
        SetCursorBar(-1, -1, -1, 0, 0, 0, true);
        FrameDisplayRefreshCrosshair();
    }
}

// The series merged and stored; false when nothing may be stored.
bool MergeIntoSeries(PackedStockCode code, DailyBar* bar, StockRecord* record, PackedDate date, int32_t time)
{
    PriceSeries* series = s_work ? s_work : g_workSeries[kWorkSeriesCount - 1];
    PriceSeries* own = nullptr;
    // Only a block allocated here is put in own, so the frees below leave the shared series alone
    // and do nothing when own is null.
    if (!series) series = own = static_cast<PriceSeries*>(calloc(1, sizeof(PriceSeries)));
    if (!series) return false;
    LoadDailySeries(code, series);
    // A file that could not be read loads empty: the quote alone would
    // replace its whole history.
    if (DailyHistoryUnreadable(code, series)) {
        free(own);
        return false;
    }
    series->code = code;
    MergePriceRecord(bar, series, 1, 1);
    record->dailyBarCount = series->count;
    record->lastBarDate = date;
    // The packed time grows through the day, so later quotes compare greater as plain numbers:
    // 9:05:30 is 9 * 65536 + 5 * 256 + 30 = 591134.
    record->staleMark = time;
    record->lastBar = *bar;
    SaveDailySeries(code, series);
    free(own);
    if (IsIdleFlushDue(PlatformTickCount(), GetLastInputTick())) FlushDailySeriesOfCode(code);
    return true;
}

}  // namespace

bool AllocRealtimeQuoteSeries()
{
    // A second call keeps the block already there.
    if (!s_work) s_work = static_cast<PriceSeries*>(calloc(1, sizeof(PriceSeries)));
    return s_work != nullptr;
}

void FreeRealtimeQuoteSeries()
{
    free(s_work);
    s_work = nullptr;
}

bool ApplyRealtimeQuote(PackedStockCode code, const DailyBar& quote, PackedDate date, int32_t time)
{
    // In time-back mode every series loads cut at the chosen day; storing
    // one would cut its file.
    if (IsTimeBackModeOn() || !g_stockTable) return false;
    const int index = FindStockIndex(code);
    if (index < 0) return false;
    StockRecord& record = g_stockTable->records[index];
    if (IsRefused(record, date)) return false;
    DailyBar bar = quote;
    bar.date = date;
    // The record's date and its bar's own date must both match, or lastBar is no fair comparison
    // for today's quote.
    if (date == record.lastBarDate && date == record.lastBar.date) {
        if (SameBar(bar, record.lastBar)) {
            // Unchanged prices move the time forward, never back, and return false, which spares
            // the load, the save and the redraws.
            if (time > record.staleMark) record.staleMark = time;
            return false;
        }
        // The main index's volume does not fall within a day: with 500 stored and 480 quoted, 500
        // is merged.
        if (code == kMainIndexCode && bar.volume < record.lastBar.volume) bar.volume = record.lastBar.volume;
    }
    if (!MergeIntoSeries(code, &bar, &record, date, time)) return false;
    RefreshOneStock(code);
    if (FrameDisplayAnyGroupComboDropped()) QueueListUpdate(code);
    else UpdateStockInGroups(code);
    RefreshChartsOfStock(code);
    FrameDisplayRedrawSheetsForStock(code);
    CheckStockTrendLineAlerts(code);
    return true;
}

void DrainListUpdateQueueIdle()
{
    ListUpdateQueue& queue = g_listUpdateQueue;
    if (queue.count > 0 && !FrameDisplayAnyGroupComboDropped()) {
        if (queue.overflow) {
            queue.overflow = 0;
            queue.count = 0;
            RecalculateAllAndReextract();
            return;
        }
        // The code leaves the queue before its groups are updated. With three waiting, count drops
        // to 2 and entries 1 and 2 move to 0 and 1.
        const PackedStockCode code = queue.codes[0];
        --queue.count;
        memmove(queue.codes, queue.codes + 1, sizeof(PackedStockCode) * static_cast<size_t>(queue.count));
        UpdateStockInGroups(code);
    }
    RefreshRssStatusText();
}
