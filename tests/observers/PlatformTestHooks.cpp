/*
 * Answers the platform's seams from one global block that the tests write. A static initializer
 * registers the table of functions; each looks at its switches first and, while they are unset,
 * returns the value that lets the real system go on. Ticks, calendar and moment share
 * clockOverride, so a test sets them together.
 */
#include "observers/PlatformTestHooks.h"

#include "platform/PlatformHooks.h"

#include <cstdio>

PlatformTestHooks g_platformTestHooks;

namespace {

int32_t FileFault(FileOperation operation, const char* path)
{
    if (!g_platformTestHooks.fileFault) return 0;
    return g_platformTestHooks.fileFault(operation, path, g_platformTestHooks.fileFaultContext);
}

uint32_t WriteRoom(uint32_t len)
{
    // A failed exchange reloads room and the share is worked out again, so threads writing at once
    // are not granted the same bytes. With 10 left, a write of 16 gets 10 and the next gets 0; the
    // count stops at 0 and so cannot slip to the -1 that means no limit.
    int64_t room = g_platformTestHooks.writeRoomBytes.load();
    for (;;) {
        if (room < 0) return len;
        const int64_t taken = room < int64_t{len} ? room : int64_t{len};
        if (g_platformTestHooks.writeRoomBytes.compare_exchange_weak(room, room - taken))
            return static_cast<uint32_t>(taken);
    }
}

bool RecordSleep(uint32_t milliseconds)
{
    if (!g_platformTestHooks.skipSleeps) return false;
    g_platformTestHooks.sleptMilliseconds += milliseconds;
    // Moves the set clock on by the skipped time, so a wait measured in ticks still ends.
    if (g_platformTestHooks.clockOverride) g_platformTestHooks.tickCount += milliseconds;
    return true;
}

bool TickCount(uint32_t* ticks)
{
    if (!g_platformTestHooks.clockOverride) return false;
    *ticks = g_platformTestHooks.tickCount.load();
    return true;
}

bool Memory(MemoryStatus* status)
{
    if (!g_platformTestHooks.memoryOverride) return false;
    *status = g_platformTestHooks.memory;
    return true;
}

bool Clock(LocalTime* time)
{
    if (!g_platformTestHooks.clockOverride) return false;
    *time = g_platformTestHooks.clock;
    return true;
}

bool Moment(int64_t* time64, int* millisecond)
{
    if (!g_platformTestHooks.clockOverride) return false;
    // The fields are local time, so the offset comes off to give UTC: 09:00 at 32400 seconds east
    // is 00:00.
    const LocalTime& clock = g_platformTestHooks.clock;
    *time64 = Time64OfCalendar(clock.year, clock.month, clock.day, clock.hour, clock.minute, clock.second) -
              g_platformTestHooks.clockZoneSeconds;
    *millisecond = g_platformTestHooks.clockMillisecond;
    return true;
}

bool ChosenFolder(SpecialFolder folder, char* out, size_t size, bool* found)
{
    const char* path = g_platformTestHooks.specialFolders[static_cast<int>(folder)];
    if (!g_platformTestHooks.specialFoldersMissing && !path) return false;
    *found = !g_platformTestHooks.specialFoldersMissing && path && snprintf(out, size, "%s", path) < static_cast<int>(size);
    // A path too long for the buffer counts as not found, and its cut text is wiped.
    if (!*found && size) out[0] = 0;
    return true;
}

const PlatformSeams kSeams = {FileFault, WriteRoom, RecordSleep, TickCount, Memory, Clock, Moment, ChosenFolder};
[[maybe_unused]] const bool s_installed = (SetPlatformSeams(&kSeams), true);

}  // namespace
