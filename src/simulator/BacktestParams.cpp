/*
 * Turns the typed text of the parameters dialog into numbers and holds them against the purchase
 * limits and the span of the reference data. CheckBacktestParams reads field after field through
 * ReadField into the caller's working settings and returns at the first refusal. The from-to rules
 * in CheckFromTo come last, because they need the packed dates built just before them. Nothing is
 * remembered between calls: the working settings are the whole state.
 */
#include "simulator/BacktestParams.h"

#include "simulator/BacktestTextsTexts.h"
#include "stockdb/Codes.h"

#include <cctype>
#include <cstdio>
#include <limits>

FieldNumber ParseFieldNumber(const char* text, int32_t* out)
{
    *out = 0;
    if (!text) return FieldNumber::Empty;
    while (*text == ' ' || *text == '\t') ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    // Empty leaves 0 in out, and ReadField lets it pass as a number. An empty amount is therefore
    // refused later, by the minimum check.
    if (!isdigit(static_cast<unsigned char>(*text))) return FieldNumber::Empty;
    // Accumulated as a negative number, so that the most negative value fits.
    const int64_t limit = negative ? -int64_t{std::numeric_limits<int32_t>::min()} : std::numeric_limits<int32_t>::max();
    // The digits add up as a positive 64-bit value and the sign is applied at the end. With a
    // minus sign the limit is 2147483648, so -2147483648 is accepted while 2147483648 without a
    // sign is too large.
    int64_t value = 0;
    for (; isdigit(static_cast<unsigned char>(*text)); ++text) {
        value = value * 10 + (*text - '0');
        // Tested after each digit, so value stays far below the 64-bit range however long the text
        // is; out still holds 0 here.
        if (value > limit) return FieldNumber::TooLarge;
    }
    *out = static_cast<int32_t>(negative ? -value : value);
    return FieldNumber::Number;
}

void FormatDataSpan(const DataSpan& span, char* out, size_t size)
{
    if (!span.present) {
        snprintf(out, size, "%s", kTextNoReferenceSpan);
        return;
    }
    snprintf(out, size, kTextDataSpan, DateYear(span.first) % 100, DateMonth(span.first), DateDay(span.first),
             DateYear(span.last) % 100, DateMonth(span.last), DateDay(span.last));
}

void ProposeFromToPeriod(BacktestSettings* settings, const DataSpan& span)
{
    // A from-year of 0 marks a period that was not set yet; any other year is kept as it is.
    if (settings->fromYear != 0 || !span.present) return;
    settings->fromYear = DateYear(span.first);
    settings->fromMonth = DateMonth(span.first);
    settings->toYear = DateYear(span.last);
    settings->toMonth = DateMonth(span.last);
}

PackedDate PeriodDate(int32_t year, int32_t month, int32_t day)
{
    // The year lies above the month and the month above the day, so packed dates compare in
    // calendar order: 2024, 3, 1 gives 0x07E80301. The mask keeps an odd month from spilling into
    // the year.
    return static_cast<PackedDate>(static_cast<uint32_t>(year) << 16 | (static_cast<uint32_t>(month) & 0xFF) << 8 |
                                   static_cast<uint32_t>(day));
}

namespace {

ParamsCheck Refuse(ParamsField field, int32_t value) { return {field, value, false, 0, false}; }
ParamsCheck TooLarge(ParamsField field) { return {field, 0, false, 0, true}; }
constexpr ParamsCheck kAccepted = {ParamsField::None, 0, false, 0, false};

// Reads one field; false (with the refusal) when its number is too large.
bool ReadField(const char* text, ParamsField field, int32_t* out, ParamsCheck* refusal)
{
    if (ParseFieldNumber(text, out) != FieldNumber::TooLarge) return true;
    *refusal = TooLarge(field);
    return false;
}

// Expects fromDate and toDate to be packed already. With data from 2015/04, a from-period of
// 2015/02 is refused at the from-month with 4 as the number to put in.
ParamsCheck CheckFromTo(const DataSpan& span, BacktestSettings* work)
{
    // Without reference dates no period can be checked against the data.
    if (!span.present) return Refuse(ParamsField::FromYear, work->fromYear);
    const int32_t firstYear = DateYear(span.first), firstMonth = DateMonth(span.first);
    const int32_t lastYear = DateYear(span.last), lastMonth = DateMonth(span.last);
    if (work->fromYear < firstYear) return Refuse(ParamsField::FromYear, firstYear);
    if (work->fromYear == firstYear && work->fromMonth < firstMonth) return Refuse(ParamsField::FromMonth, firstMonth);
    if (work->toYear > lastYear) return Refuse(ParamsField::ToYear, lastYear);
    if (work->toYear == lastYear && work->toMonth > lastMonth) return Refuse(ParamsField::ToMonth, lastMonth);
    // Reached by months that passed the span checks, such as month 13 in a from-year after the
    // first one. The replacement is the span's own month, which is a valid one.
    if (work->fromMonth < 1 || work->fromMonth > 12) return Refuse(ParamsField::FromMonth, firstMonth);
    if (work->toMonth < 1 || work->toMonth > 12) return Refuse(ParamsField::ToMonth, lastMonth);
    // The from-date has day 1 and the to-date day 31, so the same month on both sides passes.
    // After the reset the answer is still a refusal; the packed dates follow when the checks run
    // again.
    if (work->fromDate > work->toDate) {
        work->toYear = lastYear;
        work->toMonth = lastMonth;
        return {ParamsField::ToYear, lastYear, true, lastMonth, false};
    }
    return kAccepted;
}

}  // namespace

ParamsCheck CheckBacktestParams(const ParamsEntry& entry, const DataSpan& span, BacktestSettings* work)
{
    ParamsCheck refusal = kAccepted;
    work->scenarioIndex = entry.scenarioIndex;
    int32_t amount = 0;
    // Read into a local first, so an amount outside the limits does not reach the working copy.
    if (!ReadField(entry.amount, ParamsField::Amount, &amount, &refusal)) return refusal;
    if (amount > kMaxPurchaseAmount) return Refuse(ParamsField::Amount, kMaxPurchaseAmount);
    if (amount < kMinPurchaseAmount) return Refuse(ParamsField::Amount, kMinPurchaseAmount);
    work->purchaseAmount = amount;
    work->skipGapEntries = entry.skipGapEntries ? 1 : 0;
    work->considerSlippage = entry.considerSlippage ? 1 : 0;
    // The chain stops at the first number that is too large. All five fields are read in either
    // period mode, so an oversized from-year is refused even when recent months are chosen.
    if (!ReadField(entry.months, ParamsField::Months, &work->recentMonths, &refusal) ||
        !ReadField(entry.fromYear, ParamsField::FromYear, &work->fromYear, &refusal) ||
        !ReadField(entry.fromMonth, ParamsField::FromMonth, &work->fromMonth, &refusal) ||
        !ReadField(entry.toYear, ParamsField::ToYear, &work->toYear, &refusal) ||
        !ReadField(entry.toMonth, ParamsField::ToMonth, &work->toMonth, &refusal))
        return refusal;
    work->fromDate = PeriodDate(work->fromYear, work->fromMonth, 1);
    // Day 31 serves as an upper bound for every month: a packed June 31 sorts after June 30 and
    // before July 1.
    work->toDate = PeriodDate(work->toYear, work->toMonth, 31);
    work->periodMode = entry.periodMode;
    if (entry.periodMode == kPeriodRecentMonths && work->recentMonths < 1) return Refuse(ParamsField::Months, 1);
    if (entry.periodMode == kPeriodFromTo) return CheckFromTo(span, work);
    return kAccepted;
}
