// The outside stock-information page of a stock, opened in the browser from
// the chart, stock and group pop-ups. Only the address is built here; the
// command hands it to the shell.
#pragma once

#include "stockdb/Codes.h"

#include <cstddef>

constexpr size_t kQuotePageAddressBytes = 96;

// The address of the stock's page: the main index "1001" asks for code
// 0000, the index "1002" for 0010, any other stock for its code text (a
// three-character code ends at its zero byte). False, and an empty text,
// for a code outside "0000".."ZZZZ" or one holding anything but 0-9 and
// A-Z: such an address would carry other query keys.
bool BuildQuotePageAddress(PackedStockCode code, char (&out)[kQuotePageAddressBytes]);
