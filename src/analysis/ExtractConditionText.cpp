/*
 * Turns an extraction condition into display text by joining an operand name, a comparison text
 * and, for numeric conditions, a right-hand value or second name. FormatConditionText drives the
 * work: GetOperandName resolves codes through the tables below and the periods in the indicator
 * settings, and FormatOperandValue picks a unit class from the code before writing number and unit
 * separately. Callers own the output buffers, and names are read afresh from the settings and the
 * group table on each call, so the text follows edits to periods and group names.
 */
#include "analysis/ExtractConditionText.h"

#include "analysis/ExtractConditionTextTexts.h"
#include "analysis/Groups.h"
#include "analysis/OperandValues.h"
#include "stockdb/NumberFormat.h"
#include "stockdb/PeriodBars.h"
#include "stockdb/SettingsImage.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Indexed by operand category, so the order is fixed: each pair shares one period, with the
// current bar at the even index and the previous bar at the odd one. GetOperandName relies on this
// when it halves the category to find the period.
const char* const kCategoryPrefixes[kOperandCategories] = {
    kTextCategoryToday,    kTextCategoryYesterday, kTextCategoryThisWeek,
    kTextCategoryLastWeek, kTextCategoryThisMonth, kTextCategoryLastMonth,
};
// Indexed directly by the comparison code. The last two texts also serve the parabolic position,
// which FormatConditionText picks by name and not by index.
const char* const kComparisonTexts[kComparisonCount] = {
    kTextCompare0, kTextCompare1, kTextCompare2, kTextCompare3, kTextCompare4,  kTextCompare5,
    kTextCompare6, kTextCompare7, kTextCompare8, kTextCompare9, kTextCompare10, kTextCompare11,
};
// Signal codes count downward from kOperandAnySignal, so the index is that constant minus the
// code: three below it gives index 3, kTextOperandSignal3.
const char* const kSignalOperandNames[] = {
    kTextOperandAnySignal, kTextOperandSignal1, kTextOperandSignal2, kTextOperandSignal3, kTextOperandSignal4,
    kTextOperandSignal5,   kTextOperandSignal6, kTextOperandSignal7, kTextOperandSignal8, kTextOperandSignal9,
};
// Ordered by descending code like the signal names, starting from kOperandAnyMonitorLine.
const char* const kMonitorOperandNames[] = {
    kTextOperandAnyMonitorLine, kTextOperandDateMonitorLine, kTextOperandUpperLimitLine, kTextOperandLowerLimitLine,
};

// ------------------------------------------------------------ item names

enum class NameForm {
    Plain,          // the text as it stands
    Unit,           // every "%s" is the unit word
    Period,         // "%d%s": a period and the unit word
    PeriodUnit,     // "%d%s" and then one more unit word
    Deviation,      // "%d%s", or "%d%s+%d%s" when the second period is set
};

// Consecutive items named alike; item first + k takes period entry param + k.
struct ItemNameRun {
    // The run covers items first to first + count - 1.
    int first, count;
    NameForm form;
    const char* text;
    const char* textTwo = nullptr;   // Deviation: with the second period
    // Index of the run's first period in IndicatorParams::entries. It stays 0 for forms without a
    // period, where the entry is read but not printed.
    int param = 0;
    int secondParam = 0;
};

// The runs cover items 0 to 90 without gaps or overlaps. Item 11, for example, lies in the run
// starting at 9, so it takes the third price average period, entry kParamPriceAverage + 2. Items
// 86 to 90 are separate runs of one, so they all use the first deviation pair, while items 23 to
// 25 step through three pairs.
const ItemNameRun kItemNames[] = {
    {0, 1, NameForm::Plain, kTextItem0},
    {1, 1, NameForm::Plain, kTextItem1},
    {2, 1, NameForm::Unit, kTextItem2},
    {3, 1, NameForm::Plain, kTextItem3},
    {4, 1, NameForm::Plain, kTextItem4},
    {5, 1, NameForm::Unit, kTextItem5},
    {6, 1, NameForm::Unit, kTextItem6},
    {7, 1, NameForm::Plain, kTextItem7},
    {8, 1, NameForm::Unit, kTextItem8},
    {9, 6, NameForm::Period, kTextItemPriceAverage, nullptr, kParamPriceAverage},
    {15, 2, NameForm::Period, kTextItemVolumeAverage, nullptr, kParamVolumeAverage},
    {17, 3, NameForm::Period, kTextItemRsi, nullptr, kParamRsi},
    {20, 3, NameForm::Period, kTextItemRci, nullptr, kParamRci},
    {23, 3, NameForm::Deviation, kTextItemDeviation, kTextItemDeviationTwo, kParamDeviationAverage,
     kParamDeviationSecond},
    {26, 1, NameForm::Plain, kTextItem26},
    {27, 1, NameForm::Plain, kTextItem27},
    {28, 1, NameForm::Plain, kTextItem28},
    {29, 1, NameForm::Plain, kTextItem29},
    {30, 1, NameForm::Plain, kTextItem30},
    {31, 1, NameForm::Plain, kTextItem31},
    {32, 1, NameForm::Plain, kTextItem32},
    {33, 1, NameForm::Plain, kTextItem33},
    {34, 1, NameForm::Plain, kTextItem34},
    {35, 3, NameForm::Period, kTextItemPsychological, nullptr, kParamPsychological},
    {38, 1, NameForm::Plain, kTextItem38},
    {39, 1, NameForm::Plain, kTextItem39},
    {40, 1, NameForm::Plain, kTextItem40},
    {41, 1, NameForm::Plain, kTextItem41},
    {42, 1, NameForm::Plain, kTextItem42},
    {43, 1, NameForm::Plain, kTextItem43},
    {44, 1, NameForm::Plain, kTextItem44},
    // The values of 25 and 52 bars before carry the names of the lines they shift.
    {45, 1, NameForm::Plain, kTextItem0},
    {46, 1, NameForm::Plain, kTextItem40},
    {47, 1, NameForm::Plain, kTextItem41},
    {48, 1, NameForm::Plain, kTextItem43},
    {49, 1, NameForm::Plain, kTextItem44},
    {50, 1, NameForm::Period, kTextItem50, nullptr, kParamBollinger},
    {51, 1, NameForm::Plain, kTextItem51},
    {52, 1, NameForm::Plain, kTextItem52},
    {53, 1, NameForm::Plain, kTextItem53},
    {54, 1, NameForm::Plain, kTextItem54},
    {55, 1, NameForm::Plain, kTextItem55},
    {56, 1, NameForm::Plain, kTextItem56},
    {57, 1, NameForm::Plain, kTextItem57},
    {58, 1, NameForm::Plain, kTextItem58},
    {59, 1, NameForm::Plain, kTextItem59},
    {60, 1, NameForm::Plain, kTextItem60},
    {61, 1, NameForm::Plain, kTextItem61},
    {62, 1, NameForm::Plain, kTextItem62},
    {63, 1, NameForm::Plain, kTextItem63},
    {64, 1, NameForm::Plain, kTextItem64},
    {65, 1, NameForm::Plain, kTextItem65},
    {66, 1, NameForm::Plain, kTextItem66},
    {67, 1, NameForm::Period, kTextItem67, nullptr, kParamVolumeRatio},
    {68, 1, NameForm::Period, kTextItem68, nullptr, kParamAdvanceDecline},
    {69, 6, NameForm::PeriodUnit, kTextItemAverageChange, nullptr, kParamPriceAverage},
    {75, 2, NameForm::Plain, ""},
    {77, 1, NameForm::Plain, kTextItem77},
    {78, 1, NameForm::Plain, kTextItem78},
    {79, 1, NameForm::Plain, kTextItem79},
    {80, 6, NameForm::Period, kTextItemRangeBars, nullptr, kParamPriceRange},
    {86, 1, NameForm::Deviation, kTextItem86, kTextItem86Two, kParamDeviationAverage, kParamDeviationSecond},
    {87, 1, NameForm::Deviation, kTextItem87, kTextItem87Two, kParamDeviationAverage, kParamDeviationSecond},
    {88, 1, NameForm::Deviation, kTextItem88, kTextItem88Two, kParamDeviationAverage, kParamDeviationSecond},
    {89, 1, NameForm::Deviation, kTextItem89, kTextItem89Two, kParamDeviationAverage, kParamDeviationSecond},
    {90, 1, NameForm::Deviation, kTextItem90, kTextItem90Two, kParamDeviationAverage, kParamDeviationSecond},
};

const ItemNameRun& RunOf(int item)
{
    for (const ItemNameRun& run : kItemNames)
        if (item >= run.first && item < run.first + run.count) return run;
    return kItemNames[0];
}

// The run's form decides which arguments its text receives, so the placeholders of a text must
// match the form in number, type and order; a mismatch would make snprintf read wrong arguments.
void FormatItemName(const IndicatorParams& params, const char* unit, int item, char* out, size_t size)
{
    const ItemNameRun& run = RunOf(item);
    const int k = item - run.first;
    const int period = params.entries[run.param + k];
    switch (run.form) {
    case NameForm::Plain: snprintf(out, size, "%s", run.text); break;
    // The unit is passed twice to serve texts with one or two placeholders; snprintf ignores
    // surplus arguments.
    case NameForm::Unit: snprintf(out, size, run.text, unit, unit); break;
    case NameForm::Period: snprintf(out, size, run.text, period, unit); break;
    case NameForm::PeriodUnit: snprintf(out, size, run.text, period, unit, unit); break;
    case NameForm::Deviation: {
        // The second period sits at the same offset k as the first. With 5 and 25 the two-period
        // text is used; with 5 and 0 the short text shows 5 alone.
        const int second = params.entries[run.secondParam + k];
        if (second != 0) snprintf(out, size, run.textTwo, period, unit, second, unit);
        else snprintf(out, size, run.text, period, unit);
        break;
    }
    }
}

void FormatGroupOperandName(int g, char* out, size_t size)
{
    // The copy being edited wins over the live table, so names show the edits in progress.
    const GroupTable* table = g_groupEditCopy ? g_groupEditCopy : g_groupTable;
    // The buffer starts zeroed and the copy leaves its last byte alone, so the name is terminated
    // even when the stored one fills its field. Without a table the name is empty. The group
    // number g is not checked here.
    char name[kGroupNameBytes] = "";
    if (table) memcpy(name, table->groups[g].name, sizeof name - 1);
    snprintf(out, size, kTextOperandGroup, name);
}

// Names the codes that are neither items nor groups, which GetOperandName has handled before. The
// result is static text.
const char* SpecialOperandName(int code)
{
    if (code == kOperandStockCode) return kTextOperandStockCode;
    if (code == kOperandConstant) return kTextOperandConstant;
    if (IsMonitorOperand(code)) return kMonitorOperandNames[kOperandAnyMonitorLine - code];
    if (IsSignalOperand(code)) return kSignalOperandNames[kOperandAnySignal - code];
    if (code == kOperandScenarioMatch) return kTextOperandScenario;
    return kTextUnknown;
}

const char* ComparisonText(int comparison)
{
    // The range test precedes the lookup because the code comes straight from the condition; a
    // value outside the table reads as the unknown text.
    return comparison >= 0 && comparison < kComparisonCount ? kComparisonTexts[comparison] : kTextUnknown;
}

// This item is kept apart because its value is a buy or sell state, so its condition has no number
// on the right.
bool IsParabolicPositionCode(int code) { return IsItemOperand(code) && OperandItem(code) == kItemParabolicPosition; }

// Left operands compared as numbers: items (but the parabolic position)
// and the stock code.
bool IsNumericLeft(int code)
{
    return (IsItemOperand(code) && !IsParabolicPositionCode(code)) || code == kOperandStockCode;
}

// ------------------------------------------------------------ values

enum class UnitClass { StockCode, YenShortened, Yen, Shares, TradingValue, Percent, Number, BuySell, None };

// The switch takes out the special classes first, then the ranges below pick the plain yen items.
// Whatever is left counts as a percentage, so a new item in another unit must be added here.
UnitClass UnitClassOfItem(int item)
{
    switch (item) {
    case kItemClose: case kItemClose25BarsAgo: case kItemOpen: case kItemHigh: case kItemLow:
        return UnitClass::YenShortened;
    case kItemVolume: case kItemVolumeAverage: case kItemVolumeAverage + 1: return UnitClass::Shares;
    case kItemTradingValue: case kItemTradingValueAverage5: case kItemTradingValueAverage10:
        return UnitClass::TradingValue;
    case kItemMacd: case kItemMacd + 1: case kItemObv: case kItemObv + 1: return UnitClass::Number;
    case kItemParabolicPosition: return UnitClass::BuySell;
    case kItemUnused75: case kItemUnused75 + 1: return UnitClass::None;
    default: break;
    }
    // The ranges are half-open and rest on the numbering of the items: moving an item into or out
    // of one changes its unit.
    const bool yen = item == kItemUnitPrice || (item >= kItemPriceAverage && item < kItemVolumeAverage) ||
                     (item >= kItemIchimokuBase && item < kItemVolatility) || item == kItemParabolicSar;
    return yen ? UnitClass::Yen : UnitClass::Percent;
}

UnitClass UnitClassOf(int code)
{
    // Codes that are neither items nor the stock code fall to Number, which has two decimals and
    // no unit.
    if (code == kOperandStockCode) return UnitClass::StockCode;
    return IsItemOperand(code) ? UnitClassOfItem(OperandItem(code)) : UnitClass::Number;
}

// Whole numbers as "%d" shows them: truncated toward zero, never "-0".
double Whole(double value) { return std::trunc(value) + 0.0; }

// "%d" of a price: truncated toward zero.
void WriteWhole(double value, char* text, size_t size) { snprintf(text, size, "%.0f", Whole(value)); }
// Truncates before grouping, so 1234567.9 is grouped as 1234567. The zero added in Whole turns the
// negative zero left by -0.4 into a plain zero.
void WriteGrouped(double value, char* text, size_t size) { FormatDoubleThousands(Whole(value), text, size); }

void WriteStockCode(double value, char* text, size_t size)
{
    // Negated so that NaN, which fails both comparisons, is refused too. Converting a double
    // outside the unsigned 32-bit range to an integer would be undefined.
    if (!(value >= 0.0 && value <= 4294967295.0)) {
        snprintf(text, size, "%s", kTextUnknown);
        return;
    }
    char code[5];
    StockCodeToBuffer(static_cast<PackedStockCode>(value), code);
    snprintf(text, size, "%s", code);
}

// The list form of the classes that shorten large values.
const char* WriteListValue(UnitClass unitClass, double value, char* text, size_t size)
{
    switch (unitClass) {
    case UnitClass::YenShortened:
        // Prices under a million leave the switch and are shown in full yen: 999999 stays whole,
        // while 1234567 becomes 123 ten-thousands.
        if (value < 1000000.0) break;
        WriteGrouped(value / 10000.0, text, size);
        return kTextUnitTenThousandYen;
    case UnitClass::Shares:
        // The largest range is tested first. Here one decimal is kept and rounded, so 250000000
        // shares read 2.5; the smaller ranges truncate to whole numbers.
        if (value >= 1e8) {
            snprintf(text, size, "%.1f", value / 1e8);
            return kTextUnitHundredMillionShares;
        }
        if (value < 100000.0) {
            WriteGrouped(value, text, size);
            return kTextUnitShares;
        }
        // Reached from 100000 up to just under a hundred million: 123456 shares read 12
        // ten-thousands.
        WriteGrouped(value / 10000.0, text, size);
        return kTextUnitTenThousandShares;
    case UnitClass::TradingValue:
        if (value >= 1e8) {
            snprintf(text, size, "%.1f", value / 1e8);
            return kTextUnitHundredMillionYen;
        }
        // Unlike shares, trading values have no full-figure range: 56789 yen reads 5
        // ten-thousands.
        WriteGrouped(value / 10000.0, text, size);
        return kTextUnitTenThousandYen;
    default: break;
    }
    // Shared end for plain yen and for the shortened prices below their limit.
    WriteGrouped(value, text, size);
    return kTextUnitYen;
}

// The value's text; returns its unit.
const char* WriteValue(int form, UnitClass unitClass, double value, char* text, size_t size)
{
    // Classes that look the same in every form return from this switch; the yen, share and trading
    // value classes go on to the choice by form.
    switch (unitClass) {
    case UnitClass::StockCode: WriteStockCode(value, text, size); return "";
    case UnitClass::Percent: FormatFixedDecimals(value, 2, false, text, size); return kTextUnitPercent;
    case UnitClass::Number: FormatFixedDecimals(value, 2, false, text, size); return "";
    case UnitClass::BuySell: snprintf(text, size, "%s", value == 0.0 ? kTextValueBuy : kTextValueSell); return "";
    // Writes nothing, so the text stays as FormatOperandValue cleared it.
    case UnitClass::None: return "";
    default: break;
    }
    if (form == kValueFormList) return WriteListValue(unitClass, value, text, size);
    if (unitClass == UnitClass::Shares || unitClass == UnitClass::TradingValue) {
        snprintf(text, size, "%.0f", value);   // rounded, unlike the yen of a price
        return unitClass == UnitClass::Shares ? kTextUnitShares : kTextUnitYen;
    }
    // Both yen classes end here outside the list form: 1234.6 reads 1234 yen, where the same count
    // of shares reads 1235.
    WriteWhole(value, text, size);
    return kTextUnitYen;
}

}  // namespace

// Tests for an item first, then a group, and leaves the rest to SpecialOperandName, which has a
// text for unknown codes. The name is cut to fit out and is always terminated; a size of 0 writes
// nothing.
void GetOperandName(const IndicatorParams params[kChartPeriods], int code, char* out, size_t size)
{
    if (size == 0) return;
    if (IsItemOperand(code)) {
        // Category 3, for example, halves to period 1, so the weekly parameters and unit word are
        // combined with the prefix for last week.
        const int category = OperandCategory(code);
        char item[kOperandNameBytes];
        FormatItemName(params[category / 2], kPeriodUnitWords[category / 2], OperandItem(code), item, sizeof item);
        snprintf(out, size, "%s%s", kCategoryPrefixes[category], item);
    } else if (IsGroupOperand(code)) {
        FormatGroupOperandName(GroupOfOperand(code), out, size);
    } else {
        snprintf(out, size, "%s", SpecialOperandName(code));
    }
}

// A numeric left operand gives a full comparison with a right side; any other left operand gives
// its name followed by at most a comparison text, and the condition's right operand is ignored.
void FormatConditionText(const ExtractCondition& condition, char* out, size_t size)
{
    if (size == 0) return;
    const IndicatorParams* params = g_settings.indicatorParams;
    char left[kOperandNameBytes];
    GetOperandName(params, condition.left, left, sizeof left);
    if (IsNumericLeft(condition.left)) {
        char right[kOperandValueBytes + kOperandUnitBytes];
        if (condition.right == kOperandConstant) {
            char value[kOperandValueBytes], unit[kOperandUnitBytes];
            // The constant is formatted under the left operand's code because it has no unit of
            // its own. Against a volume, 1500000 is written in full as shares, not as 150
            // ten-thousands as in a list.
            FormatOperandValue(kValueFormCondition, condition.left, condition.constant, value, sizeof value, unit,
                               sizeof unit);
            snprintf(right, sizeof right, "%s%s", value, unit);
        } else {
            GetOperandName(params, condition.right, right, sizeof right);
        }
        // The format takes three strings in this order: left name, comparison, right side.
        snprintf(out, size, kTextNumericCondition, left, ComparisonText(condition.comparison), right);
        return;
    }
    const char* comparison = ComparisonText(condition.comparison);
    // Any comparison other than kCompareBuy reads as the sell text. Signals and the scenario match
    // are complete statements by name, so they drop the comparison; groups and monitor lines keep
    // the one from the table.
    if (IsParabolicPositionCode(condition.left))
        comparison = condition.comparison == kCompareBuy ? kTextCompare10 : kTextCompare11;
    else if (IsSignalOperand(condition.left) || condition.left == kOperandScenarioMatch)
        comparison = "";
    snprintf(out, size, "%s%s", left, comparison);
}

// Splits a value into number and unit so that callers can place them separately. Either buffer may
// have size 0, in which case this function does not write its terminator there.
void FormatOperandValue(int form, int code, double value, char* text, size_t textSize, char* unit, size_t unitSize)
{
    // Cleared first because a class without a value writes no text.
    if (textSize > 0) text[0] = 0;
    const char* unitText = "";
    // Unavailability is tested before the unit class, so the marker is never formatted as a number
    // and the dashes carry an empty unit.
    if (IsOperandValueUnavailable(value)) snprintf(text, textSize, "---");
    else unitText = WriteValue(form, UnitClassOf(code), value, text, textSize);
    if (unitSize > 0) snprintf(unit, unitSize, "%s", unitText);
}
