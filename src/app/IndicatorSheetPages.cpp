/*
 * Describes the parameter sheet as one table and derives control ids from it. Each row of a page
 * names a run of entries in the period records; the sheet loops over these runs to build, fill and
 * read its edits, and the computed ids tie an edit to its entry. The last function tells whether
 * two sets of records differ in their periods.
 */
#include "app/IndicatorSheetPages.h"

#include "app/IndicatorSheetPagesTexts.h"

namespace {

using K = ParameterPageKind;
// With a count of 0 the loops over such a row do nothing.
constexpr ParameterPageRow kNoRow = {0, 0, 0, 0};
constexpr int kLastComparedEntry = 44;

}  // namespace

// The index here also picks the tab title and is kept as the page to reopen, so a page cannot move
// alone. The first page fills all six colour cells and needs no -1; a list that starts with -1
// gives no colour box.
const ParameterPage kParameterPages[kParameterSheetPages] = {
    {kTextPageMa, K::PeriodList, {0, 6, 3, 300}, kNoRow,
     {kTextLabel1, kTextLabel2, kTextLabel3, kTextLabel4, kTextLabel5, kTextLabel6}, {19, 20, 21, 22, 23, 24}, {}},
    {kTextPageVolume, K::PeriodList, {6, 2, 3, 300}, kNoRow, {kTextLabel1, kTextLabel2},
     {25, 26, -1}, {}},
    {kTextPageRsi, K::PeriodList, {8, 3, 3, 300}, kNoRow, {kTextLabel1, kTextLabel2, kTextLabel3},
     {27, 28, 29, -1}, {}},
    {kTextPageRci, K::PeriodList, {11, 3, 3, 300}, kNoRow, {kTextLabel1, kTextLabel2, kTextLabel3},
     {30, 31, 32, -1}, {}},
    {kTextPageDeviation, K::Deviation, {14, 3, 3, 300}, {17, 3, 0, 300},
     {kTextLabel1, kTextLabel2, kTextLabel3}, {33, 34, 35, -1}, {}},
    {kTextPageStochastics, K::ThreePeriods, {20, 3, 3, 30}, kNoRow,
     {kTextLabelK, kTextLabelD, kTextLabelSD}, {36, 37, -1}, {}},
    {kTextPageMacd, K::ThreePeriods, {23, 3, 3, 100}, kNoRow,
     {kTextLabelShort, kTextLabelLong, kTextLabelSignal}, {38, 39, -1}, {}},
    {kTextPageDmi, K::ThreePeriods, {26, 3, 3, 100}, kNoRow,
     {kTextLabelDiPlus, kTextLabelDiMinus, kTextLabelAdx}, {40, 41, 42, -1}, {}},
    {kTextPageSroc, K::Sroc, {29, 2, 3, 100}, kNoRow, {kTextLabelEma, kTextLabelChange}, {43, -1}, {}},
    {kTextPagePsychological, K::PeriodList, {31, 3, 3, 300}, kNoRow,
     {kTextLabel1, kTextLabel2, kTextLabel3}, {44, 45, 46, -1}, {}},
    {kTextPageObv, K::OnePeriod, {34, 1, 3, 100}, kNoRow, {kTextLabelAverage}, {47, 48, -1}, {}},
    {kTextPageBollinger, K::OnePeriod, {35, 1, 3, 100}, kNoRow, {kTextLabelAverage},
     {58, 59, 60, 61, -1}, {nullptr, kTextSigma1, kTextSigma2, kTextSigma3}},
    {kTextPageVolumeRatio, K::OnePeriod, {37, 1, 3, 100}, kNoRow, {kTextLabelAverage},
     {64, -1}, {}},
    {kTextPageAdvanceDecline, K::OnePeriod, {38, 1, 3, 100}, kNoRow, {kTextLabelAverage},
     {65, -1}, {}},
    {kTextPagePriceRange, K::PeriodList, {39, 6, 3, 5119}, kNoRow,
     {kTextLabel1, kTextLabel2, kTextLabel3, kTextLabel4, kTextLabel5, kTextLabel6}, {-1}, {}},
};

// Periods lie 100 ids apart. The second weekly m of the deviation page is 10042 + 100 * 1 + 1 =
// 10143.
int ParameterEditId(int page, int period, int k, bool secondRow)
{
    const ParameterPageKind kind = kParameterPages[page].kind;
    const int base = kind == K::PeriodList || kind == K::Deviation ? 10012 : 10011;
    return (secondRow ? 10042 : base) + 100 * period + k;
}

// Lies 10 below the daily edit, for example 10002 beside edit 10012.
int ParameterLabelId(int page, int k, bool secondRow)
{
    return ParameterEditId(page, 0, k, secondRow) - 10;
}

// Stops at the first difference. Palette colours are not part of the comparison.
bool IndicatorPeriodsDiffer(const IndicatorParams before[kChartPeriods], const IndicatorParams after[kChartPeriods])
{
    for (int period = 0; period < kChartPeriods; ++period)
        for (int entry = 0; entry <= kLastComparedEntry; ++entry)
            if (entry != kParamUnused36 && before[period].entries[entry] != after[period].entries[entry]) return true;
    return false;
}
