// Fuzz target: the splits listed in a history reply. The scan reads only
// the given bytes (no terminating zero is there); every record it gives has
// a real date, the requested code and a ratio above -100, and adding the
// records twice adds nothing the second time.
#include "FuzzSupport.h"

#include "online/HistoryMerge.h"

#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<char> text(data, data + size);
    const PackedStockCode code = TextToStockCode("7203");
    constexpr int kCapacity = 64;
    SplitRecord found[kCapacity];
    const int count = ScanHistorySplits(text.data(), text.size(), code, found, kCapacity);
    FUZZ_CHECK(count >= 0 && count <= kCapacity);
    for (int i = 0; i < count; ++i) {
        FUZZ_CHECK(found[i].code == code);
        FUZZ_CHECK(found[i].ratio > -100);
        FUZZ_CHECK(DateMonth(found[i].exDate) >= 1 && DateMonth(found[i].exDate) <= 12);
        FUZZ_CHECK(DateDay(found[i].exDate) >= 1 && DateDay(found[i].exDate) <= 31);
    }
    static auto table = std::make_unique<SplitTable>();
    table->count = 0;
    const int added = AddSplitRecords(table.get(), found, count);
    FUZZ_CHECK(added <= count && table->count == added);
    FUZZ_CHECK(AddSplitRecords(table.get(), found, count) == 0);
    return 0;
}
