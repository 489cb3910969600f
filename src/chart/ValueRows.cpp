#include "chart/ValueRows.h"

#include "analysis/GroupExtraction.h"
#include "analysis/GroupSignals.h"
#include "analysis/Groups.h"
#include "chart/PriceScale.h"
#include "chart/UiWords.h"
#include "chart/ValueRowsTexts.h"
#include "chart/ValueSignals.h"
#include "stockdb/CsvText.h"
#include "stockdb/NumberFormat.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

ValueRows g_valueRows;

namespace {

// Palette entries of the rows.
constexpr int kColorText = 5, kColorRise = 6, kColorFall = 7;
constexpr int kColorBaseLine = 12, kColorConversionLine = 13, kColorSpan1 = 14, kColorSpan2 = 15;
constexpr int kColorLagging = 16, kColorPriceAverage = 19, kColorVolumeAverage = 25;
constexpr int kColorBollinger = 58, kColorBand1 = 59, kColorBand2 = 60, kColorBand3 = 61;
constexpr int kColorSarFalling = 62, kColorSarRising = 63;
// The Ichimoku lines: the base and conversion lines from bar 30, the
// leading spans (drawn 25 bars ahead) from bar 77.
constexpr int kIchimokuShift = 25;
constexpr int kFirstIchimokuLineBar = 30, kFirstLeadingSpanBar = 77;
constexpr uint32_t kOptionSar = 1u << 17;

uint32_t PaletteEntry(int entry) { return g_settings.palette[entry]; }

// --- Rows -----------------------------------------------------------------------

void ClearRows(ValueRows* rows)
{
    rows->count = 0;
    for (ValueRow& row : rows->rows) {
        row.label[0] = row.value[0] = 0;
        row.color = PaletteEntry(kColorText);
    }
    rows->dateText[0] = 0;
    rows->title[0] = 0;
}

// Further rows than the table holds are dropped.
bool AddRow(ValueRows* rows, const char* label, const char* value, int paletteEntry)
{
    if (rows->count >= kValueRowCapacity) return false;
    ValueRow& row = rows->rows[rows->count++];
    CopyCp932Cut(label, row.label, sizeof row.label);
    CopyCp932Cut(value, row.value, sizeof row.value);
    row.color = PaletteEntry(paletteEntry);
    return true;
}

// --- Numbers ----------------------------------------------------------------------

struct Text {
    char text[kValueTextBytes];
};

// Comma groups of a value that may need 64 bits: a busy stock's monthly
// volume in shares passes 32.
struct Number {
    char text[32];   // any 64-bit value grouped, with a sign; hundredths of one
};

Number Grouped(int64_t value)
{
    Number out;
    FormatThousands64(value, out.text, sizeof out.text);
    return out;
}

Number GroupedReal(double value) { return Grouped(TruncateToInt32(value)); }

Number Hundredths(int32_t value)
{
    Number out;
    FormatHundredths(value, out.text, sizeof out.text);
    return out;
}

// Grouped integer part, ".", the first decimal digit truncated.
Number OneDecimal(double value)
{
    Number out;
    if (!std::isfinite(value)) value = 0;
    const int32_t whole = TruncateToInt32(value);
    const int digit = std::clamp(static_cast<int>(std::fabs(value - std::trunc(value)) * 10), 0, 9);
    char grouped[kThousandsTextBytes];
    FormatThousands(whole, grouped);
    // Only a value that shows a digit keeps its minus sign: -0.05 is "0.0".
    const char* sign = value < 0 && whole == 0 && digit > 0 ? "-" : "";
    snprintf(out.text, sizeof out.text, "%s%s.%c", sign, grouped, static_cast<char>('0' + digit));
    return out;
}

Text Formatted(const char* format, int number, const char* word, const char* tail = "")
{
    Text out;
    char head[24];
    snprintf(head, sizeof head, format, number);
    snprintf(out.text, sizeof out.text, "%s%s%s", head, word, tail);
    return out;
}

// --- The chart's series -------------------------------------------------------------

struct PaneInput {
    const ChartSlot* slot;
    const ChartView* view;
    const ChartPeriodBlock* block;
    int period;
    int kind;
    uint32_t options;
    int32_t count;     // bars of the shown series
    const DailyBar* bars;
};

int Param(const PaneInput& in, int entry) { return in.block->params.entries[entry]; }

bool IntAt(const PaneInput& in, int series, int bar, int32_t* value)
{
    const IntSeries* values = in.block->intSeries[series];
    if (!values || bar < 0 || bar >= std::min(values->count, kSeriesCapacity)) return false;
    *value = values->values[bar];
    return true;
}

bool RealAt(const PaneInput& in, int series, int bar, double* value)
{
    const RealSeries* values = in.block->realSeries[series];
    if (!values || bar < 0 || bar >= std::min(values->count, kSeriesCapacity)) return false;
    *value = values->values[bar];
    return true;
}

void AddIntRow(ValueRows* rows, const PaneInput& in, const char* label, int series, int bar, int color)
{
    int32_t value;
    if (IntAt(in, series, bar, &value)) AddRow(rows, label, Hundredths(value).text, color);
}

// A volume of the shown series in shares, as the scale and the stock sheet
// show it: weekly and monthly series of a busy stock keep theirs in a
// larger unit, an index its daily volumes in thousands.
int64_t Shares(const PaneInput& in, int32_t volume) { return volume * PaneSharesPerVolume(*in.slot, *in.view); }

void AddRealRow(ValueRows* rows, const PaneInput& in, const char* label, int series, int bar, int color, bool grouped)
{
    double value;
    if (RealAt(in, series, bar, &value)) AddRow(rows, label, (grouped ? GroupedReal(value) : OneDecimal(value)).text, color);
}

const char* PeriodWord(int period)
{
    return period == kPeriodWeekly ? g_uiWords.week : period == kPeriodMonthly ? g_uiWords.month : g_uiWords.day;
}

const char* AverageWord(int period)
{
    return period == kPeriodWeekly    ? g_uiWords.weeklyAverage
           : period == kPeriodMonthly ? g_uiWords.monthlyAverage
                                      : g_uiWords.dailyAverage;
}

bool IsRealTimeQuote(int32_t staleMark) { return staleMark != kLastBarFinished; }

const StockRecord* RecordOfSlot(const ChartSlot& slot)
{
    const int index = FindStockIndex(slot.code);
    return index >= 0 && g_stockTable ? &g_stockTable->records[index] : nullptr;
}

// --- Date ------------------------------------------------------------------------

void FormatDateText(const ValueChart& chart, const PaneInput& in, int bar, char* out, size_t size)
{
    const PackedDate date = GetBarDate(*in.slot, *in.view, bar);
    const int year = DateYear(date), month = DateMonth(date), day = DateDay(date);
    const StockRecord* record = RecordOfSlot(*in.slot);
    const bool last = bar == in.count - 1;
    const bool forecastBar = chart.forecastShown && record && bar >= 0 && bar < in.count - 1 &&
                             bar >= in.count - chart.forecastCount;
    if (last && record && !chart.forecastShown) {
        const int32_t time = record->staleMark;
        if (IsRealTimeQuote(time)) {
            snprintf(out, size, "%d/%d/%d %02d:%02d:%02d", year, month, day, time >> 16 & 0xff, time >> 8 & 0xff,
                     time & 0xff);
        } else {
            snprintf(out, size, kTextFinalFormat, year, month, day);
        }
    } else if ((last && chart.forecastShown) || forecastBar) {
        snprintf(out, size, kTextForecastFormat, year, month, day);
    } else {
        snprintf(out, size, "%d/%d/%d", year, month, day);
    }
}

// --- Kind rows -----------------------------------------------------------------------

void AddPriceRows(ValueRows* rows, const PaneInput& in, int bar)
{
    const DailyBar& day = in.bars[bar];
    AddRow(rows, kTextOpen, Grouped(day.open).text, kColorText);
    AddRow(rows, kTextHigh, Grouped(day.high).text, kColorText);
    AddRow(rows, kTextLow, Grouped(day.low).text, kColorText);
    const StockRecord* record = RecordOfSlot(*in.slot);
    const bool current = bar == in.count - 1 && record && IsRealTimeQuote(record->staleMark);
    AddRow(rows, current ? kTextCurrent : kTextClose, Grouped(day.close).text, kColorText);
    if (bar > 0) {
        const int64_t previous = in.bars[bar - 1].close;
        const int64_t change = static_cast<int64_t>(day.close) - previous;
        const int color = change > 0 ? kColorRise : change < 0 ? kColorFall : kColorText;
        const char* sign = change >= 0 ? "+" : "-";
        const int64_t size = change < 0 ? -change : change;
        Text text;
        const Number grouped = Grouped(size);
        snprintf(text.text, sizeof text.text, "%s%s", sign, grouped.text);
        AddRow(rows, "", text.text, color);
        // No rate against a previous close of 0; 64 bits, since change x 10000
        // leaves 32 bits above 214,748 yen.
        if (previous != 0) {
            const int64_t rate = size * 10000 / (previous < 0 ? -previous : previous);
            // A fall too small for the hundredths shows as no change, "+0.00%".
            snprintf(text.text, sizeof text.text, "%s%lld.%02lld%%", rate == 0 ? "+" : sign, static_cast<long long>(rate / 100),
                     static_cast<long long>(rate % 100));
            AddRow(rows, "", text.text, color);
        }
    }
    AddRow(rows, "V", Grouped(Shares(in, day.volume)).text, kColorText);
}

void AddCandleLines(ValueRows* rows, const PaneInput& in, int bar)
{
    const char* average = AverageWord(in.period);
    for (int k = 0; k < 6; ++k) {
        const int period = Param(in, kParamPriceAverage + k);
        if ((in.options >> k & 1u) && bar >= period - 1)
            AddRealRow(rows, in, Formatted("%d", period, average).text, kRealPriceAverage + k, bar,
                       kColorPriceAverage + k, false);
    }
    if (in.options & kOptionSar) {
        int32_t falling = 0;
        IntAt(in, kIntParabolicPosition, bar, &falling);
        AddRealRow(rows, in, "SAR", kRealParabolicSar, bar, falling != 0 ? kColorSarFalling : kColorSarRising, false);
    }
    const int bollinger = Param(in, kParamBollinger);
    if (bar < bollinger - 1) return;
    struct Band {
        uint32_t bit;
        const char* label;
        int series;
        int color;
    };
    const Text centre = Formatted("BOL(%d", bollinger, AverageWord(in.period), ")");
    const Band bands[] = {
        {kOptionBand3, kTextPlus3Sigma, kRealBollingerUp3, kColorBand3},
        {kOptionBand2, kTextPlus2Sigma, kRealBollingerUp2, kColorBand2},
        {kOptionBand1, kTextPlus1Sigma, kRealBollingerUp1, kColorBand1},
        {kOptionBollingerCentre, centre.text, kRealBollingerCentre, kColorBollinger},
        {kOptionBand1, kTextMinus1Sigma, kRealBollingerDown1, kColorBand1},
        {kOptionBand2, kTextMinus2Sigma, kRealBollingerDown2, kColorBand2},
        {kOptionBand3, kTextMinus3Sigma, kRealBollingerDown3, kColorBand3},
    };
    for (const Band& band : bands)
        if (in.options & band.bit) AddRealRow(rows, in, band.label, band.series, bar, band.color, false);
}

void AddIchimokuLines(ValueRows* rows, const PaneInput& in, int bar)
{
    if (bar >= kFirstIchimokuLineBar) {
        AddRealRow(rows, in, g_uiWords.baseLine, kRealIchimokuBase, bar, kColorBaseLine, true);
        AddRealRow(rows, in, g_uiWords.conversionLine, kRealIchimokuConversion, bar, kColorConversionLine, true);
    }
    if (bar >= kFirstLeadingSpanBar) {
        AddRealRow(rows, in, g_uiWords.leadingSpan1, kRealIchimokuSpan1, bar - kIchimokuShift, kColorSpan1, true);
        AddRealRow(rows, in, g_uiWords.leadingSpan2, kRealIchimokuSpan2, bar - kIchimokuShift, kColorSpan2, true);
    }
    if (bar < in.count - kIchimokuShift)
        AddRealRow(rows, in, g_uiWords.laggingSpan, kRealIchimokuLagging, bar + kIchimokuShift, kColorLagging, true);
}

void AddVolumeRows(ValueRows* rows, const PaneInput& in, int bar)
{
    AddRow(rows, "V", Grouped(Shares(in, in.bars[bar].volume)).text, kColorText);
    for (int k = 0; k < 2; ++k) {
        const int period = Param(in, kParamVolumeAverage + k);
        int32_t value;
        if ((in.options >> k & 1u) && bar >= period - 1 && IntAt(in, kIntVolumeAverage + k, bar, &value))
            AddRow(rows, Formatted("%d", period, AverageWord(in.period)).text, Grouped(Shares(in, value)).text,
                   kColorVolumeAverage + k);
    }
}

// RSI, RCI, deviation rate and psychological line: three chosen lines.
struct ChosenLines {
    int kind;
    int series;
    int color;
    int param;
    int secondParam;   // -1 none
};
constexpr ChosenLines kChosenLines[] = {
    {kPaneRsi, kIntRsi, 27, kParamRsi, -1},
    {kPaneRci, kIntRci, 30, kParamRci, -1},
    {kPaneDeviation, kIntDeviation, 33, kParamDeviationAverage, kParamDeviationSecond},
    {kPanePsychological, kIntPsychological, 44, kParamPsychological, -1},
};

void AddChosenLines(ValueRows* rows, const PaneInput& in, const ChosenLines& lines, int bar)
{
    const char* word = PeriodWord(in.period);
    for (int k = 0; k < 3; ++k) {
        if (!(in.options >> k & 1u)) continue;
        const int first = Param(in, lines.param + k);
        const int second = lines.secondParam >= 0 ? Param(in, lines.secondParam + k) : 0;
        if (bar < first - 1 || bar < second - 1) continue;
        Text label = Formatted("%d", first, word);
        if (second > 2) {
            const Text more = Formatted("+%d", second, word);
            strncat(label.text, more.text, sizeof label.text - strlen(label.text) - 1);
        }
        AddIntRow(rows, in, label.text, lines.series + k, bar, lines.color + k);
    }
}

// Stochastics, MACD, DMI, S-ROC, OBV: fixed lines, and for two of them the
// change of one line since the bar before.
struct FixedLine {
    const char* label;
    int series;
    int color;
};
struct FixedLines {
    int kind;
    FixedLine lines[3];
    const char* deltaLabel;   // null: none
    int deltaSeries;
};
constexpr FixedLines kFixedLines[] = {
    {kPaneStochastics, {{"%K", kIntStochasticsK, 5}, {"%D", kIntStochasticsD, 36}, {"%SD", kIntStochasticsSD, 37}},
     nullptr, 0},
    {kPaneMacd, {{"MACD", kIntMacdLine, 38}, {"SIG", kIntMacdSignal, 39}, {"DIFF", kIntMacdHistogram, 5}},
     "DIFF-DELTA", kIntMacdHistogram},
    {kPaneDmi, {{"+DI", kIntPlusDi, 40}, {"-DI", kIntMinusDi, 41}, {"ADX", kIntAdx, 42}}, "ADX DELTA", kIntAdx},
    {kPaneSroc, {{"S-ROC", kIntSroc, 43}}, nullptr, 0},
    {kPaneObv, {{"OBV", kIntObv, 47}, {"OBV-EMA", kIntObvAverage, 48}}, nullptr, 0},
};

void AddFixedLines(ValueRows* rows, const PaneInput& in, const FixedLines& lines, int bar)
{
    for (const FixedLine& line : lines.lines)
        if (line.label) AddIntRow(rows, in, line.label, line.series, bar, line.color);
    int32_t now, before;
    if (lines.deltaLabel && bar >= 1 && IntAt(in, lines.deltaSeries, bar, &now) &&
        IntAt(in, lines.deltaSeries, bar - 1, &before))
        AddRow(rows, lines.deltaLabel, Hundredths(static_cast<int32_t>(std::clamp<int64_t>(
                                                      static_cast<int64_t>(now) - before, INT32_MIN, INT32_MAX)))
                                           .text,
               kColorText);
}

// Volume ratio and advance/decline ratio: one line named with its period.
void AddRatioLine(ValueRows* rows, const PaneInput& in, const char* format, int series, int param, int color, int bar)
{
    AddIntRow(rows, in, Formatted(format, Param(in, param), PeriodWord(in.period)).text, series, bar, color);
}

void AddKindRows(ValueRows* rows, const PaneInput& in, int bar)
{
    switch (in.kind) {
    case kPaneCandles:
        AddPriceRows(rows, in, bar);
        AddCandleLines(rows, in, bar);
        return;
    case kPaneIchimoku:
        AddPriceRows(rows, in, bar);
        AddIchimokuLines(rows, in, bar);
        return;
    case kPaneVolume: AddVolumeRows(rows, in, bar); return;
    case kPaneVolumeRatio: AddRatioLine(rows, in, "VR %d", kIntVolumeRatio, kParamVolumeRatio, 64, bar); return;
    case kPaneAdvanceDecline:
        AddRatioLine(rows, in, "ADR %d", kIntAdvanceDecline, kParamAdvanceDecline, 65, bar);
        return;
    default: break;
    }
    for (const ChosenLines& lines : kChosenLines)
        if (lines.kind == in.kind) AddChosenLines(rows, in, lines, bar);
    for (const FixedLines& lines : kFixedLines)
        if (lines.kind == in.kind) AddFixedLines(rows, in, lines, bar);
}

// Beyond the last bar only the Ichimoku leading spans reach, for 25 bars.
void AddLeadingSpansBeyond(ValueRows* rows, const PaneInput& in, int bar)
{
    if (in.kind != kPaneIchimoku || bar - in.count + 1 > kIchimokuShift || bar < kFirstLeadingSpanBar) return;
    AddRealRow(rows, in, g_uiWords.leadingSpan1, kRealIchimokuSpan1, bar - kIchimokuShift, kColorSpan1, true);
    AddRealRow(rows, in, g_uiWords.leadingSpan2, kRealIchimokuSpan2, bar - kIchimokuShift, kColorSpan2, true);
}

// --- Signals ---------------------------------------------------------------------------

struct SignalMark {
    uint32_t kind;
    const char* label;
    int color;
};
constexpr SignalMark kSignalMarks[] = {
    {4, kTextMarkStrongSell, 53}, {3, kTextMarkSell, 54}, {1, kTextMarkBuy, 55}, {2, kTextMarkStrongBuy, 56}};

bool IsFull(const ValueRows* rows) { return rows->count >= kValueRowCapacity; }

struct MarkWalk {
    ValueRows* rows;
    const ValueSources* sources;
    const SignalMark* mark;
};

// One match: a row naming its group, or its signal entry; the first row
// of a match in the mark's colour. The walk stops once the table is full.
bool AddSignalMatch(int group, int entry, void* context)
{
    const MarkWalk& walk = *static_cast<const MarkWalk*>(context);
    int color = walk.mark->color;
    char name[kValueTextBytes];
    if (g_groupTable && IsGroupIndex(group)) {
        CopyRecordName(g_groupTable->groups[group].name, sizeof g_groupTable->groups[group].name, name, sizeof name);
        AddRow(walk.rows, walk.mark->label, name, color);
        color = kColorText;
    }
    if (SignalEntryName(walk.sources->signalFile, entry, name, sizeof name))
        AddRow(walk.rows, walk.mark->label, name, color);
    return !IsFull(walk.rows);
}

// The matches of the mark's kind in one walk (counting them first and
// looking each up by its number walks the groups again for every match).
void AddSignalMarkRows(ValueRows* rows, const ValueSources& sources, const PaneInput& in, const SignalMark& mark,
                       int bar)
{
    if (IsFull(rows)) return;
    MarkWalk walk = {rows, &sources, &mark};
    VisitSignalsForStock(in.slot->code, in.view, bar, static_cast<int>(mark.kind), AddSignalMatch, &walk);
}

// The signal kind a scenario's exit code names: a signal entry of the
// plug-in file, or a group of the user's table; 0 for any other number.
uint32_t PluginCodeKind(const ValueSources& sources, int code)
{
    return code >= 0 ? SignalEntryKind(sources.signalFile, code) : 0;
}

uint32_t OwnCodeKind(int code)
{
    return code >= 0 && g_groupTable && IsGroupIndex(code) ? g_groupTable->groups[code].signalKind : 0;
}

// A scenario's mark series reaches the bar: its code there, read signed.
bool MarkCodeAt(const ScenarioCodeBuffer* marks, int bar, int* code)
{
    if (!marks || bar < 0 || bar >= std::min(marks->count, kSeriesCapacity)) return false;
    *code = static_cast<int8_t>(marks->codes[bar]);
    return true;
}

void AddScenarioRows(ValueRows* rows, const ValueSources& sources, const PaneInput& in, int bar)
{
    const ScenarioMarks& marks = in.view->marks;
    const int pluginCount = PluginScenarioCount(sources.signalFile);
    for (int i = 0; i < pluginCount && !IsFull(rows); ++i) {
        const Scenario* scenario = ScenarioAt(PluginScenarioTable(sources.signalFile), i);
        int code;
        if (scenario && scenario->valid && MarkCodeAt(marks.pluginCodes[i], bar, &code))
            AddSignalValueRow(rows, code, scenario->name, sizeof scenario->name, PluginCodeKind(sources, code));
    }
    for (int i = 0; i < kScenarioMarkSlots && !IsFull(rows); ++i) {
        const Scenario* scenario = ScenarioAt(sources.ownScenarios, i);
        int code;
        if (scenario && scenario->valid && MarkCodeAt(marks.ownCodes[i], bar, &code))
            AddSignalValueRow(rows, code, scenario->name, sizeof scenario->name, OwnCodeKind(code));
    }
}

void AddSignalRows(ValueRows* rows, const ValueSources& sources, const PaneInput& in, int bar)
{
    if ((in.kind != kPaneCandles && in.kind != kPaneIchimoku) || in.period != kPeriodDaily) return;
    for (const SignalMark& mark : kSignalMarks) AddSignalMarkRows(rows, sources, in, mark, bar);
    AddScenarioRows(rows, sources, in, bar);
}

// --- The chart and pane ------------------------------------------------------------------

const ValueChart* ChartOf(const ValueSources& sources, int slot)
{
    if (slot < 0 || slot >= std::min(sources.chartCount, kMaxChartsPerPattern)) return nullptr;
    const ValueChart& chart = sources.charts[slot];
    if (!chart.slot || !chart.view || !HasChartContextBuffers(chart.view)) return nullptr;
    return &chart;
}

}  // namespace

void FillValueRows(const ValueSources& sources, int slot, int pane, int bar, bool forWindow, ValueRows* rows)
{
    ClearRows(rows);
    const bool lastOfSelected = slot < 0 || pane < 0;
    if (lastOfSelected) {
        slot = sources.selectedSlot;
        pane = sources.selectedPane;
    }
    const ValueChart* chart = ChartOf(sources, slot);
    if (!chart || pane < 0 || pane >= LayoutPaneCount(*chart->slot)) return;
    PaneInput in;
    in.slot = chart->slot;
    in.view = chart->view;
    in.period = SlotPeriod(*in.slot);
    in.block = &in.view->periods[in.period];
    in.kind = in.slot->paneKinds[pane];
    in.options = in.slot->paneOptions[pane];
    in.count = DisplayedBarCount(*in.slot, *in.view);
    in.bars = in.count > 0 ? DisplayedSeries(*in.slot, *in.view)->bars : nullptr;
    if (in.kind < 0 || in.kind >= kPaneKindCount) return;
    if (lastOfSelected) bar = in.count - 1;
    CopyCp932Cut(PaneKindName(in.kind), rows->title, sizeof rows->title);
    // A stock without bars has no date and no values.
    if (in.count == 0) return;

    char date[kValueTextBytes];
    FormatDateText(*chart, in, bar, date, sizeof date);
    if (forWindow) {
        AddRow(rows, date, "", kColorText);
    } else {
        CopyCp932Cut(date, rows->dateText, sizeof rows->dateText);
    }
    const bool beyond = bar > in.count - 1, before = bar < 0;
    if (beyond) {
        AddLeadingSpansBeyond(rows, in, bar);
    } else if (!before) {
        AddKindRows(rows, in, bar);
    }
    if (forWindow) AddRow(rows, "----", " ", kColorText);
    if (forWindow || (slot == sources.hoverSlot && pane == sources.hoverPane)) {
        const bool priceUnits = in.kind == kPaneCandles || in.kind == kPaneIchimoku;
        const Number value = in.kind == kPaneVolume ? Grouped(Shares(in, sources.pointerValue))
                             : priceUnits           ? Grouped(sources.pointerValue)
                                                    : Hundredths(sources.pointerValue);
        AddRow(rows, g_uiWords.indicatedValue, value.text, kColorText);
    }
    if (!beyond && !before) AddSignalRows(rows, sources, in, bar);
}

PackedDate GetChartBarDate(const ValueSources& sources, int chart, int bar)
{
    const ValueChart* found = ChartOf(sources, chart);
    return found ? GetBarDate(*found->slot, *found->view, bar) : 0;
}

bool AddSignalValueRow(ValueRows* rows, int code, const char* label, size_t labelBytes, uint32_t signalKind)
{
    const char* text = nullptr;
    switch (code) {
    case -99: text = kTextHolding; break;
    case -98: text = kTextEntryNextOpen; break;
    case -8:
    case -7:
    case -1: text = kTextExitNextOpen; break;
    case -6: text = kTextProfitNextOpen; break;
    case -5: text = kTextProfitToday; break;
    case -4: text = kTextLossNextOpen; break;
    case -3: text = kTextLossToday; break;
    case -2: text = kTextExitNextClose; break;
    case 0: return true;
    default:
        switch (signalKind) {
        case 5: text = kTextExitLong; break;
        case 6: text = kTextExitShort; break;
        case 7: text = kTextLossCutLong; break;
        case 8: text = kTextLossCutShort; break;
        default: return true;
        }
    }
    char name[kValueTextBytes];
    CopyRecordName(label, labelBytes, name, sizeof name);
    return AddRow(rows, name, text, kColorText);
}

namespace {

constexpr int32_t kLabelGap = 10, kEdges = 8;

// The labels and values of one box as two columns: the widest of each.
struct ValueColumns {
    int32_t label = 0, value = 0;
};

ValueColumns MeasureColumns(const ValueRows& rows, const TextMeasurer& measurer, ChartFont font)
{
    ValueColumns columns;
    for (int i = 0; i < std::clamp(rows.count, 0, kValueRowCapacity); ++i) {
        columns.label = std::max(columns.label, MeasureChartText(measurer, font, rows.rows[i].label).width);
        columns.value = std::max(columns.value, MeasureChartText(measurer, font, rows.rows[i].value).width);
    }
    return columns;
}

// The widest texts of one box over the bars: by their length in bytes,
// which in the panel's font follows their width (digits are all as wide,
// a double-byte character twice a single one); only these are measured.
struct WidestTexts {
    char label[kValueTextBytes] = "";
    char value[kValueTextBytes] = "";
    size_t labelLength = 0, valueLength = 0;

    void Take(const ValueRows& rows)
    {
        for (int i = 0; i < std::clamp(rows.count, 0, kValueRowCapacity); ++i) {
            TakeLonger(rows.rows[i].label, label, &labelLength);
            TakeLonger(rows.rows[i].value, value, &valueLength);
        }
    }
    static void TakeLonger(const char* text, char* kept, size_t* keptLength)
    {
        const size_t length = strnlen(text, kValueTextBytes - 1);
        if (length <= *keptLength) return;
        memcpy(kept, text, length);
        kept[length] = 0;
        *keptLength = length;
    }
};

// Bars the panel can show beyond the last one: the leading spans run that
// far ahead of the data.
constexpr int kBarsShownBeyond = kIchimokuShift;

// The panel width the boxes of one chart need over every bar they can
// show, the bars before the first having no rows.
int32_t ChartPanelWidth(const ValueSources& sources, int slot, const TextMeasurer& measurer, ChartFont font,
                        const ValueColumns& least)
{
    static thread_local ValueRows rows;
    const ValueChart& chart = sources.charts[slot];
    const int32_t count = DisplayedBarCount(*chart.slot, *chart.view);
    WidestTexts dates;
    int32_t width = 0;
    for (int pane = 0; pane < LayoutPaneCount(*chart.slot); ++pane) {
        WidestTexts widest;
        for (int bar = 0; bar < count + kBarsShownBeyond; ++bar) {
            FillValueRows(sources, slot, pane, bar, false, &rows);
            widest.Take(rows);
            if (pane == 0) WidestTexts::TakeLonger(rows.dateText, dates.label, &dates.labelLength);
        }
        const int32_t label = MeasureChartText(measurer, font, widest.label).width;
        const int32_t value = MeasureChartText(measurer, font, widest.value).width;
        width = std::max(width, std::max(label, least.label) + kLabelGap + std::max(value, least.value) + kEdges);
    }
    return std::max(width, MeasureChartText(measurer, font, dates.label).width + kEdges);
}

// FNV-1a over bytes, and over 64-bit words for the long runs of values.
struct InputsKey {
    uint64_t key = 1469598103934665603ull;

    void Mix(uint64_t word) { key = (key ^ word) * 1099511628211ull; }
    void MixBytes(const void* data, size_t size)
    {
        const unsigned char* bytes = static_cast<const unsigned char*>(data);
        size_t at = 0;
        for (; at + sizeof(uint64_t) <= size; at += sizeof(uint64_t)) {
            uint64_t word;
            memcpy(&word, bytes + at, sizeof word);
            Mix(word);
        }
        for (; at < size; ++at) Mix(bytes[at]);
    }
    template <typename Series>
    void MixSeries(const Series* series, int32_t count)
    {
        if (series) MixBytes(series->values, sizeof series->values[0] * static_cast<size_t>(count));
    }
};

// What a chart's widths were worked out from, for the rows of every bar
// read again only when one of these changed: the stock, period, panes and
// their options, the periods, the bars and the series computed from them,
// the scenario marks and tables, the forecast, the state of the last bar,
// and the font (through a measured sample).
uint64_t PanelInputsKey(const ValueSources& sources, int chartIndex, const TextMeasurer& measurer, ChartFont font)
{
    const ValueChart& chart = sources.charts[chartIndex];
    InputsKey key;
    key.Mix(reinterpret_cast<uintptr_t>(sources.signalFile));
    key.Mix(reinterpret_cast<uintptr_t>(sources.ownScenarios));
    const ChartSlot& slot = *chart.slot;
    const int period = SlotPeriod(slot);
    const ChartPeriodBlock& block = chart.view->periods[period];
    const int32_t count = std::clamp(DisplayedBarCount(slot, *chart.view), 0, kSeriesCapacity);
    const StockRecord* record = RecordOfSlot(slot);
    const int64_t scalars[] = {slot.code,         period, slot.paneCount, chart.forecastShown, chart.forecastCount,
                               count,             record ? record->staleMark : 0,
                               MeasureChartText(measurer, font, "0123456789").width, font};
    for (int64_t scalar : scalars) key.Mix(static_cast<uint64_t>(scalar));
    key.MixBytes(slot.paneKinds, sizeof slot.paneKinds);
    key.MixBytes(slot.paneOptions, sizeof slot.paneOptions);
    key.MixBytes(&block.params, sizeof block.params);
    if (count > 0) key.MixBytes(DisplayedSeries(slot, *chart.view)->bars, sizeof(DailyBar) * static_cast<size_t>(count));
    for (const IntSeries* series : block.intSeries) key.MixSeries(series, count);
    for (const RealSeries* series : block.realSeries) key.MixSeries(series, count);
    const ScenarioMarks& marks = chart.view->marks;
    for (int k = 0; k < kScenarioMarkSlots; ++k) {
        for (const ScenarioCodeBuffer* codes : {marks.pluginCodes[k], marks.ownCodes[k]})
            if (codes) key.MixBytes(codes->codes, static_cast<size_t>(std::clamp(codes->count, 0, kSeriesCapacity)));
    }
    return key.key;
}

struct PanelWidthMemo {
    uint64_t key;
    int32_t width;
    bool known;
};

int32_t RememberedChartPanelWidth(const ValueSources& sources, int slot, const TextMeasurer& measurer,
                                  ChartFont font, const ValueColumns& least)
{
    static thread_local PanelWidthMemo memos[kMaxChartsPerPattern];
    PanelWidthMemo& memo = memos[slot];
    const uint64_t key = PanelInputsKey(sources, slot, measurer, font);
    if (!memo.known || memo.key != key) memo = {key, ChartPanelWidth(sources, slot, measurer, font, least), true};
    return memo.width;
}

}  // namespace

TextExtent MeasureValueRows(const ValueRows& rows, const TextMeasurer& measurer, ChartFont font)
{
    int32_t width = 0, height = 0;
    for (int i = 0; i < std::clamp(rows.count, 0, kValueRowCapacity); ++i) {
        const TextExtent label = MeasureChartText(measurer, font, rows.rows[i].label);
        const TextExtent value = MeasureChartText(measurer, font, rows.rows[i].value);
        width = std::max(width, label.width + value.width + kLabelGap);
        height += std::max(label.height, value.height);
    }
    return TextExtent{width + kEdges, height + kEdges};
}

bool ClampValueWindowPlace(ValueWindowPlace* place, int32_t clientWidth, int32_t clientHeight, bool dockRight,
                           bool dockBottom, bool dragging)
{
    const ValueWindowPlace before = *place;
    const int32_t right = clientWidth - place->width, bottom = clientHeight - place->height;
    if (!dragging && dockRight) place->x = right;
    if (!dragging && dockBottom) place->y = bottom;
    // The left and top edges win over the right and bottom ones, so that a
    // window larger than the area keeps its caption in view.
    place->x = std::max(std::min(place->x, right), 0);
    place->y = std::max(std::min(place->y, bottom), 1);
    return place->x != before.x || place->y != before.y;
}

void ValueWindowDocking(const ValueWindowPlace& place, int32_t clientWidth, int32_t clientHeight, int32_t* dockRight,
                        int32_t* dockBottom)
{
    *dockRight = place.x == clientWidth - place.width ? 1 : 0;
    *dockBottom = place.y == clientHeight - place.height ? 1 : 0;
}

namespace {

ValueRows& CommonWideRow()
{
    static thread_local ValueRows sample;
    sample.count = 0;
    AddRow(&sample, kTextPanelSampleLabel, "-12,345,678", 0);
    return sample;
}

}  // namespace

int32_t ValuePanelMinimumWidth(const TextMeasurer& measurer, ChartFont font)
{
    return MeasureValueRows(CommonWideRow(), measurer, font).width;
}

int32_t ValuePanelWidth(const ValueSources& shown, int slot, const TextMeasurer& measurer, ChartFont font)
{
    // Without the pointer's row, whose value changes with every move.
    ValueSources sources = shown;
    sources.hoverSlot = sources.hoverPane = -1;
    const ValueColumns least = MeasureColumns(CommonWideRow(), measurer, font);
    int32_t width = least.label + kLabelGap + least.value + kEdges;
    for (int chart = 0; chart < std::min(sources.chartCount, kMaxChartsPerPattern); ++chart) {
        if ((slot >= 0 && chart != slot) || !ChartOf(sources, chart)) continue;
        width = std::max(width, RememberedChartPanelWidth(sources, chart, measurer, font, least));
    }
    return width;
}
