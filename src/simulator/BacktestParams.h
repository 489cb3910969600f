// The checks of the back-test parameters dialog and the numbers its fields
// hold: everything the dialog decides, without the dialog.
#pragma once

#include "simulator/SimSheet.h"
#include "stockdb/Codes.h"

#include <cstddef>
#include <cstdint>

constexpr int32_t kMinPurchaseAmount = 10000;
constexpr int32_t kMaxPurchaseAmount = 10000000;

// What a typed number turned out to be.
enum class FieldNumber {
    Number,     // a signed decimal within 32 bits
    Empty,      // nothing that parses: reads as 0
    TooLarge,   // beyond 32 bits: refused, never wrapped
};
// Leading blanks, an optional sign, digits; anything after the digits is
// ignored (the edit boxes hold what the user typed).
FieldNumber ParseFieldNumber(const char* text, int32_t* out);

// The dates of the reference series (DAY\1001); absent without its bars.
struct DataSpan {
    bool present;
    PackedDate first;
    PackedDate last;
};
// "（　yy/mm/dd　～　yy/mm/dd　）", or the note that no span is known.
void FormatDataSpan(const DataSpan& span, char* out, size_t size);
// The first opening proposes the whole span as the from-to period.
void ProposeFromToPeriod(BacktestSettings* settings, const DataSpan& span);

// What the user entered in the dialog, as read from its fields.
struct ParamsEntry {
    int32_t scenarioIndex;
    const char* amount;
    bool skipGapEntries;
    bool considerSlippage;
    int32_t periodMode;        // the radio button chosen
    const char* months;
    const char* fromYear;
    const char* fromMonth;
    const char* toYear;
    const char* toMonth;
};

// The field a refusal points at.
enum class ParamsField { None, Amount, Months, FromYear, FromMonth, ToYear, ToMonth };

// The answer of the checks: accepted (the working copy filled), or the
// field at fault with the number to put into it (and the to-month too when
// a from-date after the to-date resets both) and whether the number was
// too large.
struct ParamsCheck {
    ParamsField field;
    int32_t value;
    bool resetToMonth;
    int32_t toMonth;
    bool tooLarge;
};
// Applies the checks of the OK button in their order to the working copy;
// the copy may be partly written on a refusal (the dialog keeps it).
ParamsCheck CheckBacktestParams(const ParamsEntry& entry, const DataSpan& span, BacktestSettings* work);

// FromYear << 16 | FromMonth << 8 | day.
PackedDate PeriodDate(int32_t year, int32_t month, int32_t day);
