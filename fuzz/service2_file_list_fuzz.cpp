// Fuzz target: the second data service's file list. Checked: the newest
// entry of a kind has the kind's form (prefix, eight digits, "g") and is
// listed; the name search never reads past the text.
#include "FuzzSupport.h"

#include "online/ServiceReplies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* list = reinterpret_cast<const char*>(data);
    for (const char* prefix : {"inf", "day"}) {
        char name[64];
        if (!NewestService2Entry(list, size, prefix, name, sizeof name)) continue;
        FUZZ_CHECK(strlen(name) == 12 && !memcmp(name, prefix, 3) && name[11] == 'g');
        for (int i = 3; i < 11; ++i) FUZZ_CHECK(name[i] >= '0' && name[i] <= '9');
        FUZZ_CHECK(Service2ListHasName(list, size, name));
    }
    Service2ListHasName(list, size, "dmo20261100g");
    return 0;
}
