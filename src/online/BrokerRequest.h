// The ordered key/value list from which every broker request is built and
// into which flat replies are parsed, its JSON text, and the field search
// that reads one string value out of any reply.
#pragma once

#include <cstddef>

struct RequestPair {
    char* key;
    char* value;
};
struct RequestParams {
    RequestPair* pairs;
    int count;
    int capacity;     // starts at 10, doubles when full
};

// A new empty list, or null when memory is short.
RequestParams* CreateRequestParams();
// Appends copies of key and value: 0, or -1 (list unchanged) when an
// argument is missing, memory is short, or the key or value holds a double
// quote, a backslash or a control character: the request text escapes
// nothing, so such a pair would make it malformed.
int AddRequestParam(RequestParams* list, const char* key, const char* value);
// The value of the first pair whose key equals key, or null.
const char* FindRequestParam(const RequestParams* list, const char* key);
// Frees every key, value and the list; null is ignored.
void FreeRequestParams(RequestParams* list);
// The JSON object {"k":"v",...} in the list's order, no blanks; a new text
// the caller frees with free(), or null.
char* SerializeRequestParams(const RequestParams* list);
// A flat object of string values; null for any other form. Duplicate keys
// stay in their order.
RequestParams* ParseFlatJsonReply(const char* text);
// The value of the first "key":"..." in text into out (cut to size - 1
// bytes): 1, or 0 with an empty out.
int ExtractJsonStringField(const char* text, const char* key, char* out, size_t size);
