// Fuzz target: ParseStockMasterText, the rows of the stock-master text
// import (stockinf.txt), into a block held ahead with none, some, all but
// one or all 5,000 records (the first byte chooses). The block stays sorted
// by code within the cap, each record with a code in range, a name and
// ended texts, index codes marked; rows only replace or insert, so every
// record held before is still there.
#include "FuzzMasterSupport.h"

#include "stockdb/TextExports.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    static StockInfoFile* master = new StockInfoFile();
    const int before = fuzzmaster::PrefillMaster(master, data[0]);
    ParseStockMasterText(master, reinterpret_cast<const char*>(data + 1), static_cast<int64_t>(size - 1));
    fuzzmaster::CheckMergedMaster(master, before);
    return 0;
}
