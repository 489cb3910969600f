/*
 * Builds the two price requests, sends them and turns the text of each reply into quote entries or
 * a series of daily bars. Both fetch functions follow one path: add the parameters, finish the URL
 * on the session's price address, send, let ClassifyBrokerErrorReply look first, and then hand the
 * text to the matching reader. The readers cut the array into one brace-balanced span per object
 * and look up members inside that span, so a member missing from one object is never taken from
 * the next. A value that is absent or empty reads as 0, while one that is no fitting number
 * refuses the whole row. Entries must come to the quote reader with date 0, because a date already
 * set is how it notices a second object of a code.
 */
#include "online/BrokerPrices.h"

#include "online/BrokerClient.h"
#include "online/BrokerFiles.h"
#include "online/BrokerSessionUrls.h"
#include "platform/Platform.h"
#include "stockdb/Limits.h"
#include "stockdb/PriceRowCheck.h"
#include "stockdb/WholeFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kValueBytes = 16;     // a value is at most 15 characters
constexpr int kLongestDigits = 18;     // fits in 64 bits with room to spare
// ReadQuote looks up these same names as keys, so a column dropped here would read as 0 there
// without any error.
constexpr char kPriceColumns[] = "pDPP,pDV,pDOP,pDHP,pDLP,tDPP:T";

// One object of a reply's array: [begin, end).
struct Span {
    const char* begin;
    const char* end;
};

// The object starting at the "{" at, ended where its braces balance (or at
// the end of the text).
Span ObjectAt(const char* at)
{
    int depth = 0;
    const char* end = at;
    for (; *end; ++end) {
        // A nested object stays inside its outer one: {"a":{"b":"1"}} takes depth through 1, 2, 1,
        // 0 and ends at the last brace. Callers resume their search at end and so never enter the
        // nested object separately.
        if (*end == '{') ++depth;
        else if (*end == '}' && --depth == 0) return Span{at, end + 1};
    }
    return Span{at, end};
}

const char* FindWithin(Span span, const char* pattern)
{
    const size_t length = strlen(pattern);
    // The bound keeps the whole pattern inside the span, which strstr could not do: it would run
    // on into the following objects.
    for (const char* at = span.begin; at + length <= span.end; ++at)
        if (memcmp(at, pattern, length) == 0) return at;
    return nullptr;
}

// Missing and TooLong are kept apart because ReadPrice accepts the first as 0 and refuses the row
// for the second.
enum class Member { Missing, Read, TooLong };

// The value of "key":"..." inside the object: Missing when there is none
// (or it is not closed inside the object), TooLong beyond kValueBytes - 1.
Member MemberIn(Span span, const char* key, char (&out)[kValueBytes])
{
    char pattern[48];
    snprintf(pattern, sizeof pattern, "\"%s\":\"", key);
    out[0] = 0;
    const char* found = FindWithin(span, pattern);
    if (!found) return Member::Missing;
    const char* value = found + strlen(pattern);
    size_t length = 0;
    while (value + length < span.end && value[length] != '"') ++length;
    // A reply cut off inside a value, such as "pDPP":"12 with no closing quote, counts as missing,
    // so 12 is not mistaken for the full price.
    if (value + length >= span.end) return Member::Missing;
    // 15 characters still fit with the terminator; 16 are refused instead of being cut to a
    // different number, and out stays empty.
    if (length >= kValueBytes) return Member::TooLong;
    memcpy(out, value, length);
    out[length] = 0;
    return Member::Read;
}

bool ValueIn(Span span, const char* key, char (&out)[kValueBytes]) { return MemberIn(span, key, out) == Member::Read; }

// The integer part of a decimal text (sign, digits, optional fraction of digits).
bool ParseIntegerPart(const char* text, int64_t* value)
{
    const char* at = text;
    const bool negative = *at == '-';
    if (negative || *at == '+') ++at;
    int digits = 0;
    int64_t number = 0;
    for (; *at >= '0' && *at <= '9'; ++at) {
        // Leading zeros count as digits too. Stopping at 18 keeps number below 10^18, so neither
        // the multiplication nor the later negation can overflow.
        if (++digits > kLongestDigits) return false;
        number = number * 10 + (*at - '0');
    }
    // At least one digit must stand before the point: "12." gives 12, but ".5" and a lone sign are
    // refused.
    if (digits == 0) return false;
    if (*at == '.') {
        ++at;
        while (*at >= '0' && *at <= '9') ++at;
    }
    // Whatever follows the number refuses it: "1e400" stops at the e and fails here.
    if (*at != 0) return false;
    *value = negative ? -number : number;
    return true;
}

bool FitsInt32(int64_t value) { return value >= INT32_MIN && value <= INT32_MAX; }

// A price (or, with thousands, an index's volume) into field: 0 when the
// object has none or leaves it empty; false, with field 0, for a value that
// is no number fitting 32 bits.
bool ReadPrice(Span span, const char* key, int32_t* field, bool thousands = false)
{
    char text[kValueBytes];
    int32_t value = 0;
    *field = 0;
    switch (MemberIn(span, key, text)) {
    case Member::Missing: return true;
    case Member::TooLong: return false;
    case Member::Read: break;
    }
    // An empty value is a normal answer for "no price" and must not reach the parser, which would
    // refuse it.
    if (text[0] == 0) return true;
    if (!(thousands ? ParseBrokerThousands(text, &value) : ParseBrokerPrice(text, &value))) return false;
    *field = value;
    return true;
}

// The data array: the text after "key": and its "[", or null.
const char* DataArray(const char* reply, const char* key)
{
    // The callers' keys include the closing quote and colon, so the key of the current prices does
    // not match the longer key of the history.
    const char* found = strstr(reply, key);
    return found ? strchr(found + strlen(key), '[') : nullptr;
}

bool IsPossibleDate(int64_t value)
{
    // The range check comes first so that the year has four digits and the parts fit an int.
    if (value < 19000101 || value > 99991231) return false;
    static constexpr int kDays[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int year = static_cast<int>(value / 10000), month = static_cast<int>(value / 100 % 100);
    const int day = static_cast<int>(value % 100);
    // The month is tested before it indexes kDays, whose entry 0 only fills the place before
    // January.
    if (month < 1 || month > 12 || day < 1 || day > kDays[month]) return false;
    // February has 29 in the table and is corrected here: 20240229 passes, 20230229 and 19000229
    // do not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return !(month == 2 && day == 29 && !leap);
}

int CountOccurrences(const char* text, const char* pattern)
{
    int count = 0;
    for (const char* at = strstr(text, pattern); at; at = strstr(at + 1, pattern)) ++count;
    return count;
}

// False when a value is no number that fits.
bool ReadBar(Span span, DailyBar* bar)
{
    // The results are joined with &= and not &&, so every field is read, and set to 0 where it is
    // bad, even after an earlier one failed.
    bool read = ReadPrice(span, "pDOP", &bar->open);
    read &= ReadPrice(span, "pDHP", &bar->high);
    read &= ReadPrice(span, "pDLP", &bar->low);
    read &= ReadPrice(span, "pDPP", &bar->close);
    read &= ReadPrice(span, "pDV", &bar->volume);
    return read;
}

// An entry whose row cannot be taken: dated, without prices.
void RefuseEntry(BrokerQuoteEntry* entry, PriceRowFault fault, PackedDate today)
{
    // The code is saved because the reset wipes the whole entry, including prices an earlier
    // object of the same code had put there.
    const PackedStockCode code = entry->code;
    *entry = BrokerQuoteEntry{};
    entry->code = code;
    // The date also marks the entry as seen, so a third object of the code is again taken as a
    // duplicate.
    entry->date = today;
    entry->fault = static_cast<uint32_t>(fault);
}

void ReadQuote(Span object, BrokerQuoteEntry* entry, PackedDate today)
{
    char text[kValueBytes];
    *entry = BrokerQuoteEntry{entry->code, 0, 0, today, 0, 0, 0, 0, 0};
    bool read = ReadPrice(object, "pDPP", &entry->current);
    read &= ReadPrice(object, "pDOP", &entry->open);
    read &= ReadPrice(object, "pDHP", &entry->high);
    read &= ReadPrice(object, "pDLP", &entry->low);
    // An index's volume can exceed 32 bits: 2500000000 would be refused as it stands but is kept
    // as 2500000 thousands.
    read &= ReadPrice(object, "pDV", &entry->volume, IsApiIndexCode(entry->code));
    if (!read) {
        RefuseEntry(entry, PriceRowFault::PriceOutOfRange, today);
        return;
    }
    // The time is optional: when it is missing or malformed it stays 0 and the prices are kept.
    if (ValueIn(object, "tDPP:T", text)) entry->time = ParseBrokerQuoteTime(text);
}

// The bars kept so far end with a date the reply gives again: that bar
// goes, and so does every later bar of the date.
struct HistoryDispute {
    // One dispute is held at a time; rows counts all bars of the date, the removed one included,
    // and 0 means there is none to report.
    PackedDate date;
    int32_t rows;
};

}  // namespace

bool ParseBrokerPrice(const char* text, int32_t* value)
{
    int64_t number = 0;
    // The range is checked before narrowing to 32 bits, and value is left untouched on failure.
    if (!text || !ParseIntegerPart(text, &number) || !FitsInt32(number)) return false;
    *value = static_cast<int32_t>(number);
    return true;
}

bool ParseBrokerThousands(const char* text, int32_t* value)
{
    int64_t number = 0;
    // The range applies to the quotient, which is cut towards zero: 1999 gives 1 and 999 gives 0.
    if (!text || !ParseIntegerPart(text, &number) || !FitsInt32(number / 1000)) return false;
    *value = static_cast<int32_t>(number / 1000);
    return true;
}

size_t ReadJsonStringInRange(const char* start, const char* end, const char* key, char* out, size_t size)
{
    char pattern[64];
    const int length = snprintf(pattern, sizeof pattern, "\"%s\":\"", key);
    // snprintf returns the length the full pattern would have had, so a key too long for the
    // buffer is caught here and not searched in shortened form.
    if (length <= 0 || length >= static_cast<int>(sizeof pattern) || size == 0) return 0;
    const char* member = strstr(start, pattern);
    // strstr knows no end, so a match in a later part of the text is dropped here. Only the start
    // of the member is checked against end.
    if (member == nullptr || member >= end) return 0;
    const char* value = member + length;
    size_t copied = 0;
    while (copied + 1 < size && value[copied] != '"' && value[copied] != '\0') {
        out[copied] = value[copied];
        ++copied;
    }
    // An empty value also returns 0 but empties out, whereas a missing member leaves out as it
    // was.
    out[copied] = '\0';
    return copied;
}

uint32_t ParseBrokerQuoteTime(const char* text)
{
    if (!text) return 0;
    int parts[2] = {0, 0};
    const char* at = text;
    for (int i = 0; i < 2; ++i) {
        int digits = 0;
        for (; *at >= '0' && *at <= '9' && digits < 2; ++at, ++digits) parts[i] = parts[i] * 10 + (*at - '0');
        // The colon is demanded and stepped over only after the hour. "9:05" gives 9 << 16 | 5 <<
        // 8, which is 0x90500.
        if (digits == 0 || (i == 0 && *at++ != ':')) return 0;
    }
    if (parts[0] > 23 || parts[1] > 59) return 0;
    return static_cast<uint32_t>(parts[0]) << 16 | static_cast<uint32_t>(parts[1]) << 8;
}

void BrokerHistoryFileName(PackedStockCode code, char* out, size_t size)
{
    char text[5];
    BrokerCodeText(code, text);
    snprintf(out, size, "%s\\historical_prices_%s.json", kBrokerHistoryFolder, text);
}

int32_t ReadMarketPriceReply(const char* reply, BrokerQuoteEntry* entries, int count, PackedDate today)
{
    if (!reply || !entries || count < 1) return kBrokerInvalidParameter;
    // Only a reply that says so refuses: one without any p_errno is no
    // answer of the broker's at all (a page of a proxy, a fragment).
    if (!strstr(reply, "\"p_errno\":\"")) return kBrokerJsonError;
    // The closing quote is part of the pattern, so only the exact value 0 passes.
    if (!strstr(reply, "\"p_errno\":\"0\"")) return kBrokerPriceError;
    const char* array = DataArray(reply, "\"aCLMMfdsMarketPrice\":");
    if (!array) return kBrokerJsonError;
    int matched = 0;
    // Every object is read, so that a second one of a code is seen.
    for (const char* at = strchr(array, '{'); at; ) {
        const Span object = ObjectAt(at);
        // The next object is found before the checks below, so each continue still moves the loop
        // forward.
        at = strchr(object.end, '{');
        char text[kValueBytes];
        // Only a code of three or four characters is one of ours: a longer
        // text must not match by its first four.
        if (!ValueIn(object, "sIssueCode", text) || strlen(text) < 3 || strlen(text) > 4) continue;
        const PackedStockCode code = TextToStockCode(text);
        BrokerQuoteEntry* entry = nullptr;
        // The first entry with the code wins; if a code was requested twice, its later entry keeps
        // date 0.
        for (int i = 0; i < count && !entry; ++i)
            if (entries[i].code == code) entry = &entries[i];
        if (!entry) continue;
        if (entry->date != 0) {
            RefuseEntry(entry, PriceRowFault::Duplicate, today);
            continue;
        }
        ReadQuote(object, entry, today);
        // An object refused by ReadQuote for its values counts as matched too, so callers must
        // look at each entry's fault even when the result is kBrokerOk.
        ++matched;
    }
    return matched > 0 ? kBrokerOk : kBrokerNoPrices;
}

int32_t ReadPriceHistoryReply(const char* reply, PackedStockCode code, PriceSeries* series)
{
    if (!series) return kBrokerInvalidParameter;
    // Clearing comes before the reply is checked, so a failure below leaves an empty series with
    // its code and no old bars.
    memset(series, 0, sizeof *series);
    series->code = code;
    if (!reply) return kBrokerNetworkError;
    const char* errorNumber = strstr(reply, "\"p_errno\":\"");
    if (!errorNumber) return kBrokerNetworkError;
    // Only the first character of the value is compared; an empty value shows its closing quote
    // here and is taken as an expired session.
    if (errorNumber[strlen("\"p_errno\":\"")] != '0') return kBrokerSessionExpired;
    const char* array = DataArray(reply, "\"aCLMMfdsMarketPriceHistory\":");
    if (!array) return kBrokerJsonError;
    const PackedDate latest = LatestPossibleDate(0);
    // Entries are skipped from the front of the array: with 5100 dates, 5100 - 5071 = 29 objects
    // are passed over. A shorter reply gives a negative number and skips none.
    int skip = CountOccurrences(array, "\"sDate\"") - kBrokerHistoryEntries;
    int kept = 0;
    HistoryDispute dispute = {};
    for (const char* at = strchr(array, '{'); at && kept < kMaxDailyBars; ) {
        const Span object = ObjectAt(at);
        at = strchr(object.end, '{');
        if (skip-- > 0) continue;
        char text[kValueBytes];
        int64_t date = 0;
        if (!ValueIn(object, "sDate", text) || !ParseIntegerPart(text, &date) || !IsPossibleDate(date)) continue;
        DailyBar bar = {};
        bar.date = PackDate(static_cast<int>(date / 10000), static_cast<int>(date / 100 % 100),
                            static_cast<int>(date % 100));
        if (!ReadBar(object, &bar)) {
            NoteRefusedStockRows(PriceRowFault::PriceOutOfRange, 1, bar.date, code);
            continue;
        }
        // A day without any of the four prices is no bar. It is passed over before the
        // plausibility check and is not noted as refused.
        if (bar.open == 0 && bar.high == 0 && bar.low == 0 && bar.close == 0) continue;
        if (RefuseImpossibleBar(bar, latest, code)) continue;
        // This must come before the comparison with the last kept bar. With dates A, B, B, B the
        // second B removes the first, A is last again, and the third B would otherwise look new.
        if (bar.date == dispute.date) {
            ++dispute.rows;
            continue;
        }
        if (kept > 0 && bar.date == series->bars[kept - 1].date) {
            // An earlier dispute is reported now because the next line overwrites it.
            if (dispute.rows > 0) NoteRefusedStockRows(PriceRowFault::Duplicate, dispute.rows, dispute.date, code);
            // The count starts at 2: the bar taken out and the one just read.
            dispute = HistoryDispute{bar.date, 2};
            --kept;
            continue;
        }
        // The series stays strictly ascending.
        if (kept > 0 && bar.date < series->bars[kept - 1].date) continue;
        series->bars[kept++] = bar;
    }
    // The last dispute has no successor to report it, so it is noted after the loop.
    if (dispute.rows > 0) NoteRefusedStockRows(PriceRowFault::Duplicate, dispute.rows, dispute.date, code);
    // A bar taken out last may still lie in the array behind count, so readers must stop at count.
    series->count = kept;
    return kept > 0 ? kBrokerOk : kBrokerNoPrices;
}

int32_t FetchMarketPrices(const PackedStockCode* codes, int count, BrokerQuoteEntry* entries, int capacity)
{
    if (!codes || !entries || count < 1 || count > capacity) return kBrokerInvalidParameter;
    static constexpr size_t kCodeListBytes = 4096;
    char list[kCodeListBytes] = "";
    size_t length = 0;
    for (int i = 0; i < count; ++i) {
        // Resetting gives the reader what it needs: the code set and date 0.
        entries[i] = BrokerQuoteEntry{};
        entries[i].code = codes[i];
        char text[5];
        BrokerCodeText(codes[i], text);
        const int wrote = snprintf(list + length, sizeof list - length, "%s%s", i ? "," : "", text);
        // A result that reaches the buffer's size means the list was cut, so the request is given
        // up before a partial code can be sent.
        if (wrote < 0 || length + static_cast<size_t>(wrote) >= sizeof list) return kBrokerInvalidParameter;
        length += static_cast<size_t>(wrote);
    }
    RequestParams* params = BeginBrokerRequest("CLMMfdsGetMarketPrice");
    if (!params || AddRequestParam(params, "sTargetIssueCode", list) != 0 ||
        AddRequestParam(params, "sTargetColumn", kPriceColumns) != 0) {
        // This also runs when params is null, which FreeRequestParams ignores.
        FreeRequestParams(params);
        return kBrokerUnknownError;
    }
    char* url = static_cast<char*>(malloc(kBrokerPriceUrlTextBytes));
    if (!url) {
        FreeRequestParams(params);
        return kBrokerUnknownError;
    }
    char base[kBrokerUrlBytes];
    CopyBrokerSessionUrl(BrokerUrl::Price, base, sizeof base);
    if (!FinishBrokerRequest(params, base, url, kBrokerPriceUrlTextBytes)) {
        free(url);
        return kBrokerUnknownError;
    }
    char* reply = SendBrokerRequest(url, nullptr);
    free(url);
    if (!reply) return MissingReplyResult();
    // This result stands when the reply is recognised as an error reply; the entries then hold
    // only their codes.
    int32_t result = kBrokerStopped;
    if (!ClassifyBrokerErrorReply(reply)) result = ReadMarketPriceReply(reply, entries, count, GetTodayPacked());
    free(reply);
    return result;
}

int32_t FetchPriceHistory(PackedStockCode code, const char* market, PriceSeries* series)
{
    if (!series || !market) return kBrokerInvalidParameter;
    // Every later failure thus returns an empty series that still names its code.
    memset(series, 0, sizeof *series);
    series->code = code;
    char text[5];
    BrokerCodeText(code, text);
    RequestParams* params = BeginBrokerRequest("CLMMfdsGetMarketPriceHistory");
    if (!params || AddRequestParam(params, "sIssueCode", text) != 0 || AddRequestParam(params, "sSizyouC", market) != 0) {
        FreeRequestParams(params);
        return kBrokerUnknownError;
    }
    char url[kBrokerUrlTextBytes];
    char base[kBrokerUrlBytes];
    CopyBrokerSessionUrl(BrokerUrl::Price, base, sizeof base);
    if (!FinishBrokerRequest(params, base, url, sizeof url)) return kBrokerUnknownError;
    char* reply = SendBrokerRequest(url, nullptr);
    if (!reply) return MissingReplyResult();
    // Every reply is kept, error replies too, so that the last one of each
    // code can be looked at.
    MakeDataRootCurrent();
    // Full paths: the past-price thread must not depend on the current folder.
    char folder[kMaxPathBytes], name[64], path[kMaxPathBytes];
    MakeDataRootPath(kBrokerHistoryFolder, folder, sizeof folder);
    if (!PlatformFolderExists(folder)) PlatformCreateFolder(folder);
    BrokerHistoryFileName(code, name, sizeof name);
    MakeDataRootPath(name, path, sizeof path);
    // The text is stored before it is classified or parsed, and the outcome of the write does not
    // affect the result.
    WriteWholeFile(path, reply, static_cast<int64_t>(strlen(reply)));
    int32_t result = kBrokerStopped;
    if (!ClassifyBrokerErrorReply(reply)) result = ReadPriceHistoryReply(reply, code, series);
    free(reply);
    return result;
}
