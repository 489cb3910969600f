/*
 * Decides whether a daily bar or a time of day can be real, reads the period an archive covers
 * from its file name, and looks at the first bytes of a text for signs of its encoding. The checks
 * return a fault kind and change nothing. Refusals are added to one tally shared by the threads
 * under a lock, which is emptied when it is taken, so a caller that wants the figures of one run
 * takes it once at the end and formats that copy.
 */
#include "stockdb/PriceRowCheck.h"

#include "stockdb/MarketCalendar.h"
#include "stockdb/PriceRowCheckTexts.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// The past-price thread refuses rows while the user-interface thread runs
// an import: one lock for the tally.
std::mutex s_tallyLock;
RefusedRowTally s_tally = {};

// Zero passes because it stands for a price that is not there; the order tests in CheckDailyBar
// skip it too.
bool IsPriceInRange(int32_t price) { return price >= 0 && price <= kHighestPossiblePrice; }

bool IsCalendarDay(PackedDate date)
{
    const int year = DateYear(date), month = DateMonth(date), day = DateDay(date);
    // The month is tested before DaysInMonth is called, so that call only gets 1 to 12.
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

// b is there (not 0) and a is there and below it.
bool BelowWhenBoth(int32_t a, int32_t b) { return a > 0 && b > 0 && a < b; }

bool DigitsAt(const char* text, int count, int* value)
{
    *value = 0;
    for (int i = 0; i < count; ++i) {
        // Stopping at the first non-digit also stops at the terminating NUL, so a short name is
        // not read beyond its end.
        if (text[i] < '0' || text[i] > '9') return false;
        *value = *value * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

// Returns the first fault found, so a bar with several is counted under one kind. The date comes
// first: the comparison with latestDate means something only for a real calendar day.
PriceRowFault CheckDailyBar(const DailyBar& bar, PackedDate latestDate)
{
    if (!IsCalendarDay(bar.date)) return PriceRowFault::NoDate;
    if (bar.date > latestDate) return PriceRowFault::FutureDate;
    if (bar.volume < 0) return PriceRowFault::NegativeVolume;
    if (bar.volume > kHighestPossibleVolume || !IsPriceInRange(bar.open) || !IsPriceInRange(bar.high) ||
        !IsPriceInRange(bar.low) || !IsPriceInRange(bar.close))
        return PriceRowFault::PriceOutOfRange;
    // With high 0 and low 95 no pair with the high is compared, and the bar can pass. With high
    // 100, low 95 and close 101 the close lies above the high, and the bar is refused.
    if (BelowWhenBoth(bar.high, bar.low) || BelowWhenBoth(bar.high, bar.open) || BelowWhenBoth(bar.high, bar.close) ||
        BelowWhenBoth(bar.open, bar.low) || BelowWhenBoth(bar.close, bar.low))
        return PriceRowFault::HighLowOrder;
    return PriceRowFault::None;
}

PriceRowFault CheckTimeOfDay(int hour, int minute, int second)
{
    const bool clock = hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
    return clock ? PriceRowFault::None : PriceRowFault::NoTime;
}

// The earlier of today and the source's own date; 0 means the source has none. A source dated in
// the future therefore does not let future rows in.
PackedDate LatestPossibleDate(PackedDate sourceDate)
{
    const PackedDate today = GetTodayPacked();
    return sourceDate != 0 && sourceDate < today ? sourceDate : today;
}

namespace {

// The period an archive's name gives: one day, or one month.
void ArchivePeriodOfName(const char* name, PackedDate* first, PackedDate* last)
{
    *first = *last = 0;
    if (!name) return;
    int year = 0, month = 0, day = 0;
    if (!DigitsAt(name, 4, &year) || !DigitsAt(name + 4, 2, &month) || month < 1 || month > 12 || year < 1) return;
    // No two digits after the month means a month archive: "202402.zip" covers 1 to 29 February
    // 2024, while "20240215.zip" goes on to the single day below.
    if (!DigitsAt(name + 6, 2, &day)) {
        *first = PackDate(year, month, 1);
        *last = PackDate(year, month, DaysInMonth(year, month));
        return;
    }
    // Eight digits have been read by now, so name[8] is at most the terminator. A ninth digit
    // means the number is no date, and both ends stay 0.
    if ((name[8] >= '0' && name[8] <= '9') || day < 1 || day > DaysInMonth(year, month)) return;
    *first = *last = PackDate(year, month, day);
}

}  // namespace

PackedDate ArchiveDateOfName(const char* name)
{
    PackedDate first, last;
    ArchivePeriodOfName(name, &first, &last);
    return last;
}

PackedDate ArchiveFirstDateOfName(const char* name)
{
    PackedDate first, last;
    ArchivePeriodOfName(name, &first, &last);
    return first;
}

void NoteRefusedRows(PriceRowFault fault, int32_t count, PackedDate date, const char* source)
{
    const int kind = static_cast<int>(fault);
    if (count <= 0 || kind <= 0 || kind >= kPriceRowFaultKinds) return;
    std::lock_guard<std::mutex> hold(s_tallyLock);
    // Only the first refusal since the tally was last taken leaves its fault, date and source;
    // later ones just add to the counts. The test must come before count is raised.
    if (s_tally.count == 0) {
        s_tally.firstFault = fault;
        s_tally.firstDate = date;
        snprintf(s_tally.firstSource, sizeof s_tally.firstSource, "%s", source ? source : "");
    }
    s_tally.count += count;
    s_tally.byFault[kind] += count;
}

void NoteRefusedRow(PriceRowFault fault, PackedDate date, const char* source)
{
    NoteRefusedRows(fault, 1, date, source);
}

void NoteRefusedStockRows(PriceRowFault fault, int32_t count, PackedDate date, PackedStockCode code)
{
    // Builds a source such as "DAY\1050": four characters of prefix, then the code from index 4,
    // cut at index 8 to four characters.
    char source[16] = "DAY\\";
    StockCodeToBuffer(code, source + 4);
    source[8] = 0;
    NoteRefusedRows(fault, count, date, source);
}

// True means the bar was refused and is already in the tally, so the caller must not count it
// again.
bool RefuseImpossibleBar(const DailyBar& bar, PackedDate latestDate, PackedStockCode code)
{
    const PriceRowFault fault = CheckDailyBar(bar, latestDate);
    if (fault == PriceRowFault::None) return false;
    NoteRefusedStockRows(fault, 1, bar.date, code);
    return true;
}

RefusedRowTally TakeRefusedRows()
{
    // Copying and clearing under one lock keeps a refusal from another thread from being lost
    // between the two steps.
    std::lock_guard<std::mutex> hold(s_tallyLock);
    const RefusedRowTally taken = s_tally;
    s_tally = RefusedRowTally{};
    return taken;
}

const char* PriceRowFaultName(PriceRowFault fault)
{
    switch (fault) {
    case PriceRowFault::NegativeVolume: return kTextRowFaultNegativeVolume;
    case PriceRowFault::PriceOutOfRange: return kTextRowFaultPriceOutOfRange;
    case PriceRowFault::HighLowOrder: return kTextRowFaultHighLowOrder;
    case PriceRowFault::NoDate: return kTextRowFaultNoDate;
    case PriceRowFault::FutureDate: return kTextRowFaultFutureDate;
    case PriceRowFault::NoTime: return kTextRowFaultNoTime;
    case PriceRowFault::SplitRatio: return kTextRowFaultSplitRatio;
    case PriceRowFault::OtherDate: return kTextRowFaultOtherDate;
    case PriceRowFault::Duplicate: return kTextRowFaultDuplicate;
    default: return "";
    }
}

void FormatRefusedRowCounts(const RefusedRowTally& tally, char* out, size_t size)
{
    if (!out || size == 0) return;
    out[0] = 0;
    size_t used = 0;
    // Starts at 1 because 0 is no fault. snprintf returns the length the full text needed, so
    // after a cut used reaches or passes size; the loop must end there, or size - used would wrap
    // to a huge number.
    for (int kind = 1; kind < kPriceRowFaultKinds && used < size; ++kind) {
        if (tally.byFault[kind] <= 0) continue;
        const int wrote = snprintf(out + used, size - used, "%s%s %d", used ? ", " : "",
                                   PriceRowFaultName(static_cast<PriceRowFault>(kind)), tally.byFault[kind]);
        if (wrote < 0) break;
        used += static_cast<size_t>(wrote);
    }
}

int64_t ByteOrderMarkLength(const char* text, int64_t length)
{
    return text && length >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
}

bool LooksLikeUtf16(const char* text, int64_t length)
{
    if (!text || length < 2) return false;
    const unsigned char first = static_cast<unsigned char>(text[0]), second = static_cast<unsigned char>(text[1]);
    if ((first == 0xFF && second == 0xFE) || (first == 0xFE && second == 0xFF)) return true;
    // Text of the program's kinds holds no NUL; UTF-16 of ASCII holds one
    // in every other byte.
    const int64_t probe = length < 64 ? length : 64;
    return memchr(text, 0, static_cast<size_t>(probe)) != nullptr;
}
