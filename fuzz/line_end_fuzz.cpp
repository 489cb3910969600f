// Fuzz target: SkipPastLineEnd, the step over a line end of the update
// check. The first two bytes choose the start; the position only moves
// forward, stays within the buffer and lands just after a CR or LF.
#include "FuzzSupport.h"

#include "stockdb/TextExports.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const int64_t length = static_cast<int64_t>(size - 2);
    std::vector<char> buffer(data + 2, data + size);
    int64_t pos = (static_cast<int64_t>(data[0]) << 8 | data[1]) % (length + 2) - 1;
    while (true) {
        const int64_t before = pos;
        if (!SkipPastLineEnd(buffer.data(), &pos, length)) {
            FUZZ_CHECK(pos == before);
            break;
        }
        FUZZ_CHECK(pos > before + 1 && pos <= length);
        FUZZ_CHECK(buffer[static_cast<size_t>(pos - 1)] == '\r' || buffer[static_cast<size_t>(pos - 1)] == '\n');
    }
    return 0;
}
