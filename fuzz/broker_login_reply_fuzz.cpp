// Fuzz target: a login reply evaluated with a stand-in cipher (every byte
// xor 0x5A), so that enciphered URLs can be found. The result is one of the
// login's codes; a granted login holds a request URL that begins with
// "http"; every URL field stays terminated; a refusal fills no URL.
#include "FuzzSupport.h"

#include "online/BrokerClient.h"
#include "online/BrokerFiles.h"
#include "online/BrokerLogin.h"
#include "online/BrokerStop.h"

#include <cstring>
#include <string>

namespace {

bool XorDecipher(void* key, const uint8_t* in, size_t length, uint8_t* out, size_t capacity, size_t* plain)
{
    if (!key || length > capacity) return false;
    for (size_t i = 0; i < length; ++i) out[i] = in[i] ^ 0x5A;
    *plain = length;
    return true;
}

bool Terminated(const char* field, size_t size) { return memchr(field, 0, size) != nullptr; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    g_brokerCredentialHooks.decipher = XorDecipher;
    g_brokerLastReply = BrokerLastReply{};
    int key = 1;
    BrokerSession login = {};
    const int32_t result = EvaluateLoginReply(text.c_str(), &key, &login);
    const int32_t codes[] = {kBrokerOk,          kBrokerLoginFailed,     kBrokerJsonError,
                             kBrokerNotFound,    kBrokerPhoneAuthentication, kBrokerPhoneAuthentication3Minutes,
                             kBrokerStopped,     kBrokerClockSkew,       kBrokerDocumentsUnread};
    bool known = false;
    for (const int32_t code : codes) known |= code == result;
    FUZZ_CHECK(known);
    FUZZ_CHECK(Terminated(login.requestUrl, sizeof login.requestUrl) && Terminated(login.masterUrl, sizeof login.masterUrl));
    FUZZ_CHECK(Terminated(login.priceUrl, sizeof login.priceUrl) && Terminated(login.eventUrl, sizeof login.eventUrl));
    FUZZ_CHECK(Terminated(login.taxClass, sizeof login.taxClass));
    FUZZ_CHECK(Terminated(g_brokerLastReply.errorText, sizeof g_brokerLastReply.errorText));
    if (result == kBrokerOk) FUZZ_CHECK(strncmp(login.requestUrl, "http", 4) == 0);
    else FUZZ_CHECK(login.requestUrl[0] == 0);
    for (const char* url : {login.masterUrl, login.priceUrl, login.eventUrl})
        FUZZ_CHECK(url[0] == 0 || strncmp(url, "http", 4) == 0);
    ResetBrokerStopState();
    return 0;
}
