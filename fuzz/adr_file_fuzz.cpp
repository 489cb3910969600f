// Fuzz target: the input is an advance/decline ratio file (adr_d.dat). The
// loader must take it only when it holds exactly one whole series image
// with a count within 0..5120, take it byte for byte then, and otherwise
// leave the ratio empty; it must never read past what the file holds. A
// taken file is aligned to a stock's bars (which read the ratio at every
// calendar position, whatever its count) and survives a write and a read.
#include "FuzzSupport.h"

#include "analysis/AdvanceDecline.h"
#include "analysis/ChartContext.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kCalendarBars = kSeriesCapacity;

struct Buffers {
    PriceSeries* calendar;
    PriceSeries* stock;
    IntSeries* aligned;
};

// A calendar of every day number 1..5120 and a stock on every other one,
// running past the calendar's end.
Buffers& Setup()
{
    static Buffers* buffers = nullptr;
    if (!buffers) {
        EnsureFuzzDataFolder();
        if (InitAdvanceDecline() != 1) abort();
        buffers = new Buffers;
        buffers->calendar = static_cast<PriceSeries*>(calloc(1, sizeof(PriceSeries)));
        buffers->stock = static_cast<PriceSeries*>(calloc(1, sizeof(PriceSeries)));
        buffers->aligned = static_cast<IntSeries*>(calloc(1, sizeof(IntSeries)));
        if (!buffers->calendar || !buffers->stock || !buffers->aligned) abort();
        buffers->calendar->count = kCalendarBars;
        for (int k = 0; k < kCalendarBars; ++k) buffers->calendar->bars[k].date = static_cast<PackedDate>(k + 1);
        buffers->stock->count = kSeriesCapacity;
        for (int i = 0; i < kSeriesCapacity; ++i) buffers->stock->bars[i].date = static_cast<PackedDate>(2 * i + 1);
    }
    EnsureFuzzDataFolder();
    return *buffers;
}

bool ShouldAccept(const uint8_t* data, size_t size)
{
    if (size != sizeof(IntSeries)) return false;
    int32_t count;
    memcpy(&count, data, 4);
    return count >= 0 && count <= kSeriesCapacity;
}

bool IsEmpty(const IntSeries& series)
{
    if (series.count != 0) return false;
    for (int32_t value : series.values)
        if (value != 0) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Buffers& buffers = Setup();
    WriteFuzzFile(kAdvanceDeclineDailyFile, data, size);
    IntSeries* ratio = g_advanceDecline.ratio[kPeriodDaily];
    memset(ratio, 0x5A, sizeof(IntSeries));

    const bool taken = LoadAdvanceDeclineFile(kAdvanceDeclineDailyFile, ratio);
    FUZZ_CHECK(taken == ShouldAccept(data, size));
    if (!taken) {
        FUZZ_CHECK(IsEmpty(*ratio));
        ReturnToFuzzStartFolder();
        return 0;
    }
    FUZZ_CHECK(memcmp(ratio, data, size) == 0);

    // Stock bar i falls on calendar position 2i; the second half runs past
    // the calendar and carries the last value found.
    AlignRatioWith(buffers.calendar, ratio, buffers.stock, buffers.aligned);
    FUZZ_CHECK(buffers.aligned->count == kSeriesCapacity);
    for (int i = 0; i < kSeriesCapacity; ++i) {
        const int k = 2 * i < kCalendarBars ? 2 * i : kCalendarBars - 2;
        FUZZ_CHECK(buffers.aligned->values[i] == ratio->values[k]);
    }

    FUZZ_CHECK(SaveAdvanceDeclineFile(kAdvanceDeclineWeeklyFile, ratio) == 0);
    IntSeries* reread = g_advanceDecline.ratio[kPeriodWeekly];
    FUZZ_CHECK(LoadAdvanceDeclineFile(kAdvanceDeclineWeeklyFile, reread));
    FUZZ_CHECK(memcmp(reread, ratio, sizeof(IntSeries)) == 0);
    ReturnToFuzzStartFolder();
    return 0;
}
