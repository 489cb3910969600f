// Fuzz target: the stock master BASEDATA\stockinf.dat merged into a stock
// table that already holds twenty stocks, one of them with a changed series
// in the price cache. The first input byte chooses the road, the rest is the
// master's bytes:
//   0: the beginning of a 780,004-byte image, merged from memory;
//   1: the beginning of an old 624,004-byte image, merged from memory;
//   2: the file itself, of whatever size, merged by ReloadStockInfo;
//   3: the beginning of a 780,004-byte file, merged by ReloadStockInfo.
// A merge that is taken must leave exactly the master's distinct codes,
// sorted, each record's master data from the master and the rest of a
// known stock's record kept, and must write the cache back first. A merge
// that is refused must leave the table as it was.
#include "FuzzSupport.h"

#include "observers/PlatformTestHooks.h"
#include "stockdb/PriceCache.h"
#include "stockdb/StockTable.h"
#include "stockdb/StockTableFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <map>
#include <unistd.h>

namespace {

constexpr int kBaselineStocks = 20;
constexpr PackedStockCode kCachedCode = PackCode('1', '3', '0', '1');
constexpr size_t kOldMasterBytes = 624004;

struct State {
    StockRecord baseline[kBaselineStocks];
    StockInfoFile* image = nullptr;   // the master as the loader sees it
    size_t imageDirtyBytes = 0;       // beyond them the image is zero
    uint8_t* oldImage = nullptr;      // exactly the old size, so that no read past it goes unseen
    PriceSeries* series = nullptr;
    unsigned serial = 0;
};

State& Setup()
{
    static State* state = nullptr;
    if (!state) {
        EnsureFuzzDataFolder();
        state = new State;
        const char* codes[kBaselineStocks];
        static char texts[kBaselineStocks][5];
        for (int i = 0; i < kBaselineStocks; ++i) {
            snprintf(texts[i], sizeof texts[i], "%04d", 1301 + 397 * i);
            codes[i] = texts[i];
        }
        FillFuzzStockTable(codes, kBaselineStocks);
        for (int i = 0; i < kBaselineStocks; ++i) g_stockTable->records[i].dailyBarCount = 1000 + i;
        memcpy(state->baseline, g_stockTable->records, sizeof state->baseline);
        state->image = static_cast<StockInfoFile*>(calloc(1, sizeof(StockInfoFile)));
        state->oldImage = static_cast<uint8_t*>(malloc(kOldMasterBytes));
        state->series = static_cast<PriceSeries*>(calloc(1, sizeof(PriceSeries)));
        if (!state->image || !state->oldImage || !state->series) abort();
        g_platformTestHooks.memory = MemoryStatus{10, uint64_t(8) << 30, uint64_t(1) << 40};
        g_platformTestHooks.memoryOverride = true;
    }
    EnsureFuzzDataFolder();
    return *state;
}

void RestoreBaselineTable(const State& state)
{
    memcpy(g_stockTable->records, state.baseline, sizeof state.baseline);
    g_stockTable->count = kBaselineStocks;
    ResetStockLookupCache();
}

// A changed series of the stock "1301" waits in the cache; its bar count
// tells this run's save from an earlier one.
int32_t CacheChangedSeries(State& state)
{
    state.series->count = 0;
    LoadDailySeries(kCachedCode, state.series);
    int32_t count = static_cast<int32_t>(1 + state.serial++ % 50);
    state.series->count = count;
    for (int i = 0; i < count; ++i)
        state.series->bars[i] = DailyBar{PackDate(2020, 1, 1 + i % 28), 100, 110, 90, 105, i};
    FUZZ_CHECK(SaveDailySeries(kCachedCode, state.series) == 0);
    FUZZ_CHECK(CountDirtyDailySeries() == 1);
    return count;
}

void TerminateTexts(StockInfoRecord* info)
{
    info->name[sizeof info->name - 1] = 0;
    info->reading[sizeof info->reading - 1] = 0;
    info->shortName[sizeof info->shortName - 1] = 0;
}

// The master's records as they must arrive: codes converted as the loader
// converts them, those no lookup could find left out, the last record of
// each code winning.
std::map<int32_t, StockInfoRecord> ExpectedRecords(State& state)
{
    StockInfoFile* image = state.image;
    ConvertStockInfoCodes(image);
    state.imageDirtyBytes = std::max(state.imageDirtyBytes, offsetof(StockInfoFile, records) +
                                     sizeof(StockInfoRecord) * static_cast<size_t>(std::clamp(image->count, 0, kMaxStocks)));
    std::map<int32_t, StockInfoRecord> records;
    for (int i = 0; i < image->count; ++i) {
        StockInfoRecord info = image->records[i];
        if (!IsStockCodeInRange(info.code)) continue;
        TerminateTexts(&info);
        records[static_cast<int32_t>(info.code)] = info;
    }
    return records;
}

void CheckUnchanged(const State& state)
{
    FUZZ_CHECK(g_stockTable->count == kBaselineStocks);
    FUZZ_CHECK(memcmp(g_stockTable->records, state.baseline, sizeof state.baseline) == 0);
}

void CheckMerged(State& state, int32_t cachedCount)
{
    StockInfoFile* image = state.image;
    FUZZ_CHECK(image->count >= 5 && image->count <= kMaxStocks);
    std::map<int32_t, StockInfoRecord> expected = ExpectedRecords(state);
    FUZZ_CHECK(IsStockCodeInRange(image->records[0].code) && IsStockCodeInRange(image->records[image->count - 1].code));
    FUZZ_CHECK(static_cast<size_t>(g_stockTable->count) == expected.size());

    auto wanted = expected.begin();
    for (int i = 0; i < g_stockTable->count; ++i, ++wanted) {
        const StockRecord& record = g_stockTable->records[i];
        FUZZ_CHECK(static_cast<int32_t>(record.info.code) == wanted->first);
        FUZZ_CHECK(memcmp(&record.info, &wanted->second, sizeof record.info) == 0);
        const StockRecord* known = nullptr;
        for (const StockRecord& old : state.baseline)
            if (old.info.code == record.info.code) known = &old;
        FUZZ_CHECK(record.dailyBarCount == (known ? known->dailyBarCount : 0));
        FUZZ_CHECK(FindStockIndex(record.info.code) == i);
    }

    // The cache was written back and emptied before the records moved.
    FUZZ_CHECK(CountCachedDailySeries() == 0);
    ReadDailyFile(kCachedCode, state.series);
    FUZZ_CHECK(state.series->count == cachedCount);
}

// The image the loader reads: the body over zeros, in a buffer of size bytes.
void BuildImage(State& state, const uint8_t* body, size_t bodySize, size_t imageSize)
{
    memset(state.image, 0, state.imageDirtyBytes);
    state.imageDirtyBytes = std::min(bodySize, imageSize);
    memcpy(state.image, body, state.imageDirtyBytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    State& state = Setup();
    RestoreBaselineTable(state);
    int32_t cachedCount = CacheChangedSeries(state);

    int road = data[0] % 4;
    const uint8_t* body = data + 1;
    size_t bodySize = size - 1;
    bool merged = false;
    bool readable = true;
    switch (road) {
    case 0:
    case 1: {
        size_t imageSize = road == 0 ? sizeof(StockInfoFile) : kOldMasterBytes;
        BuildImage(state, body, bodySize, imageSize);
        const void* bytes = state.image;
        if (road == 1) bytes = memcpy(state.oldImage, state.image, kOldMasterBytes);
        merged = MergeStockInfoBytes(bytes, static_cast<int64_t>(imageSize));
        break;
    }
    case 2:
        WriteFuzzFile("BASEDATA/stockinf.dat", body, bodySize);
        readable = bodySize <= sizeof(StockInfoFile);
        BuildImage(state, body, bodySize, sizeof(StockInfoFile));
        merged = ReloadStockInfo();
        break;
    default:
        BuildImage(state, body, bodySize, sizeof(StockInfoFile));
        WriteFuzzFile("BASEDATA/stockinf.dat", body, std::min(bodySize, sizeof(StockInfoFile)));
        if (truncate((EnsureFuzzDataFolder() + "/BASEDATA/stockinf.dat").c_str(), sizeof(StockInfoFile)) != 0) abort();
        merged = ReloadStockInfo();
        break;
    }

    if (merged) {
        FUZZ_CHECK(readable);
        CheckMerged(state, cachedCount);
    } else {
        CheckUnchanged(state);   // the changed series may stay cached: the next input saves over it
    }
    ReturnToFuzzStartFolder();
    return 0;
}
