// The workbook's messages: flow control, price rows, order replies and
// order lists. A message is untrusted: every read stays inside its length.
#include "online/RssMessages.h"

#include "online/RssLink.h"
#include "online/RssOrders.h"
#include "stockdb/PriceRowCheck.h"
#include "stockdb/StockTable.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr int32_t kMaxWaitCount = 250;
constexpr int32_t kFirstQuoteYear = 2004;
constexpr size_t kQuoteLineBytes = 512;

// The NUL-separated fields of a message, read one after another.
struct FieldReader {
    const char* data;
    uint32_t length;
    uint32_t position;
};

struct Field {
    const char* text;
    uint32_t length;
};

bool HasMore(const FieldReader& reader) { return reader.position < reader.length; }

Field NextField(FieldReader* reader)
{
    Field field = {reader->data + reader->position, 0};
    while (reader->position < reader->length && reader->data[reader->position] != '\0') {
        ++reader->position;
        ++field.length;
    }
    if (reader->position < reader->length) ++reader->position;   // the NUL
    return field;
}

// The leading decimal integer of the field (a sign, then digits; a
// fraction or anything else ends it), held within 32 bits.
int32_t LeadingNumber(const char* text, uint32_t length)
{
    uint32_t i = 0;
    bool negative = false;
    if (i < length && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) value = std::min<int64_t>(value * 10 + (text[i] - '0'), INT32_MAX);
    return static_cast<int32_t>(negative ? -value : value);
}

int32_t NumberOf(const Field& field) { return LeadingNumber(field.text, field.length); }

bool StartsWith(const char* message, uint32_t length, const char* prefix)
{
    const size_t n = strlen(prefix);
    return length >= n && memcmp(message, prefix, n) == 0;
}

bool IsCodeCharacter(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

bool IsStockCodeText(const Field& field)
{
    if (field.length != 4) return false;
    for (uint32_t i = 0; i < 4; ++i)
        if (!IsCodeCharacter(field.text[i])) return false;
    return true;
}

int32_t ParseWait(FieldReader* reader)
{
    const Field count = NextField(reader);
    g_rssLink.outstanding = std::clamp(NumberOf(count), 0, kMaxWaitCount);
    g_rssLink.waitSeen = true;
    return 0;
}

// The received row as one line (fields joined by "-"), cut to its buffer.
void QuoteLine(const char* message, uint32_t length, char* out, size_t size)
{
    size_t n = std::min<size_t>(length, size - 1);
    while (n > 0 && message[n - 1] == '\0') --n;
    for (size_t i = 0; i < n; ++i) out[i] = message[i] == '\0' ? '-' : message[i];
    out[n] = '\0';
}

// Checks of a price row in order; 0 with the bar filled, or the number of
// the failed check (a row without an open price yet: 0 and no bar).
int32_t ReadPriceRow(FieldReader* reader, PackedStockCode* code, DailyBar* bar, int32_t* time, bool* hasBar)
{
    *hasBar = false;
    if (!HasMore(*reader)) return 2;
    const Field codeField = NextField(reader);
    if (!IsStockCodeText(codeField)) return 5;
    *code = PackCode(codeField.text[0], codeField.text[1], codeField.text[2], codeField.text[3]);
    const int index = FindStockIndex(*code);
    if (index < 0) return 6;
    if (index >= kMaxStocks) return 7;
    if (g_stockTable->records[index].info.code != *code) return 8;
    if (!HasMore(*reader)) return 9;
    const Field price = NextField(reader);
    if (price.length == 0) return 10;
    if ((bar->close = NumberOf(price)) < 1) return 11;
    if (!HasMore(*reader)) return 12;
    const Field open = NextField(reader);
    if (open.length == 0) return 0;   // no trade yet today
    if ((bar->open = NumberOf(open)) < 1) return 14;
    if (!HasMore(*reader)) return 15;
    const Field high = NextField(reader);
    if (high.length == 0) return 16;
    if ((bar->high = NumberOf(high)) < 1) return 17;
    if (!HasMore(*reader)) return 18;
    const Field low = NextField(reader);
    if (low.length == 0) return 19;
    if ((bar->low = NumberOf(low)) < 1) return 20;
    if (!HasMore(*reader)) return 21;
    const Field volume = NextField(reader);
    if (volume.length == 0) return 22;
    bar->volume = NumberOf(volume);   // a negative one is refused with the row, not made 0
    if (!HasMore(*reader)) return 23;
    const Field date = NextField(reader);
    if (date.length != 10) return 24;
    const int32_t year = LeadingNumber(date.text, 4);
    const int32_t month = LeadingNumber(date.text + 5, 2);
    const int32_t day = LeadingNumber(date.text + 8, 2);
    if (year < kFirstQuoteYear) return 25;
    if (month < 1) return 26;
    if (month > 12) return 27;
    if (day < 1) return 28;
    if (day > 31) return 29;
    if (!HasMore(*reader)) return 30;
    const Field clock = NextField(reader);
    if (clock.length != 8) return 31;
    bar->date = PackDate(year, month, day);
    *time = LeadingNumber(clock.text, 2) << 16 | LeadingNumber(clock.text + 3, 2) << 8 | LeadingNumber(clock.text + 6, 2);
    *hasBar = true;
    return 0;
}

// The check every path applies to its rows, the time of day, and the day:
// a quote of an older day would rewrite that day's stored bar.
PriceRowFault CheckQuote(const DailyBar& bar, int32_t time)
{
    PriceRowFault fault = CheckDailyBar(bar, LatestPossibleDate(0));
    if (fault == PriceRowFault::None) fault = CheckTimeOfDay(time >> 16, time >> 8 & 0xff, time & 0xff);
    if (fault == PriceRowFault::None && !IsLiveQuoteDate(bar.date)) fault = PriceRowFault::OtherDate;
    return fault;
}

}  // namespace

int32_t ParseRssMessage(const char* message, uint32_t length)
{
    if (!message) return 1;
    if (StartsWith(message, length, "Rtn_RssStockOrder_v") || StartsWith(message, length, "Rtn_RssMarginOpenOrder_v")) {
        HandleRssOrderReply(message, length);
        return 0;
    }
    if (StartsWith(message, length, "\"RssOrderIDList\"") || StartsWith(message, length, "\"RssOrderList\"")) {
        AppendRssOrderList(message, length);
        return 0;
    }
    FieldReader reader = {message, length, 0};
    const Field first = NextField(&reader);
    if (first.length == 4 && memcmp(first.text, "WAIT", 4) == 0) return ParseWait(&reader);
    PackedStockCode code = 0;
    DailyBar bar = {};
    int32_t time = 0;
    bool hasBar = false;
    const int32_t result = ReadPriceRow(&reader, &code, &bar, &time, &hasBar);
    if (result != 0 || !hasBar) return result;
    char line[kQuoteLineBytes];
    QuoteLine(message, length, line, sizeof line);
    const PriceRowFault fault = CheckQuote(bar, time);
    if (fault != PriceRowFault::None) {
        NoteRefusedRssQuote(line, PriceRowFaultName(fault));
        return kRssRefusedQuote;
    }
    ApplyRealtimeBar(code, bar, bar.date, time, line);
    return 0;
}
