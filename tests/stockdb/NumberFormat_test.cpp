// The thousands-grouped number texts: exact texts for each size class and
// sign, the extremes of the 32-bit range, doubles up to the largest and the
// non-numbers, buffers too small for the text, and the shortening to fit.
#include "stockdb/NumberFormat.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace {

// The magnitude of this value is one more than kMax, so it can't be negated in 32 bits. The rows
// for kMin and kMin + 1 cover both sides of that edge.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

struct IntCase {
    int32_t value;
    const char* grouped;   // FormatThousands
    const char* yen;       // FormatYenThousands
    const char* sign;      // FormatSignedThousands
};

// The backslash is the single byte that code page 932 fonts show as a yen sign, and the minus goes
// before it. Zero counts as positive and takes a plus. Rows such as 1,001 and 1,002,003,004 check
// that inner groups keep their leading zeros, and 999 beside 1,000 checks where the first comma
// appears.
const IntCase kIntCases[] = {
    {0, "0", "\\0", "+0"},
    {999, "999", "\\999", "+999"},
    {1000, "1,000", "\\1,000", "+1,000"},
    {1001, "1,001", "\\1,001", "+1,001"},
    {-1, "-1", "-\\1", "-1"},
    {-999, "-999", "-\\999", "-999"},
    {-1000, "-1,000", "-\\1,000", "-1,000"},
    {999999, "999,999", "\\999,999", "+999,999"},
    {1000000, "1,000,000", "\\1,000,000", "+1,000,000"},
    {1000001, "1,000,001", "\\1,000,001", "+1,000,001"},
    {-1234567, "-1,234,567", "-\\1,234,567", "-1,234,567"},
    {999999999, "999,999,999", "\\999,999,999", "+999,999,999"},
    {1000000000, "1,000,000,000", "\\1,000,000,000", "+1,000,000,000"},
    {1002003004, "1,002,003,004", "\\1,002,003,004", "+1,002,003,004"},
    {kMax, "2,147,483,647", "\\2,147,483,647", "+2,147,483,647"},
    {kMin, "-2,147,483,648", "-\\2,147,483,648", "-2,147,483,648"},
    {kMin + 1, "-2,147,483,647", "-\\2,147,483,647", "-2,147,483,647"},
};

TEST(FormatThousands, GivesTheGroupedTextOfEverySizeAndSign)
{
    for (const IntCase& row : kIntCases) {
        SCOPED_TRACE(row.value);
        // All three formatters write to this one buffer in turn, so a shorter text must end with
        // its own terminator or the tail of the longer one before it would show.
        char out[kThousandsTextBytes];
        EXPECT_EQ(FormatThousands(row.value, out), static_cast<int>(strlen(row.grouped)));
        EXPECT_STREQ(out, row.grouped);
        EXPECT_EQ(FormatYenThousands(row.value, out), static_cast<int>(strlen(row.yen)));
        EXPECT_STREQ(out, row.yen);
        EXPECT_EQ(FormatSignedThousands(row.value, out), static_cast<int>(strlen(row.sign)));
        EXPECT_STREQ(out, row.sign);
    }
}

TEST(FormatThousands, ATextThatDoesNotFitLeavesTheBufferEmpty)
{
    // "1,234,567" needs 10 bytes with its terminator.
    char exact[10];
    // Nine characters and the terminator fill the buffer exactly; the returned length leaves the
    // terminator out.
    EXPECT_EQ(FormatThousands(1234567, exact, sizeof exact), 9);
    EXPECT_STREQ(exact, "1,234,567");
    char shortBuffer[9];
    // The buffer starts without a terminator, so the empty text checked below can only come from
    // the failed call itself.
    memset(shortBuffer, 'x', sizeof shortBuffer);
    EXPECT_EQ(FormatThousands(1234567, shortBuffer, sizeof shortBuffer), 0);
    EXPECT_STREQ(shortBuffer, "");
    // "-\1" takes three characters and a terminator, four bytes against the two offered.
    EXPECT_EQ(FormatYenThousands(-1, shortBuffer, 2), 0);
    // With a size of 0 there is no room even for the terminator, so nothing may be written. That
    // is also why a null buffer is accepted with size 0.
    EXPECT_EQ(FormatSignedThousands(5, shortBuffer, 0), 0);
    EXPECT_EQ(FormatThousands(5, nullptr, 0), 0);
}

struct DoubleCase {
    double value;
    const char* text;
};

TEST(FormatDoubleThousands, RoundsToWholeNumbersAndGroups)
{
    // Rounding comes before grouping and before the sign: 999.6 becomes 1000 and gains a comma,
    // and -0.4 becomes zero and loses its minus. The value 1e20 lies beyond the 64-bit integers,
    // whose limit is about 9.2e18, so the digits can't be taken by way of an integer conversion.
    const DoubleCase cases[] = {
        {0.0, "0"},
        {1234567.0, "1,234,567"},
        {-0.4, "0"},
        {-0.0, "0"},
        {-0.5, "0"},   // half to even, as "%.0f" rounds
        {-0.6, "-1"},
        {0.4, "0"},
        {999.6, "1,000"},
        {-999.6, "-1,000"},
        {123.0, "123"},
        {1234.0, "1,234"},
        {-123456.0, "-123,456"},
        {4294967296.0, "4,294,967,296"},
        {1e20, "100,000,000,000,000,000,000"},
    };
    for (const DoubleCase& row : cases) {
        SCOPED_TRACE(row.text);
        char out[64];
        EXPECT_EQ(FormatDoubleThousands(row.value, out), static_cast<int>(strlen(row.text)));
        EXPECT_STREQ(out, row.text);
    }
}

TEST(FormatDoubleThousands, TheLargestDoublesFitTheirBufferAndNonNumbersGiveNothing)
{
    // The longest text is a minus, 309 digits and 102 commas, so with the terminator the constant
    // must be at least 413.
    char out[kDoubleThousandsTextBytes];
    // 309 digits in 103 groups.
    EXPECT_EQ(FormatDoubleThousands(DBL_MAX, out), 309 + 102);
    EXPECT_EQ(strncmp(out, "179,769,313,486,231,570,", 24), 0);
    EXPECT_EQ(FormatDoubleThousands(-DBL_MAX, out), 1 + 309 + 102);
    EXPECT_EQ(out[0], '-');
    for (double strange : {std::nan(""), -std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        memset(out, 'x', sizeof out);
        EXPECT_EQ(FormatDoubleThousands(strange, out), 0);
        EXPECT_STREQ(out, "");
    }
    // Eight bytes hold "123,456" with its terminator and no more; 1e300 would need 301 digits and
    // 100 commas.
    char small[8];
    memset(small, 'x', sizeof small);
    EXPECT_EQ(FormatDoubleThousands(1e300, small), 0);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(FormatDoubleThousands(1234567.0, small), 0);   // needs 10 bytes
    EXPECT_EQ(FormatDoubleThousands(123456.0, small), 7);
    EXPECT_STREQ(small, "123,456");
}

struct FixedCase {
    double value;
    int decimals;
    bool plusSign;
    const char* text;
};

// A value that rounds to zero is zero: no text ever shows "-0", "-0.0" or
// "-0.00", whatever the decimals and the sign asked for.
TEST(FormatFixedDecimals, NeverWritesANegativeZero)
{
    const double nan = std::nan("");
    // The sign is settled after rounding: -0.004 at two decimals is zero and can even take a plus,
    // while -0.005001 lies just past the half and stays -0.01. The double nearest to 0.05 is
    // slightly above it, so -0.05 gives -0.1. There are no commas in these texts, and a plus asked
    // for is not put before "nan".
    const FixedCase cases[] = {
        {-0.004, 2, false, "0.00"},
        {-0.004, 2, true, "+0.00"},
        {-0.0, 2, true, "+0.00"},
        {-0.0, 0, false, "0"},
        {-0.04, 1, false, "0.0"},
        {-0.4, 0, false, "0"},
        {-0.005001, 2, true, "-0.01"},
        {-0.05, 1, false, "-0.1"},
        {-1.5, 2, true, "-1.50"},
        {1.5, 2, true, "+1.50"},
        {0.0, 2, true, "+0.00"},
        {-1234.567, 2, false, "-1234.57"},
        {-HUGE_VAL, 2, true, "-inf"},
        {HUGE_VAL, 1, true, "+inf"},
        {nan, 2, true, "nan"},
    };
    for (const FixedCase& row : cases) {
        // Several rows share the same value or the same text, so the trace names all three inputs.
        SCOPED_TRACE(testing::Message() << row.value << " decimals " << row.decimals << " plus " << row.plusSign);
        char out[32];
        EXPECT_EQ(FormatFixedDecimals(row.value, row.decimals, row.plusSign, out), static_cast<int>(strlen(row.text)));
        EXPECT_STREQ(out, row.text);
    }
    char small[5];
    EXPECT_EQ(FormatFixedDecimals(-12.345, 2, false, small), 0);   // needs 7 bytes
    EXPECT_STREQ(small, "");
}

// Ten pixels per byte.
int TenPixelsPerByte(const char*, int length, void* context)
{
    // The context counts the measurements, which the first test below limits. The width depends on
    // the byte count alone, so the expected switching points can be worked out by hand.
    ++*static_cast<int*>(context);
    return 10 * length;
}

struct FitCase {
    int64_t value;
    int width;
    const char* text;
};

TEST(FormatThousandsToFit, ShortensToThousandsThenMillions)
{
    // The null third word leaves out the hundred-millions step, so the millions text ends the
    // shortening.
    const ThousandsUnitWords words = {"K", "M", nullptr};
    // A text fits when its width equals the limit: "12,345,678" is 10 bytes or 100 pixels and
    // stays at 100, but at 99 gives way to "12,345K", which lasts down to 70. Units are cut off,
    // not rounded: 2,147,483,648 shows as 2,147,483K. The text "-2,147M" needs 70 pixels and is
    // still given for 60.
    const FitCase cases[] = {
        {12345678, 100, "12,345,678"},   // fits as it is
        {12345678, 99, "12,345K"},
        {12345678, 70, "12,345K"},
        {12345678, 69, "12M"},
        {12345678, 5, "12M"},            // the millions text is the last resort
        {-12345678, 80, "-12,345K"},
        {-12345678, 79, "-12M"},
        {999, 0, "0M"},
        {kMin, 130, "-2,147,483K"},
        {kMin, 60, "-2,147M"},
    };
    for (const FitCase& row : cases) {
        SCOPED_TRACE(row.text);
        char out[kThousandsTextBytes + 8];
        int measured = 0;
        EXPECT_EQ(FormatThousandsToFit(row.value, out, sizeof out, row.width, words, TenPixelsPerByte, &measured),
                  static_cast<int>(strlen(row.text)));
        EXPECT_STREQ(out, row.text);
        // One measurement each for the full, the thousands and the millions text is the most
        // allowed.
        EXPECT_LE(measured, 3);
    }
}

TEST(FormatThousandsToFit, SixtyFourBitValuesShortenToHundredMillions)
{
    // The third word stands for 100,000,000, not the next factor of a thousand: 12,345,678,901,234
    // gives 123,456O.
    const ThousandsUnitWords words = {"K", "M", "O"};
    const FitCase cases[] = {
        {12345678901234LL, 200, "12,345,678,901,234"},
        {12345678901234LL, 150, "12,345,678,901K"},
        {12345678901234LL, 110, "12,345,678M"},
        {12345678901234LL, 100, "123,456O"},
        {INT64_MIN, 300, "-9,223,372,036,854,775,808"},
    };
    for (const FitCase& row : cases) {
        SCOPED_TRACE(row.text);
        // The longest text here, the smallest 64-bit value, takes 26 bytes and a terminator.
        char out[40];
        int measured = 0;
        FormatThousandsToFit(row.value, out, sizeof out, row.width, words, TenPixelsPerByte, &measured);
        EXPECT_STREQ(out, row.text);
    }
}

}  // namespace
