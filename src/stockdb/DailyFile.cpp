// Reading and writing of the per-stock daily files in DAY.
#include "stockdb/DailyFile.h"

#include "platform/Platform.h"
#include "platform/Ui.h"
#include "stockdb/Backups.h"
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

int32_t ReadWithRetries(PackedStockCode code, const char* path, PriceSeries* out, DailyFileFault* fault,
                        int32_t* countInFile)
{
    int32_t error = 0;
    for (int attempt = 0; attempt < kDailyReadAttempts; ++attempt) {
        error = ReadSeriesFile(path, out, sizeof(PriceSeries), fault, countInFile);
        if (error == 0) return 0;
        // A missing file stays missing and a file too large stays so; only
        // a file held by another program is worth the wait.
        if (IsMissingFileError(error) || error == kFileTooLarge || !RecordShowsBars(code)) return error;
        PlatformSleep(kDailyReadPauseMs);
    }
    return error;
}

// What a damaged file gave: its fault and the bars kept of it.
DailyFileDamage DamageOf(PackedStockCode code, DailyFileFault fault, int32_t countInFile, const PriceSeries* kept)
{
    return {code, fault, countInFile, kept->count, NewestBarDate(kept), 0};
}

// The faults of a file read whole, from its size and its header's count.
DailyFileFault FaultOfBytes(int64_t bytes, int32_t countInFile)
{
    // An empty file is a stock without prices yet, not a cut one.
    if (bytes == 0) return DailyFileFault::None;
    if (bytes < kPriceSeriesHeaderBytes) return DailyFileFault::CutShort;
    if (countInFile < 0 || countInFile > kMaxDailyBars) return DailyFileFault::CountBeyondCapacity;
    const int64_t barBytes = bytes - kPriceSeriesHeaderBytes;
    if (countInFile <= barBytes / static_cast<int64_t>(sizeof(DailyBar))) return DailyFileFault::None;
    return barBytes % static_cast<int64_t>(sizeof(DailyBar)) ? DailyFileFault::CutShort : DailyFileFault::CountBeyondBars;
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

struct FullPath {
    char text[kMaxPathBytes];
};

FullPath DailyFolderPath()
{
    FullPath path;
    MakeDataRootPath(kDailyFolder, path.text, sizeof path.text);
    return path;
}

}  // namespace

void MakeDailyFilePath(PackedStockCode code, char* out, int size)
{
    char text[5];
    StockCodeToBuffer(code, text);
    snprintf(out, static_cast<size_t>(size), "%s\\%s", kDailyFolder, text);
}

void MakeFullDailyFilePath(PackedStockCode code, char* out, int size)
{
    char relative[kMaxPathBytes];
    MakeDailyFilePath(code, relative, sizeof relative);
    MakeDataRootPath(relative, out, static_cast<size_t>(size));
}

void ReadDailyFile(PackedStockCode code, PriceSeries* out)
{
    FinishDailyFileRead(code, out, ReadDailyFileBytes(code, out));
}

DailyFileRead ReadDailyFileBytes(PackedStockCode code, PriceSeries* out)
{
    out->count = 0;
    out->code = code;
    char path[kMaxPathBytes];
    MakeFullDailyFilePath(code, path, sizeof path);

    DailyFileRead read = {};
    read.error = ReadWithRetries(code, path, out, &read.fault, &read.countInFile);
    if (read.error && RecordShowsBars(code)) {
        char backupPath[kMaxPathBytes] = "";
        FindStockFileInNewestBackup(code, backupPath);
        if (backupPath[0] && ReadSeriesFile(backupPath, out, sizeof(PriceSeries)) == 0) read.error = 0;
    }
    if (read.error) {
        out->count = 0;
        out->code = code;
    }
    return read;
}

void FinishDailyFileRead(PackedStockCode code, PriceSeries* out, const DailyFileRead& read)
{
    if (read.error) {
        // Told later on the user-interface thread: a refresh worker may be
        // the reader.
        if (read.error == kFileTooLarge) NoteDamagedDailyFile(DamageOf(code, DailyFileFault::TooLarge, 0, out));
        else if (RecordShowsBars(code) && !IsMissingFileError(read.error))
            NoteDamagedDailyFile({code, DailyFileFault::Unreadable, 0, 0, 0, read.error});
        return;
    }
    ClampPricesToOne(out);
    ApplyFixedCut(code, out);
    out->code = code;
    if (read.fault != DailyFileFault::None) NoteDamagedDailyFile(DamageOf(code, read.fault, read.countInFile, out));
}

int32_t WriteDailyFile(PackedStockCode code, PriceSeries* series)
{
    const int32_t error = WriteDailyFileQuietly(code, series);
    TellDailyFileWriteError(error);
    return error;
}

void TellDailyFileWriteError(int32_t error)
{
    // A write refused while a restore runs is no fault to show.
    if (error && !IsRestoreRunning()) ShowErrorCodeBox(GetMainWindowRef(), error);
}

int32_t WriteDailyFileQuietly(PackedStockCode code, PriceSeries* series)
{
    series->code = code;
    // A restore is replacing DAY: the write would land in the old folder.
    if (IsRestoreRunning()) return kErrorWriteProtect;
    // The user was told that a damaged file stays as it is until a whole
    // history is fetched for it: what was read of it is less than what it
    // holds, or may be.
    if (IsDailyFileWriteHeld(code)) return 0;
    if (series->count < 0 || series->count > kMaxDailyBars) return kFileTooLarge;
    char path[kMaxPathBytes];
    MakeFullDailyFilePath(code, path, sizeof path);
    int64_t bytes = SeriesFileBytes(series->count);
    int32_t error = WriteWholeFile(path, series, bytes);
    if (error == kErrorPathNotFound) {
        // The DAY folder was missing: make it rather than lose the series.
        // The write is tried again also when the folder could not be made:
        // another thread writing a series may have made it meanwhile.
        PlatformCreateFolder(DailyFolderPath().text);
        error = WriteWholeFile(path, series, bytes);
    }
    return error;
}

int32_t ReadSeriesFile(const char* path, PriceSeries* buffer, int64_t max, DailyFileFault* fault,
                       int32_t* countInFile)
{
    int64_t bytes = 0;
    int32_t error = ReadFileInto(path, buffer, max, &bytes);
    if (error) return error;
    const int32_t claimed = bytes < kPriceSeriesHeaderBytes ? 0 : buffer->count;
    if (fault) *fault = FaultOfBytes(bytes, claimed);
    if (countInFile) *countInFile = claimed;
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
