/*
 * Turns the figures of a back-test into display text, writing into buffers the caller supplies.
 * Doubles first pass through two formatters that replace a value that is not finite with a fixed
 * text, and the finished strings are then inserted into the line templates with %s. Short texts
 * are written by one snprintf; the longer blocks start from an empty string and grow piece by
 * piece, so the order of the appends is the order on screen. Apart from the group name lookup,
 * which reads the live group table, the results depend on the arguments alone.
 */
#include "simulator/SimResultTexts.h"

#include "analysis/ExtractConditionText.h"
#include "analysis/Groups.h"
#include "simulator/BacktestTextsTexts.h"
#include "stockdb/NumberFormat.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Appends a formatted piece; a full buffer keeps what fitted.
template <typename... Args>
void Append(char* out, size_t size, const char* format, Args... args)
{
    // The buffer must already hold a terminated string, which is why callers set the first byte to
    // zero before the first piece. With size 8 and 5 characters used, snprintf gets 3 bytes: two
    // more characters and the terminator. Once a piece has been cut the buffer is full and later
    // pieces are dropped, so the result is a clean prefix without gaps.
    const size_t used = strnlen(out, size);
    if (used + 1 >= size) return;
    // Without arguments the text is copied literally: a percent sign in it is not read as a
    // conversion, and a doubled one stays doubled.
    if constexpr (sizeof...(args) == 0) snprintf(out + used, size - used, "%s", format);
    else snprintf(out + used, size - used, format, args...);
}

// blockEnd adds one more carriage return after the line, which sets the next block of figures
// apart.
void AppendYenLine(char* out, size_t size, double value, bool blockEnd)
{
    char yen[kDoubleThousandsTextBytes + 2];
    FormatSignedYen(value, yen, sizeof yen);
    Append(out, size, kTextYenLine, yen);
    if (blockEnd) Append(out, size, "\r");
}

// The number arrives as text, so format needs one %s and no floating-point conversion.
void AppendFixedLine(char* out, size_t size, const char* format, double value)
{
    char number[kDoubleThousandsTextBytes];
    FormatFixed2(value, number, sizeof number);
    Append(out, size, format, number);
}

}  // namespace

void FormatFixed2(double value, char* out, size_t size)
{
    if (!std::isfinite(value)) snprintf(out, size, "%s", kTextNotFinite);
    else FormatFixedDecimals(value, 2, false, out, size);
}

void FormatSignedYen(double value, char* out, size_t size)
{
    char grouped[kDoubleThousandsTextBytes];
    // The finite test comes first, so the grouping routine never sees a NaN or infinity; a result
    // of zero or less from it counts as failure and gives the same text.
    if (!std::isfinite(value) || FormatDoubleThousands(value, grouped, sizeof grouped) <= 0) {
        snprintf(out, size, "%s", kTextNotFinite);
        return;
    }
    // Zero also gets the plus sign; a negative value brings its own minus from the grouped digits.
    snprintf(out, size, "%s%s", value >= 0 ? "+" : "", grouped);
}

// The trade count is a separate argument because the statistics hold only the win and loss counts.
void FormatProgressLines(const BacktestStatistics& st, int32_t tradeCount, ProgressLines* out)
{
    char rate[kDoubleThousandsTextBytes], percent[kDoubleThousandsTextBytes], yen[kDoubleThousandsTextBytes + 2];
    FormatFixed2(st.winRatePercent, rate, sizeof rate);
    FormatFixed2(st.profitPercent, percent, sizeof percent);
    FormatSignedYen(st.profitSum, yen, sizeof yen);
    snprintf(out->count, sizeof out->count, kTextProgressCount, tradeCount, st.winCount, st.lossCount, rate);
    snprintf(out->rate, sizeof out->rate, kTextProgressRate, percent);
    snprintf(out->total, sizeof out->total, kTextProgressTotal, yen);
}

void FormatStocksDone(int32_t done, int32_t stocks, char* out, size_t size)
{
    // The product is formed in 64 bits, since 100 * done would pass the 32-bit range above
    // 21,474,836. Division truncates: 199 of 200 stocks gives 99, so 100 appears only when done
    // reaches stocks. With no stocks the share is 0 instead of a division by zero.
    const int64_t percent = stocks > 0 ? int64_t{100} * done / stocks : 0;
    snprintf(out, size, kTextProgressDone, done, stocks, static_cast<int>(percent));
}

const char* SignalKindName(uint32_t kind)
{
    // The order follows SignalKind from 1 upwards, so kind 1 reads entry 0 and kind 9 entry 8; a
    // new kind needs its name in the matching place and a wider range test below.
    static const char* const kNames[] = {kTextKindShortBuy,  kTextKindLongBuy,     kTextKindShortSell,
                                         kTextKindLongSell,  kTextKindBuyExit,     kTextKindSellExit,
                                         kTextKindBuyLossCut, kTextKindSellLossCut, kTextKindMulti};
    return kind >= 1 && kind <= 9 ? kNames[kind - 1] : nullptr;
}

const char* SummaryGroupName(int32_t index)
{
    if (!g_groupTable || index < 0 || index >= kGroupCount) return "";
    const char* name = g_groupTable->groups[index].name;
    // A name that fills its field without a terminator is treated as empty, because callers would
    // read past the field. The pointer returned leads into the live table, so it follows later
    // changes there.
    return memchr(name, 0, kGroupNameBytes) ? name : "";
}

void FormatReviewCondition(const ExtractCondition& condition, char* out, size_t size)
{
    // The codes are checked before the text is built, so FormatConditionText receives only known
    // conditions.
    if (!IsKnownCondition(condition)) {
        snprintf(out, size, "%s", kTextUnknownCondition);
        return;
    }
    FormatConditionText(condition, out, size);
}

void FormatReviewRules(const Scenario& s, char* out, size_t size)
{
    // The rules are independent: each active one adds its text in this order, and with none active
    // the block stays empty.
    out[0] = 0;
    if (s.exitAtOpen) Append(out, size, kTextRuleOpenDays, s.openDays);
    if (s.exitAtClose) Append(out, size, kTextRuleCloseDays, s.closeDays);
    // The percentage is the same in both cases; the flag only chooses the wording, exit at the
    // next open or within the day.
    if (s.stopLoss) Append(out, size, s.stopLossNextOpen ? kTextRuleStopNextOpen : kTextRuleStopIntraday, s.stopLossPercent);
    if (s.takeProfit)
        Append(out, size, s.takeProfitNextOpen ? kTextRuleTakeNextOpen : kTextRuleTakeIntraday, s.takeProfitPercent);
}

void FormatReviewSettings(const SimSheet& sheet, char* out, size_t size)
{
    const BacktestSettings& b = sheet.settings;
    char amount[kThousandsTextBytes];
    FormatThousands(b.purchaseAmount, amount);
    out[0] = 0;
    Append(out, size, kTextSettingsAmount, amount);
    // The gap rule is mentioned only when it is on, worded for the scenario's side (1 is buy),
    // whereas slippage is stated either way.
    if (b.skipGapEntries) Append(out, size, "%s", sheet.scenario.side == 1 ? kTextSettingsGapBuy : kTextSettingsGapSell);
    Append(out, size, "%s", b.considerSlippage ? kTextSettingsSlippageOn : kTextSettingsSlippageOff);
    // Any mode other than the two named ones, including an unknown number from a file, reads as
    // all data.
    if (b.periodMode == kPeriodRecentMonths) Append(out, size, kTextSettingsRecent, b.recentMonths);
    else if (b.periodMode == kPeriodFromTo)
        Append(out, size, kTextSettingsFromTo, b.fromYear, b.fromMonth, b.toYear, b.toMonth);
    else Append(out, size, "%s", kTextSettingsAllData);
}

void FormatReviewResult(const SimSheet& sheet, char* out, size_t size)
{
    const BacktestStatistics& st = sheet.statistics;
    char rate[kDoubleThousandsTextBytes], percent[kDoubleThousandsTextBytes], yen[kDoubleThousandsTextBytes + 2];
    FormatFixed2(st.winRatePercent, rate, sizeof rate);
    FormatFixed2(st.profitPercent, percent, sizeof percent);
    FormatSignedYen(st.profitSum, yen, sizeof yen);
    snprintf(out, size, kTextReviewResult, sheet.tradeCount, st.winCount, st.lossCount, rate, percent, yen);
}

// Both columns are built in a fixed line order, so a line added or moved here shifts everything
// below it.
void FormatSummaryColumns(const SimSheet& sheet, char* left, size_t leftSize, char* right, size_t rightSize)
{
    const BacktestStatistics& st = sheet.statistics;
    char count[kThousandsTextBytes];
    FormatThousands(sheet.tradeCount, count);
    left[0] = 0;
    Append(left, leftSize, kTextCountLine, count);
    AppendFixedLine(left, leftSize, kTextPercentLine, st.winRatePercent);
    AppendFixedLine(left, leftSize, kTextDaysLine, st.averageDaysHeld);
    Append(left, leftSize, "\r");
    AppendYenLine(left, leftSize, st.profitSum, false);
    AppendYenLine(left, leftSize, st.profitPerDay, false);
    AppendYenLine(left, leftSize, st.profitPerYear, true);
    AppendFixedLine(left, leftSize, kTextPercentLine, st.profitPercent);
    AppendFixedLine(left, leftSize, kTextPercentLine, st.profitPercentPerDay);
    AppendFixedLine(left, leftSize, kTextPercentLine, st.profitPercentPerYear);

    right[0] = 0;
    // One routine writes both halves of the right column, which keeps the seven lines for wins and
    // for losses in the same order.
    const auto side = [&](int32_t n, double sum, double average, double days, int32_t minDays, int32_t maxDays,
                          double largest) {
        Append(right, rightSize, kTextTimesLine, n);
        AppendYenLine(right, rightSize, sum, false);
        AppendYenLine(right, rightSize, average, false);
        AppendFixedLine(right, rightSize, kTextDaysLine, days);
        Append(right, rightSize, kTextWholeDaysLine, minDays);
        Append(right, rightSize, kTextWholeDaysLine, maxDays);
        AppendYenLine(right, rightSize, largest, true);
    };
    side(st.winCount, st.winProfitSum, st.averageWin, st.averageWinDays, st.minWinDays, st.maxWinDays, st.largestWin);
    side(st.lossCount, st.lossProfitSum, st.averageLoss, st.averageLossDays, st.minLossDays, st.maxLossDays,
         st.largestLoss);
    char factor[kDoubleThousandsTextBytes];
    FormatFixed2(st.profitFactor, factor, sizeof factor);
    // The factor closes the column, so it is added without a line ending.
    Append(right, rightSize, "%s", factor);
}
