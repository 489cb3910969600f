// Reading and writing of the per-stock daily files in DAY.
#include "stockdb/DailyFile.h"

#include "platform/Platform.h"
#include "platform/Ui.h"
#include "stockdb/Backups.h"
#include "stockdb/PriceCache.h"
#include "stockdb/StockTable.h"
#include "stockdb/WholeFile.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kDailyReadAttempts = 3;
constexpr uint32_t kDailyReadPauseMs = 3000;
constexpr char kDailyFolder[] = "DAY";

// The stock's record says it has bars, so a failed read is worth waiting
// for and worth reporting.
bool RecordShowsBars(PackedStockCode code)
{
    int index = FindStockIndex(code);
    return index >= 0 && g_stockTable->records[index].dailyBarCount >= 1;
}

int32_t ReadWithRetries(PackedStockCode code, const char* path, PriceSeries* out)
{
    int32_t error = 0;
    for (int attempt = 0; attempt < kDailyReadAttempts; ++attempt) {
        error = ReadSeriesFile(path, out, sizeof(PriceSeries));
        if (error == 0) return 0;
        // A missing file stays missing; only a file held by another
        // program is worth the wait.
        if (IsMissingFileError(error) || !RecordShowsBars(code)) return error;
        PlatformSleep(kDailyReadPauseMs);
    }
    return error;
}

void ApplyFixedCut(PackedStockCode code, PriceSeries* series)
{
    for (const FixedCut& cut : kFixedCuts) {
        if (cut.code != code || series->count == 0 || series->bars[0].date >= cut.firstKept) continue;
        int first = 0;
        while (first < series->count && series->bars[first].date < cut.firstKept) ++first;
        series->count -= first;
        memmove(series->bars, series->bars + first, sizeof(DailyBar) * static_cast<size_t>(series->count));
    }
}

}  // namespace

void MakeDailyFilePath(PackedStockCode code, char* out, int size)
{
    char text[5];
    StockCodeToBuffer(code, text);
    snprintf(out, static_cast<size_t>(size), "%s\\%s", kDailyFolder, text);
}

void ReadDailyFile(PackedStockCode code, PriceSeries* out)
{
    ReadDailyFileBytes(code, out);
    FinishDailyFileRead(code, out);
}

void ReadDailyFileBytes(PackedStockCode code, PriceSeries* out)
{
    out->count = 0;
    out->code = code;
    char path[kMaxPathBytes];
    MakeDailyFilePath(code, path, sizeof path);
    MakeDataRootCurrent();

    int32_t error = ReadWithRetries(code, path, out);
    if (error && RecordShowsBars(code)) {
        char backupPath[kMaxPathBytes] = "";
        FindStockFileInNewestBackup(code, backupPath);
        if (backupPath[0] && ReadSeriesFile(backupPath, out, sizeof(PriceSeries)) == 0) error = 0;
    }
    if (error) {
        if (RecordShowsBars(code) && !IsMissingFileError(error)) ShowErrorCodeBox(GetMainWindowRef(), error);
        out->count = 0;
        out->code = code;
    }
}

void FinishDailyFileRead(PackedStockCode code, PriceSeries* out)
{
    ClampPricesToOne(out);
    ApplyFixedCut(code, out);
    out->code = code;
}

int32_t WriteDailyFile(PackedStockCode code, PriceSeries* series)
{
    series->code = code;
    if (series->count < 0 || series->count > kMaxDailyBars) {
        ShowErrorCodeBox(GetMainWindowRef(), kFileTooLarge);
        return kFileTooLarge;
    }
    char path[kMaxPathBytes];
    MakeDailyFilePath(code, path, sizeof path);
    MakeDataRootCurrent();
    int64_t bytes = SeriesFileBytes(series->count);
    int32_t error = WriteWholeFile(path, series, bytes);
    if (error == kErrorPathNotFound && PlatformCreateFolder(kDailyFolder) == 0) {
        // The DAY folder was missing: make it rather than lose the series.
        error = WriteWholeFile(path, series, bytes);
    }
    if (error) ShowErrorCodeBox(GetMainWindowRef(), error);
    return error;
}

int32_t ReadSeriesFile(const char* path, PriceSeries* buffer, int64_t max)
{
    int64_t bytes = 0;
    int32_t error = ReadFileInto(path, buffer, max, &bytes);
    if (error) return error;
    if (bytes < kPriceSeriesHeaderBytes) {
        buffer->count = 0;
        return 0;
    }
    buffer->code = NormalizeStockCode(buffer->code);
    // The count is only believed as far as the file holds bars.
    if (buffer->count < 0 || buffer->count > kMaxDailyBars) buffer->count = 0;
    int64_t barsPresent = (bytes - kPriceSeriesHeaderBytes) / static_cast<int64_t>(sizeof(DailyBar));
    if (buffer->count > barsPresent) buffer->count = static_cast<int32_t>(barsPresent);
    return 0;
}
