// Shared by the fuzz targets that merge rows into a stock-master block: a
// block filled ahead with a chosen number of records, and the checks that
// every merge keeps.
#pragma once

#include "FuzzSupport.h"

#include "stockdb/StockTable.h"

#include <cstdint>
#include <cstring>

namespace fuzzmaster {

// Records ahead of the rows, by the selector's two low bits: none, a few,
// one short of full, full. Codes "2000" upwards, named "x".
inline int PrefillMaster(StockInfoFile* master, uint8_t selector)
{
    static constexpr int kCounts[4] = {0, 16, kMaxStocks - 1, kMaxStocks};
    memset(master, 0, sizeof *master);
    const int count = kCounts[selector & 3];
    for (int i = 0; i < count; ++i) {
        master->records[i].code = NumberToStockCode(2000 + static_cast<uint32_t>(i));
        strcpy(master->records[i].name, "x");
        master->records[i].market = 4;
    }
    master->count = count;
    return count;
}

// Sorted, within the cap, every record named with ended texts, the index
// codes marked, and every record held before still there (rows only replace
// or insert).
inline void CheckMergedMaster(const StockInfoFile* master, int before)
{
    FUZZ_CHECK(master->count >= before && master->count <= kMaxStocks);
    int next = 0;
    for (int i = 0; i < master->count; ++i) {
        const StockInfoRecord& record = master->records[i];
        FUZZ_CHECK(IsStockCodeInRange(record.code));
        FUZZ_CHECK(record.name[0] != 0);
        FUZZ_CHECK(memchr(record.name, 0, sizeof record.name) && memchr(record.reading, 0, sizeof record.reading) &&
                   memchr(record.shortName, 0, sizeof record.shortName));
        if (i > 0) FUZZ_CHECK(CompareStockCodes(master->records[i - 1].code, record.code) < 0);
        if (IsIndexRangeCode(record.code)) FUZZ_CHECK(record.market == kIndexRecordMarket);
        if (next < before && record.code == NumberToStockCode(2000 + static_cast<uint32_t>(next))) ++next;
    }
    FUZZ_CHECK(next == before);
}

}  // namespace fuzzmaster
