// The one check that every path bringing prices or splits in applies
// before it stores anything: the data services' archives and CSV, the
// broker's replies, the spreadsheet link's quotes and the split list. A
// row that cannot be a price is refused and counted; the run tells the
// count once at its end (RefusedRowTally) instead of once per row.
#pragma once

#include "stockdb/Codes.h"
#include "stockdb/PriceSeries.h"

#include <cstddef>
#include <cstdint>

// Why a row was refused. The order is that of the tally's counts.
enum class PriceRowFault : int32_t {
    None = 0,
    NegativeVolume,    // a volume below zero
    PriceOutOfRange,   // a negative price, or one beyond kHighestPossiblePrice (an overflow)
    HighLowOrder,      // high below low, open or close; low above them
    NoDate,            // no calendar day
    FutureDate,        // after the source's own date or today
    NoTime,            // a time of day that is none ("99:99:99")
    SplitRatio,        // a split ratio that no split has
    OtherDate,         // before the first day of the source's own period (a day archive's other days)
    Duplicate,         // a second row of one code and day from one source: neither is taken
    Count
};
constexpr int kPriceRowFaultKinds = static_cast<int>(PriceRowFault::Count);

// No listed share nor index has traded near this; numbers that overflowed
// (2^31 - 1 from a saturated parse, 40 digits) land above it.
constexpr int32_t kHighestPossiblePrice = 99999999;
// A volume that reached the 32-bit limit overflowed on the way.
constexpr int32_t kHighestPossibleVolume = INT32_MAX - 1;

// A price of 0 stands for "none" (no trade yet, no open), so the order of
// high and low is checked only among the prices that are there.
// latestDate: the newest date the source can hold (LatestPossibleDate).
PriceRowFault CheckDailyBar(const DailyBar& bar, PackedDate latestDate);
// Hours 0..23, minutes and seconds 0..59.
PriceRowFault CheckTimeOfDay(int hour, int minute, int second);
// The newest date a source dated sourceDate can hold: that date, but never
// after today; 0 (a source without a date) gives today.
PackedDate LatestPossibleDate(PackedDate sourceDate);
// A price archive's date from its name: "yyyymmdd..." that day,
// "yyyymm..." the month's last day; 0 for any other name.
PackedDate ArchiveDateOfName(const char* name);
// The first day an archive of that name may hold: "yyyymmdd..." that day,
// "yyyymm..." the month's first day; 0 for any other name.
PackedDate ArchiveFirstDateOfName(const char* name);

// CheckDailyBar, and a bar that fails it noted (NoteRefusedRow, the source
// "DAY\<code>"): true when the bar is refused.
bool RefuseImpossibleBar(const DailyBar& bar, PackedDate latestDate, PackedStockCode code);
// Rows of one stock refused by a reader before they became bars (source "DAY\<code>").
void NoteRefusedStockRows(PriceRowFault fault, int32_t count, PackedDate date, PackedStockCode code);

// The refused rows of the run so far, whatever thread refused them.
struct RefusedRowTally {
    int32_t count;
    int32_t byFault[kPriceRowFaultKinds];
    PriceRowFault firstFault;
    PackedDate firstDate;
    char firstSource[64];   // where the first refused row came from
};
void NoteRefusedRow(PriceRowFault fault, PackedDate date, const char* source);
void NoteRefusedRows(PriceRowFault fault, int32_t count, PackedDate date, const char* source);
// The tally, emptied for the next run.
RefusedRowTally TakeRefusedRows();
// "負の出来高 2, 未来の日付 1" for the counts that are not 0.
void FormatRefusedRowCounts(const RefusedRowTally& tally, char* out, size_t size);
// The name of one fault.
const char* PriceRowFaultName(PriceRowFault fault);

// A UTF-8 byte-order mark at the start of a text: its length (3), else 0.
int64_t ByteOrderMarkLength(const char* text, int64_t length);
// A text in UTF-16 (its byte-order mark, or NUL bytes among the first
// ones), which no reader of the program's texts can read.
bool LooksLikeUtf16(const char* text, int64_t length);
