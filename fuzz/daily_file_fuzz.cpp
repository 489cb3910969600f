// Fuzz target: the input is a daily price file DAY\<code>. It is read as the
// file of an ordinary stock and of a stock with a fixed cut, directly and
// through the price cache, and written back and read again. The loaders
// must never read past what the file holds, and what they give must follow
// from the bytes: the header count believed within 0..5120 and as far as
// whole bars are present, prices of at least 1, volumes of at least 0 in
// the cache's copies, the cut a suffix of the plain series. A file whose
// bytes do not hold what its header counts is noted damaged, and the write
// leaves it as it was.
#include "FuzzSupport.h"

#include "observers/PlatformTestHooks.h"
#include "observers/UiEventLog.h"
#include "stockdb/DailyFileDamage.h"
#include "stockdb/PriceCache.h"
#include "stockdb/PriceSeries.h"
#include "stockdb/StockTable.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr PackedStockCode kPlainCode = PackCode('1', '3', '0', '1');
constexpr PackedStockCode kCutCode = PackCode('8', '3', '0', '3');   // bars before 2004-02-19 dropped

PriceSeries* NewSeries()
{
    PriceSeries* series = static_cast<PriceSeries*>(calloc(1, sizeof(PriceSeries)));
    if (!series) abort();
    return series;
}

struct Buffers {
    PriceSeries* plain = NewSeries();
    PriceSeries* cut = NewSeries();
    PriceSeries* cached = NewSeries();
    PriceSeries* reread = NewSeries();
};

Buffers& Setup()
{
    static Buffers* buffers = nullptr;
    if (!buffers) {
        EnsureFuzzDataFolder();
        static const char* const kCodes[] = {"1301", "2001", "3001", "8303", "9001"};
        FillFuzzStockTable(kCodes, 5);
        // Records that show bars: the read takes its retry-and-report road.
        for (int i = 0; i < g_stockTable->count; ++i) g_stockTable->records[i].dailyBarCount = 100;
        g_platformTestHooks.memory = MemoryStatus{10, uint64_t(8) << 30, uint64_t(1) << 40};
        g_platformTestHooks.memoryOverride = true;
        buffers = new Buffers;
    }
    EnsureFuzzDataFolder();
    return *buffers;
}

// The count the file's bytes justify.
int32_t ExpectedCount(const uint8_t* data, size_t size)
{
    if (size < 8 || size > sizeof(PriceSeries)) return 0;
    int32_t header;
    memcpy(&header, data + 4, 4);
    if (header < 0 || header > kMaxDailyBars) return 0;
    return std::min<int32_t>(header, static_cast<int32_t>((size - 8) / sizeof(DailyBar)));
}

// Whether the bytes hold less than the header counts (or no header), or more
// than any series: the file is noted damaged.
bool DamagedBytes(const uint8_t* data, size_t size)
{
    // An empty file is a stock without prices yet.
    if (size == 0) return false;
    if (size < 8 || size > sizeof(PriceSeries)) return true;
    int32_t header;
    memcpy(&header, data + 4, 4);
    return header < 0 || header > kMaxDailyBars || static_cast<size_t>(header) > (size - 8) / sizeof(DailyBar);
}

bool FileHolds(const char* relative, const uint8_t* data, size_t size)
{
    FILE* file = fopen((EnsureFuzzDataFolder() + "/" + relative).c_str(), "rb");
    if (!file) return false;
    std::vector<uint8_t> bytes(size + 1);
    const size_t read = fread(bytes.data(), 1, bytes.size(), file);
    fclose(file);
    return read == size && memcmp(bytes.data(), data, size) == 0;
}

int32_t AtLeastOne(int32_t price) { return price < 1 ? 1 : price; }

void CheckPlainSeries(const PriceSeries& series, const uint8_t* data, size_t size)
{
    FUZZ_CHECK(series.code == kPlainCode);
    FUZZ_CHECK(series.count == ExpectedCount(data, size));
    for (int i = 0; i < series.count; ++i) {
        DailyBar raw;
        memcpy(&raw, data + 8 + sizeof(DailyBar) * static_cast<size_t>(i), sizeof raw);
        const DailyBar& bar = series.bars[i];
        FUZZ_CHECK(bar.date == raw.date && bar.volume == raw.volume);
        FUZZ_CHECK(bar.open == AtLeastOne(raw.open) && bar.high == AtLeastOne(raw.high));
        FUZZ_CHECK(bar.low == AtLeastOne(raw.low) && bar.close == AtLeastOne(raw.close));
    }
}

void CheckCutSeries(const PriceSeries& cut, const PriceSeries& plain)
{
    FUZZ_CHECK(cut.code == kCutCode);
    FUZZ_CHECK(cut.count >= 0 && cut.count <= plain.count);
    int dropped = plain.count - cut.count;
    FUZZ_CHECK(memcmp(cut.bars, plain.bars + dropped, sizeof(DailyBar) * static_cast<size_t>(cut.count)) == 0);
    for (int i = 0; i < dropped; ++i) FUZZ_CHECK(plain.bars[i].date < PackDate(2004, 2, 19));
}

void CheckCachedCopy(const PriceSeries& cached, const PriceSeries& plain)
{
    FUZZ_CHECK(cached.count == plain.count);
    for (int i = 0; i < cached.count; ++i) {
        DailyBar expected = plain.bars[i];
        if (expected.volume < 0) expected.volume = 0;
        FUZZ_CHECK(memcmp(&cached.bars[i], &expected, sizeof expected) == 0);
    }
}

bool SameSeries(const PriceSeries& a, const PriceSeries& b)
{
    return a.count == b.count && memcmp(a.bars, b.bars, sizeof(DailyBar) * static_cast<size_t>(a.count)) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Buffers& buffers = Setup();
    ForgetDamagedDailyFiles();   // each input is a session of its own
    WriteFuzzFile("DAY/1301", data, size);
    WriteFuzzFile("DAY/8303", data, size);

    ReadDailyFile(kPlainCode, buffers.plain);
    CheckPlainSeries(*buffers.plain, data, size);
    const bool damaged = DamagedBytes(data, size);
    FUZZ_CHECK(IsDailyFileNotedDamaged(kPlainCode) == damaged);

    ReadDailyFile(kCutCode, buffers.cut);
    CheckCutSeries(*buffers.cut, *buffers.plain);

    // Through the cache: from the file, then from the block.
    for (int pass = 0; pass < 2; ++pass) {
        LoadDailySeries(kPlainCode, buffers.cached);
        CheckCachedCopy(*buffers.cached, *buffers.plain);
    }
    int index = FindStockIndex(kPlainCode);
    FUZZ_CHECK(index >= 0 && g_priceCache->block[index] && SameSeries(*g_priceCache->block[index], *buffers.plain));

    // What was read survives a write and a second read unchanged.
    FUZZ_CHECK(SaveDailySeries(kPlainCode, buffers.plain) == 0);
    FUZZ_CHECK(FlushDailySeriesOfCode(kPlainCode) == 0);
    FlushAndFreeDailyCache();
    ReadDailyFile(kPlainCode, buffers.reread);
    FUZZ_CHECK(SameSeries(*buffers.reread, *buffers.plain));
    if (damaged) FUZZ_CHECK(FileHolds("DAY/1301", data, size));
    // Nothing is shown on the reading thread; then one message tells both
    // stocks' files (they hold the same bytes), and a second has nothing.
    FUZZ_CHECK(g_uiEventLog.messages == 0);
    TellDamagedDailyFiles();
    TellDamagedDailyFiles();
    FUZZ_CHECK(g_uiEventLog.messages == (damaged ? 1 : 0));
    ReturnToFuzzStartFolder();
    return 0;
}
