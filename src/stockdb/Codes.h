// Packed stock codes and dates, the two value types every table and file uses.
#pragma once

#include <cstdint>

// Four ASCII characters, the first in the top byte ("7203" = 0x37323033).
// Compared as signed 32-bit integers. A value below the packed "0000" is an
// old numeric code (the plain number 7203).
using PackedStockCode = uint32_t;
// year << 16 | month << 8 | day; 0 = no date. Times of day pack the same way.
using PackedDate = uint32_t;

constexpr PackedStockCode PackCode(char a, char b, char c, char d)
{
    return static_cast<PackedStockCode>(static_cast<uint8_t>(a)) << 24 |
           static_cast<PackedStockCode>(static_cast<uint8_t>(b)) << 16 |
           static_cast<PackedStockCode>(static_cast<uint8_t>(c)) << 8 | static_cast<uint8_t>(d);
}
constexpr PackedStockCode kLowestStockCode = PackCode('0', '0', '0', '0');
constexpr PackedStockCode kHighestStockCode = PackCode('Z', 'Z', 'Z', 'Z');
// The main index: the trading calendar of the market and the chart shown for unknown codes.
constexpr PackedStockCode kReferenceIndexCode = PackCode('1', '0', '0', '1');

// The index codes "1001".."109Z" (the reference indices and the sector
// indices): their master records carry the index market and listed bit.
constexpr PackedStockCode kFirstIndexCode = PackCode('1', '0', '0', '1');
constexpr PackedStockCode kLastIndexCode = PackCode('1', '0', '9', 'Z');
constexpr int16_t kIndexRecordMarket = 6;
constexpr uint16_t kIndexRecordListedBits = 0x80;

constexpr PackedDate PackDate(int year, int month, int day)
{
    return static_cast<PackedDate>(year) << 16 | static_cast<PackedDate>(month) << 8 | static_cast<PackedDate>(day);
}
constexpr int DateYear(PackedDate date) { return static_cast<int>(date >> 16); }
constexpr int DateMonth(PackedDate date) { return static_cast<int>(date >> 8 & 0xff); }
constexpr int DateDay(PackedDate date) { return static_cast<int>(date & 0xff); }

// Signed comparison, the order of the stock table: <0, 0, >0.
inline int CompareStockCodes(PackedStockCode a, PackedStockCode b)
{
    int32_t left = static_cast<int32_t>(a), right = static_cast<int32_t>(b);
    return left < right ? -1 : (left > right ? 1 : 0);
}
inline bool IsOldNumericCode(PackedStockCode code)
{
    return static_cast<int32_t>(code) < static_cast<int32_t>(kLowestStockCode);
}
// "0000".."ZZZZ", both inclusive.
inline bool IsStockCodeInRange(PackedStockCode code)
{
    return !IsOldNumericCode(code) && static_cast<int32_t>(code) <= static_cast<int32_t>(kHighestStockCode);
}

// Packs the first four bytes of the text; 0 for a null pointer. No validation.
PackedStockCode TextToStockCode(const char* text);
// The four characters and a terminating zero in a buffer of the calling
// thread; the next call on the same thread overwrites it.
const char* StockCodeToText(PackedStockCode code);
// Writes the four characters and a zero into out (room for 5 bytes).
void StockCodeToBuffer(PackedStockCode code, char out[5]);
// Below 10000: "%04d" packed; else unchanged.
PackedStockCode NumberToStockCode(uint32_t number);
// Converts an old numeric code, leaves any other code as it is.
inline PackedStockCode NormalizeStockCode(PackedStockCode code)
{
    return IsOldNumericCode(code) ? NumberToStockCode(code) : code;
}

inline bool IsIndexRangeCode(PackedStockCode code)
{
    return CompareStockCodes(code, kFirstIndexCode) >= 0 && CompareStockCodes(code, kLastIndexCode) <= 0;
}

bool IsDigitChar(int c);
bool IsCodeChar(int c);   // '0'..'Z', the punctuation between '9' and 'A' too

PackedDate GetTodayPacked();
void GetTodayYmd(int* year, int* month, int* day);
