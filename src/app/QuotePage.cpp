#include "app/QuotePage.h"

#include <cstdio>

namespace {

// The one place that names the outside site.
constexpr char kQuotePageBase[] = "https://stockinfo.velmora.example/stock/?code=";

constexpr PackedStockCode kSecondIndexCode = PackCode('1', '0', '0', '2');

bool IsAddressCodeChar(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

// The code's text up to its zero byte; false when it has another character
// or fewer than three.
bool CodeQueryText(PackedStockCode code, char (&text)[5])
{
    if (code == kReferenceIndexCode) code = PackCode('0', '0', '0', '0');
    else if (code == kSecondIndexCode) code = PackCode('0', '0', '1', '0');
    StockCodeToBuffer(code, text);
    int length = 0;
    while (length < 4 && text[length]) {
        if (!IsAddressCodeChar(text[length])) return false;
        ++length;
    }
    return length >= 3;
}

}  // namespace

bool BuildQuotePageAddress(PackedStockCode code, char (&out)[kQuotePageAddressBytes])
{
    out[0] = '\0';
    char text[5] = {};
    if (!IsStockCodeInRange(code) || !CodeQueryText(code, text)) return false;
    snprintf(out, sizeof out, "%s%s", kQuotePageBase, text);
    return true;
}
