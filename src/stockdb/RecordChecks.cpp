/*
 * Tests single stored fields without changing them or keeping state, so a loader may call them in
 * any order.
 */
#include "stockdb/RecordChecks.h"

#include "stockdb/MarketCalendar.h"

#include <cstring>

bool IsStoredStockCode(PackedStockCode code)
{
    if (!IsStockCodeInRange(code)) return false;
    for (int shift = 0; shift < 32; shift += 8)
        if (!IsCodeChar(static_cast<int>(code >> shift & 0xff))) return false;
    return true;
}

bool IsStoredDate(PackedDate date)
{
    const int year = DateYear(date), month = DateMonth(date), day = DateDay(date);
    // The month is proven to be 1..12 before DaysInMonth is asked, so a damaged month never
    // reaches it.
    return year >= kFirstStoredYear && year <= kLastStoredYear && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month);
}

bool IsStoredDateOrNone(PackedDate date) { return date == 0 || IsStoredDate(date); }

bool IsTerminatedText(const char* field, size_t bytes) { return memchr(field, 0, bytes) != nullptr; }
