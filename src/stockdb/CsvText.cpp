/*
 * Walks a byte buffer field by field and line by line, with the caller's position as the only
 * state between calls. The typed readers cut a field into a local buffer through ReadCsvField and
 * then convert it; NextCsvLine moves on to the next line and stores -1 at the end, which
 * ReadCsvField takes as an empty field. Splitting, narrowing to ASCII, searching and cutting of
 * code page 932 text work independently of that walk.
 */
#include "stockdb/CsvText.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int kCsvFieldBytes = 256;

bool IsFieldEnd(char c) { return c == ',' || c == '\t' || c == '\r'; }

bool IsAsciiAlnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The ASCII form of a full-width digit or letter (lead byte 0x82), else 0.
char FullWidthAlnumToAscii(unsigned char trail)
{
    // Digits and capitals share one distance: 0x4f - 31 is '0' and 0x60 - 31 is 'A'. Small letters
    // start one further on, so 0x81 - 32 is 'a'.
    if ((trail >= 0x4f && trail <= 0x58) || (trail >= 0x60 && trail <= 0x79)) return static_cast<char>(trail - 31);
    if (trail >= 0x81 && trail <= 0x9a) return static_cast<char>(trail - 32);
    return 0;
}

}  // namespace

void ReadCsvField(const char* buffer, int64_t len, int64_t* pos, char* out, int outSize)
{
    int stored = 0;
    int64_t at = *pos;
    if (at < 0) at = len;
    while (at < len && !IsFieldEnd(buffer[at])) {
        // Bytes that don't fit are dropped while the position still advances, so the next read
        // starts at the next field and not inside this one.
        if (stored < outSize - 1) out[stored++] = buffer[at];
        ++at;
    }
    if (outSize > 0) out[stored] = 0;
    if (at >= len) return;   // ran to the end: the position stays
    *pos = buffer[at] == '\r' ? at : at + 1;
}

PackedStockCode ReadCsvCode(const char* buffer, int64_t len, int64_t* pos)
{
    char field[kCsvFieldBytes];
    ReadCsvField(buffer, len, pos, field, sizeof field);
    return TextToStockCode(field);
}

int32_t ReadCsvInt(const char* buffer, int64_t len, int64_t* pos)
{
    char field[kCsvFieldBytes];
    ReadCsvField(buffer, len, pos, field, sizeof field);
    return ParseLenientInt(field);
}

double ReadCsvDouble(const char* buffer, int64_t len, int64_t* pos)
{
    char field[kCsvFieldBytes];
    ReadCsvField(buffer, len, pos, field, sizeof field);
    return ParseLenientDouble(field);
}

int32_t ParseLenientInt(const char* text)
{
    while (*text == ' ' || *text == '\t') ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    // Accumulate in 64 bits and saturate: a field of many digits must not
    // overflow into a wrong sign.
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        // Capping after each digit keeps the next multiplication far from the 64-bit limit. The
        // cap is one above the largest positive result so that "-2147483648" comes out exact; a
        // positive value is lowered to 2147483647 below.
        if (value > 0x80000000LL) value = 0x80000000LL;
    }
    if (negative) value = -value;
    if (value > 0x7fffffffLL) value = 0x7fffffffLL;
    return static_cast<int32_t>(value);
}

double ParseLenientDouble(const char* text)
{
    while (*text == ' ' || *text == '\t') ++text;
    return strtod(text, nullptr);
}

int64_t NextCsvLine(const char* buffer, int64_t len, int64_t* pos)
{
    int64_t at = *pos < 0 ? len : *pos;
    while (at < len && buffer[at] != '\r') ++at;
    if (at >= len) return *pos = -1;
    ++at;
    if (at < len && buffer[at] == '\n') ++at;
    // A line end that closes the buffer also gives -1, so no empty last line is visited.
    if (at >= len) return *pos = -1;
    return *pos = at;
}

// Replaces byte for byte, so the length stays; a CR LF pair becomes two CRs, which CountLines
// counts as two line ends.
void LfToCr(char* buffer, int64_t len)
{
    for (int64_t i = 0; i < len; ++i)
        if (buffer[i] == '\n') buffer[i] = '\r';
}

int64_t CountLines(const char* buffer, int64_t len)
{
    int64_t lines = 1;
    for (int64_t i = 0; i < len; ++i)
        if (buffer[i] == '\r') ++lines;
    return lines;
}

void FreeBlockArray(char** blocks, int count)
{
    if (!blocks) return;
    for (int i = 0; i < count; ++i) free(blocks[i]);
    free(blocks);
}

char** SplitByComma(const char* text, int* countOut)
{
    *countOut = 0;
    if (!text) return nullptr;
    int fields = 0;
    for (const char* at = text; *at;) {
        while (*at == ',') ++at;
        if (!*at) break;
        ++fields;
        while (*at && *at != ',') ++at;
    }
    // At least one slot is allocated, so a text without fields gives an array and count 0, while
    // null with a text given means failed memory. ",,A,B," counts 2 fields.
    char** blocks = static_cast<char**>(calloc(fields > 0 ? fields : 1, sizeof(char*)));
    if (!blocks) return nullptr;
    int made = 0;
    for (const char* at = text; *at;) {
        while (*at == ',') ++at;
        if (!*at) break;
        const char* start = at;
        while (*at && *at != ',') ++at;
        size_t length = static_cast<size_t>(at - start);
        char* field = static_cast<char*>(malloc(length + 1));
        if (!field) {
            FreeBlockArray(blocks, made);
            return nullptr;
        }
        memcpy(field, start, length);
        field[length] = 0;
        blocks[made++] = field;
    }
    *countOut = made;
    return blocks;
}

int NormalizeToAscii(const char* src, int64_t len, char* dst)
{
    if (!src || !dst) return 0;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(src);
    int64_t out = 0;
    for (int64_t i = 0; i < len; ++i) {
        unsigned char c = bytes[i];
        // The trail byte is consumed with its lead byte because it may have the value of an ASCII
        // letter: 0x83 0x41 must not leave an 'A' behind.
        if (IsLeadByte932(c)) {
            if (i + 1 >= len) break;
            unsigned char trail = bytes[++i];
            char ascii = c == 0x82 ? FullWidthAlnumToAscii(trail) : 0;
            if (ascii) dst[out++] = ascii;
        } else if (IsAsciiAlnum(c)) {
            dst[out++] = static_cast<char>(c);
        }
    }
    dst[out] = 0;
    return 1;
}

int FindTextForward(const char* needle, const char* buffer, int64_t* pos, int64_t len)
{
    int64_t needleLength = needle ? static_cast<int64_t>(strlen(needle)) : 0;
    if (needleLength == 0 || *pos < 0) return 0;
    // memchr finds the candidates of the first byte far faster than a byte
    // loop: the quote-information search scans whole pages per keyword.
    const int64_t last = len - needleLength;
    // last is the final offset at which the whole needle still fits, so memcmp stays inside the
    // buffer; for a needle longer than the buffer it is negative and the loop doesn't run.
    for (int64_t at = *pos; at <= last;) {
        const void* first = memchr(buffer + at, needle[0], static_cast<size_t>(last - at + 1));
        if (!first) return 0;
        at = static_cast<const char*>(first) - buffer;
        if (memcmp(buffer + at, needle, static_cast<size_t>(needleLength)) == 0) {
            *pos = at;
            return 1;
        }
        ++at;
    }
    return 0;
}

int64_t FindText(const char* needle, const char* buffer, int64_t len)
{
    int64_t needleLength = needle ? static_cast<int64_t>(strlen(needle)) : 0;
    // A needle as long as the buffer could match only at 0, which is the answer for absent as
    // well.
    if (needleLength == 0 || needleLength >= len) return 0;
    int64_t at = 0;
    return FindTextForward(needle, buffer, &at, len) ? at : 0;
}

int SkipPastTab(const char* buffer, int64_t* pos, int64_t len)
{
    // A TAB at the position itself is passed over: in "A\tB\tC", position 1 moves to 4.
    for (int64_t at = *pos + 1; at < len; ++at) {
        if (buffer[at] == '\t') {
            *pos = at + 1;
            return 1;
        }
    }
    return 0;
}

void CopyCp932Cut(const char* text, char* out, size_t size)
{
    if (size == 0) return;
    size_t length = 0;
    while (text[length]) {
        // A lead byte right before the terminator counts as one byte, so the scan can't step over
        // the zero.
        size_t width = IsLeadByte932(static_cast<unsigned char>(text[length])) && text[length + 1] ? 2 : 1;
        if (length + width >= size) break;
        length += width;
    }
    memcpy(out, text, length);
    out[length] = 0;
}
