/*
 * Checks the fields of a raw record against a table of rules and can overwrite failing ones from a
 * defaults record. Numeric and date elements are located by offset and width, widened to 64 bits
 * and tested one at a time, while a text is tested as one field. Finding and repairing share these
 * tests, so they agree on what is valid. No state is kept between calls.
 */
#include "stockdb/ImageFieldRules.h"

#include "stockdb/Codes.h"

#include <cstring>

namespace {

constexpr int kFirstYear = 1900;
constexpr int kLastYear = 2999;

size_t WidthOf(FieldType type)
{
    switch (type) {
    case FieldType::U8: return 1;
    case FieldType::I16:
    case FieldType::U16: return 2;
    case FieldType::I32:
    case FieldType::U32: return 4;
    }
    return 1;
}

// An element as it lies in the record, which need not be aligned.
template <typename Element>
int64_t ReadAs(const uint8_t* at)
{
    Element value;
    memcpy(&value, at, sizeof value);
    return value;
}

// Widening keeps the sign of the type: bytes FF FF give -1 as I16 but 65535 as U16, so a rule's
// bounds must suit its type.
int64_t ReadElement(const uint8_t* at, FieldType type)
{
    switch (type) {
    case FieldType::U8: return *at;
    case FieldType::I16: return ReadAs<int16_t>(at);
    case FieldType::U16: return ReadAs<uint16_t>(at);
    case FieldType::I32: return ReadAs<int32_t>(at);
    case FieldType::U32: return ReadAs<uint32_t>(at);
    }
    return 0;
}

bool IsListed(const FieldRule& rule, int64_t value)
{
    // All four slots are compared, so a rule with fewer values must repeat one; a slot left at 0
    // would let 0 pass.
    for (int64_t listed : rule.listed)
        if (listed == value) return true;
    return false;
}

bool IsValueValid(const FieldRule& rule, int64_t value)
{
    switch (rule.test) {
    case FieldTest::Range: return (value >= rule.low && value <= rule.high) || (rule.hasExtra && value == rule.extra);
    case FieldTest::OneOf: return IsListed(rule, value);
    case FieldTest::Date: return IsDateOrZero(static_cast<uint32_t>(value));
    // Text is judged over the whole field; IsFieldValid and RepairFields branch off before
    // reaching this case.
    case FieldTest::Text: return true;
    }
    return false;
}

const uint8_t* ElementAt(const void* record, const FieldRule& rule, int element)
{
    return static_cast<const uint8_t*>(record) + rule.offset + static_cast<size_t>(element) * WidthOf(rule.type);
}

bool IsElementValid(const void* record, const FieldRule& rule, int element)
{
    return IsValueValid(rule, ReadElement(ElementAt(record, rule, element), rule.type));
}

bool IsTextFieldValid(const void* record, const FieldRule& rule)
{
    return IsEndedCleanText(reinterpret_cast<const char*>(ElementAt(record, rule, 0)), static_cast<size_t>(rule.count));
}

}  // namespace

bool IsDateOrZero(uint32_t date)
{
    if (date == 0) return true;
    const int year = DateYear(date), month = DateMonth(date), day = DateDay(date);
    // The month must be checked before it indexes kDays below.
    if (year < kFirstYear || year > kLastYear || month < 1 || month > 12 || day < 1) return false;
    static const int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 1900 divides by 100 but not by 400, so its February ends on the 28th; 2000 has a 29th.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= (month == 2 && !leap ? 28 : kDays[month - 1]);
}

bool IsEndedCleanText(const char* text, size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i) {
        const uint8_t c = static_cast<uint8_t>(text[i]);
        if (c == 0) return true;
        if (c < 0x20 || c == 0x7F) return false;
    }
    // No zero was found within the field, which also covers a size of 0.
    return false;
}

bool IsFieldValid(const void* record, const FieldRule& rule)
{
    if (rule.test == FieldTest::Text) return IsTextFieldValid(record, rule);
    for (int element = 0; element < rule.count; ++element)
        if (!IsElementValid(record, rule, element)) return false;
    return true;
}

const FieldRule* FindFieldFault(const void* record, const FieldRule* rules, int count)
{
    for (int i = 0; i < count; ++i)
        if (!IsFieldValid(record, rules[i])) return &rules[i];
    return nullptr;
}

// Both records must share the layout the rules describe. Default values are copied without being
// tested, and bytes that no rule covers stay as they are.
int RepairFields(void* record, const void* defaults, const FieldRule* rules, int count)
{
    int taken = 0;
    uint8_t* bytes = static_cast<uint8_t*>(record);
    const uint8_t* fallback = static_cast<const uint8_t*>(defaults);
    for (int i = 0; i < count; ++i) {
        const FieldRule& rule = rules[i];
        if (rule.test == FieldTest::Text) {
            if (IsTextFieldValid(record, rule)) continue;
            memcpy(bytes + rule.offset, fallback + rule.offset, static_cast<size_t>(rule.count));
            ++taken;
            continue;
        }
        const size_t width = WidthOf(rule.type);
        for (int element = 0; element < rule.count; ++element) {
            if (IsElementValid(record, rule, element)) continue;
            const size_t at = rule.offset + static_cast<size_t>(element) * width;
            // With a U16 field at offset 10 and only element 1 failing, bytes 12 and 13 are
            // replaced and its neighbours survive.
            memcpy(bytes + at, fallback + at, width);
            ++taken;
        }
    }
    return taken;
}
