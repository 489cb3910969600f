/*
 * Turns integers and doubles into display text in buffers the caller owns; no state is kept
 * between calls. The 32-bit functions split the magnitude arithmetically and meet in WriteGrouped,
 * while doubles and 64-bit values are printed as plain digits first and then copied with commas
 * inserted. Signs are handled apart from the magnitude, so the most negative integers need no
 * special case. The fitting functions try steps from full number to hundred millions, measuring
 * each candidate text through the caller's callback, and then format in the chosen step.
 */
#include "stockdb/NumberFormat.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The magnitude of a 32-bit value as unsigned: the most negative value has
// no positive twin in int32_t, so the negation is done in unsigned.
uint32_t Magnitude(int32_t value)
{
    return value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
}

// Accepts a null buffer or size 0, and returns 0 so that callers can hand its result straight on
// as the length.
int EmptyText(char* out, size_t size)
{
    if (out && size > 0) out[0] = 0;
    return 0;
}

// What snprintf wrote, held to the promise of the header: a text that did
// not fit leaves the buffer empty.
int KeepWhole(char* out, size_t size, int length)
{
    // snprintf returns the length the whole text needs, without the terminator, so a length equal
    // to size is already cut: "1,234" returns 5 and needs 6 bytes.
    if (length < 0 || static_cast<size_t>(length) >= size) return EmptyText(out, size);
    return length;
}

// sign and prefix, then the magnitude in groups of three digits.
int WriteGrouped(uint32_t magnitude, const char* sign, const char* prefix, char* out, size_t size)
{
    if (!out || size == 0) return 0;
    // 1234567 splits into ones 567, thousands 234 and millions 1. The leading group is printed
    // unpadded and the later ones with %03u, so 1000005 keeps its zeros as "1,000,005".
    const uint32_t ones = magnitude % 1000, thousands = magnitude / 1000 % 1000, millions = magnitude / 1000000 % 1000;
    const uint32_t billions = magnitude / 1000000000;
    int length;
    if (magnitude >= 1000000000)
        length = snprintf(out, size, "%s%s%u,%03u,%03u,%03u", sign, prefix, billions, millions, thousands, ones);
    else if (magnitude >= 1000000)
        length = snprintf(out, size, "%s%s%u,%03u,%03u", sign, prefix, millions, thousands, ones);
    else if (magnitude >= 1000)
        length = snprintf(out, size, "%s%s%u,%03u", sign, prefix, thousands, ones);
    else
        length = snprintf(out, size, "%s%s%u", sign, prefix, ones);
    return KeepWhole(out, size, length);
}

const char* SignOf(int32_t value) { return value < 0 ? "-" : ""; }

// True when a printed number has no digit other than zero: the sign printf
// gives such a text of a small negative value (or of -0.0) names no amount.
bool OnlyZeroDigits(const char* text)
{
    // Also true for a text without digits, such as "-inf", so callers rule out non-finite values
    // themselves.
    for (const char* c = text; *c; ++c)
        if (*c >= '1' && *c <= '9') return false;
    return true;
}

}  // namespace

int FormatThousands(int32_t value, char* out, size_t size)
{
    return WriteGrouped(Magnitude(value), SignOf(value), "", out, size);
}

int FormatYenThousands(int32_t value, char* out, size_t size)
{
    return WriteGrouped(Magnitude(value), SignOf(value), "\\", out, size);
}

int FormatSignedThousands(int32_t value, char* out, size_t size)
{
    return WriteGrouped(Magnitude(value), value < 0 ? "-" : "+", "", out, size);
}

int FormatDoubleThousands(double value, char* out, size_t size)
{
    // Must come before the grouping, which would otherwise put commas between the letters of
    // "inf".
    if (!std::isfinite(value)) return EmptyText(out, size);
    // The largest double prints as 309 digits.
    char digits[kDoubleThousandsTextBytes];
    int count = snprintf(digits, sizeof digits, "%.0f", std::fabs(value));
    if (count <= 0 || static_cast<size_t>(count) >= sizeof digits) return EmptyText(out, size);
    // Decided from the rounded digits, not the value: -0.4 prints as "0" and gets no minus, -0.6
    // prints as "1" and does.
    const bool negative = value < 0 && !OnlyZeroDigits(digits);
    // One comma for each full group behind the first digit: 7 digits give 6 / 3 = 2, 6 digits give
    // 5 / 3 = 1. Knowing the length beforehand lets the loop below write without bounds checks.
    const size_t length = (negative ? 1 : 0) + static_cast<size_t>(count) + static_cast<size_t>(count - 1) / 3;
    if (!out || length >= size) return EmptyText(out, size);
    size_t at = 0;
    if (negative) out[at++] = '-';
    for (int k = 0; k < count; ++k) {
        // A comma goes where the digits left are a multiple of three: of 7 digits, before k = 1
        // and k = 4. k > 0 keeps a 6-digit number from starting with one.
        if (k > 0 && (count - k) % 3 == 0) out[at++] = ',';
        out[at++] = digits[k];
    }
    out[at] = 0;
    return static_cast<int>(at);
}

int FormatFixedDecimals(double value, int decimals, bool plusSign, char* out, size_t size)
{
    if (!out || size == 0) return 0;
    // Room for the digits of the largest double and nine decimals.
    char digits[kDoubleThousandsTextBytes];
    const int count = snprintf(digits, sizeof digits, "%.*f", decimals < 0 ? 0 : decimals > 9 ? 9 : decimals, value);
    if (count <= 0 || static_cast<size_t>(count) >= sizeof digits) return EmptyText(out, size);
    const char* text = digits;
    // The finite check keeps the minus of "-inf", which has no digits either. With two decimals
    // -0.004 prints as "-0.00" and loses its minus here, so the next line can still give it a
    // plus.
    if (text[0] == '-' && std::isfinite(value) && OnlyZeroDigits(text)) ++text;
    const bool plus = plusSign && text[0] != '-' && !std::isnan(value);
    return KeepWhole(out, size, snprintf(out, size, "%s%s", plus ? "+" : "", text));
}

void FormatThousands64(int64_t value, char* out, size_t size)
{
    if (!out || size == 0) return;
    // Negating in unsigned arithmetic is defined for the most negative value too and gives
    // 9223372036854775808.
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    char digits[24];
    const int count = snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(magnitude));
    // The longest text has 19 digits, 6 commas, a sign and the terminator, 27 bytes.
    char grouped[32];
    size_t at = 0;
    if (value < 0) grouped[at++] = '-';
    for (int k = 0; k < count; ++k) {
        if (k > 0 && (count - k) % 3 == 0) grouped[at++] = ',';
        grouped[at++] = digits[k];
    }
    grouped[at] = 0;
    KeepWhole(out, size, snprintf(out, size, "%s", grouped));
}

namespace {

// The word is borrowed from the caller's ThousandsUnitWords, not copied; null means the value is
// written in full.
struct Shortening {
    int64_t divisor;
    const char* word;
};

Shortening ShorteningOf(int step, const ThousandsUnitWords& words)
{
    const char* const stepWords[kThousandsSteps] = {nullptr, words.thousands, words.millions, words.hundredMillions};
    const int known = step < 0 || step >= kThousandsSteps ? 0 : step;
    return {ThousandsStepDivisor(known), stepWords[known]};
}

}  // namespace

int64_t ThousandsStepDivisor(int step)
{
    // Same order as stepWords in ShorteningOf; the two must change together. A step out of range
    // divides by 1.
    constexpr int64_t kDivisors[kThousandsSteps] = {1, 1000, 1000000, 100000000};
    return kDivisors[step < 0 || step >= kThousandsSteps ? 0 : step];
}

int FormatThousandsInStep(int64_t value, int step, char* out, size_t size, const ThousandsUnitWords& words)
{
    if (!out || size == 0) return 0;
    const Shortening shortening = ShorteningOf(step, words);
    // Step 0, a step out of range and a step whose word is null all end here, so a divided number
    // never appears without its unit.
    if (!shortening.word) {
        FormatThousands64(value, out, size);
        return static_cast<int>(strlen(out));
    }
    char number[32];
    // The sign follows the quotient: -1999 in thousands gives "-1", -999 gives "0".
    FormatThousands64(value / shortening.divisor, number, sizeof number);
    return KeepWhole(out, size, snprintf(out, size, "%s%s", number, shortening.word));
}

int ThousandsStepToFit(int64_t value, int width, const ThousandsUnitWords& words, MeasureTextWidth measure,
                       void* context)
{
    char text[64];
    int fitting = 0;
    for (int step = 0; step < kThousandsSteps; ++step) {
        if (step > 0 && !ShorteningOf(step, words).word) continue;
        // Set before measuring, so the last step that has a word is returned even when its text is
        // too wide.
        fitting = step;
        const int length = FormatThousandsInStep(value, step, text, sizeof text, words);
        if (measure(text, length, context) <= width) break;
    }
    return fitting;
}

int FormatThousandsToFit(int64_t value, char* out, size_t size, int width, const ThousandsUnitWords& words,
                         MeasureTextWidth measure, void* context)
{
    if (!out || size == 0) return 0;
    return FormatThousandsInStep(value, ThousandsStepToFit(value, width, words, measure, context), out, size, words);
}

int FormatHundredths(int32_t value, char* out, size_t size)
{
    // Widened first, because negating the most negative 32-bit value would overflow. The sign is
    // kept apart since -50 / 100 is 0 and would lose the minus.
    const int64_t wide = value;
    const int64_t magnitude = wide < 0 ? -wide : wide;
    const char* sign = wide < 0 ? "-" : "";
    const int written = snprintf(out, size, "%s%lld.%02lld", sign, static_cast<long long>(magnitude / 100),
                                 static_cast<long long>(magnitude % 100));
    return written < 0 || static_cast<size_t>(written) >= size ? 0 : written;
}

void FormatHundredths64(int64_t value, char* out, size_t size)
{
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    snprintf(out, size, "%s%llu.%02llu", value < 0 ? "-" : "", static_cast<unsigned long long>(magnitude / 100),
             static_cast<unsigned long long>(magnitude % 100));
}
