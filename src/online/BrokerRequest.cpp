/*
 * Keeps key/value pairs in insertion order, writes them out as a flat JSON object and reads such
 * objects back. The list owns a heap copy of each text, so callers may discard their own after
 * adding and must end with FreeRequestParams. Pairs meant for a request go through a character
 * check, because serializing escapes nothing, while parsed pairs skip it and share only the append
 * step. ExtractJsonStringField works without a list and searches the raw text, so it also serves
 * replies that are not flat.
 */
#include "online/BrokerRequest.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Must stay above 0, since growth doubles the capacity.
constexpr int kFirstCapacity = 10;
constexpr size_t kFirstTextBytes = 1024;
// A pair needs a comma, four quotes and a colon, 6 bytes; with the final brace and zero that makes
// 8, so 2 are spare.
constexpr size_t kPairOverhead = 10;      // quotes, colon, comma, brace, zero
constexpr size_t kFieldKeyLimit = 63;

bool IsSafeText(const char* text)
{
    // Bytes are read as unsigned so that those from 0x80 up, as in multi-byte text, are not
    // negative and taken for control characters.
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c)
        if (*c == '"' || *c == '\\' || *c < 0x20 || *c == 0x7F) return false;
    return true;
}

char* CopyText(const char* text, size_t length)
{
    char* copy = static_cast<char*>(malloc(length + 1));
    if (!copy) return nullptr;
    // Copied by length because a text inside a parsed reply ends at a quote and not at a zero.
    memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

// Appends without the text checks: a parsed reply keeps what it holds.
int AppendPair(RequestParams* list, const char* key, size_t keyLength, const char* value, size_t valueLength)
{
    if (list->count == list->capacity) {
        const int capacity = list->capacity * 2;
        RequestPair* pairs = static_cast<RequestPair*>(realloc(list->pairs, sizeof(RequestPair) * capacity));
        // A failed realloc leaves the old block valid, so the list can still be used and freed.
        if (!pairs) return -1;
        list->pairs = pairs;
        list->capacity = capacity;
    }
    char* keyCopy = CopyText(key, keyLength);
    char* valueCopy = CopyText(value, valueLength);
    // Either copy may have failed; free ignores the null one, and the other is not leaked.
    if (!keyCopy || !valueCopy) {
        free(keyCopy);
        free(valueCopy);
        return -1;
    }
    // The count rises only once both copies exist, so the list never holds half a pair.
    list->pairs[list->count++] = RequestPair{keyCopy, valueCopy};
    return 0;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

const char* SkipBlanks(const char* at)
{
    while (IsBlank(*at)) ++at;
    return at;
}

// A double-quoted text at *at: its start and length, *at moved past it.
bool ReadQuoted(const char** at, const char** start, size_t* length)
{
    if (**at != '"') return false;
    // The next double quote ends the text, whatever stands before it; on failure the caller's
    // position is unchanged.
    const char* end = strchr(*at + 1, '"');
    if (!end) return false;
    *start = *at + 1;
    *length = static_cast<size_t>(end - *start);
    *at = end + 1;
    return true;
}

}  // namespace

RequestParams* CreateRequestParams()
{
    RequestParams* list = static_cast<RequestParams*>(malloc(sizeof(RequestParams)));
    if (!list) return nullptr;
    list->pairs = static_cast<RequestPair*>(malloc(sizeof(RequestPair) * kFirstCapacity));
    if (!list->pairs) {
        free(list);
        return nullptr;
    }
    list->count = 0;
    list->capacity = kFirstCapacity;
    return list;
}

int AddRequestParam(RequestParams* list, const char* key, const char* value)
{
    if (!list || !key || !value || !IsSafeText(key) || !IsSafeText(value)) return -1;
    return AppendPair(list, key, strlen(key), value, strlen(value));
}

const char* FindRequestParam(const RequestParams* list, const char* key)
{
    // The returned text belongs to the list and is gone after FreeRequestParams.
    if (!list || !key) return nullptr;
    for (int i = 0; i < list->count; ++i)
        if (strcmp(list->pairs[i].key, key) == 0) return list->pairs[i].value;
    return nullptr;
}

void FreeRequestParams(RequestParams* list)
{
    if (!list) return;
    for (int i = 0; i < list->count; ++i) {
        free(list->pairs[i].key);
        free(list->pairs[i].value);
    }
    free(list->pairs);
    free(list);
}

char* SerializeRequestParams(const RequestParams* list)
{
    if (!list) return nullptr;
    size_t size = kFirstTextBytes, length = 1;
    char* text = static_cast<char*>(malloc(size));
    if (!text) return nullptr;
    text[0] = '{';
    for (int i = 0; i < list->count; ++i) {
        const char* key = list->pairs[i].key;
        const char* value = list->pairs[i].value;
        const size_t need = length + strlen(key) + strlen(value) + kPairOverhead;
        // Growing beforehand means snprintf never cuts, so its return value is the true length. At
        // length 1000 with a key of 5 and a value of 20, need is 1035, and the buffer grows to
        // 2070.
        if (need >= size) {
            char* grown = static_cast<char*>(realloc(text, need * 2));
            if (!grown) {
                free(text);
                return nullptr;
            }
            text = grown;
            size = need * 2;
        }
        length += static_cast<size_t>(snprintf(text + length, size - length, "%s\"%s\":\"%s\"", i ? "," : "", key, value));
    }
    // Needs no size check: the overhead of the last pair covers brace and zero, and an empty list
    // fits the first buffer as {}.
    text[length++] = '}';
    text[length] = 0;
    return text;
}

RequestParams* ParseFlatJsonReply(const char* text)
{
    if (!text) return nullptr;
    const char* at = SkipBlanks(text);
    if (*at != '{') return nullptr;
    ++at;
    RequestParams* list = CreateRequestParams();
    if (!list) return nullptr;
    // The text may end right after "{" or right after a value.
    for (bool afterValueOrStart = true;; afterValueOrStart = false) {
        // Holds on the first pass only: "{" alone gives an empty list, but "{" followed by a blank
        // and the end gives null.
        if (*at == 0 && afterValueOrStart) return list;
        while (IsBlank(*at) || *at == ',') ++at;
        // Commas are skipped like blanks, so one before the closing brace does no harm; text after
        // the brace is not read.
        if (*at == '}') return list;
        const char *key, *value;
        size_t keyLength, valueLength;
        bool ok = ReadQuoted(&at, &key, &keyLength);
        if (ok) {
            at = SkipBlanks(at);
            ok = *at == ':';
        }
        if (ok) {
            at = SkipBlanks(at + 1);
            ok = ReadQuoted(&at, &value, &valueLength) && AppendPair(list, key, keyLength, value, valueLength) == 0;
        }
        // One malformed pair drops the whole list, so a caller never works with part of a reply.
        if (!ok) {
            FreeRequestParams(list);
            return nullptr;
        }
        // A text that ends right after a value is accepted without its closing brace.
        if (*at == 0) return list;
    }
}

int ExtractJsonStringField(const char* text, const char* key, char* out, size_t size)
{
    if (!out || size == 0) return 0;
    out[0] = 0;
    if (!text || !key || strlen(key) > kFieldKeyLimit) return 0;
    // Room for the longest key: 63 characters, four of punctuation and the zero make 68 of 71
    // bytes.
    char pattern[kFieldKeyLimit + 8];
    snprintf(pattern, sizeof pattern, "\"%s\":\"", key);
    const char* found = strstr(text, pattern);
    if (!found) return 0;
    const char* value = found + strlen(pattern);
    size_t length = 0;
    while (value[length] && value[length] != '"' && length < size - 1) ++length;
    memcpy(out, value, length);
    out[length] = 0;
    // An empty value also returns 1, which tells it from a missing key.
    return 1;
}
