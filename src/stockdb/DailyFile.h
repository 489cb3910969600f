// The per-stock daily files in DAY: DAY\<code> holds the stock's series as
// one PriceSeries image.
#pragma once

#include "stockdb/Codes.h"
#include "stockdb/DailyFileDamage.h"
#include "stockdb/PriceSeries.h"

#include <cstdint>

// Bars of these stocks before the date are unusable in every data set (a
// listing change): reading always drops them, and the price merge never
// adds such a bar of "8303", whose files start there.
struct FixedCut {
    PackedStockCode code;
    PackedDate firstKept;
};
constexpr PackedStockCode kCode8303 = PackCode('8', '3', '0', '3');
constexpr PackedDate kFirst8303Date = PackDate(2004, 2, 19);
constexpr FixedCut kFixedCuts[] = {
    {kCode8303, kFirst8303Date},
    {PackCode('8', '1', '9', '8'), PackDate(2004, 7, 29)},
    {PackCode('6', '6', '4', '8'), PackDate(2004, 11, 24)},
    {PackCode('8', '1', '8', '7'), PackDate(2005, 9, 20)},
    {PackCode('8', '3', '0', '4'), PackDate(2006, 10, 31)},
};

// Reads DAY\<code> with its retries and the backup fall-back, then applies
// the fixed cuts. A missing or unreadable file gives count 0. A damaged
// file, or an unreadable one whose stock has bars, is noted for the user
// (DailyFileDamage.h): any thread may read.
void ReadDailyFile(PackedStockCode code, PriceSeries* out);
// ReadDailyFile in its two steps, for readers that take turns at the files:
// the file's bytes (retries, backup), then the clamps, the cuts and the
// damage note, which need no file.
struct DailyFileRead {
    int32_t error;           // 0, or why nothing was read
    DailyFileFault fault;    // what a readable file got wrong
    int32_t countInFile;     // the count its header holds
};
DailyFileRead ReadDailyFileBytes(PackedStockCode code, PriceSeries* out);
void FinishDailyFileRead(PackedStockCode code, PriceSeries* out, const DailyFileRead& read);
// Writes DAY\<code>; an error is shown in the error box and returned. A file
// noted damaged in this session is left as it is (0 is returned).
int32_t WriteDailyFile(PackedStockCode code, PriceSeries* series);
// The same without the error box, for a caller that tells the user itself.
int32_t WriteDailyFileQuietly(PackedStockCode code, PriceSeries* series);
// What a series write that is refused (a restore running, time-back mode) returns.
constexpr int32_t kErrorWriteProtect = 19;
// The message WriteDailyFile shows for its error (none for 0 or while a
// restore runs); for a caller that wrote quietly off the window's thread.
void TellDailyFileWriteError(int32_t error);
// ReadFileInto for series files outside DAY, with the old code converted.
// The count is believed only within 0..5120 and as far as the bytes hold
// whole bars; fault (when given) tells what a readable file got wrong and
// countInFile (when given) the count its header holds.
int32_t ReadSeriesFile(const char* path, PriceSeries* buffer, int64_t max, DailyFileFault* fault = nullptr,
                       int32_t* countInFile = nullptr);
void MakeDailyFilePath(PackedStockCode code, char* out, int size);
// The same below the data root: what every reader and writer opens, so that
// no thread depends on the current folder (a file dialog moves it).
void MakeFullDailyFilePath(PackedStockCode code, char* out, int size);
