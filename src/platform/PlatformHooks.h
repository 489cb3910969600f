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

// Shared by both bodies: the injected error for an operation, or 0.
int32_t InjectedFileFault(FileOperation operation, const char* path);
// Shared by both bodies: true (and the moment) while the test clock is set.
bool TestClockTime64(int64_t* time64);
// Shared by both bodies: true when a test decides the special folder (then
// *found tells whether it exists and out holds it).
bool OverriddenSpecialFolder(SpecialFolder folder, char* out, size_t size, bool* found);
