#include "analysis/AdvanceDecline.h"

#include "analysis/AverageKernels.h"
#include "stockdb/PeriodBars.h"
#include "stockdb/PriceCache.h"
#include "stockdb/SaveOutcome.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"
#include "stockdb/WholeFile.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

AdvanceDecline g_advanceDecline = {};

namespace {

constexpr const char* kRatioFiles[kChartPeriods] = {kAdvanceDeclineDailyFile, kAdvanceDeclineWeeklyFile,
                                                    kAdvanceDeclineMonthlyFile};

static_assert(std::atomic_ref<int32_t>::required_alignment <= alignof(int32_t),
              "the counts are added to in place");

int InUse(int32_t count) { return std::clamp<int32_t>(count, 0, kSeriesCapacity); }

// The ratio files whose last save failed: written again at exit, and while
// any is, the recalculation-needed mark stays set.
UnsavedRatioFiles s_unsaved = {};

// Saves the files of the periods asked for; those that fail stay noted.
int32_t SaveRatioFiles(int periods)
{
    int32_t firstError = 0;
    for (int p = 0; p < kChartPeriods; ++p) {
        if (!(periods & (1 << p))) continue;
        const int32_t error = SaveAdvanceDeclineFile(kRatioFiles[p], g_advanceDecline.ratio[p]);
        if (error == 0) {
            s_unsaved.periods &= ~(1 << p);
            continue;
        }
        s_unsaved.periods |= 1 << p;
        if (firstError == 0) firstError = error;
    }
    s_unsaved.error = s_unsaved.periods ? firstError : 0;
    return firstError;
}

// Every buffer of the state, as a reference to its typed pointer.
template <typename Visit>
void ForEachBuffer(Visit visit)
{
    for (int p = 0; p < kChartPeriods; ++p) {
        visit(g_advanceDecline.ratio[p]);
        visit(g_advanceDecline.rising[p]);
        visit(g_advanceDecline.falling[p]);
        visit(g_advanceDecline.calendar[p]);
    }
}

bool IsAllocated()
{
    bool all = true;
    ForEachBuffer([&](auto* pointer) { all = all && pointer; });
    return all;
}

void ClearSeries(IntSeries* series)
{
    memset(series, 0, sizeof *series);
}

// Searches the calendar from the cursor for the date. Found: the calendar
// position, the cursor moves past it. A later calendar date met first: -1,
// the cursor moves to it. The calendar ends first: -1, the cursor stays.
int FindCalendarDate(const PriceSeries* calendar, int calendarBars, PackedDate date, int* cursor)
{
    for (int k = *cursor; k < calendarBars; ++k) {
        const PackedDate calendarDate = calendar->bars[k].date;
        if (calendarDate == date) {
            *cursor = k + 1;
            return k;
        }
        if (calendarDate > date) {
            *cursor = k;
            return -1;
        }
    }
    return -1;
}

void AddOne(IntSeries* counts, int k)
{
    std::atomic_ref<int32_t>(counts->values[k]).fetch_add(1, std::memory_order_relaxed);
}

// The latest value (back = 0) or an earlier one of a ratio as a whole per
// cent; 0 when the series is too short.
double WholePerCent(const IntSeries* ratio, int back)
{
    const int last = InUse(ratio->count) - 1 - back;
    return last < 0 ? 0.0 : static_cast<double>(ratio->values[last] / 100);
}

void StoreLatestRatios()
{
    if (!g_stockTable) return;
    const int stocks = std::clamp<int32_t>(g_stockTable->count, 0, kMaxStocks);
    for (int index = 0; index < stocks; ++index) {
        double (*values)[kOperandItems] = g_stockTable->records[index].operandValues;
        for (int p = 0; p < kChartPeriods; ++p) {
            values[2 * p][kAdvanceDeclineOperandItem] = WholePerCent(g_advanceDecline.ratio[p], 0);
            values[2 * p + 1][kAdvanceDeclineOperandItem] = WholePerCent(g_advanceDecline.ratio[p], 1);
        }
    }
}

}  // namespace

int32_t InitAdvanceDecline()
{
    return InitAdvanceDeclineWith(DefaultBufferAllocator());
}

int32_t InitAdvanceDeclineWith(BufferAllocator allocator)
{
    FreeAdvanceDecline();
    bool complete = true;
    ForEachBuffer([&](auto*& pointer) {
        if (!complete) return;
        pointer = static_cast<std::remove_reference_t<decltype(pointer)>>(
            allocator.allocate(sizeof(*pointer), allocator.context));
        complete = pointer != nullptr;
    });
    if (!complete) {
        FreeAdvanceDecline();
        return 0;
    }
    MakeDataRootCurrent();
    for (int p = 0; p < kChartPeriods; ++p) LoadAdvanceDeclineFile(kRatioFiles[p], g_advanceDecline.ratio[p]);
    LoadAdvanceDeclineCalendars();
    return 1;
}

void ReloadAdvanceDeclineFiles()
{
    if (!IsAllocated()) return;
    MakeDataRootCurrent();
    for (int p = 0; p < kChartPeriods; ++p) LoadAdvanceDeclineFile(kRatioFiles[p], g_advanceDecline.ratio[p]);
    LoadAdvanceDeclineCalendars();
}

void FreeAdvanceDecline()
{
    ForEachBuffer([](auto*& pointer) {
        free(pointer);
        pointer = nullptr;
    });
    g_advanceDecline.counting = 0;
    s_unsaved = {};
}

void LoadAdvanceDeclineCalendars()
{
    if (!IsAllocated()) return;
    PriceSeries* daily = g_advanceDecline.calendar[kPeriodDaily];
    LoadDailySeries(kReferenceIndexCode, daily);
    DailyToWeekly(daily, g_advanceDecline.calendar[kPeriodWeekly]);
    DailyToMonthly(daily, g_advanceDecline.calendar[kPeriodMonthly]);
}

void BeginAdvanceDeclineCount()
{
    if (!IsAllocated()) return;
    g_advanceDecline.counting = 1;
    LoadAdvanceDeclineCalendars();
    for (int p = 0; p < kChartPeriods; ++p) {
        const int bars = InUse(g_advanceDecline.calendar[p]->count);
        ClearSeries(g_advanceDecline.rising[p]);
        ClearSeries(g_advanceDecline.falling[p]);
        g_advanceDecline.rising[p]->count = bars;
        g_advanceDecline.falling[p]->count = bars;
    }
}

bool IsAdvanceDeclineCounting()
{
    return g_advanceDecline.counting != 0;
}

void CountAdvanceDecline(const PriceSeries* series, const PriceSeries* calendar, IntSeries* rising,
                         IntSeries* falling)
{
    const int bars = InUse(series->count);
    const int calendarBars = InUse(calendar->count);
    int cursor = 0;
    for (int i = 1; i < bars; ++i) {
        const int k = FindCalendarDate(calendar, calendarBars, series->bars[i].date, &cursor);
        if (k < 0) continue;
        const int32_t before = series->bars[i - 1].close, now = series->bars[i].close;
        if (now == before) continue;
        AddOne(before < now ? rising : falling, k);
    }
}

void CountAdvanceDeclineAllPeriods(const PriceSeries* daily, const PriceSeries* weekly, const PriceSeries* monthly)
{
    if (!IsAdvanceDeclineCounting() || !IsAllocated()) return;
    const PriceSeries* series[kChartPeriods] = {daily, weekly, monthly};
    for (int p = 0; p < kChartPeriods; ++p)
        CountAdvanceDecline(series[p], g_advanceDecline.calendar[p], g_advanceDecline.rising[p],
                            g_advanceDecline.falling[p]);
}

bool ComputeAdvanceDeclineRatio(IntSeries* ratio, const IntSeries* rising, const IntSeries* falling, int period)
{
    KernelScratch* scratch = GetKernelScratch();
    if (!scratch) return false;
    const int bars = InUse(rising->count);
    ratio->count = bars;
    if (bars < 1) return true;
    IntSeries* risingAverage = scratch->int1;
    IntSeries* fallingAverage = scratch->int2;
    AverageIntSeries(rising, risingAverage, period);
    AverageIntSeries(falling, fallingAverage, period);
    const int fallingBars = InUse(fallingAverage->count);
    for (int i = 0; i < bars; ++i) {
        const int64_t down = i < fallingBars ? fallingAverage->values[i] : 0;
        // 64 bits: a count average beyond 214,748 would wrap in 32.
        const int64_t value = down >= 1 ? int64_t{risingAverage->values[i]} * kNeutralAdvanceDecline / down : 0;
        ratio->values[i] = static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    }
    return true;
}

bool FinishAdvanceDecline()
{
    if (!IsAdvanceDeclineCounting() || !IsAllocated()) return false;
    if (!GetKernelScratch()) {
        AbandonAdvanceDeclineCount();
        return false;
    }
    for (int p = 0; p < kChartPeriods; ++p)
        ComputeAdvanceDeclineRatio(g_advanceDecline.ratio[p], g_advanceDecline.rising[p], g_advanceDecline.falling[p],
                                   g_settings.indicatorParams[p].entries[kParamAdvanceDecline]);
    MakeDataRootCurrent();
    // In time-back mode the ratios end at the chosen day: they stay in
    // memory until the mode is left and the files are read again.
    if (!IsTimeBackModeOn()) SaveRatioFiles((1 << kChartPeriods) - 1);
    StoreLatestRatios();
    g_advanceDecline.counting = 0;
    // Ratio files that kept their former contents disagree with the values
    // just stored: the next start offers the recalculation again.
    g_settings.recalculationNeeded = AreRatioFilesUnsaved() ? 1 : 0;
    if (AreRatioFilesUnsaved()) g_settings.pricesRead = 1;
    g_settings.scenarioStale = 0;
    return true;
}

void AbandonAdvanceDeclineCount()
{
    g_advanceDecline.counting = 0;
}

void AlignRatioToSeries(int period, const PriceSeries* series, IntSeries* out)
{
    if (period < kPeriodDaily || period > kPeriodMonthly) period = kPeriodDaily;
    static const PriceSeries kNoCalendar = {};
    static const IntSeries kNoRatio = {};
    const bool held = IsAllocated();
    AlignRatioWith(held ? g_advanceDecline.calendar[period] : &kNoCalendar,
                   held ? g_advanceDecline.ratio[period] : &kNoRatio, series, out);
}

void AlignRatioWith(const PriceSeries* calendar, const IntSeries* ratio, const PriceSeries* series, IntSeries* out)
{
    const int bars = InUse(series->count);
    const int calendarBars = InUse(calendar->count);
    out->count = bars;
    out->values[0] = kNeutralAdvanceDecline;
    int cursor = 0;
    for (int i = 0; i < bars; ++i) {
        if (i > 0) out->values[i] = out->values[i - 1];
        // The ratio is read at the calendar position whatever its own count:
        // a ratio file older than the calendar gives what it holds there.
        const int k = FindCalendarDate(calendar, calendarBars, series->bars[i].date, &cursor);
        if (k >= 0) out->values[i] = ratio->values[k];
    }
}

bool LoadAdvanceDeclineFile(const char* path, IntSeries* out)
{
    int64_t size = 0;
    const int32_t error = ReadFileInto(path, out, kAdvanceDeclineFileBytes, &size);
    if (error == 0 && size == kAdvanceDeclineFileBytes && out->count >= 0 && out->count <= kSeriesCapacity) return true;
    ClearSeries(out);
    return false;
}

UnsavedRatioFiles GetUnsavedRatioFiles() { return s_unsaved; }

bool AreRatioFilesUnsaved() { return s_unsaved.periods != 0; }

int32_t SaveUnsavedRatioFiles()
{
    // In time-back mode the ratios in memory end at the chosen day.
    if (!AreRatioFilesUnsaved() || !IsAllocated() || IsTimeBackModeOn()) return kNothingSaved;
    MakeDataRootCurrent();
    return SaveRatioFiles(s_unsaved.periods);
}

void NameRatioFiles(int periods, const char* separator, char* out, size_t size)
{
    if (size == 0) return;
    out[0] = 0;
    size_t used = 0;
    for (int p = 0; p < kChartPeriods && used < size; ++p) {
        if (!(periods & (1 << p))) continue;
        const int written = snprintf(out + used, size - used, "%s%s", used ? separator : "", kRatioFiles[p]);
        if (written < 0) return;
        used += static_cast<size_t>(written);
    }
}

int32_t SaveAdvanceDeclineFile(const char* path, const IntSeries* ratio)
{
    return WriteWholeFile(path, ratio, kAdvanceDeclineFileBytes);
}
