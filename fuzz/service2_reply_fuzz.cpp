// Fuzz target: the second data service's login and error replies, and the
// encoding of the login values. Checked: a login that succeeds leaves a
// hash of 32 letters and digits and a plain host; a failed one changes
// neither; an encoded value holds only the plain characters and "%XX".
#include "FuzzSupport.h"

#include "online/ServiceReplies.h"

namespace {

bool IsPlain(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '@' || c == '.' ||
           c == '-' || c == '_';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* reply = reinterpret_cast<const char*>(data);
    uint32_t code = 0;
    if (ParseService2ErrorReply(reply, size, &code)) FUZZ_CHECK(Service2ResultOfCode(code) >= 4);
    char hash[kService2HashBytes] = "keep", host[kService2HostBytes] = "keep";
    const int32_t result = ParseService2LoginReply(reply, size, hash, host, &code);
    if (result == 0) {
        FUZZ_CHECK(strlen(hash) == kService2HashChars && IsCompleteService2Hash(hash, sizeof hash));
        FUZZ_CHECK(host[0] && strlen(host) < kService2HostBytes);
        for (const char* at = host; *at; ++at) FUZZ_CHECK(IsPlain(*at) && *at != '@' && *at != '_');
    } else {
        FUZZ_CHECK(!strcmp(hash, "keep") && !strcmp(host, "keep"));
        FUZZ_CHECK(result == -1 || (result >= 4 && result <= 10));
    }
    // The bytes as a zero-terminated value.
    std::string value(reply, size < 200 ? size : 200);
    value = value.c_str();
    char encoded[3 * 200 + 1];
    FUZZ_CHECK(PercentEncodeQueryValue(value.c_str(), encoded, sizeof encoded));
    for (const char* at = encoded; *at; ++at) {
        if (*at == '%') {
            FUZZ_CHECK(isxdigit(static_cast<unsigned char>(at[1])) && isxdigit(static_cast<unsigned char>(at[2])));
            at += 2;
        } else {
            FUZZ_CHECK(IsPlain(*at));
        }
    }
    return 0;
}
