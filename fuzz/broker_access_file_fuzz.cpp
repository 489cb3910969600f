// Fuzz target: tb_access.dat through the start-up load. A loaded session
// holds the API's path in its request URL and every text field ends within
// its room; anything else leaves a zeroed block. A saved session loads back
// byte for byte.
#include "FuzzSupport.h"

#include "online/BrokerFiles.h"

#include <cstring>

namespace {

template <size_t N>
bool Terminated(const char (&field)[N])
{
    return strnlen(field, N) < N;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Inputs of the file's size are the interesting ones: a short input is
    // spread over a whole block (its first byte repeated).
    std::vector<uint8_t> image(data, data + size);
    if (size > 0 && size < kBrokerSessionBytes && (data[0] & 1)) image.resize(kBrokerSessionBytes, data[0]);
    EnsureFuzzDataFolder();
    WriteFuzzFile(kBrokerAccessFile, image.data(), image.size());
    LoadBrokerAccessFile();
    const BrokerSession& session = g_brokerSession;
    FUZZ_CHECK(Terminated(session.requestUrl) && Terminated(session.masterUrl) && Terminated(session.priceUrl));
    FUZZ_CHECK(Terminated(session.eventUrl) && Terminated(session.taxClass) && Terminated(session.jsonFormat));
    FUZZ_CHECK(Terminated(session.businessDate));
    static const BrokerSession zero = {};
    if (!strstr(session.requestUrl, kBrokerApiPathMark)) FUZZ_CHECK(memcmp(&session, &zero, sizeof zero) == 0);
    else FUZZ_CHECK(image.size() == static_cast<size_t>(kBrokerSessionBytes));
    const BrokerSession loaded = session;
    if (SaveBrokerAccessFile() == 0 && loaded.open) {
        LoadBrokerAccessFile();
        FUZZ_CHECK(memcmp(&g_brokerSession, &loaded, sizeof loaded) == 0);
    }
    ReturnToFuzzStartFolder();
    return 0;
}
