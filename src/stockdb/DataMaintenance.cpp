/*
 * Walks the stock table for three maintenance commands, loading each stock's series into one work
 * buffer supplied by the caller. A visitor edits or inspects the series; if bars were removed, it
 * is saved first and the stock's table record is brought in line afterwards. Counts gather in a
 * MaintenanceRun, and a step callback reports progress and can stop the walk between stocks. The
 * date parser stands apart and supplies a checked packed date.
 */
#include "stockdb/DataMaintenance.h"

#include "stockdb/MarketCalendar.h"
#include "stockdb/PriceCache.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include <cstring>

namespace {

// A missing callback counts as "go on", so a walk without progress display runs to its end.
bool Step(MaintenanceStep step, int done, int count, void* context)
{
    return !step || step(done, count, context);
}

// Stores the changed series; the summary follows only what is on file.
void StoreChanged(int index, const PriceSeries* series, PackedDate today, bool keepUnchangedDate, MaintenanceRun* run)
{
    // A failed save leaves the record and the recalculation mark as they were, and the walk goes
    // on to the next stock.
    if (SaveDailySeries(series->code, series) != 0) {
        ++run->storeFailures;
        return;
    }
    UpdateStockSummary(index, series, today, keepUnchangedDate);
    g_settings.recalculationNeeded = 1;
    ++run->stocksChanged;
}

// The walk shared by the three commands: each stock with a valid code is
// read into work and handed to visit.
template <typename Visit>
MaintenanceRun WalkAllStocks(PriceSeries* work, MaintenanceStep step, void* context, Visit visit)
{
    MaintenanceRun run = {};
    if (!g_stockTable) return run;
    const int count = g_stockTable->count;
    // count is fixed at the start so that progress has a steady total; the second test ends the
    // walk if the table has become shorter meanwhile.
    for (int index = 0; index < count && index < g_stockTable->count; ++index) {
        if (!Step(step, index, count, context)) {
            run.stopped = true;
            break;
        }
        // Counts table places, including those skipped below for an invalid code.
        run.stocksVisited = index + 1;
        const PackedStockCode code = g_stockTable->records[index].info.code;
        if (!IsStockCodeInRange(code)) continue;
        // Overwrites the previous stock's bars, so a visitor must finish with the series before it
        // returns.
        LoadDailySeries(code, work);
        visit(index, work, &run);
    }
    // Reports count of count at the end. The answer is ignored, as nothing is left to stop.
    if (!run.stopped) Step(step, count, count, context);
    return run;
}

}  // namespace

int DropBarsAfter(PriceSeries* series, PackedDate today)
{
    int dropped = 0;
    // Relies on bars in ascending date order: it stops at the first bar from the end that is not
    // after today.
    while (series->count > 0 && series->bars[series->count - 1].date > today) {
        --series->count;
        ++dropped;
    }
    return dropped;
}

int RemoveBarsOfDate(PriceSeries* series, PackedDate date)
{
    int kept = 0;
    // Compacts in place; kept never passes i, so no unread bar is overwritten. Removing B from A,
    // B, B, C leaves A, C with kept 2 and removed 2.
    for (int i = 0; i < series->count; ++i)
        if (series->bars[i].date != date) series->bars[kept++] = series->bars[i];
    const int removed = series->count - kept;
    series->count = kept;
    return removed;
}

int32_t CalendarDaysBetween(PackedDate from, PackedDate to)
{
    return static_cast<int32_t>(DayNumberOfDate(to) - DayNumberOfDate(from));
}

bool HasDailyGap(const PriceSeries* series)
{
    // Starts at the second bar, so a series of none or one has no gap. January 1 to February 1 is
    // 31 days and passes; February 2 makes 32 and is a gap.
    for (int k = 1; k < series->count; ++k)
        if (CalendarDaysBetween(series->bars[k - 1].date, series->bars[k].date) > kLargestDailyGapDays) return true;
    return false;
}

void UpdateStockSummary(int index, const PriceSeries* series, PackedDate today, bool keepUnchangedDate)
{
    StockRecord& record = g_stockTable->records[index];
    record.dailyBarCount = series->count;
    if (series->count == 0) {
        record.lastBarDate = 0;
        record.staleMark = 0;
        record.lastBar.close = 0;
        return;
    }
    const DailyBar& last = series->bars[series->count - 1];
    // With keepUnchangedDate, removing an older bar leaves the mark alone, while removing the last
    // bar changes the date and sets both anew.
    if (!keepUnchangedDate || record.lastBarDate != last.date) {
        record.lastBarDate = last.date;
        // A last bar dated today gets 0, since only an earlier day counts as finished.
        record.staleMark = last.date < today ? kLastBarFinished : 0;
    }
    record.lastBar = last;
}

MaintenanceRun RemoveFutureRecordsOfAll(PackedDate today, PriceSeries* work, MaintenanceStep step, void* context)
{
    return WalkAllStocks(work, step, context, [today](int index, PriceSeries* series, MaintenanceRun* run) {
        const int dropped = DropBarsAfter(series, today);
        if (dropped == 0) return;
        run->barsRemoved += dropped;
        StoreChanged(index, series, today, false, run);
    });
}

MaintenanceRun FindDailyGapsOfAll(PriceSeries* work, MaintenanceStep step, GapFound found, void* context)
{
    return WalkAllStocks(work, step, context, [found, context](int index, PriceSeries* series, MaintenanceRun* run) {
        if (!HasDailyGap(series)) return;
        ++run->stocksFound;
        if (found) found(index, context);
    });
}

MaintenanceRun DeleteRecordsOfDateOfAll(PackedDate date, PriceSeries* work, MaintenanceStep step, void* context)
{
    // Taken once, so a walk that runs past midnight judges all stocks by the same day.
    const PackedDate today = GetTodayPacked();
    return WalkAllStocks(work, step, context, [date, today](int index, PriceSeries* series, MaintenanceRun* run) {
        const int removed = RemoveBarsOfDate(series, date);
        if (removed == 0) return;
        run->barsRemoved += removed;
        StoreChanged(index, series, today, true, run);
    });
}

bool ParseDateEntry(const char* text, PackedDate* out)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    uint64_t value = 0;
    int digits = 0;
    // Ten digits are more than any date: a longer number is refused before
    // it could wrap into a valid one.
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (++digits > 10) return false;
        value = value * 10 + static_cast<uint64_t>(*p - '0');
    }
    while (*p == ' ' || *p == '\t') ++p;
    if (digits == 0 || *p != 0) return false;
    // 20240229 splits into 2024, then 202402 % 100 = 2, then 29.
    const uint64_t year = value / 10000, month = value / 100 % 100, day = value % 100;
    if (year < 1980 || year > 2999 || month < 1 || month > 12 || day < 1 || day > 31) return false;
    *out = PackDate(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day));
    return true;
}
