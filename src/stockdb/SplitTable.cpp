/*
 * Keeps one table of splits for the whole program and uses it to rescale copies of daily series.
 * Loading empties the table, picks a reader by the file's first four bytes and then turns old
 * numeric codes into packed ones, so a failed read still leaves a table that can be used. The
 * adjustment copies the series first, then scales the bars before each matching ex-date, one
 * record after another, so several splits of one stock multiply. Without a loaded table it stops
 * after the copy.
 */
#include "stockdb/SplitTable.h"

#include "platform/Platform.h"
#include "platform/Ui.h"
#include "stockdb/SplitTableTexts.h"
#include "stockdb/WholeFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

SplitTable* g_splitTable = nullptr;

namespace {

constexpr int32_t kErrorFileCorrupt = 1392;
constexpr int64_t kSplitHeaderBytes = offsetof(SplitTable, records);

// Consolidations whose factor the ratio field cannot express.
struct FixedFactor {
    PackedStockCode code;
    PackedDate exDate;
    // In per cent, like 100 + ratio: 0.1 would need a ratio of -99.9, which an integer cannot
    // hold. A price of 5 becomes 5 x 100 / 0.1 = 5000.
    double factor;
};
constexpr FixedFactor kFixedFactors[] = {
    {PackCode('4', '8', '3', '0'), PackDate(2004, 11, 8), 0.1},
    {PackCode('8', '3', '0', '8'), PackDate(2005, 8, 2), 0.1},
    {PackCode('7', '4', '7', '0'), PackDate(2005, 1, 13), 0.01},
    {PackCode('2', '3', '4', '2'), PackDate(2006, 9, 30), 0.1},
};

// One box for one fault: the read-error message and, below it, what was
// wrong with the file.
void ReportUnreadable(int32_t error)
{
    char reason[512];
    // Existence is tested first because the error code -1 does not tell a missing file from one
    // with an unknown first value.
    if (!PlatformFileExists(kSplitTableFile)) snprintf(reason, sizeof reason, "%s", kTextSplitFileMissing);
    else if (error == kFileTooLarge || error == kErrorFileCorrupt) snprintf(reason, sizeof reason, "%s", kTextSplitFileDamaged);
    else snprintf(reason, sizeof reason, kTextSplitFileError, static_cast<int>(error));
    char text[1024];
    snprintf(text, sizeof text, "%s\n%s", kTextSplitFileUnreadable, reason);
    ShowMessageText(GetMainWindowRef(), text, kProgramTitle, kMsgOk);
}

void EmptyTable()
{
    // The current magic is set even when the file is old or unreadable, so a later save writes the
    // current form.
    g_splitTable->magic = kSplitTableMagic;
    g_splitTable->count = 0;
}

int64_t SplitFileBytes(int32_t count) { return kSplitHeaderBytes + 12 * static_cast<int64_t>(count); }

// The current form: exactly the header and count records.
void ReadCurrentForm()
{
    int64_t bytes = 0;
    int32_t error = ReadFileInto(kSplitTableFile, g_splitTable, sizeof(SplitTable), &bytes);
    // The count is checked before it is used for the size, which must then match exactly: 3
    // records need 8 + 36 = 44 bytes.
    if (error == 0 && (bytes < kSplitHeaderBytes || g_splitTable->count < 0 || g_splitTable->count > kMaxSplitRecords ||
                       SplitFileBytes(g_splitTable->count) != bytes))
        error = kErrorFileCorrupt;
    if (error) {
        // The failed read may already have overwritten the header, so the table is emptied again.
        EmptyTable();
        ReportUnreadable(error);
    }
}

// The old form keeps a 16-bit numeric code in the low half of the code field.
void ReadOldForm()
{
    int64_t size = 0;
    char* file = LoadWholeFile(kSplitTableFile, &size, true);
    int32_t count = 0;
    if (file && size >= kSplitHeaderBytes) memcpy(&count, file + 4, sizeof count);
    // Unlike the current form, bytes after the last record are accepted. A refusal returns before
    // the table is touched, leaving it empty as LoadKenDat set it.
    if (!file || size < kSplitHeaderBytes || count < 0 || count > kMaxSplitRecords || SplitFileBytes(count) > size) {
        FreeWholeFile(file);
        ReportUnreadable(file ? kErrorFileCorrupt : -1);
        return;
    }
    for (int i = 0; i < count; ++i) {
        const char* record = file + kSplitHeaderBytes + 12 * static_cast<int64_t>(i);
        int16_t numericCode;
        memcpy(&g_splitTable->records[i].exDate, record, 4);
        memcpy(&numericCode, record + 4, 2);
        memcpy(&g_splitTable->records[i].ratio, record + 8, 4);
        g_splitTable->records[i].code = static_cast<PackedStockCode>(static_cast<int32_t>(numericCode));
    }
    g_splitTable->count = count;
    g_splitTable->magic = kSplitTableMagic;
    FreeWholeFile(file);
}

void ConvertNumericCodes()
{
    // The first record decides for the whole table, and the count test keeps an empty table from
    // being judged by a leftover record.
    if (g_splitTable->count < 1 || !IsOldNumericCode(g_splitTable->records[0].code)) return;
    for (int i = 0; i < g_splitTable->count; ++i)
        g_splitTable->records[i].code = NumberToStockCode(g_splitTable->records[i].code);
}

double FactorOf(const SplitRecord& record)
{
    for (const FixedFactor& fixed : kFixedFactors)
        if (fixed.code == record.code && fixed.exDate == record.exDate) return fixed.factor;
    // A 1:2 split has ratio 100 and factor 200: a price of 1000 becomes 500 and the volume
    // doubles. 100 would change nothing.
    return static_cast<double>(record.ratio) + 100.0;
}

// Truncates toward zero into the 32-bit range.
int32_t TruncateToInt32(double value)
{
    // Converting NaN or an out-of-range double to an integer is undefined in C++, so both are
    // handled before the cast. A volume of 1500000000 at factor 200 stops at 2147483647.
    if (std::isnan(value)) return 0;
    value = std::trunc(value);
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(value);
}

int FirstTradedBarOnOrAfter(const PriceSeries* series, int count, PackedDate date)
{
    // Days without volume are passed over, so those between the ex-date and the first trade still
    // count as before the split. -1 means no such trade yet, and the caller skips the record.
    for (int i = 0; i < count; ++i)
        if (series->bars[i].date >= date && series->bars[i].volume != 0) return i;
    return -1;
}

void AdjustBarsBefore(PriceSeries* series, int end, double factor)
{
    for (int i = 0; i < end; ++i) {
        DailyBar& bar = series->bars[i];
        bar.open = TruncateToInt32(bar.open * 100.0 / factor);
        bar.high = TruncateToInt32(bar.high * 100.0 / factor);
        bar.low = TruncateToInt32(bar.low * 100.0 / factor);
        bar.close = TruncateToInt32(bar.close * 100.0 / factor);
        bar.volume = TruncateToInt32(bar.volume * factor / 100.0);
    }
}

}  // namespace

void LoadKenDat()
{
    // A reload reuses the same block, so pointers to the table stay valid until FreeSplitTable.
    if (!g_splitTable) g_splitTable = static_cast<SplitTable*>(calloc(1, sizeof(SplitTable)));
    if (!g_splitTable) {
        BeepRefusal();
        return;
    }
    EmptyTable();
    MakeDataRootCurrent();
    uint32_t magic = ReadFileFirstDword(kSplitTableFile);
    if (magic == kSplitTableMagic) ReadCurrentForm();
    else if (magic == kOldSplitTableMagic) ReadOldForm();
    else ReportUnreadable(-1);
    ConvertNumericCodes();
}

int32_t SaveKenDat()
{
    if (!g_splitTable) return 0;
    MakeDataRootCurrent();
    // The clamp keeps the write inside the allocated table.
    int32_t count = std::clamp(g_splitTable->count, 0, kMaxSplitRecords);
    return WriteWholeFile(kSplitTableFile, g_splitTable, SplitFileBytes(count));
}

void FreeSplitTable()
{
    free(g_splitTable);
    g_splitTable = nullptr;
}

void ApplySplitAdjustment(const PriceSeries* src, PriceSeries* dst)
{
    int32_t count = std::clamp(src->count, 0, kMaxDailyBars);
    dst->code = src->code;
    dst->count = count;
    memcpy(dst->bars, src->bars, sizeof(DailyBar) * static_cast<size_t>(count));
    if (!g_splitTable) return;

    int32_t records = std::clamp(g_splitTable->count, 0, kMaxSplitRecords);
    for (int r = 0; r < records; ++r) {
        const SplitRecord& record = g_splitTable->records[r];
        if (record.code != src->code) continue;
        int exBar = FirstTradedBarOnOrAfter(src, count, record.exDate);
        double factor = FactorOf(record);
        // A factor of zero or less (a ratio of -100 or below) has no meaning.
        if (exBar < 0 || !(factor > 0.0)) continue;
        AdjustBarsBefore(dst, exBar, factor);
    }
    // Truncation can bring a price to 0, as 1 x 100 / 200 = 0.5 does, so the clamp runs once after
    // the last factor.
    ClampPricesToOne(dst);
}
