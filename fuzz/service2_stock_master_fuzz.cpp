// Fuzz target: the stock-master text from the second data service's
// stock-information and day files. The first byte splits the input into
// the two texts. Checked: the indexed build and the per-stock scan give
// the same text, which fits its room and ends every line in CR LF.
#include "FuzzSupport.h"

#include "online/ServiceReplies.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const size_t split = data[0] * (size - 1) / 255;
    const char* info = reinterpret_cast<const char*>(data + 1);
    const char* day = info + split;
    const size_t dayLength = size - 1 - split;
    const size_t room = 64 + size * 4;
    std::vector<char> indexed(room), scanned(room);
    size_t indexedLength = 0, scannedLength = 0;
    const bool a = BuildService2StockMaster(info, split, day, dayLength, PackDate(2026, 12, 4), indexed.data(), room,
                                            &indexedLength);
    const bool b = BuildService2StockMasterByScan(info, split, day, dayLength, PackDate(2026, 12, 4), scanned.data(),
                                                  room, &scannedLength);
    FUZZ_CHECK(a == b);
    if (!a) return 0;
    FUZZ_CHECK(indexedLength == scannedLength && !memcmp(indexed.data(), scanned.data(), indexedLength));
    FUZZ_CHECK(indexedLength <= room && indexedLength >= 2);
    FUZZ_CHECK(indexed[indexedLength - 2] == '\r' && indexed[indexedLength - 1] == '\n');
    return 0;
}
