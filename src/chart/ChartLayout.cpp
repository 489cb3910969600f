/*
 * Works out where each part of a chart goes and which values each pane spans, and writes both into
 * the view's layout. A pass splits the chart rectangle into title, scale column, plots and date
 * axis, shares the plot column among the panes, and then sets each pane's range and pixel scale.
 * Ranges that depend on data come from the bars and lines in view, are widened by trend lines and
 * then memos, and are rounded last. PrepareChartLayout runs the pass twice, because the memos need
 * a first scale to be placed by.
 */
#include "chart/ChartLayout.h"

#include "analysis/ChartContext.h"
#include "analysis/TrendLineTable.h"
#include "chart/ChartLayoutTexts.h"
#include "chart/PriceScale.h"
#include "stockdb/PeriodBars.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A price or indicator range before any value was seen: any value lowers
// the minimum, and the maximum never starts below 0.
constexpr int32_t kRangeStartMin = INT32_MAX;
constexpr int32_t kRangeStartMax = 0;
// A narrow chart at the end of the data still scales over this many bars.
constexpr int32_t kMinRangeBars = 20;
// The empty deviation pane's range, which is also the RCI pane's.
constexpr int32_t kWideIndicatorMin = -10000, kWideIndicatorMax = 10000;
constexpr int32_t kPercentRange = 10000;   // RSI, stochastics, psychological line: 0..100.00

const char* const kPaneKindNames[kPaneKindCount] = {
    kTextPaneCandles,  kTextPaneIchimoku,     kTextPaneVolume, kTextPaneRsi,         kTextPaneRci,
    kTextPaneDeviation, kTextPaneStochastics, kTextPaneMacd,   kTextPaneDmi,         kTextPaneSroc,
    kTextPanePsychological, kTextPaneObv,     kTextPaneVolumeRatio, kTextPaneAdvanceDecline,
};

// Sums and negations are done in 64 bits and brought back here, so a value at the edge of int32_t
// stays at the edge instead of wrapping.
int32_t ClampToInt32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

bool IsPricePaneKind(int kind) { return kind == kPaneCandles || kind == kPaneIchimoku; }

bool IsFixedRangeKind(int kind)
{
    return kind == kPaneRsi || kind == kPaneRci || kind == kPaneStochastics || kind == kPanePsychological;
}

// A kind without a stored height gets its default; a stored one is held between the limits. The
// height is a share, not a pixel count: LayOutPaneBands weighs it against the sum over the chart's
// panes.
int16_t PaneHeightOf(const ChartLayoutSettings& settings, int kind)
{
    if (kind < 0 || kind >= kPaneKindHeightSlots) return DefaultPaneHeight(kind);
    return std::clamp(settings.paneHeights[kind], kMinPaneHeight, kMaxPaneHeight);
}

// --- Captions ---------------------------------------------------------------

// Appends whole code page 932 characters while they fit the caption field.
struct CaptionText {
    char* out;
    int used;

    void Append(const char* text)
    {
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p;) {
            // Bytes 0x81-0x9f and 0xe0-0xfc open a two-byte character. A lead byte right before
            // the terminator counts as a single byte, so the loop cannot step over the end of the
            // text.
            const bool lead = (*p >= 0x81 && *p <= 0x9f) || (*p >= 0xe0 && *p <= 0xfc);
            const int length = lead && p[1] ? 2 : 1;
            // The last byte is kept for the terminator. A character that does not fit ends this
            // text, so no half character is left; a shorter text appended later may still find
            // room.
            if (used + length > kPaneCaptionBytes - 1) return;
            memcpy(out + used, p, length);
            used += length;
            out[used] = '\0';
            p += length;
        }
    }
};

// Items of a caption list, each preceded by the separator but the first.
struct CaptionList {
    CaptionText* text;
    const char* separator;
    const char* unit;
    bool empty;

    void Item(const char* item)
    {
        if (!empty) text->Append(separator);
        text->Append(item);
        empty = false;
    }
    // A period and its unit word: "25日".
    void Period(int period) { Item(PeriodText(period).text); }

    struct Text {
        char text[24];
    };
    // Returned by value: the temporary lives until the end of the full expression, which is what
    // lets callers pass its text straight on.
    Text PeriodText(int period) const
    {
        Text result;
        snprintf(result.text, sizeof result.text, "%d%s", period, unit);
        return result;
    }
};

// Option bit k picks price average k, whose period sits k places after the first. The Bollinger
// centre line is listed with its period but the bands by name alone, so a band chosen without the
// centre line shows no period.
void AppendCandleItems(CaptionList* list, const uint16_t* params, uint32_t options)
{
    for (int bit = 0; bit < kPriceAverages; ++bit) {
        if (options & (1u << bit)) list->Period(params[kParamPriceAverage + bit]);
    }
    if (options & kOptionBollingerCentre) {
        char item[32];
        snprintf(item, sizeof item, "%s%s", kTextBollinger, list->PeriodText(params[kParamBollinger]).text);
        list->Item(item);
    }
    const char* const bands[3] = {kTextBand1, kTextBand2, kTextBand3};
    const uint32_t bandBits[3] = {kOptionBand1, kOptionBand2, kOptionBand3};
    for (int band = 0; band < 3; ++band) {
        if (options & bandBits[band]) list->Item(bands[band]);
    }
}

// Lines chosen by option bits 0..count-1, each shown by its period.
void AppendChosenPeriods(CaptionList* list, const uint16_t* params, uint32_t options, int firstParam, int count)
{
    for (int bit = 0; bit < count; ++bit) {
        if (options & (1u << bit)) list->Period(params[firstParam + bit]);
    }
}

void AppendDeviationItems(CaptionList* list, const uint16_t* params, uint32_t options)
{
    for (int line = 0; line < kDeviationRates; ++line) {
        if (!(options & (1u << line))) continue;
        char item[48];
        int length = snprintf(item, sizeof item, "%s", list->PeriodText(params[kParamDeviationAverage + line]).text);
        const int second = params[kParamDeviationSecond + line];
        // A period text has at most 23 characters, so two of them, the plus sign and the
        // terminator just fill the 48 bytes. A second period of 0 means none: 25 and 75 give
        // "25日+75日", 25 and 0 only "25日".
        if (second != 0) snprintf(item + length, sizeof item - length, "+%s", list->PeriodText(second).text);
        list->Item(item);
    }
}

// The pane options are not asked here: the periods are listed whatever is chosen, and they must
// lie next to each other from firstParam on.
void AppendAllPeriods(CaptionList* list, const uint16_t* params, int firstParam, int count)
{
    for (int k = 0; k < count; ++k) list->Period(params[firstParam + k]);
}

void AppendCaptionItems(int kind, CaptionList* list, const uint16_t* params, uint32_t options)
{
    switch (kind) {
    case kPaneCandles: AppendCandleItems(list, params, options); break;
    case kPaneVolume: AppendChosenPeriods(list, params, options, kParamVolumeAverage, kVolumeAverages); break;
    case kPaneRsi: AppendChosenPeriods(list, params, options, kParamRsi, kRsiLines); break;
    case kPaneRci: AppendChosenPeriods(list, params, options, kParamRci, kRciLines); break;
    case kPanePsychological:
        AppendChosenPeriods(list, params, options, kParamPsychological, kPsychologicalLines);
        break;
    case kPaneDeviation: AppendDeviationItems(list, params, options); break;
    case kPaneStochastics: AppendAllPeriods(list, params, kParamStochasticsK, 3); break;
    case kPaneMacd: AppendAllPeriods(list, params, kParamMacdShort, 3); break;
    case kPaneDmi: AppendAllPeriods(list, params, kParamDmiPlus, 3); break;
    case kPaneSroc: AppendAllPeriods(list, params, kParamSrocAverage, 2); break;
    case kPaneObv: list->Period(params[kParamObvAverage]); break;
    case kPaneVolumeRatio: list->Period(params[kParamVolumeRatio]); break;
    case kPaneAdvanceDecline: list->Period(params[kParamAdvanceDecline]); break;
    default: break;
    }
}

// These are the kinds whose periods AppendAllPeriods lists in full; lines chosen one by one are
// separated by a slash instead.
bool UsesCommaList(int kind)
{
    return kind == kPaneStochastics || kind == kPaneMacd || kind == kPaneDmi || kind == kPaneSroc;
}

// --- Trend lines ------------------------------------------------------------

// How far the slot's trend lines in view reach, per pane kind; candle and
// Ichimoku lines count for both price panes. One pass over the table serves
// every pane of a layout pass.
struct TrendLineReach {
    bool any[kPaneKindCount];
    int64_t low[kPaneKindCount];
    int64_t high[kPaneKindCount];
};

TrendLineReach CollectTrendLineReach(const ChartSlot& slot, const ChartView& ctx, int32_t firstBar,
                                     int32_t lastBar, const ChartLayoutSettings& settings)
{
    // The any flags start out false; low and high mean nothing until their flag is set, since
    // their zeros would otherwise count as a real value.
    TrendLineReach reach = {};
    const TrendLineTable* table = settings.trendLines;
    if (!settings.showFullTrendLineRange || !table || DisplayedBarCount(slot, ctx) < 2) return reach;
    const PackedDate shownFrom = GetBarDate(slot, ctx, firstBar), shownTo = GetBarDate(slot, ctx, lastBar);
    int32_t count = std::clamp(table->count, 0, kMaxTrendLines);
    // The line being drawn sits in the record just past the counted ones, so one more is looked at
    // unless the table is full.
    if (settings.drawingNewTrendLine && count < kMaxTrendLines) ++count;
    const int32_t unit = PaneVolumeUnit(slot, ctx);
    for (int32_t i = 0; i < count; ++i) {
        const TrendLineRecord& line = table->records[i];
        if (line.code != slot.code || line.period != slot.period) continue;
        if (line.paneKind < 0 || line.paneKind >= kPaneKindCount) continue;
        // The two ends may be stored in either date order. A line counts with both end values as
        // soon as its dates overlap the bars shown, even when an end lies outside them.
        const PackedDate from = std::min(line.date1, line.date2), to = std::max(line.date1, line.date2);
        if (from > shownTo || to < shownFrom) continue;
        const int kind = IsPricePaneKind(line.paneKind) ? static_cast<int>(kPaneCandles) : line.paneKind;
        const int32_t value1 = LineValueOnPane(line, line.value1, unit), value2 = LineValueOnPane(line, line.value2, unit);
        // One unit of room on each side keeps the line off the edge of the range; in 64 bits the
        // step cannot overflow.
        const int64_t low = static_cast<int64_t>(std::min(value1, value2)) - 1;
        const int64_t high = static_cast<int64_t>(std::max(value1, value2)) + 1;
        reach.low[kind] = reach.any[kind] ? std::min(reach.low[kind], low) : low;
        reach.high[kind] = reach.any[kind] ? std::max(reach.high[kind], high) : high;
        reach.any[kind] = true;
    }
    return reach;
}

// Only ever widens: a pane kind without a line in view leaves the range as it is. Both price panes
// read the candle entry, just as CollectTrendLineReach fills it.
void WidenByTrendLines(const TrendLineReach& reach, int paneKind, int32_t* minValue, int32_t* maxValue)
{
    if (paneKind < 0 || paneKind >= kPaneKindCount) return;
    const int kind = IsPricePaneKind(paneKind) ? static_cast<int>(kPaneCandles) : paneKind;
    if (!reach.any[kind]) return;
    *minValue = ClampToInt32(std::min<int64_t>(*minValue, reach.low[kind]));
    *maxValue = ClampToInt32(std::max<int64_t>(*maxValue, reach.high[kind]));
}

// --- Value ranges -----------------------------------------------------------

struct ValueRange {
    int32_t min;
    int32_t max;
};

void Include(ValueRange* range, int64_t value)
{
    range->min = ClampToInt32(std::min<int64_t>(range->min, value));
    range->max = ClampToInt32(std::max<int64_t>(range->max, value));
}

// A drawn line's value; values past the series' count are left-overs of
// an earlier stock and are not looked at.
bool RealValueAt(const RealSeries* series, int32_t bar, double* value)
{
    // bar must not be negative; SpanInData sees to that for the scans. NaN and infinity count as
    // no value, and *value is then left unset.
    if (!series || bar >= series->count || !std::isfinite(series->values[bar])) return false;
    *value = series->values[bar];
    return true;
}

// The bars of a range that lie in the data.
struct BarSpan {
    int32_t first;
    int32_t last;   // below first when none does
};

// An empty series gives a last bar of -1 and a first bar of at least 0, so the scan loops do not
// run and no bar is read.
BarSpan SpanInData(int32_t first, int32_t last, int32_t count)
{
    return BarSpan{std::max(first, 0), std::min(last, count - 1)};
}

ValueRange ScanPriceRange(const ChartPeriodBlock& block, const PriceSeries& series, uint32_t options, BarSpan span)
{
    // Without a bar in view the start values come back, minimum above maximum; LayOutPaneRange
    // makes them 0..0 unless a trend line or memo supplies values.
    ValueRange range = {kRangeStartMin, kRangeStartMax};
    for (int32_t bar = span.first; bar <= span.last; ++bar) {
        range.min = std::min(range.min, series.bars[bar].low);
        range.max = std::max(range.max, series.bars[bar].high);
    }
    const uint32_t bandBits[3] = {kOptionBand1, kOptionBand2, kOptionBand3};
    const int bandSlots[3] = {kRealBollingerUp1, kRealBollingerUp2, kRealBollingerUp3};
    // Band values are read from the bar after the period on: a period of 25 starts the scan at bar
    // 26, or at the first bar in view if that is later.
    const int32_t bandFrom = std::max(span.first, static_cast<int32_t>(block.params.entries[kParamBollinger]) + 1);
    for (int band = 0; band < 3; ++band) {
        if (!(options & bandBits[band])) continue;
        for (int side = 0; side < 2; ++side) {   // upper band, then lower band
            const RealSeries* values = block.realSeries[bandSlots[band] + side];
            double value;
            for (int32_t bar = bandFrom; bar <= span.last; ++bar) {
                if (RealValueAt(values, bar, &value)) Include(&range, TruncateToInt32(value));
            }
        }
    }
    if (options & kOptionParabolic) {
        const RealSeries* sar = block.realSeries[kRealParabolicSar];
        double value;
        for (int32_t bar = span.first; bar <= span.last; ++bar) {
            if (RealValueAt(sar, bar, &value)) Include(&range, TruncateToInt32(value));
        }
    }
    return range;
}

ValueRange ScanVolumeRange(const PriceSeries& series, BarSpan span)
{
    ValueRange range = {0, 0};
    for (int32_t bar = span.first; bar <= span.last; ++bar) range.max = std::max(range.max, series.bars[bar].volume);
    return range;
}

void ScanIntSeries(const IntSeries* series, BarSpan span, ValueRange* range)
{
    if (!series) return;
    const int32_t last = std::min(span.last, series->count - 1);
    for (int32_t bar = span.first; bar <= last; ++bar) Include(range, series->values[bar]);
}

// The series an indicator pane draws (and the deviation pane its chosen ones).
int DrawnIntSeries(int kind, uint32_t options, int slots[3])
{
    switch (kind) {
    case kPaneDeviation: {
        int count = 0;
        for (int line = 0; line < kDeviationRates; ++line) {
            if (options & (1u << line)) slots[count++] = kIntDeviation + line;
        }
        return count;
    }
    case kPaneMacd: slots[0] = kIntMacdLine; slots[1] = kIntMacdSignal; return 2;
    case kPaneDmi: slots[0] = kIntPlusDi; slots[1] = kIntMinusDi; slots[2] = kIntAdx; return 3;
    case kPaneSroc: slots[0] = kIntSroc; return 1;
    case kPaneObv: slots[0] = kIntObv; slots[1] = kIntObvAverage; return 2;
    case kPaneVolumeRatio: slots[0] = kIntVolumeRatio; return 1;
    case kPaneAdvanceDecline: slots[0] = kIntAdvanceDecline; return 1;
    default: return 0;
    }
}

// The values in view, by pane kind; found is false for a deviation pane
// without a value.
ValueRange ScanPaneValues(const ChartSlot& slot, const ChartView& ctx, int pane, BarSpan span, bool* found)
{
    const int kind = slot.paneKinds[pane];
    const uint32_t options = slot.paneOptions[pane];
    const ChartPeriodBlock& block = ctx.periods[SlotPeriod(slot)];
    const PriceSeries* series = DisplayedSeries(slot, ctx);
    *found = true;
    if (IsPricePaneKind(kind)) {
        if (!series) return ValueRange{kRangeStartMin, kRangeStartMax};
        return ScanPriceRange(block, *series, options, span);
    }
    if (kind == kPaneVolume) return series ? ScanVolumeRange(*series, span) : ValueRange{0, 0};
    // The maximum starts at 0, so an indicator whose values are all below zero still has 0 at the
    // top of its scanned range.
    ValueRange range = {kRangeStartMin, kRangeStartMax};
    int slots[3];
    const int slotCount = DrawnIntSeries(kind, options, slots);
    for (int k = 0; k < slotCount; ++k) ScanIntSeries(block.intSeries[slots[k]], span, &range);
    if (kind == kPaneDeviation) {
        // A value read pulls the minimum down to it and the maximum up to it, so a range that is
        // still the wrong way round means that nothing was found.
        if (range.max < range.min) {
            *found = false;
            return ValueRange{kWideIndicatorMin, kWideIndicatorMax};
        }
        // Zero is put in the middle by mirroring the larger side: -300..120 becomes -300..300, and
        // 200..500 becomes -500..500.
        if (std::abs(static_cast<int64_t>(range.max)) < std::abs(static_cast<int64_t>(range.min))) {
            range.max = ClampToInt32(-static_cast<int64_t>(range.min));
        } else {
            range.min = -range.max;
        }
    }
    return range;
}

void SetLinearScale(PaneGeometry* geometry, ValueRange range)
{
    geometry->minValue = range.min;
    geometry->maxValue = range.max;
    // Subtracted as double, because the distance between two int32_t values need not fit int32_t.
    geometry->valuePerPixel = (static_cast<double>(range.max) - range.min) / ScaleHeight(geometry->plotRect);
}

// Reads the minimum and maximum from the geometry, so it must run after SetLinearScale.
// LayOutPaneRange fills these fields for linear panes as well.
void SetLogScale(PaneGeometry* geometry)
{
    geometry->logMin = SafeLog10(geometry->minValue);
    geometry->logMax = SafeLog10(geometry->maxValue);
    geometry->logPerPixel = (geometry->logMax - geometry->logMin) / ScaleHeight(geometry->plotRect);
}

ValueRange RoundedRange(ValueRange range)
{
    RoundRangeToNiceStep(&range.min, &range.max);
    return range;
}

// Log price pane: the range padded by half a text line in log units at
// both ends; the step rounding is undone at the bottom when it would
// stretch the log scale.
ValueRange PaddedLogRange(ValueRange range, int32_t plotHeight, int32_t textHeight)
{
    double logMin = SafeLog10(range.min), logMax = SafeLog10(range.max);
    const double logPerPixel = (logMax - logMin) / plotHeight;
    logMax += textHeight * logPerPixel * 0.5;
    logMin -= textHeight * logPerPixel * 0.5;
    range.max = TruncateToInt32(std::pow(10.0, logMax));
    range.min = std::max(0, TruncateToInt32(std::pow(10.0, logMin)));
    const int32_t padded = range.min;
    range = RoundedRange(range);
    if (SafeLog10(range.min) >= SafeLog10(range.max) / 3) range.min = padded;
    return range;
}

// The padded, rounded range and the scale of a candle or Ichimoku pane.
void FinishPriceRange(const ChartSlot& slot, int pane, ValueRange range, const ChartLayoutSettings& settings,
                      PaneGeometry* geometry)
{
    const int32_t height = ScaleHeight(geometry->plotRect);
    if (slot.paneOptions[pane] & kOptionLogScale) {
        range = PaddedLogRange(range, height, ChartLineHeight(settings.measurer, kChartFixedFont));
    } else {
        // A minimum of 0 or more is not lowered: 0 would become -1, and the rounding would then
        // add a whole step below zero.
        if (range.min < 0) range.min = ClampToInt32(static_cast<int64_t>(range.min) - 1);
        range.max = ClampToInt32(static_cast<int64_t>(range.max) + 1);
        range = RoundedRange(range);
    }
    // A log pane takes its value per pixel from the range just found, like
    // a linear one, so that its layout never depends on an earlier one.
    SetLinearScale(geometry, range);
    if (settings.showFullTrendLineRange) {
        // A pixel more at both ends and a second rounding give further room: 1200..1500 over 300
        // pixels becomes 1199..1501 and then 1150..1550. This hangs on the setting alone, whether
        // or not a trend line is in view.
        range.max = TruncateToInt32(range.max + geometry->valuePerPixel);
        range.min = TruncateToInt32(range.min - geometry->valuePerPixel);
        SetLinearScale(geometry, RoundedRange(range));
    }
}

void FinishIndicatorRange(int kind, ValueRange range, PaneGeometry* geometry)
{
    range = RoundedRange(range);
    // MACD gets zero in the middle, after the rounding: -300..500 is rounded to -400..600 and then
    // made -600..600.
    if (kind == kPaneMacd) {
        const int64_t low = std::abs(static_cast<int64_t>(range.min)), high = std::abs(static_cast<int64_t>(range.max));
        if (low < high) {
            range.min = ClampToInt32(-high);
        } else {
            range.max = ClampToInt32(low);
        }
    }
    SetLinearScale(geometry, range);
}

// The value range and pixel scale of one pane.
void LayOutPaneRange(const ChartSlot& slot, int stockIndex, ChartView* ctx, int pane, BarSpan bars,
                     const TrendLineReach& lines, bool withMemos, const ChartLayoutSettings& settings)
{
    const int kind = slot.paneKinds[pane];
    // Worked on a copy: the memos read the first pass's scale from the layout.
    PaneGeometry scale = ctx->layout.panes[pane];
    // This test must come before the next one: IsFixedRangeKind is true for RCI as well and would
    // give it 0..10000 instead of -10000..10000.
    if (kind == kPaneRci) {
        SetLinearScale(&scale, ValueRange{kWideIndicatorMin, kWideIndicatorMax});
    } else if (IsFixedRangeKind(kind)) {
        SetLinearScale(&scale, ValueRange{0, kPercentRange});
    } else {
        const int32_t count = DisplayedBarCount(slot, *ctx);
        bool found;
        ValueRange values = ScanPaneValues(slot, *ctx, pane, SpanInData(bars.first, bars.last, count), &found);
        const ValueRange scanned = values;
        WidenByTrendLines(lines, kind, &values.min, &values.max);
        if (withMemos && settings.extendForMemos) {
            settings.extendForMemos(slot, stockIndex, *ctx, pane, bars.first, bars.last, &values.min, &values.max);
        }
        // Nothing in view leaves the start values; the range is then the
        // single value 0 (rounded like any other) rather than INT32_MAX..0.
        if (values.min > values.max) values.min = values.max;
        if (IsPricePaneKind(kind)) {
            FinishPriceRange(slot, pane, values, settings, &scale);
        } else if (kind == kPaneDeviation && !found && values.min == scanned.min && values.max == scanned.max) {
            SetLinearScale(&scale, values);   // no line shown: the plain +-100 % scale
        } else {
            FinishIndicatorRange(kind, values, &scale);
        }
    }
    SetLogScale(&scale);
    // Only the scale is copied back; the rectangles and the caption were set by LayOutPaneBands in
    // this same pass and stay.
    PaneGeometry& geometry = ctx->layout.panes[pane];
    geometry.minValue = scale.minValue;
    geometry.maxValue = scale.maxValue;
    geometry.valuePerPixel = scale.valuePerPixel;
    geometry.logMin = scale.logMin;
    geometry.logMax = scale.logMax;
    geometry.logPerPixel = scale.logPerPixel;
}

// --- Rectangles and bands ---------------------------------------------------

void FillChartRects(const ChartRect& chart, const ChartSlot& slot, int32_t textSize, ChartLayout* layout)
{
    // At text size 12 these are 60, 20 and 16 pixels; at other sizes the integer division rounds
    // down.
    const int32_t W = textSize * 60 / 12, W3 = textSize * 60 / 36, H = textSize * 16 / 12;
    const int32_t L = chart.left, T = chart.top, R = chart.right, B = chart.bottom;
    const int32_t M = slot.rightMargin;
    layout->chartRect = chart;
    layout->titleLeftRect = {L + W, T, L + W + 48, T + H};
    layout->scaleHeadRect = {L + W3, T, L + W, T + H};
    layout->scaleFootRect = {L + W3, B - H - 8, L + W, B};
    layout->cornerHeadRect = {L, T, L + W3, T + H};
    layout->cornerFootRect = {L, B - H - 8, L + W3, B};
    layout->scaleColumnRect = {L, T + H, L + W, B - H - 8};
    layout->plotColumnRect = {L + W, T + H, R, B - H - 8};
    layout->bottomStripRect = {L + W, B - 8, R, B};
    layout->dateAxisRect = {L + W, B - H - 8, R, B - 8};
    layout->titleRect = {L + W + 48, T, R, T + H};
    layout->marginMarkRect = {R - M - 6, T + 2, R - M + 1, T + H - 2};
    layout->lineWidth = 1;
    const int32_t barWidth = LayoutBarWidth(slot);
    // A bar 20 wide has a gap of 2 on each side and a pitch of 24; below 20 the gap stays 1. A
    // plot 1000 wide then counts 1000 / 24 - 3 = 38 visible bars.
    layout->barGap = std::max(1, barWidth / 10);
    layout->barPitch = barWidth + 2 * layout->barGap;
    layout->visibleBarCount = std::max(0, R - W - L) / layout->barPitch - 3;
}

// Everything of an unused pane but the frame's value-panel box.
void ClearPaneGeometry(PaneGeometry* geometry)
{
    const ChartRect valuePanelBox = geometry->valuePanelBox;
    memset(geometry, 0, sizeof *geometry);
    geometry->valuePanelBox = valuePanelBox;
}

void LayOutPaneBands(const ChartSlot& slot, ChartView* ctx, const ChartLayoutSettings& settings)
{
    ChartLayout& layout = ctx->layout;
    const int paneCount = LayoutPaneCount(slot);
    int64_t heightSum = 0;
    for (int pane = 0; pane < paneCount; ++pane) heightSum += PaneHeightOf(settings, slot.paneKinds[pane]);
    const ChartRect& column = layout.plotColumnRect;
    const int64_t columnHeight = RectHeight(column);
    const int32_t left = layout.chartRect.left, right = layout.chartRect.right;
    const int32_t scaleRight = column.left;
    int32_t top = column.top;
    for (int pane = 0; pane < paneCount; ++pane) {
        const int kind = slot.paneKinds[pane];
        // Shares rounded down would leave a few pixels over, so the last pane takes the rest:
        // three equal panes in 400 pixels get 133, 133 and 134.
        const int32_t bottom = pane == paneCount - 1
                                   ? std::max(top, column.bottom)
                                   : top + static_cast<int32_t>(PaneHeightOf(settings, kind) * columnHeight / heightSum);
        PaneGeometry& geometry = layout.panes[pane];
        geometry.paneRect = {left, top, right, bottom};
        geometry.scaleRect = {left, top, scaleRight, bottom};
        geometry.plotRect = {scaleRight, top, right, bottom};
        // The caption is placed by the plotRect just stored in the layout, so this comes after
        // that and before the strip's room is taken off: the caption sits at the top of the full
        // plot.
        BuildPaneCaption(settings.measurer, slot, *ctx, pane, geometry.caption, &geometry.captionRect);
        geometry.plotFrameRect = geometry.plotRect;
        if (SlotPeriod(slot) == kPeriodDaily && IsPricePaneKind(kind)) {
            // The signal strip's room; a pane lower than the strip keeps no plot.
            geometry.plotRect.top = std::min(top + kSignalStripHeight, bottom);
        }
        top = bottom;
    }
    // Unused slots are cleared so that nothing of an earlier layout with more panes is left in
    // them.
    for (int pane = paneCount; pane < kMaxPanesPerChart; ++pane) ClearPaneGeometry(&layout.panes[pane]);
}

}  // namespace

// The trend line table and the memo callback stay null, so neither widens a range until the caller
// sets them, although showFullTrendLineRange is on.
ChartLayoutSettings DefaultChartLayoutSettings(const TextMeasurer& measurer)
{
    ChartLayoutSettings settings = {};
    settings.textSize = ProgramFontSize();
    static_assert(sizeof settings.paneHeights == sizeof g_settings.paneHeights);
    memcpy(settings.paneHeights, g_settings.paneHeights, sizeof settings.paneHeights);
    settings.showFullTrendLineRange = true;
    settings.measurer = measurer;
    return settings;
}

void RoundRangeToNiceStep(int32_t* minValue, int32_t* maxValue)
{
    const int64_t span = static_cast<int64_t>(*maxValue) - *minValue;
    int64_t unit = 0;
    // The unit is a tenth, a quarter, a half or three quarters of the first step the span fits:
    // under 1, 2.5, 5 or 7.5 times the step. A span of 250 is not under 2.5 times 100 but under 5
    // times, so the unit is 50; a span of 800 goes on to step 1000 and gets 100. From 75,000,000
    // on no unit is found and the range stays as it is.
    for (int64_t step = 100; step <= 10000000 && unit == 0; step *= 10) {
        if (span < step) {
            unit = step / 10;
        } else if (span * 10 < step * 25) {
            unit = step / 4;
        } else if (span < 5 * step) {
            unit = step / 2;
        } else if (span * 10 < step * 75) {
            unit = step * 3 / 4;
        }
    }
    if (unit == 0) return;
    // Division cuts toward zero, so a negative minimum is taken one unit further: with unit 50,
    // 1230 becomes 1200 and -1230 becomes -1250, but -1200 also goes on to -1250.
    int64_t low = *minValue / unit * unit;
    if (*minValue < 0) low -= unit;
    // A positive maximum that is already on a step still moves up one: with unit 50, 1480 becomes
    // 1500 and 1500 becomes 1550.
    const int64_t high = *maxValue + unit - *maxValue % unit;
    *minValue = ClampToInt32(low);
    *maxValue = ClampToInt32(high);
}

const char* PaneKindName(int kind) { return kind >= 0 && kind < kPaneKindCount ? kPaneKindNames[kind] : ""; }

void BuildPaneCaption(const TextMeasurer& measurer, const ChartSlot& slot, const ChartView& ctx, int pane,
                      char captionOut[kPaneCaptionBytes], ChartRect* captionRectOut)
{
    captionOut[0] = '\0';
    CaptionText text = {captionOut, 0};
    // A pane index out of range gives kind -1 and so an empty caption; the rectangle is then
    // placed by pane 0.
    const int kind = pane >= 0 && pane < kMaxPanesPerChart ? slot.paneKinds[pane] : -1;
    if (kind >= 0 && kind < kPaneKindCount) {
        text.Append(kPaneKindNames[kind]);
        if (kind != kPaneIchimoku) {
            const int period = SlotPeriod(slot);
            const uint32_t options = slot.paneOptions[pane];
            CaptionList list = {&text, UsesCommaList(kind) ? "," : "/", kPeriodUnitWords[period], true};
            text.Append("(");
            AppendCaptionItems(kind, &list, ctx.periods[period].params.entries, options);
            text.Append(")");
            if (kind == kPaneCandles && (options & kOptionLogScale)) text.Append(kTextLogScale);
        }
    }
    const ChartRect& plot = ctx.layout.panes[pane >= 0 && pane < kMaxPanesPerChart ? pane : 0].plotRect;
    const TextExtent extent = MeasureChartText(measurer, kChartCaptionFont, captionOut);
    *captionRectOut = {plot.left + 5, plot.top + 3, plot.left + 5 + extent.width, plot.top + 3 + extent.height};
}

// Goes over the whole trend line table for a single pane, where a layout pass collects once for
// all its panes. The minimum and maximum are read as well as written, so they must hold a range on
// entry.
void ExtendPaneRangeForTrendLines(const ChartSlot& slot, int stockIndex, const ChartView& ctx, int pane,
                                  int32_t firstBar, int32_t lastBar, const ChartLayoutSettings& settings,
                                  int32_t* minValue, int32_t* maxValue)
{
    if (pane < 0 || pane >= kMaxPanesPerChart) return;
    const TrendLineReach reach = CollectTrendLineReach(slot, ctx, firstBar, lastBar, settings);
    WidenByTrendLines(reach, slot.paneKinds[pane], minValue, maxValue);
}

int32_t ComputeChartLayout(const ChartRect& chartRect, const ChartSlot& slot, int stockIndex, ChartView* ctx,
                           bool withMemos, const ChartLayoutSettings& settings)
{
    FillChartRects(chartRect, slot, settings.textSize, &ctx->layout);
    LayOutPaneBands(slot, ctx, settings);
    const int32_t count = DisplayedBarCount(slot, *ctx);
    const int32_t last = LastShownBar(slot, *ctx);
    int32_t first = FirstShownBar(slot, *ctx);
    // With 500 bars, a view of 490..499 is scaled over 480..499. A view that ends before the last
    // bar keeps its own few bars.
    if (last - first < kMinRangeBars && last >= count - 1 && first > 0) first = std::max(0, count - kMinRangeBars);
    const BarSpan bars = {first, last};
    const TrendLineReach lines = CollectTrendLineReach(slot, *ctx, first, last, settings);
    for (int pane = 0; pane < LayoutPaneCount(slot); ++pane) {
        LayOutPaneRange(slot, stockIndex, ctx, pane, bars, lines, withMemos, settings);
    }
    return stockIndex;
}

// Returns the stock's index, or a negative value with the layout untouched when the stock is not
// found or ctx is null.
int32_t PrepareChartLayout(const ChartRect& chartRect, const ChartSlot& slot, ChartView* ctx,
                           const ChartLayoutSettings& settings)
{
    const int stockIndex = FindStockIndex(slot.code);
    if (stockIndex < 0 || !ctx) return stockIndex < 0 ? stockIndex : -1;
    // This pass leaves in the layout the scale that the memo callback reads during the second one.
    // The second pass scans the data afresh, so nothing is widened twice.
    ComputeChartLayout(chartRect, slot, stockIndex, ctx, false, settings);
    return ComputeChartLayout(chartRect, slot, stockIndex, ctx, true, settings);
}
