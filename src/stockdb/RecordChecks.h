// The checks every loader of a table file makes on the fields of its
// records, so that a file of the right size but of other contents (random
// bytes, another program's file, a write cut short and padded) is found
// damaged instead of loading with its fields cleaned.
#pragma once

#include "stockdb/Codes.h"

#include <cstddef>
#include <cstdint>

// The years a stored date may have: four digits, as every text of a date shows.
constexpr int kFirstStoredYear = 1;
constexpr int kLastStoredYear = 9999;

// A packed code of four code characters ("0000".."ZZZZ").
bool IsStoredStockCode(PackedStockCode code);
// A date of the calendar (month 1..12, a day its month has) within the years above.
bool IsStoredDate(PackedDate date);
// The same, or 0 (no date).
bool IsStoredDateOrNone(PackedDate date);
// A zero within the field's bytes.
bool IsTerminatedText(const char* field, size_t bytes);
// 0 or 1.
inline bool IsStoredFlag(int32_t value) { return value == 0 || value == 1; }
inline bool IsWithin(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }
// No bit outside known.
inline bool HasOnlyKnownBits(uint32_t value, uint32_t known) { return (value & ~known) == 0; }
