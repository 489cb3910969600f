/*
 * Turns received texts into checked values, or into other texts written to a caller's buffer. Most
 * parsers walk their input with a cursor bounded by the given length: TakeLine yields a line as a
 * pointer into the input, TakeField copies one field of it into a small zero-terminated buffer.
 * Text output goes through a writer that remembers an overflow, so builders append freely and
 * learn the outcome in Finish. The stock master joins two files: each information row asks a
 * lookup for its market, by a sorted index or by a scan. There is no shared state, so calls may
 * come in any order.
 */
#include "online/ServiceReplies.h"

#include "online/CommLog.h"
#include "online/ServiceRepliesTexts.h"
#include "stockdb/MarketCalendar.h"
#include "stockdb/PriceRowCheck.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// --- A cursor over a text of known length -----------------------------------

struct TextCursor {
    // Borrowed, and not zero-terminated as far as the cursor is concerned: length is the sole
    // bound. A pos at or past length means the end.
    const char* text;
    size_t length;
    size_t pos;
};

bool AtEnd(const TextCursor& cursor) { return cursor.pos >= cursor.length; }
// A zero byte inside the text gives the same 0 as the end, so loops that must tell the two apart
// ask AtEnd as well.
char Peek(const TextCursor& cursor) { return AtEnd(cursor) ? 0 : cursor.text[cursor.pos]; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Moves past the rest of the line and its line end (CR, LF or CR LF).
void SkipLine(TextCursor* cursor)
{
    while (!AtEnd(*cursor) && !IsLineEnd(Peek(*cursor))) ++cursor->pos;
    // Both tests run in this order, so CR LF is passed as one line end, while LF CR would count as
    // two with an empty line between them.
    if (Peek(*cursor) == '\r') ++cursor->pos;
    if (Peek(*cursor) == '\n') ++cursor->pos;
}

// The line at the cursor (without its end) and the cursor moved past it.
void TakeLine(TextCursor* cursor, const char** line, size_t* lineLength)
{
    *line = cursor->text + cursor->pos;
    // The line stays inside the cursor's text and has no terminating zero, so callers must carry
    // lineLength along. When text remains, at least one character is consumed, be it of the line
    // or of its end; loops that run until AtEnd therefore finish.
    size_t end = cursor->pos;
    while (end < cursor->length && !IsLineEnd(cursor->text[end])) ++end;
    *lineLength = end - cursor->pos;
    cursor->pos = end;
    SkipLine(cursor);
}

// A field of a line up to any of the stop characters: at most limit
// characters are copied (zero-terminated; out holds limit + 1); the rest of
// a longer field is passed over. *stop is the character that ended the
// field (0 at the end of the line). Returns the field's whole length.
size_t TakeField(const char* line, size_t lineLength, size_t* pos, const char* stops, char* out, size_t limit,
                 char* stop)
{
    // strchr also finds the terminating zero of stops, so a zero byte in the line ends a field
    // too, with *stop 0. With an empty stops string the field thus runs to the end of the line or
    // to such a byte.
    const size_t start = *pos;
    while (*pos < lineLength && !strchr(stops, line[*pos])) ++*pos;
    // Callers detect a cut field by comparing this whole length with their limit: a 20-character
    // field with limit 15 leaves 15 characters in out and returns 20.
    const size_t whole = *pos - start;
    const size_t kept = whole < limit ? whole : limit;
    memcpy(out, line + start, kept);
    out[kept] = 0;
    *stop = *pos < lineLength ? line[*pos] : 0;
    // The stop character is consumed, so the next call starts at the next field. At the end of the
    // line pos stays put, and further calls give empty fields with stop 0.
    if (*pos < lineLength) ++*pos;
    return whole;
}

// --- Output within a fixed room ---------------------------------------------

struct TextOut {
    // The caller's buffer; length never exceeds room, and no terminating zero is written after the
    // text.
    char* text;
    size_t room;
    size_t length;
    // Once set it stays set: later pieces are dropped even if they would fit, so the text never
    // has a gap in its middle.
    bool overflow;
};

void Append(TextOut* out, const char* text, size_t length)
{
    // Written as a subtraction because out->length + length could wrap around; room - length
    // cannot, since length stays within room.
    if (out->overflow || length > out->room - out->length) {
        out->overflow = true;
        return;
    }
    memcpy(out->text + out->length, text, length);
    out->length += length;
}

void AppendText(TextOut* out, const char* text) { Append(out, text, strlen(text)); }

void AppendDateLine(TextOut* out, PackedDate today)
{
    char line[32];
    // For 5 January 2024 this gives "20240105,0" and CR LF, twelve characters.
    const int n = snprintf(line, sizeof line, "%04d%02d%02d,0\r\n", DateYear(today), DateMonth(today), DateDay(today));
    Append(out, line, static_cast<size_t>(n));
}

// On overflow *outLength keeps its old value, though the buffer already holds the pieces that
// fitted.
bool Finish(TextOut* out, size_t* outLength)
{
    if (out->overflow) return false;
    *outLength = out->length;
    return true;
}

// Plain ranges instead of isalnum: the answer does not depend on the locale, and a negative char
// is no problem.
bool IsAsciiLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsHostCharacter(char c) { return IsAsciiLetterOrDigit(c) || c == '.' || c == '-'; }

struct CodeResult {
    uint32_t code;
    int32_t result;
    const char* message;
};
// Read in both directions: by code for the result and by result for the message. A new row needs a
// result that no other row has, or its message would not be found.
constexpr CodeResult kCodeResults[] = {
    {60001, 4, kTextService2Code60001}, {60002, 5, kTextService2Code60002}, {60003, 6, kTextService2Code60003},
    {60010, 7, kTextService2Code60010}, {60020, 8, kTextService2Code60020}, {60097, 9, kTextService2Code60097},
};

}  // namespace

// --- Error and login replies ---------------------------------------------------

bool ParseService2ErrorReply(const char* reply, size_t length, uint32_t* code)
{
    // sizeof counts the terminating zero, hence the - 1: the prefix is 11 characters long.
    const size_t prefix = sizeof kService2ErrorPrefix - 1;
    if (!reply || length < prefix || memcmp(reply, kService2ErrorPrefix, prefix) != 0) return false;
    // Nine digits reach at most 999999999, which fits 32 bits. A tenth digit is left unread rather
    // than allowed to wrap the value.
    constexpr int kMaxDigits = 9;
    uint32_t value = 0;
    for (size_t i = prefix; i < length && i < prefix + kMaxDigits && reply[i] >= '0' && reply[i] <= '9'; ++i)
        value = value * 10 + static_cast<uint32_t>(reply[i] - '0');
    *code = value;
    return true;
}

int32_t Service2ResultOfCode(uint32_t code)
{
    for (const CodeResult& row : kCodeResults)
        if (row.code == code) return row.result;
    return kService2UnknownCode;
}

const char* Service2MessageOfResult(int32_t result)
{
    for (const CodeResult& row : kCodeResults)
        if (row.result == result) return row.message;
    // Results outside the table other than kService2UnknownCode, such as kService2Ok or
    // kService2NoReply, get the unknown-error text.
    return result == kService2UnknownCode ? kTextService2CodeOther : kTextService2Unknown;
}

int32_t ParseService2LoginReply(const char* reply, size_t length, char (&hash)[kService2HashBytes],
                                char (&host)[kService2HostBytes], uint32_t* errorCode)
{
    uint32_t code = 0;
    // Tested first so that a refusal by the service yields its own result instead of counting as a
    // malformed login. The parser also accepts a null reply, which the next check then turns into
    // kService2BadReply.
    if (ParseService2ErrorReply(reply, length, &code)) {
        if (errorCode) *errorCode = code;
        return Service2ResultOfCode(code);
    }
    if (!reply) return kService2BadReply;
    size_t tab = 0;
    while (tab < length && reply[tab] != '\t') ++tab;
    // A text of exactly 32 characters without a TAB passes here with tab == length. end then
    // starts at 33, the host length comes out as 0, and the host check refuses it.
    if (tab != kService2HashChars) return kService2BadReply;
    for (size_t i = 0; i < tab; ++i)
        if (!IsAsciiLetterOrDigit(reply[i])) return kService2BadReply;
    size_t end = tab + 1;
    while (end < length && IsHostCharacter(reply[end])) ++end;
    const size_t hostLength = end - tab - 1;
    // The upper bound leaves a byte for the terminating zero: 63 characters pass, 64 do not.
    if (hostLength == 0 || hostLength >= kService2HostBytes) return kService2BadReply;
    // The host must be followed by the end of the text or a line end, so "host:80" is refused
    // instead of being taken as "host". Whatever follows the line end is ignored.
    if (end < length && !IsLineEnd(reply[end])) return kService2BadReply;
    // Copying starts after the last check; this is what keeps both buffers untouched on a bad
    // reply.
    memcpy(hash, reply, tab);
    hash[tab] = 0;
    memcpy(host, reply + tab + 1, hostLength);
    host[hostLength] = 0;
    return kService2Ok;
}

bool IsCompleteService2Hash(const char* hash, size_t size)
{
    // strnlen keeps the search within size, so a field without a terminating zero is not read past
    // its end.
    return hash && strnlen(hash, size) == kService2HashChars;
}

bool PercentEncodeQueryValue(const char* text, char* out, size_t size)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    size_t used = 0;
    // A null text is encoded like an empty one and gives an empty value.
    for (const char* at = text ? text : ""; *at; ++at) {
        // Unsigned, because a byte above 127 could be negative as char, and c >> 4 would then
        // index outside kHex.
        const auto c = static_cast<unsigned char>(*at);
        const bool plain = IsAsciiLetterOrDigit(*at) || c == '@' || c == '.' || c == '-' || c == '_';
        const size_t need = plain ? 1 : 3;
        // The comparison keeps one byte free for the terminating zero. "a&" becomes "a%26" and
        // needs size 5: at "&", used 1 + need 3 is 4, which passes with size 5 and fails with size
        // 4. After a failure out may hold a part without its zero.
        if (used + need >= size) return false;
        if (plain) {
            out[used++] = *at;
        } else {
            out[used++] = '%';
            out[used++] = kHex[c >> 4];
            out[used++] = kHex[c & 15];
        }
    }
    // Reached with size 0 when the text is empty, since the loop's own test never ran.
    if (size == 0) return false;
    out[used] = 0;
    return true;
}

// --- The file list -------------------------------------------------------------

bool Service2ListHasName(const char* list, size_t length, const char* name)
{
    // An empty name would match at the start of any line, so it is refused along with a null one.
    const size_t nameLength = name ? strlen(name) : 0;
    if (!list || nameLength == 0) return false;
    TextCursor cursor = {list, length, 0};
    while (!AtEnd(cursor)) {
        const char* line;
        size_t lineLength;
        TakeLine(&cursor, &line, &lineLength);
        // The name may stand anywhere in the line, even inside a longer word. The sum on the left
        // side avoids subtracting from a lineLength shorter than the name, which would wrap.
        for (size_t i = 0; i + nameLength <= lineLength; ++i)
            if (memcmp(line + i, name, nameLength) == 0) return true;
    }
    return false;
}

bool NewestService2Entry(const char* list, size_t length, const char* prefix, char* out, size_t size)
{
    constexpr size_t kEntryLimit = 63, kDateDigits = 8;
    const size_t prefixLength = strlen(prefix);
    // For "inf" this is 3 + 8 + 1 = 12, so out needs at least 13 bytes including the zero.
    const size_t kindLength = prefixLength + kDateDigits + 1;
    if (!list || size <= kindLength) return false;
    TextCursor cursor = {list, length, 0};
    bool found = false;
    uint32_t newest = 0;
    while (!AtEnd(cursor)) {
        const char* line;
        size_t lineLength;
        TakeLine(&cursor, &line, &lineLength);
        size_t pos = lineLength > 0 && line[0] == '\t' ? 1 : 0;
        char entry[kEntryLimit + 1];
        char stop;
        TakeField(line, lineLength, &pos, ",\t", entry, kEntryLimit, &stop);
        // The length test comes first because the prefix, digit and "g" checks read up to
        // kindLength characters. A longer entry is accepted: "inf20240105g.csv" counts, and
        // "inf20240105g" is what gets copied.
        if (strlen(entry) < kindLength || memcmp(entry, prefix, prefixLength) != 0 || entry[kindLength - 1] != 'g')
            continue;
        uint32_t number = 0;
        bool digits = true;
        for (size_t i = prefixLength; i < prefixLength + kDateDigits; ++i) {
            digits = digits && entry[i] >= '0' && entry[i] <= '9';
            // Eight digits stay below 100 million and fit 32 bits. With other characters the sum
            // is meaningless, but digits is then false and the number is not used.
            number = number * 10 + static_cast<uint32_t>(entry[i] - '0');
        }
        // found is tested so that a first entry numbered 0 is still taken. Of two entries with the
        // same number the earlier one stays.
        if (!digits || (found && number <= newest)) continue;
        found = true;
        newest = number;
        snprintf(out, size, "%.*s", static_cast<int>(kindLength), entry);
    }
    return found;
}

// --- Split list and stock master -------------------------------------------------

bool ConvertService2SplitList(const char* csv, size_t length, PackedDate today, char* out, size_t room,
                              size_t* outLength)
{
    constexpr size_t kShortField = 15, kRatioField = 31;
    TextOut text = {out, room, 0, false};
    AppendDateLine(&text, today);
    // The byte-order mark is skipped because it would otherwise become part of the first row's
    // code. A null csv counts as empty and gives the date line alone.
    TextCursor cursor = {csv, csv ? length : 0, static_cast<size_t>(ByteOrderMarkLength(csv, csv ? length : 0))};
    while (!AtEnd(cursor)) {
        const char* line;
        size_t lineLength;
        TakeLine(&cursor, &line, &lineLength);
        size_t pos = 0;
        char code[kShortField + 1], date[kShortField + 1], skipped[2], ratio[kRatioField + 1];
        char stop;
        // A bad row ends the whole conversion without an error: the rows before it stay in the
        // output and the result can still be true. An empty line does the same, as its first field
        // has no comma after it.
        if (TakeField(line, lineLength, &pos, ",", code, kShortField, &stop) > kShortField || stop != ',') break;
        if (TakeField(line, lineLength, &pos, ",", date, kShortField, &stop) > kShortField || stop != ',') break;
        // One character of room is enough, since only the comma after this field matters.
        TakeField(line, lineLength, &pos, ",", skipped, 1, &stop);
        if (stop != ',') break;
        // No stop character, so further commas stay in the ratio; beyond 31 characters it is cut.
        // "1301,20240105,x,2" becomes "20240105,1301,2".
        TakeField(line, lineLength, &pos, "", ratio, kRatioField, &stop);
        AppendText(&text, date);
        AppendText(&text, ",");
        AppendText(&text, code);
        AppendText(&text, ",");
        AppendText(&text, ratio);
        AppendText(&text, "\r\n");
    }
    return Finish(&text, outLength);
}

namespace {

// Longer lines are cut here before they are split; the row buffer in BuildStockMasterText is sized
// by it.
constexpr size_t kInfoLineLimit = 511;
constexpr size_t kNameField = 127, kShortInfoField = 15, kCodeChars = 4;
constexpr size_t kShortNameBytes = 6;

// The market value of a code in the day price file (second field the code,
// third field not "n"), copied out; false when the file has none.
using MarketLookup = bool (*)(const void* source, const char* code, char (&market)[kShortInfoField + 1]);

// Splits a line of at most kInfoLineLimit characters into fields at commas.
struct InfoRow {
    char code[kShortInfoField + 1];
    char name[kNameField + 1];
    char reading[kNameField + 1];
    char more[3][kShortInfoField + 1];
};

bool ReadInfoRow(const char* line, size_t lineLength, InfoRow* row)
{
    if (lineLength > kInfoLineLimit) lineLength = kInfoLineLimit;
    size_t pos = 0;
    char stop;
    // The whole length is compared, so a five-character code is refused and not shortened. This is
    // the one field that can reject a row: in a line that ends early the remaining fields become
    // empty strings.
    if (TakeField(line, lineLength, &pos, ",", row->code, kShortInfoField, &stop) != kCodeChars) return false;
    TakeField(line, lineLength, &pos, ",", row->name, kNameField, &stop);
    TakeField(line, lineLength, &pos, ",", row->reading, kNameField, &stop);
    for (auto& field : row->more) TakeField(line, lineLength, &pos, ",", field, kShortInfoField, &stop);
    return true;
}

// The second and third field of a day-file line (the code and the market).
bool ReadDayRow(const char* line, size_t lineLength, char (&code)[kShortInfoField + 1],
                char (&market)[kShortInfoField + 1])
{
    if (lineLength > kInfoLineLimit) lineLength = kInfoLineLimit;
    size_t pos = 0;
    char skipped[2], stop;
    TakeField(line, lineLength, &pos, ",", skipped, 1, &stop);
    // A line without a comma has no code. With a code but no third field the market is empty, and
    // the row still counts.
    if (stop != ',') return false;
    TakeField(line, lineLength, &pos, ",", code, kShortInfoField, &stop);
    TakeField(line, lineLength, &pos, ",", market, kShortInfoField, &stop);
    return strcmp(market, "n") != 0;
}

struct DayText {
    const char* text;
    size_t length;
};

// market is overwritten by each row tried, so it means something only after true. Rows marked "n"
// are passed over, and a later row with the same code can still match.
bool LookUpByScan(const void* source, const char* code, char (&market)[kShortInfoField + 1])
{
    const DayText& day = *static_cast<const DayText*>(source);
    TextCursor cursor = {day.text, day.length, 0};
    while (!AtEnd(cursor)) {
        const char* line;
        size_t lineLength;
        TakeLine(&cursor, &line, &lineLength);
        char rowCode[kShortInfoField + 1];
        if (ReadDayRow(line, lineLength, rowCode, market) && strcmp(rowCode, code) == 0) return true;
    }
    return false;
}

// One pass over the day file: the first market of every four-character
// code, found by the code's packed value.
struct DayIndexEntry {
    PackedStockCode code;
    uint32_t row;   // the place in the file: the first row of a code wins
    char market[kShortInfoField + 1];
};
// entries comes from calloc, and whoever called BuildDayIndex frees it after the last lookup.
struct DayIndex {
    DayIndexEntry* entries;
    size_t count;
};

// The text must hold at least four characters; both callers check strlen first.
PackedStockCode PackFourChars(const char* text)
{
    return PackCode(text[0], text[1], text[2], text[3]);
}

int CompareIndexEntries(const void* a, const void* b)
{
    const auto* x = static_cast<const DayIndexEntry*>(a);
    const auto* y = static_cast<const DayIndexEntry*>(b);
    if (x->code != y->code) return x->code < y->code ? -1 : 1;
    // qsort promises no order among equal elements, so the row number decides and keeps the rows
    // of one code in file order.
    return x->row < y->row ? -1 : x->row > y->row ? 1 : 0;
}

bool BuildDayIndex(const char* day, size_t dayLength, DayIndex* index)
{
    size_t lines = 1;
    // An upper bound on the lines: CR LF counts twice, so "a", CR LF, "b" gives 3 for two lines.
    // It starts at 1 for a last line without an end, and so the calloc below never asks for zero
    // entries.
    for (size_t i = 0; i < dayLength; ++i) lines += day[i] == '\n' || day[i] == '\r';
    index->entries = static_cast<DayIndexEntry*>(calloc(lines, sizeof(DayIndexEntry)));
    index->count = 0;
    if (!index->entries) return false;
    TextCursor cursor = {day, dayLength, 0};
    while (!AtEnd(cursor) && index->count < lines) {
        const char* line;
        size_t lineLength;
        TakeLine(&cursor, &line, &lineLength);
        char code[kShortInfoField + 1];
        // The row is read straight into the next free slot. When it is passed over, count stays
        // and the next line overwrites the slot.
        DayIndexEntry& entry = index->entries[index->count];
        if (!ReadDayRow(line, lineLength, code, entry.market) || strlen(code) != kCodeChars) continue;
        entry.code = PackFourChars(code);
        // Numbers the rows kept, not the file's lines, which is enough because only their order
        // matters.
        entry.row = static_cast<uint32_t>(index->count);
        ++index->count;
    }
    qsort(index->entries, index->count, sizeof(DayIndexEntry), CompareIndexEntries);
    return true;
}

// A binary search for the first entry whose code is not below the wanted one. With codes 10, 20,
// 20, 30 and 20 wanted, low ends at 1: the first of the two equal entries, and by the sort the
// earlier in the file.
bool LookUpInIndex(const void* source, const char* code, char (&market)[kShortInfoField + 1])
{
    const DayIndex& index = *static_cast<const DayIndex*>(source);
    if (strlen(code) != kCodeChars) return false;
    const PackedStockCode packed = PackFourChars(code);
    size_t low = 0, high = index.count;
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (index.entries[middle].code < packed) low = middle + 1;
        else high = middle;
    }
    if (low == index.count || index.entries[low].code != packed) return false;
    // market is a reference to an array, so sizeof gives its full 16 bytes and not the size of a
    // pointer.
    memcpy(market, index.entries[low].market, sizeof market);
    return true;
}

// The rows keep the order of the information file. source is handed to lookUp unread, so it must
// point to the type that this lookup casts it to.
bool BuildStockMasterText(const char* info, size_t infoLength, MarketLookup lookUp, const void* source,
                          PackedDate today, char* out, size_t room, size_t* outLength)
{
    TextOut text = {out, room, 0, false};
    AppendDateLine(&text, today);
    // Its first row is a stock's: a byte-order mark before it would hide it.
    TextCursor cursor = {info, info ? infoLength : 0, static_cast<size_t>(ByteOrderMarkLength(info, info ? infoLength : 0))};
    while (!AtEnd(cursor) && !text.overflow) {
        const char* line;
        size_t lineLength;
        TakeLine(&cursor, &line, &lineLength);
        InfoRow row;
        char market[kShortInfoField + 1];
        if (!ReadInfoRow(line, lineLength, &row) || !lookUp(source, row.code, market)) continue;
        // The short name is the reading's first six bytes, never half a
        // double-byte character.
        const size_t shortLength = Cp932CutLength(row.reading, strlen(row.reading), kShortNameBytes);
        // The fields share one line of at most 511 characters. The market (15), "vmvs" (4), the
        // short name (6), eight commas and the line end add 35 at most, so snprintf never cuts a
        // row and n is its true length.
        char rowText[kInfoLineLimit + 128];
        // With market T, "1301,ABC,READING,a,b,c" becomes "1301,T,vmvs,ABC,READING,READIN,a,b,c".
        const int n = snprintf(rowText, sizeof rowText, "%s,%s,vmvs,%s,%s,%.*s,%s,%s,%s\r\n", row.code, market, row.name,
                               row.reading, static_cast<int>(shortLength), row.reading, row.more[0], row.more[1],
                               row.more[2]);
        Append(&text, rowText, static_cast<size_t>(n));
    }
    return Finish(&text, outLength);
}

}  // namespace

bool BuildService2StockMaster(const char* info, size_t infoLength, const char* day, size_t dayLength,
                              PackedDate today, char* out, size_t room, size_t* outLength)
{
    DayIndex index;
    // Besides a text that does not fit, lack of memory for the index gives false as well. A null
    // day file makes an empty index, and the date line is then the whole text.
    if (!BuildDayIndex(day ? day : "", day ? dayLength : 0, &index)) return false;
    const bool built = BuildStockMasterText(info, infoLength, LookUpInIndex, &index, today, out, room, outLength);
    free(index.entries);
    return built;
}

bool BuildService2StockMasterByScan(const char* info, size_t infoLength, const char* day, size_t dayLength,
                                    PackedDate today, char* out, size_t room, size_t* outLength)
{
    // A local block is enough for the lookup, since it is used only while the call below runs. No
    // memory is allocated on this way.
    const DayText text = {day ? day : "", day ? dayLength : 0};
    return BuildStockMasterText(info, infoLength, LookUpByScan, &text, today, out, room, outLength);
}

// --- The version list ------------------------------------------------------------

bool IsCalendarDate(PackedDate date)
{
    const int year = DateYear(date), month = DateMonth(date), day = DateDay(date);
    // The month is checked before DaysInMonth is called with it. 29 February passes for 2024 and
    // fails for 2023.
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

namespace {

// In order: three parts of the version the entry applies to, a text, three parts of the new
// version, a text, then year, month and day.
constexpr int kEntryFields = 11;

// A decimal field with an optional minus, at most nine digits; false for
// an empty or other text.
bool ParseDecimalField(const char* field, long* value)
{
    const char* at = field;
    const bool negative = *at == '-';
    if (negative) ++at;
    size_t digits = 0;
    long number = 0;
    for (; at[digits] >= '0' && at[digits] <= '9'; ++digits) {
        // A tenth digit refuses the field. Nine digits fit a long even where it has 32 bits, so
        // number cannot overflow.
        if (digits == 9) return false;
        number = number * 10 + (at[digits] - '0');
    }
    // Refuses an empty field, a lone "-" and anything after the digits, such as "12a". *value is
    // written only after this test.
    if (digits == 0 || at[digits]) return false;
    *value = negative ? -number : number;
    return true;
}

// PackProgramVersion gives each part eight bits, so a larger value would spill into its neighbour
// and could match a wrong version.
bool IsVersionPart(long value) { return value >= 0 && value <= 255; }

// The entry line's fields; false when the line is no usable entry.
bool ReadEntryLine(const char* line, size_t lineLength, uint32_t* appliesTo, ProgramUpdateEntry* entry)
{
    if (lineLength == 0 || line[0] == '-') return false;
    constexpr size_t kFieldLimit = 31;
    long values[kEntryFields] = {};
    size_t pos = 0;
    for (int i = 0; i < kEntryFields; ++i) {
        if (i > 0 && pos >= lineLength) return false;   // cut short
        char field[kFieldLimit + 1], stop;
        // An overlong field refuses the line, because its cut form could still read as a valid
        // number.
        if (TakeField(line, lineLength, &pos, "\t", field, kFieldLimit, &stop) > kFieldLimit) return false;
        // The two text fields are not parsed and leave their values at 0. The first must not be
        // empty; the second may be.
        if (i == 3 || i == 7) {
            if (i == 3 && !field[0]) return false;
            continue;
        }
        if (!ParseDecimalField(field, &values[i])) return false;
    }
    for (int i : {0, 1, 2, 4, 5, 6})
        if (!IsVersionPart(values[i])) return false;
    *appliesTo = PackProgramVersion(static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[2]));
    entry->newMajor = static_cast<int>(values[4]);
    entry->newMinor = static_cast<int>(values[5]);
    entry->newBuild = static_cast<int>(values[6]);
    // A negative year switches the date off. Month and day must still be numbers, but their values
    // no longer matter.
    entry->hasDate = values[8] >= 0;
    entry->date = 0;
    if (entry->hasDate) {
        // Month and day are brought into range before they are packed; the calendar check then
        // catches days such as 31 April.
        if (values[9] < 1 || values[9] > 12 || values[10] < 1 || values[10] > 31) return false;
        entry->date = PackDate(static_cast<int>(values[8]), static_cast<int>(values[9]), static_cast<int>(values[10]));
        if (!IsCalendarDate(entry->date)) return false;
    }
    return true;
}

}  // namespace

bool FindProgramUpdateEntry(const char* text, size_t length, uint32_t ownVersion, ProgramUpdateEntry* entry)
{
    constexpr size_t kTailBytes = 10;
    // Also keeps length - kTailBytes in the loop condition from wrapping around.
    if (!text || length <= kTailBytes) return false;
    TextCursor cursor = {text, length, 0};
    // No entry is begun within the last ten bytes: with 100 bytes the last possible start is 89.
    // The notes of an entry begun earlier may still run to the very end.
    while (cursor.pos < length - kTailBytes) {
        const char* line;
        size_t lineLength;
        TakeLine(&cursor, &line, &lineLength);
        ProgramUpdateEntry candidate = {};
        uint32_t appliesTo = 0;
        // The result is kept instead of acted on at once: the notes of an unusable entry must be
        // passed over too, or their lines would be read as entries.
        const bool usable = ReadEntryLine(line, lineLength, &appliesTo, &candidate);
        // The notes start after the entry line and run to the next line beginning with "-", or to
        // the end of the text. Their own line ends count in notesLength.
        candidate.notesOffset = cursor.pos;
        while (!AtEnd(cursor) && Peek(cursor) != '-') SkipLine(&cursor);
        candidate.notesLength = cursor.pos - candidate.notesOffset;
        SkipLine(&cursor);   // the "-" line that closes the entry
        if (usable && appliesTo == ownVersion) {
            *entry = candidate;
            return true;
        }
    }
    return false;
}
