// The broker's two price requests: today's prices of a list of codes
// (CLMMfdsGetMarketPrice) and the daily bars of one code
// (CLMMfdsGetMarketPriceHistory). Their replies hold arrays of objects and
// are read by searching the text; the readers are portable.
#pragma once

#include "stockdb/Codes.h"
#include "stockdb/PriceSeries.h"

#include <cstddef>
#include <cstdint>

struct BrokerQuoteEntry {
    PackedStockCode code;    // the requested API code
    uint32_t fault;          // a PriceRowFault: the reply's row for the code cannot be taken (its prices are 0)
    uint32_t time;           // hour << 16 | minute << 8 of the current price, 0 = none
    PackedDate date;         // today, when the code was in the reply
    int32_t open;
    int32_t high;
    int32_t low;
    int32_t current;
    int32_t volume;          // an index's volume in thousands
};
static_assert(sizeof(BrokerQuoteEntry) == 36);
static_assert(offsetof(BrokerQuoteEntry, time) == 8 && offsetof(BrokerQuoteEntry, open) == 16);
static_assert(offsetof(BrokerQuoteEntry, volume) == 32);

// A history uses at most the last this many entries of its reply.
constexpr int kBrokerHistoryEntries = 5071;
constexpr char kBrokerMarketCode[] = "00";
constexpr char kBrokerHistoryFolder[] = "TMPDOWN";

// Requests today's prices of count codes into entries (in the codes'
// order): a BrokerResultCode.
int32_t FetchMarketPrices(const PackedStockCode* codes, int count, BrokerQuoteEntry* entries, int capacity);
// Requests the daily bars of one code into series and keeps the reply
// text, whatever it holds, as TMPDOWN\historical_prices_<code>.json.
int32_t FetchPriceHistory(PackedStockCode code, const char* market, PriceSeries* series);

// --- The portable readers ------------------------------------------------------

// Entries must already hold their codes (the rest zero). Reads the reply
// of a market-price request (after the maintenance check): 0, -13 for a
// p_errno other than "0", -8 without the data array, -5 when no object
// matched a requested code. An object with a price or volume that is no
// number that fits (26 digits, "1e400"), or a second object of one code,
// leaves its entry dated but without prices and with its fault set: the
// reply does not say which of two rows is right.
int32_t ReadMarketPriceReply(const char* reply, BrokerQuoteEntry* entries, int count, PackedDate today);
// Reads a history reply into series (zeroed, its code set): 0, -7 without
// p_errno, -14 for a p_errno not starting with "0", -8 without the data
// array, -5 when no bar was kept. Bars of impossible dates, or earlier
// than the last bar kept, are dropped; bars that cannot be prices (values
// that are no number that fits among them) and every bar of a date the
// reply gives twice are refused and noted in the run's tally.
int32_t ReadPriceHistoryReply(const char* reply, PackedStockCode code, PriceSeries* series);

// A price text as whole yen: decimal digits with an optional sign and
// fraction (cut off). False for anything else, or beyond 32 bits.
bool ParseBrokerPrice(const char* text, int32_t* value);
// The same, divided by 1,000 first (the volume of an index).
bool ParseBrokerThousands(const char* text, int32_t* value);
// "hh:mm" (one or two digits each, hours 0..23, minutes 0..59) as
// hour << 16 | minute << 8; 0 for anything else.
uint32_t ParseBrokerQuoteTime(const char* text);
// Copies the string value of the first "key":" member found at or after
// start into out (at most size - 1 bytes, up to the closing quote) and
// returns its length. Returns 0 and leaves out unchanged when the member
// does not begin before end. The text must be NUL-terminated.
size_t ReadJsonStringInRange(const char* start, const char* end, const char* key, char* out, size_t size);
// The file a history reply is kept in.
void BrokerHistoryFileName(PackedStockCode code, char* out, size_t size);
