// Numbers as the charts, lists and sheets show them: comma groups of three
// digits ("1,234,567"), a minus sign in front of negative values. Every
// function writes a zero-terminated text into a buffer of the given size
// and returns its length; a text that does not fit leaves the buffer empty
// and returns 0, so that a cut number is never shown.
#pragma once

#include <cstddef>
#include <cstdint>

// Room for any 32-bit value with a sign and a prefix ("-\2,147,483,648").
constexpr size_t kThousandsTextBytes = 20;
// Room for any double: 309 digits of the largest, 102 commas and the sign.
constexpr size_t kDoubleThousandsTextBytes = 420;

// "999", "1,000", "-1,234,567"; the most negative value gives
// "-2,147,483,648".
int FormatThousands(int32_t value, char* out, size_t size);
// The same behind a backslash, the yen sign of the Shift-JIS fonts:
// "\1,234", "-\1,234".
int FormatYenThousands(int32_t value, char* out, size_t size);
// FormatThousands with "+" in front of values that are not negative: "+0",
// "+1,234", "-1,234".
int FormatSignedThousands(int32_t value, char* out, size_t size);
// Thousands groups of a 64-bit value: "-1,234,567,890,123"; the most
// negative value too. A text that does not fit leaves the buffer empty.
void FormatThousands64(int64_t value, char* out, size_t size);
// The value rounded to a whole number ("%.0f") and grouped: "1,234,567";
// a value that rounds to zero gives "0", never "-0". NaN and infinities
// give an empty text.
int FormatDoubleThousands(double value, char* out, size_t size);

// Every text of a double with a fixed number of decimals goes through here.
// "%.*f" of the value with that many decimals (0..9), and "+" in front of a
// value that is not negative when plusSign is set. A value that rounds to
// zero at those decimals is written as zero, never with a minus sign:
// -0.004 gives "0.00" (or "+0.00"), -0.0 gives "0". NaN and infinities are
// written as printf writes them. A text that does not fit leaves the buffer
// empty and returns 0.
int FormatFixedDecimals(double value, int decimals, bool plusSign, char* out, size_t size);

template <size_t N> int FormatThousands(int32_t value, char (&out)[N]) { return FormatThousands(value, out, N); }
template <size_t N> int FormatYenThousands(int32_t value, char (&out)[N]) { return FormatYenThousands(value, out, N); }
template <size_t N> int FormatSignedThousands(int32_t value, char (&out)[N]) { return FormatSignedThousands(value, out, N); }
template <size_t N> int FormatDoubleThousands(double value, char (&out)[N]) { return FormatDoubleThousands(value, out, N); }
template <size_t N> int FormatFixedDecimals(double value, int decimals, bool plusSign, char (&out)[N])
{
    return FormatFixedDecimals(value, decimals, plusSign, out, N);
}

// The width in pixels of a text of length bytes (code page 932) as it would
// be drawn; the Windows code measures with a device context's font.
using MeasureTextWidth = int (*)(const char* text, int length, void* context);

// The words that stand for thousands, millions and hundred millions behind
// a shortened value ("千", "百万" and "億" of the program's word table, code
// page 932); a null word is a step not taken.
struct ThousandsUnitWords {
    const char* thousands;
    const char* millions;
    const char* hundredMillions;
};

// FormatThousands of the value; when that is wider than width, the value
// in thousands followed by the thousands word ("12,345千"); when that is
// still wider, the value in millions with the millions word ("12百万"), and
// then in hundred millions. Divisions truncate toward zero; the last step
// is kept even when it is still too wide.
int FormatThousandsToFit(int64_t value, char* out, size_t size, int width, const ThousandsUnitWords& words,
                         MeasureTextWidth measure, void* context);

// The shortening FormatThousandsToFit takes, as a step: 0 whole shares,
// 1 thousands, 2 millions, 3 hundred millions (a step without its word is
// never taken). Labels that are read side by side, such as a scale's, take
// the step of their widest value and are all written in it.
constexpr int kThousandsSteps = 4;
int ThousandsStepToFit(int64_t value, int width, const ThousandsUnitWords& words, MeasureTextWidth measure,
                       void* context);
int FormatThousandsInStep(int64_t value, int step, char* out, size_t size, const ThousandsUnitWords& words);
// What one value of a step stands for: 1, 1,000, 1,000,000 or 100,000,000.
int64_t ThousandsStepDivisor(int step);

// Hundredths (prices and values kept x 100) as "%d.%02d", the minus kept for
// values between -1 and 0 ("-0.50" for -50); the length written, or 0 when
// it did not fit.
constexpr size_t kHundredthsTextBytes = 16;      // "-21474836.48" and the terminator
int FormatHundredths(int32_t value, char* out, size_t size);
template <size_t N> int FormatHundredths(int32_t value, char (&out)[N]) { return FormatHundredths(value, out, N); }
// The same for 64-bit values (no limit on the length but size).
void FormatHundredths64(int64_t value, char* out, size_t size);
