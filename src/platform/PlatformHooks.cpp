#include "platform/PlatformHooks.h"

#include <cstdio>
#include <cstring>

PlatformTestHooks g_platformTestHooks;

int32_t InjectedFileFault(FileOperation operation, const char* path)
{
    if (!g_platformTestHooks.fileFault) return 0;
    return g_platformTestHooks.fileFault(operation, path, g_platformTestHooks.fileFaultContext);
}

namespace {

char s_baseFolder[kBasedPathBytes];

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

void PlatformSetBaseFolder(const char* folder)
{
    if (!folder || snprintf(s_baseFolder, sizeof s_baseFolder, "%s", folder) >= static_cast<int>(sizeof s_baseFolder))
        s_baseFolder[0] = 0;
}

// A rooted path ("\\server", "\\folder", "/folder") or one with a drive
// ("C:\\folder", also "C:folder", which names the drive's own folder).
bool IsAbsolutePath(const char* path)
{
    if (!path || !path[0]) return false;
    if (IsSeparator(path[0])) return true;
    const char c = path[0];
    return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && path[1] == ':';
}

const char* PathFromBase(const char* path, BasedPath* out)
{
    if (!path || !path[0] || !s_baseFolder[0] || IsAbsolutePath(path)) return path;
    // Only a root ("/", "C:\\") ends with its separator: elsewhere a last
    // 0x5C may be the second byte of a double-byte character.
    const size_t length = strlen(s_baseFolder);
    const char* separator = length <= 3 && IsSeparator(s_baseFolder[length - 1]) ? "" : "\\";
    const int written = snprintf(out->text, sizeof out->text, "%s%s%s", s_baseFolder, separator, path);
    return written >= 0 && static_cast<size_t>(written) < sizeof out->text ? out->text : nullptr;
}

uint32_t WriteRoomForTest(uint32_t len)
{
    int64_t room = g_platformTestHooks.writeRoomBytes.load();
    for (;;) {
        if (room < 0) return len;
        const int64_t taken = room < int64_t{len} ? room : int64_t{len};
        if (g_platformTestHooks.writeRoomBytes.compare_exchange_weak(room, room - taken))
            return static_cast<uint32_t>(taken);
    }
}

bool RecordSleepForTest(uint32_t milliseconds)
{
    if (!g_platformTestHooks.skipSleeps) return false;
    g_platformTestHooks.sleptMilliseconds += milliseconds;
    if (g_platformTestHooks.clockOverride) g_platformTestHooks.tickCount += milliseconds;
    return true;
}

bool OverriddenSpecialFolder(SpecialFolder folder, char* out, size_t size, bool* found)
{
    const char* path = g_platformTestHooks.specialFolders[static_cast<int>(folder)];
    if (!g_platformTestHooks.specialFoldersMissing && !path) return false;
    *found = !g_platformTestHooks.specialFoldersMissing && path && snprintf(out, size, "%s", path) < static_cast<int>(size);
    if (!*found && size) out[0] = 0;
    return true;
}

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, int month, int day)
{
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

}  // namespace

int64_t Time64OfCalendar(int year, int month, int day, int hour, int minute, int second)
{
    return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

UtcTime UtcTimeOf(int64_t time64, int millisecond)
{
    int64_t days = time64 / 86400, seconds = time64 % 86400;
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    const int month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2));
    return UtcTime{year, month, day, static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                   static_cast<int>(seconds % 60), millisecond};
}

bool TestClockTime64(int64_t* time64)
{
    if (!g_platformTestHooks.clockOverride) return false;
    const LocalTime& clock = g_platformTestHooks.clock;
    *time64 = Time64OfCalendar(clock.year, clock.month, clock.day, clock.hour, clock.minute, clock.second) -
              g_platformTestHooks.clockZoneSeconds;
    return true;
}
