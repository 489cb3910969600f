// The market-wide advance/decline ratio: for each trading day, week and
// month of the reference index, the number of market-1 stocks whose close
// rose and the number whose close fell, counted during a full recomputation
// of all stocks, and the ratio of their moving averages (10000 = 100 %),
// kept in adr_d.dat, adr_w.dat and adr_m.dat and aligned to any stock's bars.
//
// A full recomputation runs BeginAdvanceDeclineCount, then the refresh of
// all stocks (whose workers call CountAdvanceDeclineAllPeriods at the same
// time), then FinishAdvanceDecline. A recomputation that was cancelled ends
// with AbandonAdvanceDeclineCount instead: partial counts are never written
// and the marks that ask for a recomputation stay set.
#pragma once

#include "analysis/ChartContext.h"
#include "stockdb/Codes.h"
#include "stockdb/PriceSeries.h"

#include <cstddef>
#include <cstdint>

constexpr char kAdvanceDeclineDailyFile[] = "adr_d.dat";
constexpr char kAdvanceDeclineWeeklyFile[] = "adr_w.dat";
constexpr char kAdvanceDeclineMonthlyFile[] = "adr_m.dat";
// Ratio files are IntSeries images, written whole whatever the count.
constexpr int64_t kAdvanceDeclineFileBytes = sizeof(IntSeries);
// Bars before the first calendar date read this: 100 %.
constexpr int32_t kNeutralAdvanceDecline = 10000;
// The operand value that carries the latest ratios of every stock.
constexpr int kAdvanceDeclineOperandItem = 68;

// Only the counts change while workers run; everything else belongs to the
// user-interface thread.
struct AdvanceDecline {
    int32_t counting;                        // 1 between the begin and the end of a count
    IntSeries* ratio[kChartPeriods];         // per calendar bar, 10000 = 100 %
    IntSeries* rising[kChartPeriods];        // stocks whose close rose on that calendar bar
    IntSeries* falling[kChartPeriods];       // stocks whose close fell
    PriceSeries* calendar[kChartPeriods];    // the reference index as stored, daily and derived; only dates are read
};

// Every pointer is null until InitAdvanceDecline succeeds.
extern AdvanceDecline g_advanceDecline;

// Start-up: counting off; allocates the nine count and ratio series and the
// three calendars, reads the three ratio files (a missing or refused file
// leaves that ratio empty) and loads the calendars. 0 when an allocation
// failed (nothing is then held), else 1. A second call starts afresh.
int32_t InitAdvanceDecline();
int32_t InitAdvanceDeclineWith(BufferAllocator allocator);
// Releases everything (exit, tests).
void FreeAdvanceDecline();
// Leaving time-back mode: the three ratio files and the calendars read
// again, in place of what a recalculation of a past day left in memory.
void ReloadAdvanceDeclineFiles();

// The reference index's daily series as stored (not split-adjusted) into
// the daily calendar, and its weekly and monthly bars into the others.
void LoadAdvanceDeclineCalendars();

// Counting on, the calendars reloaded, and per period the rising and
// falling counts set to zero for every calendar bar.
void BeginAdvanceDeclineCount();
bool IsAdvanceDeclineCounting();

// Adds one stock's bars of one period to the counts: a bar whose date is a
// calendar date counts as rising or falling against the bar before it (an
// unchanged close counts in neither); bars on other dates are not counted.
// Safe to call from several threads at once on the same counts.
void CountAdvanceDecline(const PriceSeries* series, const PriceSeries* calendar, IntSeries* rising,
                         IntSeries* falling);
// The three periods against their calendars; nothing unless counting is on.
void CountAdvanceDeclineAllPeriods(const PriceSeries* daily, const PriceSeries* weekly, const PriceSeries* monthly);

// ratio[i] = (rising average x 10000) / falling average over period bars,
// 0 where the falling average is below 1; the count of rising. Uses the
// calling thread's kernel scratch: false (ratio unchanged) without it.
bool ComputeAdvanceDeclineRatio(IntSeries* ratio, const IntSeries* rising, const IntSeries* falling, int period);

// Ends a count: computes the three ratios with the advance/decline spans of
// the settings, writes the three files in the data root (those that fail
// are noted, see GetUnsavedRatioFiles), stores the latest ratios as operand
// item 68 of every stock, turns counting off and clears the scenario-stale
// mark and, unless a file failed, the recalculation-needed mark (a failed
// file sets it and the prices-read flag, so that the next start offers the
// recalculation). Does nothing and returns false when no count is running or the
// thread has no kernel scratch (the count is then abandoned).
bool FinishAdvanceDecline();
// Ends a count without using it: counting off, no ratio, file or operand
// value changed, the marks left set. The refresh run calls it when the user
// cancelled the recomputation.
void AbandonAdvanceDeclineCount();

// The ratio at each bar of a stock's series (period 0 daily, 1 weekly,
// 2 monthly; any other value is taken as daily): the ratio of the calendar
// bar of the same date; a bar whose date is not a calendar date carries the
// value before it, and bars before the first calendar date read 10000.
void AlignRatioToSeries(int period, const PriceSeries* series, IntSeries* out);
// The same against any calendar and ratio.
void AlignRatioWith(const PriceSeries* calendar, const IntSeries* ratio, const PriceSeries* series, IntSeries* out);

// Reads a ratio file: it must hold exactly 20,484 bytes with a count within
// 0..5120. Otherwise (or when missing or unreadable) out is left empty
// (count 0, every value 0) and the result is false.
bool LoadAdvanceDeclineFile(const char* path, IntSeries* out);
// The ratio files whose last save failed (bit p: period p) and the first
// error. They kept their former contents, so the recalculation-needed
// mark stays set while any is noted. Nothing is noted after
// FreeAdvanceDecline (and so after InitAdvanceDecline).
struct UnsavedRatioFiles {
    int periods;
    int32_t error;
};
UnsavedRatioFiles GetUnsavedRatioFiles();
bool AreRatioFilesUnsaved();
// Writes again the noted files (the exit does): 0 when all were written,
// kNothingSaved when none was noted (or in time-back mode, whose ratios end
// at the chosen day), else the first error; those that fail stay noted.
int32_t SaveUnsavedRatioFiles();
// The names of the periods' files ("adr_d.dat" ...) joined by separator.
void NameRatioFiles(int periods, const char* separator, char* out, size_t size);
// Writes the whole image; the write's error code.
int32_t SaveAdvanceDeclineFile(const char* path, const IntSeries* ratio);
