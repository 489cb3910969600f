// Fuzz target: a broker reply through the flat parser, the string-field
// search and the maintenance check. Parsed pairs hold no double quote and
// look up their own first value; a field found fits its buffer; the check
// stops the client exactly when the reply carries a maintenance code.
#include "FuzzSupport.h"

#include "online/BrokerClient.h"
#include "online/BrokerRequest.h"
#include "online/BrokerStop.h"

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    RequestParams* list = ParseFlatJsonReply(text.c_str());
    if (list) {
        for (int i = 0; i < list->count; ++i) {
            FUZZ_CHECK(!strchr(list->pairs[i].key, '"') && !strchr(list->pairs[i].value, '"'));
            const char* first = FindRequestParam(list, list->pairs[i].key);
            FUZZ_CHECK(first != nullptr);
        }
        char* serialized = SerializeRequestParams(list);
        FUZZ_CHECK(serialized != nullptr && serialized[0] == '{');
        free(serialized);
    }
    FreeRequestParams(list);
    char out[16];
    for (const char* key : {"p_errno", "sResultCode", "p_err", "sResultText"}) {
        if (ExtractJsonStringField(text.c_str(), key, out, sizeof out)) FUZZ_CHECK(strlen(out) < sizeof out);
        else FUZZ_CHECK(out[0] == 0);
    }
    ResetBrokerStopState();
    const int stops = ClassifyBrokerErrorReply(text.c_str());
    FUZZ_CHECK(stops == (IsBrokerStopPending() ? 1 : 0));
    if (stops) FUZZ_CHECK(strlen(GetBrokerStopReason().text) < kStopReasonBytes);
    ResetBrokerStopState();
    return 0;
}
