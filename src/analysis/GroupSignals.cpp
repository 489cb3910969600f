// The signals a stock meets at a bar of its chart: the automatic groups
// of a signal kind and the entries of the loaded plug-in signal file, and
// the signal-entry bits of the stock records.
#include "analysis/GroupSignals.h"

#include "analysis/ConditionsAtBar.h"
#include "analysis/ExtractConditions.h"
#include "analysis/Groups.h"
#include "analysis/SignalFile.h"
#include "stockdb/MarketCalendar.h"
#include "stockdb/StockTable.h"
#include "stockdb/WholeFile.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr int kSignalFileSizes[] = {kSignalSettingsBytes, 6192, 6200};

StockRecord* SignalRecordAt(int index)
{
    const int count = g_stockTable ? std::clamp(g_stockTable->count, 0, kMaxStocks) : 0;
    return index >= 0 && index < count ? &g_stockTable->records[index] : nullptr;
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
    const SignalSettings* file = GetLoadedSignalSettings();
    SignalEntry entry;
    count = 0;
    for (int e = 0; e < SignalEntryCount(file); ++e)
        if (ReadSignalEntry(file, e, &entry) && entry.signalKind == static_cast<uint32_t>(kind)) numbers[count++] = e;
    if (count == 0) return;
    StockMeetsSignalsAtBar(file, numbers, count, code, ctx, dayBar, week, month, holds);
    for (int k = 0; k < count; ++k)
        if (holds[k] && !visit(-1, numbers[k])) return;
}

}  // namespace

void EvaluateSignalEntriesWith(const SignalSettings* file, int stockIndex, const ChartContext* ctx)
{
    StockRecord* record = SignalRecordAt(stockIndex);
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
    EvaluateSignalEntriesWith(GetLoadedSignalSettings(), stockIndex, ctx);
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
