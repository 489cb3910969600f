// Fuzz target: one string member read inside a range of a reply. The first
// byte chooses where the range ends; the value found is NUL-terminated,
// holds no double quote, fits the room, and lies in the text; a member not
// found leaves the buffer as it was.
#include "FuzzSupport.h"

#include "online/BrokerPrices.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const char* start = text.c_str();
    const char* end = start + (text.empty() ? 0 : data[0] % (text.size() + 1));
    for (const char* key : {"sDate", "sIssueCode", "pDPP", ""}) {
        for (const size_t room : {size_t{1}, size_t{4}, size_t{16}}) {
            char out[16];
            memset(out, 'x', sizeof out);
            const size_t length = ReadJsonStringInRange(start, end, key, out, room);
            if (length == 0) {
                if (out[0] != 'x') FUZZ_CHECK(out[0] == 0);
                continue;
            }
            FUZZ_CHECK(length < room && out[length] == 0 && strlen(out) == length);
            FUZZ_CHECK(memchr(out, '"', length) == nullptr);
            FUZZ_CHECK(text.find(std::string(out, length)) != std::string::npos);
        }
    }
    return 0;
}
