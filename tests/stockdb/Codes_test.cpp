// Packed stock codes and dates: the conversions every table and file relies on.
#include "observers/PlatformTestHooks.h"
#include "platform/Platform.h"
#include "stockdb/Codes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

namespace {

// The characters become bytes from the top down: '7' is 0x37, '2' is 0x32, '0' is 0x30 and '3' is
// 0x33. With the first character on top, comparing the numbers compares the texts.
TEST(PackedStockCode, TextPacksFirstCharacterIntoTopByte)
{
    EXPECT_EQ(TextToStockCode("7203"), 0x37323033u);
    EXPECT_EQ(TextToStockCode("7203"), PackCode('7', '2', '0', '3'));
    // Only the first four bytes count.
    EXPECT_EQ(TextToStockCode("72031"), 0x37323033u);
    // A three-character code leaves the low byte zero.
    EXPECT_EQ(TextToStockCode("I01"), 0x49303100u);
    // A null text is accepted and gives 0, which lies outside the valid range.
    EXPECT_EQ(TextToStockCode(nullptr), 0u);
}

TEST(PackedStockCode, TextRoundTrips)
{
    for (const char* text : {"7203", "1001", "0000", "ZZZZ", "I010", "13A0"})
        EXPECT_STREQ(StockCodeToText(TextToStockCode(text)), text);
    // The zero low byte of a three-character code becomes the end of the text.
    EXPECT_STREQ(StockCodeToText(TextToStockCode("I01")), "I01");

    // Four characters and the closing zero. The buffer is filled with 'x' first, so a missing zero
    // would not go unnoticed.
    char buffer[5];
    memset(buffer, 'x', sizeof buffer);
    StockCodeToBuffer(TextToStockCode("9984"), buffer);
    EXPECT_STREQ(buffer, "9984");
}

struct NumberCase {
    uint32_t number;
    PackedStockCode expected;
};

// Up to 9999 the number is written with four digits and packed, so 101 becomes "0101". Five digits
// do not fit into four bytes, so from 10000 on the number comes back as it was.
TEST(PackedStockCode, NumberToStockCodePadsFourDigitsAndKeepsLargerNumbers)
{
    const NumberCase cases[] = {
        {7203, TextToStockCode("7203")},
        {0, TextToStockCode("0000")},
        {1, TextToStockCode("0001")},
        {101, TextToStockCode("0101")},
        {9999, TextToStockCode("9999")},
        {10000, 10000},
        {12345, 12345},
        {99999, 99999},
    };
    for (const NumberCase& row : cases) EXPECT_EQ(NumberToStockCode(row.number), row.expected) << row.number;
}

// The number 7203 is 0x1C23, far below the packed "0000", 0x30303030, so the two forms cannot be
// confused. Packed codes pass through unchanged, which makes a second conversion harmless.
TEST(PackedStockCode, NormalizeConvertsOnlyOldNumericCodes)
{
    EXPECT_EQ(NormalizeStockCode(7203), TextToStockCode("7203"));
    EXPECT_EQ(NormalizeStockCode(TextToStockCode("7203")), TextToStockCode("7203"));
    EXPECT_EQ(NormalizeStockCode(TextToStockCode("I010")), TextToStockCode("I010"));
}

TEST(PackedStockCode, ComparedAsSignedIntegers)
{
    EXPECT_LT(CompareStockCodes(TextToStockCode("1001"), TextToStockCode("7203")), 0);
    // Letters rank above digits, as 'I' is 0x49 and '9' is 0x39.
    EXPECT_GT(CompareStockCodes(TextToStockCode("I010"), TextToStockCode("9999")), 0);
    EXPECT_EQ(CompareStockCodes(TextToStockCode("7203"), TextToStockCode("7203")), 0);
    // A value with the top bit set is negative, so it sorts below every code.
    EXPECT_LT(CompareStockCodes(0x80000000u, TextToStockCode("0000")), 0);
    // An old numeric code that was not converted sorts before the packed ones, so tables must not
    // mix the two forms.
    EXPECT_LT(CompareStockCodes(7203, TextToStockCode("0000")), 0);
}

TEST(PackedStockCode, ValidRangeIsZeroZeroZeroZeroToZZZZInclusive)
{
    EXPECT_TRUE(IsStockCodeInRange(TextToStockCode("0000")));
    EXPECT_TRUE(IsStockCodeInRange(TextToStockCode("ZZZZ")));
    EXPECT_TRUE(IsStockCodeInRange(TextToStockCode("7203")));
    // One below and one above the limits, to show that both ends belong to the range.
    EXPECT_FALSE(IsStockCodeInRange(TextToStockCode("0000") - 1));
    EXPECT_FALSE(IsStockCodeInRange(TextToStockCode("ZZZZ") + 1));
    // '[' is 0x5B, one above 'Z', so the value 0x5A5B3030 exceeds "ZZZZ", 0x5A5A5A5A, though its
    // first character is allowed.
    EXPECT_FALSE(IsStockCodeInRange(TextToStockCode("Z[00")));
    EXPECT_FALSE(IsStockCodeInRange(7203));
    EXPECT_FALSE(IsStockCodeInRange(0));
    EXPECT_FALSE(IsStockCodeInRange(0x80000000u));
    // The old numeric codes lie below the valid range, and "0000" is the first value that no
    // longer counts as one.
    EXPECT_TRUE(IsOldNumericCode(7203));
    EXPECT_FALSE(IsOldNumericCode(TextToStockCode("0000")));
}

struct CharCase {
    int c;
    bool digit;
    bool codeChar;
};

// A code character is any byte from '0' to 'Z', so the punctuation between '9' and 'A' counts as
// well. '/' and '[' are the neighbours just outside, and small letters and bytes above ASCII are
// refused.
TEST(CodeCharacters, DigitAndCodeCharacterClasses)
{
    const CharCase cases[] = {
        {'0', true, true},  {'9', true, true},   {':', false, true}, {';', false, true},
        {'@', false, true}, {'A', false, true},  {'Z', false, true}, {'/', false, false},
        {'[', false, false}, {'a', false, false}, {' ', false, false}, {0, false, false},
        {0x82, false, false},
    };
    for (const CharCase& row : cases) {
        EXPECT_EQ(IsDigitChar(row.c), row.digit) << row.c;
        EXPECT_EQ(IsCodeChar(row.c), row.codeChar) << row.c;
    }
}

TEST(PackedDateValue, PacksYearMonthDay)
{
    // The year takes the upper 16 bits, the month and the day one byte each: 2004 is 0x07D4, 2 is
    // 0x02 and 19 is 0x13.
    EXPECT_EQ(PackDate(2004, 2, 19), 0x07D40213u);
    EXPECT_EQ(DateYear(0x07D40213u), 2004);
    EXPECT_EQ(DateMonth(0x07D40213u), 2);
    EXPECT_EQ(DateDay(0x07D40213u), 19);
    // Dates compare as plain integers.
    EXPECT_LT(PackDate(2004, 12, 31), PackDate(2005, 1, 1));
    EXPECT_LT(PackDate(2004, 1, 31), PackDate(2004, 2, 1));
}

class TodayTest : public ::testing::Test {
protected:
    // Runs after a failed test too, so a fixed clock never reaches the tests that follow.
    void TearDown() override { g_platformTestHooks.clockOverride = false; }
};

TEST_F(TodayTest, TodayComesFromTheLocalClock)
{
    // Two seconds before midnight, where a shift between local and universal time would in many
    // zones give another day.
    g_platformTestHooks.clock = LocalTime{2004, 2, 19, 23, 59, 58, 4};
    g_platformTestHooks.clockOverride = true;
    EXPECT_EQ(GetTodayPacked(), 0x07D40213u);
    int year = 0, month = 0, day = 0;
    GetTodayYmd(&year, &month, &day);
    EXPECT_EQ(year, 2004);
    EXPECT_EQ(month, 2);
    EXPECT_EQ(day, 19);
}

// Refresh workers convert codes too: a thread's text must never be replaced
// by another thread's conversion between the call and the read.
TEST(PackedStockCode, TextBufferIsNotSharedBetweenThreads)
{
    // Both threads add to it, so it must be atomic; it is read after the joins.
    std::atomic<int> mismatches{0};
    // Holds the first thread back until the second exists, so that their loops overlap rather than
    // run one after the other.
    std::atomic<bool> go{false};
    auto convert = [&](const char* expected) {
        PackedStockCode code = TextToStockCode(expected);
        while (!go.load()) std::this_thread::yield();
        for (int i = 0; i < 200000; ++i) {
            const char* text = StockCodeToText(code);
            // Five bytes take in the closing zero. The text is read right after its conversion,
            // the moment in which a shared buffer would show the other thread's code.
            if (memcmp(text, expected, 5) != 0) ++mismatches;
        }
    };
    // The two codes differ in all four places, so even a partly overwritten text is noticed.
    std::thread first(convert, "1001");
    std::thread second(convert, "9984");
    go = true;
    first.join();
    second.join();
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
