// Watch lines: a lower line (the watched value falls to or below it), an
// upper line (it rises to or above it) or a date line (its date has come),
// tested against the latest stored values of the line's stock. A line that
// has just been reached may place the order of an armed ladder rung and
// opens a notice.
#pragma once

#include "analysis/TrendLineTable.h"
#include "chart/TrendLineHooks.h"

#include <cstddef>
#include <cstdint>

enum AlertKind : int32_t { kAlertNone = 0, kAlertLower = 1, kAlertUpper = 2, kAlertDate = 3 };

constexpr size_t kConditionTextBytes = 128;

// The line's value at lastDate on a line from (startDate, startValue) to
// (endDate, endValue), interpolated by trading days. Two ends that lie no
// trading day apart give the later end's value.
double InterpolateWatchValue(PackedDate startDate, int32_t startValue, PackedDate endDate, int32_t endValue,
                             PackedDate lastDate);

// Re-tests one line of the live table. With notify false it only
// recomputes inRange and hit (and clears newHit); with notify true a line
// just reached may place its rung's order (only when mayOrder) and opens
// its notice. An index outside the live lines, or a stock that is not in
// the stock table, changes nothing.
void CheckTrendLineAlert(int32_t lineIndex, bool notify, bool mayOrder);
// Every watch line, in index order, after new prices; never orders.
void CheckAllTrendLineAlerts();
// The watch lines of one stock after a real-time quote; orders when the
// automatic orders are on.
void CheckStockTrendLineAlerts(PackedStockCode code);

// The condition text of a line (empty without a watch kind), code page 932.
void FormatTrendLineCondition(const TrendLineRecord& line, char (&out)[kConditionTextBytes]);

// What a notice shows, code page 932.
struct NoticeTexts {
    char stock[160];             // "code：name"
    char kind[32];               // the watch kind
    char condition[kConditionTextBytes];
    char order[160];             // the order outcome, empty when none was tried
};
void BuildNoticeTexts(const TrendLineRecord& line, const LineOrderOutcome& outcome, NoticeTexts* texts);
// "お知らせ - n" with the number of open notices.
void FormatNoticeTitle(int32_t openNotices, char* out, size_t size);
