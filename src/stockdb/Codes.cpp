/*
 * Converts stock codes between text, number and packed form, and reads today's local date packed
 * or in parts. NumberToStockCode pads a number to text and packs it through TextToStockCode;
 * StockCodeToText unpacks through StockCodeToBuffer into its own per-thread buffer.
 */
#include "stockdb/Codes.h"

#include "platform/Platform.h"

#include <cstdio>

PackedStockCode TextToStockCode(const char* text)
{
    if (!text) return 0;
    // A byte is read only when those before it are nonzero, so a short text is not read past its
    // end: "72" packs to 0x37320000.
    return PackCode(text[0], text[0] ? text[1] : 0, text[0] && text[1] ? text[2] : 0,
                    text[0] && text[1] && text[2] ? text[3] : 0);
}

void StockCodeToBuffer(PackedStockCode code, char out[5])
{
    out[0] = static_cast<char>(code >> 24);
    out[1] = static_cast<char>(code >> 16);
    out[2] = static_cast<char>(code >> 8);
    out[3] = static_cast<char>(code);
    out[4] = 0;
}

const char* StockCodeToText(PackedStockCode code)
{
    // One buffer per thread: the refresh workers call this too.
    thread_local char text[5];
    StockCodeToBuffer(code, text);
    return text;
}

PackedStockCode NumberToStockCode(uint32_t number)
{
    if (number >= 10000) return number;
    char text[8];
    snprintf(text, sizeof text, "%04u", number);
    return TextToStockCode(text);
}

bool IsDigitChar(int c) { return c >= '0' && c <= '9'; }
bool IsCodeChar(int c) { return c >= '0' && c <= 'Z'; }

PackedDate GetTodayPacked()
{
    LocalTime now = PlatformGetLocalTime();
    return PackDate(now.year, now.month, now.day);
}

void GetTodayYmd(int* year, int* month, int* day)
{
    LocalTime now = PlatformGetLocalTime();
    *year = now.year;
    *month = now.month;
    *day = now.day;
}
