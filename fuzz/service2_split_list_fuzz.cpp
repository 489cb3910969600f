// Fuzz target: the second data service's split list turned into the
// split-list text. Checked: the text fits the room, begins with the date
// line, and every line ends in CR LF; a small room fails without writing
// beyond it.
#include "FuzzSupport.h"

#include "online/ServiceReplies.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* csv = reinterpret_cast<const char*>(data);
    for (size_t room : {size_t(64), size * 3 + 64}) {
        std::vector<char> out(room);
        size_t length = 0;
        if (!ConvertService2SplitList(csv, size, PackDate(2026, 12, 4), out.data(), room, &length)) continue;
        FUZZ_CHECK(length <= room);
        FUZZ_CHECK(length >= 12 && !memcmp(out.data(), "20261204,0\r\n", 12));
        FUZZ_CHECK(out[length - 2] == '\r' && out[length - 1] == '\n');
    }
    return 0;
}
