// Fuzz target: the split table file BASEDATA\ken.dat at start-up. The input
// is the file. After the load the table holds 0 to 20,000 records, each
// taken from the file (the old form's 16-bit codes widened, numeric codes
// converted), or it is empty and the user saw the one message that says
// why. The table is then saved and loaded again unchanged, and a short
// series of the first record's stock is adjusted with it.
#include "FuzzSupport.h"

#include "observers/UiEventLog.h"
#include "stockdb/Codes.h"
#include "stockdb/PriceSeries.h"
#include "stockdb/SplitTable.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kHeaderBytes = 8;
constexpr size_t kRecordBytes = 12;
constexpr int kSeriesBars = 40;

uint32_t WordAt(const uint8_t* data, size_t size, size_t offset)
{
    uint32_t word = 0;
    for (size_t i = 0; i < 4; ++i)
        if (offset + i < size) word |= static_cast<uint32_t>(data[offset + i]) << (8 * i);
    return word;
}

// Whether the loader must take the file, and how many records.
bool FileIsTaken(const uint8_t* data, size_t size, int32_t* count)
{
    *count = 0;
    if (size < kHeaderBytes) return false;
    uint32_t magic = WordAt(data, size, 0);
    int32_t stored = static_cast<int32_t>(WordAt(data, size, 4));
    if (stored < 0 || stored > kMaxSplitRecords) return false;
    size_t needed = kHeaderBytes + kRecordBytes * static_cast<size_t>(stored);
    bool taken = (magic == kSplitTableMagic && size == needed) || (magic == kOldSplitTableMagic && size >= needed);
    if (taken) *count = stored;
    return taken;
}

// The code of record i as the file gives it: the whole field, or in the old
// form its low 16 bits with their sign.
PackedStockCode RawCode(const uint8_t* data, size_t size, int i)
{
    size_t offset = kHeaderBytes + kRecordBytes * static_cast<size_t>(i) + 4;
    uint32_t field = WordAt(data, size, offset);
    if (WordAt(data, size, 0) == kOldSplitTableMagic) return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(field & 0xffff)));
    return field;
}

void CheckRecordsFromFile(const uint8_t* data, size_t size, int32_t count)
{
    bool numeric = count > 0 && IsOldNumericCode(RawCode(data, size, 0));
    for (int i = 0; i < count; ++i) {
        const SplitRecord& record = g_splitTable->records[i];
        size_t offset = kHeaderBytes + kRecordBytes * static_cast<size_t>(i);
        PackedStockCode code = RawCode(data, size, i);
        FUZZ_CHECK(record.exDate == WordAt(data, size, offset));
        FUZZ_CHECK(record.code == (numeric ? NumberToStockCode(code) : code));
        FUZZ_CHECK(static_cast<uint32_t>(record.ratio) == WordAt(data, size, offset + 8));
    }
}

bool NoComplaint() { return g_uiEventLog.messages == 0 && g_uiEventLog.errorBoxes == 0; }

// A saved table loads back as it was, without a complaint.
void CheckSaveAndReload()
{
    static SplitTable* before = static_cast<SplitTable*>(malloc(sizeof(SplitTable)));
    if (!before) abort();
    int32_t count = g_splitTable->count;
    size_t bytes = kHeaderBytes + kRecordBytes * static_cast<size_t>(count);
    memcpy(before, g_splitTable, bytes);
    FUZZ_CHECK(SaveKenDat() == 0);
    FUZZ_CHECK(GetFileSizeByName(kSplitTableFile) == static_cast<int64_t>(bytes));
    ResetUiEventLog();
    LoadKenDat();
    FUZZ_CHECK(NoComplaint());
    FUZZ_CHECK(g_splitTable->count == count);
    FUZZ_CHECK(memcmp(before, g_splitTable, bytes) == 0);
}

// 40 bars of the first record's stock around its ex-date, every fifth
// without volume; prices from 1 yen up.
void CheckAdjustment()
{
    static PriceSeries* source = static_cast<PriceSeries*>(calloc(1, sizeof(PriceSeries)));
    static PriceSeries* copy = static_cast<PriceSeries*>(calloc(1, sizeof(PriceSeries)));
    static PriceSeries* adjusted = static_cast<PriceSeries*>(calloc(1, sizeof(PriceSeries)));
    if (!source || !copy || !adjusted) abort();
    const SplitRecord& first = g_splitTable->records[0];
    source->code = first.code;
    source->count = kSeriesBars;
    for (int i = 0; i < kSeriesBars; ++i) {
        int32_t price = 1 + 97 * i;
        source->bars[i] = DailyBar{first.exDate - 20 + static_cast<uint32_t>(i), price, price + 5, price, price + 2, i % 5 ? 1000 * i : 0};
    }
    size_t bytes = offsetof(PriceSeries, bars) + sizeof(DailyBar) * kSeriesBars;
    memcpy(copy, source, bytes);
    ApplySplitAdjustment(source, adjusted);
    FUZZ_CHECK(memcmp(copy, source, bytes) == 0);
    FUZZ_CHECK(adjusted->code == source->code && adjusted->count == kSeriesBars);
    for (int i = 0; i < kSeriesBars; ++i) {
        const DailyBar& bar = adjusted->bars[i];
        FUZZ_CHECK(bar.date == source->bars[i].date);
        FUZZ_CHECK(bar.open >= 1 && bar.high >= 1 && bar.low >= 1 && bar.close >= 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteFuzzFile("BASEDATA/ken.dat", data, size);
    LoadKenDat();
    FUZZ_CHECK(g_splitTable != nullptr);
    FUZZ_CHECK(g_splitTable->magic == kSplitTableMagic);
    FUZZ_CHECK(g_splitTable->count >= 0 && g_splitTable->count <= kMaxSplitRecords);

    int32_t count = 0;
    if (FileIsTaken(data, size, &count)) {
        FUZZ_CHECK(NoComplaint());
        FUZZ_CHECK(g_splitTable->count == count);
        CheckRecordsFromFile(data, size, count);
    } else {
        FUZZ_CHECK(g_splitTable->count == 0);
        // One message for the one fault, no error box after it.
        FUZZ_CHECK(g_uiEventLog.messages == 1 && g_uiEventLog.errorBoxes == 0);
    }
    if (g_splitTable->count > 0) CheckAdjustment();
    CheckSaveAndReload();
    ReturnToFuzzStartFolder();
    return 0;
}
