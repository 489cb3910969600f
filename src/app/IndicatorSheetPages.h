// The fifteen pages of the indicator-parameter sheet as data (their tab
// titles are strings 128..142 of the resources): which entries
// of the daily, weekly and monthly parameter records each page edits, their
// range, labels and colour cells, and the control ids that the page's
// procedure gives its edits and up-down controls.
#pragma once

#include "app/DialogChecks.h"
#include "stockdb/IndicatorParamRecord.h"
#include "stockdb/Limits.h"

#include <cstdint>

enum class ParameterPageKind : int32_t { PeriodList, OnePeriod, ThreePeriods, Deviation, Sroc };

constexpr int kMaxPageEntries = 6;
constexpr int kMaxPageColorCells = 6;

struct ParameterPageRow {
    int32_t firstEntry;          // in each of the three records
    int32_t count;               // 0: the page has no such row
    int32_t min, max;
};

struct ParameterPage {
    const char* caption;
    ParameterPageKind kind;
    ParameterPageRow row;        // the page's periods
    ParameterPageRow secondRow;  // the deviation page's m
    const char* labels[kMaxPageEntries];
    int32_t colorCells[kMaxPageColorCells];   // palette entries, -1 ends the list
    const char* colorLabels[kMaxPageColorCells];
};
extern const ParameterPage kParameterPages[kParameterSheetPages];

// Control ids (period 0 daily, 1 weekly, 2 monthly; k the entry within the
// row). Pages listed generically and the deviation page count from 10012,
// the others from 10011; the deviation page's m row from 10042.
int ParameterEditId(int page, int period, int k, bool secondRow);
inline int ParameterUpDownId(int page, int period, int k, bool secondRow)
{
    return ParameterEditId(page, period, k, secondRow) + 10;
}
int ParameterLabelId(int page, int k, bool secondRow);

// The entries the sheet compares to decide on a recalculation: 0..35, 37,
// 38 and 39..44 of each record (36 is read by no indicator).
bool IndicatorPeriodsDiffer(const IndicatorParams before[kChartPeriods], const IndicatorParams after[kChartPeriods]);
