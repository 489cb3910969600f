/*
 * Turns the statistics of a result sheet or of one simulator run into labelled text lines, and
 * those lines into clipboard text. A builder writes the caption, empties the store and then
 * appends lines in display order; every append ends in AddSummaryLine, which alone guards the
 * capacity. Numbers pass through a few private formatters that put one common placeholder in place
 * of a figure that cannot be shown, and the unit is added only to real numbers. The last two
 * functions are separate from the text: they keep a floating child window inside its parent's area
 * and record which edges it touches.
 */
#include "simulator/SummaryLines.h"

#include "simulator/SimSheetFile.h"
#include "simulator/BacktestTextsTexts.h"
#include "simulator/RealSim.h"
#include "simulator/SimResultTexts.h"
#include "simulator/SummaryLinesTexts.h"
#include "stockdb/CsvText.h"
#include "stockdb/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

using Figure = char[kSummaryTextBytes];

// Coordinates are held to plus or minus this value, so adding or subtracting two of them stays far
// inside 32 bits.
constexpr int32_t kFloatingLimit = 1000000;

// The grouped whole number, or " - " for what is not finite (or does not
// fit the field).
void FormatGrouped(double value, char* out, size_t size)
{
    // The number is grouped in a buffer of its own first, so a result too long for the caller's
    // field becomes the placeholder as a whole. A number cut in the middle would read as a
    // smaller, wrong figure.
    char grouped[kDoubleThousandsTextBytes];
    if (!std::isfinite(value) || FormatDoubleThousands(value, grouped, sizeof grouped) <= 0 ||
        strlen(grouped) + 1 > size) {
        snprintf(out, size, "%s", kTextNotFinite);
        return;
    }
    snprintf(out, size, "%s", grouped);
}

// A figure with its unit: " - " alone when the number is not finite.
void FormatWithUnit(const char* format, const char* number, char* out, size_t size)
{
    // The placeholder is recognised by its text, so the formatter that made the number must have
    // written exactly kTextNotFinite. The format must hold one %s for the number.
    if (strcmp(number, kTextNotFinite) == 0) snprintf(out, size, "%s", kTextNotFinite);
    else snprintf(out, size, format, number);
}

void FormatYen(double value, char* out, size_t size)
{
    // The number and the finished text need separate buffers, because snprintf must not read from
    // the buffer it writes.
    char number[kSummaryTextBytes];
    FormatGrouped(value, number, sizeof number);
    FormatWithUnit(kTextSummaryYen, number, out, size);
}

// "%.2f" or "%.4f" followed by a unit, or " - ".
void FormatDecimals(double value, int decimals, const char* unit, char* out, size_t size)
{
    // A finite double may still need hundreds of digits: such a figure is
    // no figure the summary can show.
    if (!std::isfinite(value) || std::fabs(value) >= 1e30) {
        // Below 1e30 the figure has at most 31 digits before the point, so with four decimals and
        // a short unit it fits a summary field with room to spare.
        snprintf(out, size, "%s", kTextNotFinite);
        return;
    }
    snprintf(out, size, "%.*f%s", decimals, value, unit);
}

// The quotient as "%.2f倍"; " - " for a divisor of 0 or below.
void FormatTimes(double value, double divisor, char* out, size_t size)
{
    char number[kSummaryTextBytes];
    // A start capital of 1,000,000 and a final value of 1,500,000 give 1.50. The test is written
    // as "greater than 0" so that a NaN divisor also fails it; NAN then makes FormatDecimals write
    // the placeholder, which FormatWithUnit leaves without a unit.
    FormatDecimals(divisor > 0 ? value / divisor : NAN, 2, "", number, sizeof number);
    FormatWithUnit(kTextSummaryTimes, number, out, size);
}

// The count is an integer and goes straight into its format, so no placeholder case arises here.
void AddWinsLosses(SummaryLines* lines, const char* label, int32_t count)
{
    Figure value;
    snprintf(value, sizeof value, kTextSummaryWinsLosses, count);
    AddSummaryLine(lines, label, value);
}

// The factor is a plain ratio with two decimals and no unit, so FormatDecimals gets an empty one.
void AddProfitFactor(SummaryLines* lines, double factor)
{
    Figure value;
    FormatDecimals(factor, 2, "", value, sizeof value);
    AddSummaryLine(lines, kTextSumProfitFactor, value);
}

// The yen figures of the all-trades summary are whole yen, cut toward zero.
double WholeYen(double value) { return std::isfinite(value) ? std::trunc(value) : value; }

// The labels and figures of the winners' or the losers' block.
struct SideBlock {
    // AddSideBlock reads the labels by index, so their order must match the figures below. A label
    // moved here would silently name another figure.
    const char* labels[7];   // count, sum, average, days, shortest, longest, largest
    int32_t count;
    // The struct is filled by position in AddWinLossBlocks: reordering the fields means reordering
    // both initialisers there.
    double sum, average, days;
    int32_t shortest, longest;
    double largest;
};

// Appends seven figures and a blank line, eight lines in all. The yen function is applied to the
// three money figures only, so each summary chooses its own rounding while days and counts stay as
// they are.
void AddSideBlock(SummaryLines* lines, const SideBlock& b, double (*yen)(double))
{
    AddWinsLosses(lines, b.labels[0], b.count);
    AddSummarySignedYen(lines, b.labels[1], yen(b.sum));
    AddSummarySignedYen(lines, b.labels[2], yen(b.average));
    AddSummaryDays(lines, b.labels[3], b.days);
    // The shortest and longest holding times are whole numbers widened to double, so 3 days is
    // shown with two decimals, as 3.00, like the average above.
    AddSummaryDays(lines, b.labels[4], b.shortest);
    AddSummaryDays(lines, b.labels[5], b.longest);
    AddSummarySignedYen(lines, b.labels[6], yen(b.largest));
    AddSummaryBlank(lines);
}

// The lines both summaries share: the winners, the losers and the profit factor.
void AddWinLossBlocks(SummaryLines* lines, const BacktestStatistics& s, double (*yen)(double))
{
    // Winners and losers go through the same block code and differ only in labels and source
    // fields; a line added to one side therefore appears on the other too.
    const SideBlock wins = {{kTextSumWinCount, kTextSumWinSum, kTextSumWinAverage, kTextSumWinDays,
                             kTextSumWinShortest, kTextSumWinLongest, kTextSumWinLargest},
                            s.winCount, s.winProfitSum, s.averageWin, s.averageWinDays, s.minWinDays, s.maxWinDays,
                            s.largestWin};
    const SideBlock losses = {{kTextSumLossCount, kTextSumLossSum, kTextSumLossAverage, kTextSumLossDays,
                               kTextSumLossShortest, kTextSumLossLongest, kTextSumLossLargest},
                              s.lossCount, s.lossProfitSum, s.averageLoss, s.averageLossDays, s.minLossDays,
                              s.maxLossDays, s.largestLoss};
    AddSideBlock(lines, wins, yen);
    AddSideBlock(lines, losses, yen);
    AddProfitFactor(lines, s.profitFactor);
}

// Three percentages with four decimals and a closing blank line, the same for both summaries.
void AddReturnBlock(SummaryLines* lines, const BacktestStatistics& s)
{
    AddSummaryPercent4(lines, kTextSumProfitPercent, s.profitPercent);
    AddSummaryPercent4(lines, kTextSumPercentPerDay, s.profitPercentPerDay);
    AddSummaryPercent4(lines, kTextSumPercentPerYear, s.profitPercentPerYear);
    AddSummaryBlank(lines);
}

// A cash account gets a fixed text, and its two drawdown figures are not read at all. Otherwise
// amount and percentage share one value field.
void AddDrawdown(SummaryLines* lines, const char* label, bool cashAccount, double yen, double percent)
{
    Figure value;
    if (cashAccount) {
        snprintf(value, sizeof value, "%s", kTextSummaryNoDrawdown);
    } else {
        // Numbers: short enough that the line around them always fits.
        char grouped[64], fixed[64];
        // Given only 64 bytes, FormatGrouped writes the placeholder when the grouped amount does
        // not fit.
        FormatGrouped(yen, grouped, sizeof grouped);
        FormatFixed2(percent, fixed, sizeof fixed);
        snprintf(value, sizeof value, kTextSummaryDrawdown, grouped, fixed);
    }
    AddSummaryLine(lines, label, value);
}

// An extreme takes two lines, the amount and then the day it was reached; the date label does not
// say which amount it means, so the pair must stay together.
void AddExtreme(SummaryLines* lines, const char* label, const RealSimExtreme& extreme)
{
    AddSummaryYen(lines, label, extreme.value);
    AddSummaryDate(lines, kTextSumThatDate, extreme.date);
}

}  // namespace

// Only the count is reset; old texts stay in the array but are not read. It must run before the
// first line is added, since AddSummaryLine trusts the count as its write position.
void BeginSummaryLines(SummaryLines* lines) { lines->count = 0; }

void AddSummaryLine(SummaryLines* lines, const char* label, const char* value)
{
    // A negative count is refused as well as a full store, because the count is used as an array
    // index next. The fullest summary built here, the simulator's, takes 49 of the 64 lines.
    if (lines->count < 0 || lines->count >= kSummaryMaxLines) return;
    SummaryLine& line = lines->lines[lines->count++];
    // A null label or value is stored as an empty text, so readers of the store need no null
    // checks.
    CopyCp932Cut(label ? label : "", line.label, sizeof line.label);
    CopyCp932Cut(value ? value : "", line.value, sizeof line.value);
}

// A separator is an ordinary line with two empty texts: it takes one of the 64 places and also
// reaches the clipboard.
void AddSummaryBlank(SummaryLines* lines) { AddSummaryLine(lines, "", ""); }

void AddSummaryCount(SummaryLines* lines, const char* label, double value)
{
    Figure text;
    FormatGrouped(value, text, sizeof text);
    AddSummaryLine(lines, label, text);
}

void AddSummaryYen(SummaryLines* lines, const char* label, double value)
{
    Figure text;
    FormatYen(value, text, sizeof text);
    AddSummaryLine(lines, label, text);
}

void AddSummarySignedYen(SummaryLines* lines, const char* label, double value)
{
    Figure text;
    char signedNumber[kSummaryTextBytes];
    // The sign is part of the number text, so the unit can be added the same way as for unsigned
    // yen. A placeholder stays without a unit as long as FormatSignedYen writes the same text as
    // kTextNotFinite.
    FormatSignedYen(value, signedNumber, sizeof signedNumber);
    FormatWithUnit(kTextSummaryYen, signedNumber, text, sizeof text);
    AddSummaryLine(lines, label, text);
}

void AddSummaryDate(SummaryLines* lines, const char* label, PackedDate date)
{
    Figure text;
    snprintf(text, sizeof text, "%02d/%02d/%02d", DateYear(date), DateMonth(date), DateDay(date));
    AddSummaryLine(lines, label, text);
}

void AddSummaryPercent(SummaryLines* lines, const char* label, double value)
{
    Figure text;
    FormatDecimals(value, 2, "%", text, sizeof text);
    AddSummaryLine(lines, label, text);
}

void AddSummaryPercent4(SummaryLines* lines, const char* label, double value)
{
    Figure text;
    FormatDecimals(value, 4, "%", text, sizeof text);
    AddSummaryLine(lines, label, text);
}

void AddSummaryDays(SummaryLines* lines, const char* label, double value)
{
    // The number is formatted without a unit first, so that the day unit can be left off a
    // placeholder.
    Figure text, number;
    FormatDecimals(value, 2, "", number, sizeof number);
    FormatWithUnit(kTextSummaryDays, number, text, sizeof text);
    AddSummaryLine(lines, label, text);
}

void FillAllTradesSummary(SummaryLines* lines, const SimSheet& sheet, char* title, size_t titleSize)
{
    snprintf(title, titleSize, "%s", kTextSummaryAllTrades);
    BeginSummaryLines(lines);
    const BacktestStatistics& s = sheet.statistics;
    // The scenario name fills a fixed field that need not end in a zero. The extra byte, zeroed
    // with the rest, ends the copy even when the name uses the whole field.
    char name[sizeof sheet.scenario.name + 1] = {};
    memcpy(name, sheet.scenario.name, sizeof sheet.scenario.name);
    AddSummaryLine(lines, kTextSumScenarioName, name);
    AddSummaryLine(lines, kTextSumEntrySignal, SummaryGroupName(sheet.scenario.entryGroup));
    char partial[kSummaryTextBytes];
    // The line about a partial result appears only when there is a reason to give, so the lines
    // after it have no fixed index.
    if (FormatSheetPartialReason(sheet, partial, sizeof partial) > 0) AddSummaryLine(lines, kTextSumPartial, partial);
    AddSummaryBlank(lines);
    AddSummaryCount(lines, kTextSumTradeCount, sheet.tradeCount);
    AddSummaryPercent(lines, kTextSumWinRate, s.winRatePercent);
    AddSummaryDays(lines, kTextSumAverageDays, s.averageDaysHeld);
    AddSummaryBlank(lines);
    // Yen figures lose their fraction before formatting: -1234.7 becomes -1234, where rounding
    // would give -1235.
    AddSummarySignedYen(lines, kTextSumProfit, WholeYen(s.profitSum));
    AddSummarySignedYen(lines, kTextSumProfitPerDay, WholeYen(s.profitPerDay));
    AddSummarySignedYen(lines, kTextSumProfitPerYear, WholeYen(s.profitPerYear));
    AddSummaryBlank(lines);
    AddReturnBlock(lines, s);
    AddWinLossBlocks(lines, s, WholeYen);
}

void FillRealSimSummary(SummaryLines* lines, const SimSheet& sheet, const RealSimBuffer& b, int number, char* title,
                        size_t titleSize)
{
    snprintf(title, titleSize, kTextSummaryRealSim, number);
    BeginSummaryLines(lines);
    const BacktestStatistics& s = b.statistics;
    // The simulator number counts from 1 and the array from 0. A number outside the range gives a
    // capital of 0, which turns both growth lines into placeholders instead of reading past the
    // array.
    const double capital = number >= 1 && number <= kRealSimulators ? sheet.realSim[number - 1].startCapital : 0;
    const bool cash = b.cashAccount != 0;
    Figure growth;
    // One count is widened to double before the addition, so the sum cannot overflow 32 bits.
    AddSummaryCount(lines, kTextSumTradeCount, static_cast<double>(s.winCount) + s.lossCount);
    AddSummaryCount(lines, cash ? kTextSumCashShortage : kTextSumMarginShortage, b.shortageCount);
    AddSummaryPercent(lines, kTextSumWinRate, s.winRatePercent);
    AddSummaryDays(lines, kTextSumAverageDays, s.averageDaysHeld);
    AddSummaryBlank(lines);
    // The same buffer serves both growth figures; AddSummaryLine copies the text, so it may be
    // overwritten afterwards.
    FormatTimes(b.finalValuation, capital, growth, sizeof growth);
    AddSummaryLine(lines, kTextSumGrowthValuation, growth);
    FormatTimes(b.finalCash, capital, growth, sizeof growth);
    AddSummaryLine(lines, kTextSumGrowthCash, growth);
    AddSummaryBlank(lines);
    AddSummarySignedYen(lines, kTextSumProfit, s.profitSum);
    AddSummaryYen(lines, kTextSumFees, b.totalFees);
    AddSummaryYen(lines, kTextSumInterest, b.totalInterest);
    AddSummarySignedYen(lines, kTextSumProfitPerDay, s.profitPerDay);
    AddSummarySignedYen(lines, kTextSumProfitPerYear, s.profitPerYear);
    AddSummaryBlank(lines);
    AddDrawdown(lines, kTextSumDrawdownValuation, cash, b.maxDrawdownValuation, b.maxDrawdownValuationPercent);
    AddDrawdown(lines, kTextSumDrawdownCash, cash, b.maxDrawdownCash, b.maxDrawdownCashPercent);
    AddSummaryCount(lines, kTextSumWinStreak, b.maxWinStreak);
    AddSummaryCount(lines, kTextSumLossStreak, b.maxLossStreak);
    AddSummaryBlank(lines);
    AddExtreme(lines, kTextSumMaxValuation, b.maxValuation);
    AddExtreme(lines, kTextSumMaxCash, b.maxCash);
    AddExtreme(lines, kTextSumMinValuation, b.minValuation);
    AddExtreme(lines, kTextSumMinCash, b.minCash);
    AddSummaryBlank(lines);
    AddReturnBlock(lines, s);
    // The simulator's amounts are passed on unchanged, unlike the all-trades summary, which cuts
    // them to whole yen. The lambda captures nothing and so converts to the plain function pointer
    // the block expects.
    AddWinLossBlocks(lines, s, [](double value) { return value; });
}

size_t FormatSummaryClipboardText(const SummaryLines& lines, char* out, size_t room)
{
    // The count is held to the array's size, so a damaged store cannot lead the loops outside it.
    const int count = lines.count < 0 ? 0 : (lines.count > kSummaryMaxLines ? kSummaryMaxLines : lines.count);
    // Starts at 1 for the closing zero; each line adds its two texts and 3 bytes for TAB, CR and
    // LF. One line "A" with "12" needs 1 + 1 + 2 + 3 = 7 bytes.
    size_t needed = 1;
    for (int i = 0; i < count; ++i)
        needed += strnlen(lines.lines[i].label, kSummaryTextBytes) + strnlen(lines.lines[i].value, kSummaryTextBytes) + 3;
    // A call with a null buffer only measures. When the room is too small nothing is written, not
    // even a zero, so the caller must compare the result with its room before using the text.
    if (!out || room < needed) return needed;
    size_t at = 0;
    for (int i = 0; i < count; ++i) {
        const SummaryLine& line = lines.lines[i];
        // Lengths are bounded exactly as in the measuring loop; if the two differed, the copy
        // could run past the room that was checked.
        const size_t labelLength = strnlen(line.label, kSummaryTextBytes);
        const size_t valueLength = strnlen(line.value, kSummaryTextBytes);
        memcpy(out + at, line.label, labelLength);
        at += labelLength;
        out[at++] = '\t';
        memcpy(out + at, line.value, valueLength);
        at += valueLength;
        out[at++] = '\r';
        out[at++] = '\n';
    }
    out[at] = 0;
    return needed;
}

bool ClampFloatingPlacement(FloatingPlacement p, int width, int height, bool forDrag)
{
    // A placement read from a file may hold any numbers: held to a range no
    // screen exceeds, so that no sum below overflows.
    const auto sane = [](int32_t value) { return value < -kFloatingLimit ? -kFloatingLimit : (value > kFloatingLimit ? kFloatingLimit : value); };
    // The placement is passed by value but holds pointers, so the work is done on local copies and
    // the caller's numbers change only at the end. Width and height are at least 1 from the start.
    int32_t x = sane(p.rect[0]), y = sane(p.rect[1]);
    int32_t w = std::max(sane(p.rect[2]), 1), h = std::max(sane(p.rect[3]), 1);
    width = sane(width);
    height = sane(height);
    // A window off the left or top edge is first moved back at full size. Without this step the
    // shrinking below would cut one that fits: x = -50 with width 200 would become 150 wide.
    if (x < 0) x = 0;
    if (y < 1) y = 1;
    // In an area 800 wide, a window at x = 700 with width 200 moves to 600. One 1000 wide gets x =
    // -200, which the shrinking step below turns into x = 0 and width 800.
    if (x > width - w) x = width - w;
    if (y > height - h) y = height - h;
    // A drag ignores the dock flags; otherwise a docked window would jump back to its edge at each
    // move and could not be pulled away.
    if (!forDrag && p.dock[0]) x = width - w;
    if (!forDrag && p.dock[1]) y = height - h;
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 1) {
        // The top row stays free, so y = 1 is the limit. With an area 600 high and a window 700
        // high, y is -100 here; the height drops by 101 to 599 and the window ends at 600.
        h -= 1 - y;
        y = 1;
    }
    // Compared with the caller's raw numbers, so a value that was only brought into range also
    // counts as a change.
    const bool changed = x != p.rect[0] || y != p.rect[1] || w != p.rect[2] || h != p.rect[3];
    p.rect[0] = x;
    p.rect[1] = y;
    p.rect[2] = w;
    p.rect[3] = h;
    return changed;
}

void UpdateFloatingDock(FloatingPlacement p, int width, int height)
{
    // Docked means touching the edge exactly: in a width of 800, a window 200 wide is docked at x
    // = 600 and not at 599. The flags are written through the caller's pointer and used by the
    // next ClampFloatingPlacement that is not for a drag.
    p.dock[0] = p.rect[0] == width - p.rect[2] ? 1 : 0;
    p.dock[1] = p.rect[1] == height - p.rect[3] ? 1 : 0;
}
