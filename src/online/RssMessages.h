// The workbook's messages read: flow control, price rows, order replies
// and order lists.
#pragma once

#include <cstdint>

// One inbound message of length bytes (followed by a NUL the caller adds):
// 0 handled or ignored, else the number of the check that failed. A price
// row that cannot be a price (its bar, its time of day) is refused with
// kRssRefusedQuote and counted.
int32_t ParseRssMessage(const char* message, uint32_t length);
constexpr int32_t kRssRefusedQuote = 40;
