// Fuzz target: the comma/TAB field readers and the text scanners that every
// text import uses, over arbitrary bytes. The input buffer is exactly the
// text, so any read past its end is caught. Every result is checked against
// the bytes: field contents and positions, line steps, splits, normalised
// copies and search hits.
#include "FuzzSupport.h"

#include "stockdb/CsvText.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool IsFieldEnd(char c) { return c == ',' || c == '\t' || c == '\r'; }

int64_t FieldEnd(const char* text, int64_t len, int64_t from)
{
    int64_t at = std::max<int64_t>(from, 0);
    while (at < len && !IsFieldEnd(text[at])) ++at;
    return at;
}

// Where a field read from before must leave the position.
int64_t ExpectedPositionAfterField(const char* text, int64_t len, int64_t before)
{
    int64_t end = FieldEnd(text, len, before);
    if (end >= len) return before;
    return text[end] == '\r' ? end : end + 1;
}

void ReadCheckedField(const char* text, int64_t len, int64_t* pos, int outSize)
{
    char out[256];
    int64_t before = *pos;
    memset(out, 0x7f, sizeof out);
    ReadCsvField(text, len, pos, out, outSize);
    int64_t end = FieldEnd(text, len, before);
    int64_t stored = std::min<int64_t>(end - std::min(before, end), outSize - 1);
    FUZZ_CHECK(out[stored] == 0);
    if (stored > 0) FUZZ_CHECK(memcmp(out, text + before, static_cast<size_t>(stored)) == 0);
    FUZZ_CHECK(*pos == ExpectedPositionAfterField(text, len, before));
}

// Reads every line field by field with each reader in turn, the way the
// imports do, until NextCsvLine says the text is done.
void WalkLines(const char* text, int64_t len)
{
    int64_t pos = 0, lines = 0;
    while (pos >= 0 && pos < len) {
        int64_t lineStart = pos;
        for (int field = 0;; ++field) {
            int64_t before = pos;
            switch (field % 5) {
            case 0: ReadCheckedField(text, len, &pos, 4); break;
            case 1: ReadCsvInt(text, len, &pos); break;
            case 2: ReadCsvDouble(text, len, &pos); break;
            case 3: ReadCsvCode(text, len, &pos); break;
            default: ReadCheckedField(text, len, &pos, 256); break;
            }
            FUZZ_CHECK(pos == ExpectedPositionAfterField(text, len, before));
            if (pos == before) break;   // on the line's CR, or the field ran to the end
        }
        int64_t next = NextCsvLine(text, len, &pos);
        FUZZ_CHECK(next == pos);
        FUZZ_CHECK(next == -1 || (next > lineStart && next < len));
        if (next > 0) FUZZ_CHECK(text[next - 1] == '\r' || (text[next - 1] == '\n' && next >= 2 && text[next - 2] == '\r'));
        ++lines;
    }
    FUZZ_CHECK(lines <= CountLines(text, len));
}

void CheckSplit(const std::string& zeroTerminated)
{
    int count = -1;
    char** fields = SplitByComma(zeroTerminated.c_str(), &count);
    FUZZ_CHECK(fields != nullptr);
    std::string joined, expected;
    for (int i = 0; i < count; ++i) {
        FUZZ_CHECK(fields[i][0] != 0 && strchr(fields[i], ',') == nullptr);
        joined += fields[i];
    }
    int runs = 0;
    const char* text = zeroTerminated.c_str();
    for (size_t i = 0; text[i]; ++i) {
        if (text[i] != ',') expected += text[i];
        if (text[i] != ',' && (i == 0 || text[i - 1] == ',')) ++runs;
    }
    FUZZ_CHECK(joined == expected && count == runs);
    FreeBlockArray(fields, count);
}

void CheckNormalize(const char* text, int64_t len)
{
    char* out = static_cast<char*>(malloc(static_cast<size_t>(len) + 1));
    if (!out) abort();
    FUZZ_CHECK(NormalizeToAscii(text, len, out) == 1);
    size_t length = strlen(out);
    FUZZ_CHECK(static_cast<int64_t>(length) <= len);
    for (size_t i = 0; i < length; ++i) FUZZ_CHECK(isalnum(static_cast<unsigned char>(out[i])));
    free(out);
    FUZZ_CHECK(NormalizeToAscii(nullptr, len, out) == 0);
}

bool MatchesAt(const char* text, int64_t at, const char* needle, int64_t n)
{
    return memcmp(text + at, needle, static_cast<size_t>(n)) == 0;
}

// The needle is a short piece of the text itself, so that hits happen.
void CheckSearches(const char* text, int64_t len, const uint8_t* data)
{
    int64_t pieceStart = data[0] % len;
    int64_t pieceLength = std::min<int64_t>(1 + data[len - 1] % 6, len - pieceStart);
    std::string needle(text + pieceStart, static_cast<size_t>(pieceLength));
    needle = needle.c_str();   // up to an embedded zero
    int64_t n = static_cast<int64_t>(needle.size());

    int64_t found = FindText(needle.c_str(), text, len);
    if (found > 0) {
        FUZZ_CHECK(found + n <= len && MatchesAt(text, found, needle.c_str(), n));
        for (int64_t at = 0; at < found; ++at) FUZZ_CHECK(!MatchesAt(text, at, needle.c_str(), n));
    } else if (n > 0 && n < len && !MatchesAt(text, 0, needle.c_str(), n)) {   // 0 also means a hit at 0
        for (int64_t at = 1; at < len - n; ++at) FUZZ_CHECK(!MatchesAt(text, at, needle.c_str(), n));
    }

    int64_t from = data[len / 2] % (len + 1), pos = from;
    if (FindTextForward(needle.c_str(), text, &pos, len)) {
        FUZZ_CHECK(n > 0 && pos >= from && pos + n <= len && MatchesAt(text, pos, needle.c_str(), n));
        for (int64_t at = from; at < pos; ++at) FUZZ_CHECK(!MatchesAt(text, at, needle.c_str(), n));
    } else {
        FUZZ_CHECK(pos == from);
        for (int64_t at = from; at < len - n; ++at) FUZZ_CHECK(n == 0 || !MatchesAt(text, at, needle.c_str(), n));
    }

    pos = from;
    if (SkipPastTab(text, &pos, len)) {
        FUZZ_CHECK(pos > from + 1 && pos <= len && text[pos - 1] == '\t');
        for (int64_t at = from + 1; at < pos - 1; ++at) FUZZ_CHECK(text[at] != '\t');
    } else {
        FUZZ_CHECK(pos == from);
        for (int64_t at = from + 1; at < len; ++at) FUZZ_CHECK(text[at] != '\t');
    }
}

void CheckLineEnds(const char* text, int64_t len)
{
    std::string copy(text, static_cast<size_t>(len));
    int64_t ends = std::count(copy.begin(), copy.end(), '\r') + std::count(copy.begin(), copy.end(), '\n');
    LfToCr(copy.data(), len);
    FUZZ_CHECK(std::count(copy.begin(), copy.end(), '\n') == 0);
    FUZZ_CHECK(CountLines(copy.data(), len) == 1 + ends);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const char* text = reinterpret_cast<const char*>(data);
    int64_t len = static_cast<int64_t>(size);
    WalkLines(text, len);
    CheckSplit(std::string(text, size));
    CheckNormalize(text, len);
    CheckSearches(text, len, data);
    CheckLineEnds(text, len);

    std::string zeroTerminated(text, size);
    ParseLenientInt(zeroTerminated.c_str());
    ParseLenientDouble(zeroTerminated.c_str());
    return 0;
}
