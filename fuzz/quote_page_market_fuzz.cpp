// Fuzz target: FindMarketInQuotePage, the market words of a downloaded
// quote page. The market is one of the master's numbers (0 for none), and
// only the text before the notes decides it.
#include "FuzzSupport.h"

#include "online/StockMasterTools.h"
#include "online/StockMasterToolsTexts.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    const int market = FindMarketInQuotePage(text, static_cast<int64_t>(size));
    FUZZ_CHECK(market >= 0 && market <= 12);
    const void* notes = memmem(text, size, kTextQuotePageEnd, strlen(kTextQuotePageEnd));
    if (notes) {
        const int64_t before = static_cast<const char*>(notes) - text;
        FUZZ_CHECK(FindMarketInQuotePage(text, before) == market);
    }
    return 0;
}
