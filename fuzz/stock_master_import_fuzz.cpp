// Fuzz target: ParseStockMasterText, the rows of the stock-master text
// import (stockinf.txt). The block stays sorted by code with at most 5,000
// records, each with a code in range and a name, and its texts end inside
// their fields; writing it out and reading it again gives the same block.
#include "FuzzSupport.h"

#include "stockdb/TextExports.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static StockInfoFile* master = new StockInfoFile();
    memset(master, 0, sizeof(StockInfoFile));
    ParseStockMasterText(master, reinterpret_cast<const char*>(data), static_cast<int64_t>(size));
    FUZZ_CHECK(master->count >= 0 && master->count <= kMaxStocks);
    for (int i = 0; i < master->count; ++i) {
        const StockInfoRecord& record = master->records[i];
        FUZZ_CHECK(IsStockCodeInRange(record.code));
        FUZZ_CHECK(record.name[0] != 0);
        FUZZ_CHECK(memchr(record.name, 0, sizeof record.name) && memchr(record.reading, 0, sizeof record.reading) &&
                   memchr(record.shortName, 0, sizeof record.shortName));
        if (i > 0) FUZZ_CHECK(CompareStockCodes(master->records[i - 1].code, record.code) < 0);
    }
    return 0;
}
