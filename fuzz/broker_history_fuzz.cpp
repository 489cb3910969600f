// Fuzz target: a price-history reply read into a series. The series keeps
// the requested code, at most 5,071 bars, each of a real calendar date with
// a price, in strictly ascending order.
#include "FuzzSupport.h"

#include "online/BrokerPrices.h"

#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    static auto series = std::make_unique<PriceSeries>();
    const PackedStockCode code = TextToStockCode("7203");
    const int32_t result = ReadPriceHistoryReply(text.c_str(), code, series.get());
    FUZZ_CHECK(series->code == code);
    FUZZ_CHECK(series->count >= 0 && series->count <= kBrokerHistoryEntries);
    FUZZ_CHECK((result == 0) == (series->count > 0));
    for (int i = 0; i < series->count; ++i) {
        const DailyBar& bar = series->bars[i];
        FUZZ_CHECK(DateMonth(bar.date) >= 1 && DateMonth(bar.date) <= 12 && DateDay(bar.date) >= 1 && DateDay(bar.date) <= 31);
        FUZZ_CHECK(bar.open != 0 || bar.high != 0 || bar.low != 0 || bar.close != 0);
        if (i > 0) FUZZ_CHECK(bar.date > series->bars[i - 1].date);
    }
    return 0;
}
