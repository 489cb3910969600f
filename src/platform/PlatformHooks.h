// What the two bodies of the platform calls (Platform_win.cpp,
// Platform_posix.cpp) share: the base folder that relative paths are joined
// to, the calendar arithmetic of moments, and the look-ups of the test
// hooks (Platform.h) that both consult.
#pragma once

#include "platform/Platform.h"

#include <cstddef>
#include <cstdint>

// The folder every relative path of the file calls (Platform.h) names its
// file in (the data folder, fixed at start-up): a file dialog or anything
// else that moves the process's current folder cannot change what the
// program reads or writes. Empty (the default): relative paths are the
// current folder's.
void PlatformSetBaseFolder(const char* folder);

// Shared by both bodies: the path a call uses. An absolute path, an empty
// one and any path while no base is set come back unchanged; a relative
// one is joined to the base in out. Null when the joined path does not fit.
constexpr size_t kBasedPathBytes = 2048;
struct BasedPath {
    char text[kBasedPathBytes];
};
const char* PathFromBase(const char* path, BasedPath* out);
bool IsAbsolutePath(const char* path);

// Shared by both bodies: the calendar form of a moment (seconds since 1970
// UTC), and the moment of a calendar time taken as UTC.
UtcTime UtcTimeOf(int64_t time64, int millisecond);
int64_t Time64OfCalendar(int year, int month, int day, int hour, int minute, int second);

// The stand-ins of the comment above FileOperation (Platform.h), set by a test.
struct PlatformSeams {
    int32_t (*fileFault)(FileOperation operation, const char* path);   // the error to inject, 0 to go on
    uint32_t (*writeRoom)(uint32_t len);                 // how many of len bytes the disk still takes
    bool (*sleep)(uint32_t milliseconds);                // true: taken over, no sleep
    bool (*tickCount)(uint32_t* ticks);
    bool (*memory)(MemoryStatus* status);
    bool (*localTime)(LocalTime* time);
    bool (*moment)(int64_t* time64, int* millisecond);   // seconds since 1970 UTC
    // *found: whether the folder exists, out holding it.
    bool (*specialFolder)(SpecialFolder folder, char* out, size_t size, bool* found);
};
void SetPlatformSeams(const PlatformSeams* seams);

// Shared by both bodies: what the seams decide, each false (or 0) when
// none decides and the system answers.
int32_t InjectedFileFault(FileOperation operation, const char* path);
uint32_t WritableBytes(uint32_t len);   // len when nothing limits the room
bool SleepTakenOver(uint32_t milliseconds);
bool StandInTickCount(uint32_t* ticks);
bool StandInMemoryStatus(MemoryStatus* status);
bool StandInLocalTime(LocalTime* time);
bool StandInMoment(int64_t* time64, int* millisecond);
bool OverriddenSpecialFolder(SpecialFolder folder, char* out, size_t size, bool* found);
