// Field-by-field checks of the fixed-size images the program keeps whole on
// disk (the settings images). Each rule names a field by its offset in a
// record, its type and count, and the values it may hold; a field that
// fails takes the bytes of the same field of a defaults record. The rules
// are tables, one row per field, so that the accepted values of every field
// stand in one place.
#pragma once

#include <cstddef>
#include <cstdint>

enum class FieldType : uint8_t { U8, I16, U16, I32, U32 };

enum class FieldTest : uint8_t {
    Range,   // low..high, and extra when hasExtra (a value that stands for "not set")
    OneOf,   // one of the listed values
    Date,    // 0 (no date) or a day of the calendar
    Text,    // a zero inside the field and no control character before it
};

constexpr int kMaxListedValues = 4;

struct FieldRule {
    const char* name;
    size_t offset;       // of the first element, from the record's start
    FieldType type;      // Text: U8, the field's bytes in count
    int count;           // elements one after another
    FieldTest test;
    int64_t low, high;
    bool hasExtra;
    int64_t extra;
    int64_t listed[kMaxListedValues];
};

constexpr FieldRule RangeRule(const char* name, size_t offset, FieldType type, int64_t low, int64_t high, int count = 1)
{
    return FieldRule{name, offset, type, count, FieldTest::Range, low, high, false, 0, {}};
}
// low..high, or the one value extra.
constexpr FieldRule RangeOrRule(const char* name, size_t offset, FieldType type, int64_t low, int64_t high, int64_t extra,
                                int count = 1)
{
    return FieldRule{name, offset, type, count, FieldTest::Range, low, high, true, extra, {}};
}
// A switch: 0 off, 1 on.
constexpr FieldRule FlagRule(const char* name, size_t offset, FieldType type, int count = 1)
{
    return RangeRule(name, offset, type, 0, 1, count);
}
constexpr FieldRule OneOfRule(const char* name, size_t offset, FieldType type, int64_t a, int64_t b, int64_t c, int64_t d)
{
    return FieldRule{name, offset, type, 1, FieldTest::OneOf, 0, 0, false, 0, {a, b, c, d}};
}
constexpr FieldRule DateRule(const char* name, size_t offset)
{
    return FieldRule{name, offset, FieldType::U32, 1, FieldTest::Date, 0, 0, false, 0, {}};
}
constexpr FieldRule TextRule(const char* name, size_t offset, size_t bytes)
{
    return FieldRule{name, offset, FieldType::U8, static_cast<int>(bytes), FieldTest::Text, 0, 0, false, 0, {}};
}

// 0, or year 1900..2999 with a month and a day that exist.
bool IsDateOrZero(uint32_t date);
// A zero within bytes, and no byte below 0x20 or 0x7F before it (code page
// 932 trail bytes are never in that range).
bool IsEndedCleanText(const char* text, size_t bytes);

// True when every element of the rule's field in the record passes.
bool IsFieldValid(const void* record, const FieldRule& rule);
// The first rule whose field fails, or null.
const FieldRule* FindFieldFault(const void* record, const FieldRule* rules, int count);
// Every element that fails takes the same element of defaults (a text its
// whole field). The number of elements taken.
int RepairFields(void* record, const void* defaults, const FieldRule* rules, int count);

template <size_t N>
const FieldRule* FindFieldFault(const void* record, const FieldRule (&rules)[N])
{
    return FindFieldFault(record, rules, static_cast<int>(N));
}
template <size_t N>
int RepairFields(void* record, const void* defaults, const FieldRule (&rules)[N])
{
    return RepairFields(record, defaults, rules, static_cast<int>(N));
}
