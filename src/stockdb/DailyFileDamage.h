// Daily files (DAY\<code>) found damaged or unreadable while they were read.
// Any thread that reads one notes it here, the refresh workers too; the
// user-interface thread tells the user, once per file and session, in one
// message for all the files noted since it last told. A noted file is not
// written again in that session (what was read of it is less than what it
// holds, or may be) until a command that fetches the stock's whole history
// mends it: a file that was cut or holds fewer bars than it counts gave
// every whole bar it holds, so its rewrite loses nothing.
#pragma once

#include "stockdb/Codes.h"

#include <cstdint>

enum class DailyFileFault : uint8_t {
    None,
    CountBeyondCapacity,   // the header's count lies outside 0..5120: no bar is used
    CountBeyondBars,       // the header counts more bars than the file holds: the whole bars are used
    CutShort,              // the file ends inside a bar or its header: the whole bars before it are used
    TooLarge,              // larger than any series: nothing is read
    Unreadable,            // a read error other than a missing file: nothing is read
};

struct DailyFileDamage {
    PackedStockCode code;
    DailyFileFault fault;
    int32_t countInFile;   // the header's count (0 when the file has no header)
    int32_t barsUsed;      // the bars the reader kept
    PackedDate lastDate;   // the date of the last bar kept, 0 when none
    int32_t error;         // Unreadable: the Win32 error
};

// Any thread. A file noted before in this session is not noted again.
void NoteDamagedDailyFile(const DailyFileDamage& damage);
// Any thread: whether the stock's file was noted in this session.
bool IsDailyFileNotedDamaged(PackedStockCode code);
// Any thread: whether a write of the stock's file must leave it as it is
// (noted, and not released for mending).
bool IsDailyFileWriteHeld(PackedStockCode code);
// The commands that fetch whole histories: the noted files of the stock
// (code 0: of every stock) that were cut or hold fewer bars than they
// count may be written again. The number released.
int ReleaseShortDailyFilesForMending(PackedStockCode code);
// Any thread: the files noted and not yet told.
int CountUntoldDamagedDailyFiles();
// User-interface thread: one message box naming every file noted since the
// last one (the first ten, then how many more); nothing when there is none.
void TellDamagedDailyFiles();
// A new session (tests): every note forgotten.
void ForgetDamagedDailyFiles();
