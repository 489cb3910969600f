/*
 * Converts simulator parameters to dialog texts and back. Filling prints the stored numbers and
 * takes the sheet's trade span for a period end that is not set. Validation builds its result in a
 * copy, checks the fields one after another, and at the first bad one rewrites that text and
 * returns its field, so the caller's parameters change only when everything passes. Both
 * directions turn a year and month into one running month number, which makes period comparisons
 * plain integer comparisons.
 */
#include "simulator/RealSimParamsForm.h"

#include "simulator/RealSim.h"
#include "simulator/SimSheetFile.h"
#include "stockdb/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// The fee is stored as an int16_t, so this is the largest value the narrowing cast in validation
// can take unchanged.
constexpr int64_t kMaxFee = std::numeric_limits<int16_t>::max();

void Put(char* out, size_t size, const char* text) { snprintf(out, size, "%s", text); }

// A whole number as the user typed it, held within 64 bits; 0 for no digits.
int64_t ReadWhole(const char* text) { return static_cast<int64_t>(strtoll(text, nullptr, 10)); }

// Narrows by saturating: a typed 4294967297 becomes 2147483647, where a bare cast would wrap it to
// 1.
int32_t ClampToI32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Text without a number reads as 0, while words such as "inf" or "nan" are accepted by strtod, so
// callers have to test for finite values themselves.
double ReadDecimal(const char* text)
{
    char copy[kRealFormRateBytes];
    Put(copy, sizeof copy, text);
    return strtod(copy, nullptr);
}

void PutWhole(char* out, size_t size, int64_t value) { snprintf(out, size, "%lld", static_cast<long long>(value)); }

// March 2024 is 2024 * 12 + 2 = 24290; PutMonth reverses it with 24290 / 12 = 2024 and 24290 % 12
// + 1 = 3.
int MonthIndex(int year, int month) { return year * 12 + (month - 1); }
int MonthIndexOf(PackedDate date) { return MonthIndex(DateYear(date), DateMonth(date)); }

int MonthIndexOfFields(const char* year, const char* month)
{
    // The remainder keeps year * 12 inside an int for any typed number. An empty or zero month
    // counts as January, 15 as December.
    return MonthIndex(ClampToI32(ReadWhole(year)) % 100000, std::clamp(ClampToI32(ReadWhole(month)), 1, 12));
}

void PutMonth(char* year, char* month, size_t size, int index)
{
    PutWhole(year, size, index / 12);
    PutWhole(month, size, index % 12 + 1);
}

PackedDate DateOfMonth(int index, int day) { return PackDate(index / 12, index % 12 + 1, day); }

}  // namespace

void FillRealSimParamsForm(const SimSheet& sheet, const RealSimParams& params, RealSimParamsForm* form)
{
    *form = {};
    PutWhole(form->startCapital, sizeof form->startCapital, params.startCapital);
    PutWhole(form->purchaseGuide, sizeof form->purchaseGuide, params.purchaseGuide);
    FormatFixedDecimals(params.marginRatePercent, 2, false, form->marginRate);
    FormatFixedDecimals(params.buyerInterestPercent, 2, false, form->interest);
    PutWhole(form->fee, sizeof form->fee, params.feePerTrade);
    PackedDate first, last;
    GetTradeDateSpan(sheet, &first, &last);
    // Each end falls back separately, so a stored start can be combined with the span's last date.
    const PackedDate from = params.periodFrom ? params.periodFrom : first;
    const PackedDate to = params.periodTo ? params.periodTo : last;
    PutMonth(form->fromYear, form->fromMonth, kRealFormNumberBytes, MonthIndexOf(from));
    PutMonth(form->toYear, form->toMonth, kRealFormNumberBytes, MonthIndexOf(to));
    form->priorityCondition = std::clamp(params.priorityCondition, 0, kValueColumns - 1);
    form->priorityDescending = params.priorityDescending ? 1 : 0;
    form->heldStocksLast = params.heldStocksLast ? 1 : 0;
    form->cashAccount = UsesCashAccount(sheet, params) ? 1 : 0;
    form->wholePeriod = params.wholePeriod ? 1 : 0;
}

RealSimField ValidateRealSimParamsForm(const SimSheet& sheet, RealSimParamsForm* form, RealSimParams* params)
{
    RealSimParams out = *params;
    const int64_t capital = ReadWhole(form->startCapital);
    if (capital > kRealSimMaxCapital || capital < kRealSimMinCapital) {
        // Empty text reads as 0 and therefore ends up at the minimum.
        PutWhole(form->startCapital, sizeof form->startCapital, capital > kRealSimMaxCapital ? kRealSimMaxCapital
                                                                                              : kRealSimMinCapital);
        return RealSimField::StartCapital;
    }
    out.startCapital = static_cast<int32_t>(capital);
    // Never refused: an excessive number is only saturated, and the field's text stays as typed.
    out.purchaseGuide = ClampToI32(ReadWhole(form->purchaseGuide));
    out.priorityCondition = std::clamp(form->priorityCondition, 0, kValueColumns - 1);
    out.heldStocksLast = form->heldStocksLast ? 1 : 0;
    out.priorityDescending = form->priorityDescending ? 1 : 0;
    // Only a buying scenario has the cash account.
    if (form->cashAccount && sheet.scenario.side == 1) {
        // The two rates are not read here, so their stored values survive and unusable text in
        // them cannot cause a refusal.
        out.cashAccount = 1;
    } else {
        out.cashAccount = 0;
        const double rate = ReadDecimal(form->marginRate);
        // Written as a negation so that NaN, which fails every comparison, is refused as well.
        if (!(rate > 0) || !std::isfinite(rate)) {
            Put(form->marginRate, sizeof form->marginRate, "30");
            return RealSimField::MarginRate;
        }
        const double interest = ReadDecimal(form->interest);
        if (!(interest > 0) || !std::isfinite(interest)) {
            Put(form->interest, sizeof form->interest, "0.0");
            return RealSimField::Interest;
        }
        out.marginRatePercent = rate;
        out.buyerInterestPercent = interest;
    }
    const int64_t fee = ReadWhole(form->fee);
    if (fee < 0 || fee > kMaxFee) {
        PutWhole(form->fee, sizeof form->fee, fee < 0 ? 0 : kMaxFee);
        return RealSimField::Fee;
    }
    out.feePerTrade = static_cast<int16_t>(fee);
    out.wholePeriod = form->wholePeriod ? 1 : 0;
    const bool chosenPeriod = out.wholePeriod == 0;
    PackedDate first, last;
    GetTradeDateSpan(sheet, &first, &last);
    int from = MonthIndexOfFields(form->fromYear, form->fromMonth);
    if (from < MonthIndexOf(first)) {
        from = MonthIndexOf(first);
        PutMonth(form->fromYear, form->fromMonth, kRealFormNumberBytes, from);
        if (chosenPeriod) return RealSimField::FromYear;
    }
    // Trades may begin mid-month: if the first is on 15 March, choosing March gives 15 March, not
    // the 1st.
    out.periodFrom = std::max(DateOfMonth(from, 1), first);
    int to = MonthIndexOfFields(form->toYear, form->toMonth);
    if (to < from || to > MonthIndexOf(last)) {
        to = to < from ? from : MonthIndexOf(last);
        PutMonth(form->toYear, form->toMonth, kRealFormNumberBytes, to);
        if (chosenPeriod) return RealSimField::ToYear;
    }
    // Day 31 serves as an upper bound for a month of whatever length; the last trade date limits
    // it further.
    out.periodTo = std::min(DateOfMonth(to, 31), last);
    *params = out;
    return RealSimField::None;
}
