// Fuzz target: a market-price reply read for three codes (a stock, an
// index and a sector index). Every entry keeps its code; a filled entry has
// today's date and a time of day within the clock; an empty one stays zero.
#include "FuzzSupport.h"

#include "online/BrokerClient.h"
#include "online/BrokerPrices.h"
#include "stockdb/PriceRowCheck.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const PackedStockCode codes[] = {TextToStockCode("7203"), TextToStockCode("101"), TextToStockCode("321")};
    BrokerQuoteEntry entries[3] = {};
    for (int i = 0; i < 3; ++i) entries[i].code = codes[i];
    const PackedDate today = PackDate(2026, 12, 1);
    const int32_t result = ReadMarketPriceReply(text.c_str(), entries, 3, today);
    FUZZ_CHECK(result == 0 || result == -5 || result == -8 || result == -13);
    int filled = 0;
    for (int i = 0; i < 3; ++i) {
        FUZZ_CHECK(entries[i].code == codes[i]);
        // A refused row keeps its date and carries no prices.
        const PriceRowFault fault = static_cast<PriceRowFault>(entries[i].fault);
        FUZZ_CHECK(fault == PriceRowFault::None || fault == PriceRowFault::PriceOutOfRange ||
                   fault == PriceRowFault::Duplicate);
        if (fault != PriceRowFault::None)
            FUZZ_CHECK(entries[i].date == today && entries[i].current == 0 && entries[i].volume == 0 &&
                       entries[i].time == 0);
        FUZZ_CHECK(entries[i].date == 0 || entries[i].date == today);
        FUZZ_CHECK((entries[i].time >> 16) <= 23 && (entries[i].time >> 8 & 0xff) <= 59 && (entries[i].time & 0xff) == 0);
        if (entries[i].date) ++filled;
        else FUZZ_CHECK(entries[i].time == 0 && entries[i].current == 0 && entries[i].volume == 0);
    }
    FUZZ_CHECK((result == 0) == (filled > 0));
    return 0;
}
