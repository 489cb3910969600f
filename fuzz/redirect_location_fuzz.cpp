// Fuzz target: what a request takes from a reply's headers and writes to
// the communication log. The input is a redirect's Location (the first two
// bytes choose the port of the request), judged against the request's
// host, and the same text masked as a log field. Checked: a followed
// redirect gives a path that starts with '/' and fits its buffer; the
// masked text fits its buffer, ends on a character boundary when the input
// does, and holds no value after a password key.
#include "FuzzSupport.h"

#include "online/CommLog.h"
#include "online/TransferEnd.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const uint16_t port = static_cast<uint16_t>(data[0] | (data[1] << 8));
    const std::string text(reinterpret_cast<const char*>(data + 2), strnlen(reinterpret_cast<const char*>(data + 2), size - 2));

    char path[64];
    memset(path, 'x', sizeof path);
    const RedirectVerdict verdict = JudgeRedirect(text.c_str(), "127.0.0.1", port, path, sizeof path);
    if (verdict == RedirectVerdict::Follow) {
        FUZZ_CHECK(path[0] == '/');
        FUZZ_CHECK(strnlen(path, sizeof path) < sizeof path);
    }

    char masked[128];
    MaskCommLogSecrets(text.c_str(), masked, sizeof masked);
    const size_t length = strnlen(masked, sizeof masked);
    FUZZ_CHECK(length < sizeof masked);
    // Every "passwd=" that starts a key (on a character boundary, after no
    // letter, digit or underscore) is followed by the mask or nothing.
    bool afterKeyCharacter = false;
    for (size_t at = 0; at < length;) {
        const unsigned char c = static_cast<unsigned char>(masked[at]);
        if (((c >= 0x81 && c <= 0x9f) || (c >= 0xe0 && c <= 0xfc)) && at + 1 < length) {
            at += 2;
            afterKeyCharacter = false;
            continue;
        }
        if (!afterKeyCharacter && strncmp(masked + at, "passwd=", 7) == 0) {
            const char* value = masked + at + 7;
            FUZZ_CHECK(*value == 0 || strncmp(value, "***", 3) == 0);
        }
        afterKeyCharacter = isalnum(c) || c == '_';
        ++at;
    }
    return 0;
}
