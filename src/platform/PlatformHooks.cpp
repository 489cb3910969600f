#include "platform/PlatformHooks.h"

#include <cstdio>
#include <cstring>

namespace {

const PlatformSeams* s_seams = nullptr;
char s_baseFolder[kBasedPathBytes];

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

void PlatformSetBaseFolder(const char* folder)
{
    // snprintf returns the length it wanted, so a folder that does not fit clears the base, as
    // null does, rather than leaving a cut path.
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
    // The result may point into out and then lasts no longer than it does. A joined path that does
    // not fit gives null, not a cut name.
    return written >= 0 && static_cast<size_t>(written) < sizeof out->text ? out->text : nullptr;
}

// The pointer is kept, not a copy, so the table must live until it is replaced or set to null.
void SetPlatformSeams(const PlatformSeams* seams) { s_seams = seams; }

int32_t InjectedFileFault(FileOperation operation, const char* path)
{
    return s_seams && s_seams->fileFault ? s_seams->fileFault(operation, path) : 0;
}

uint32_t WritableBytes(uint32_t len) { return s_seams && s_seams->writeRoom ? s_seams->writeRoom(len) : len; }
bool SleepTakenOver(uint32_t milliseconds) { return s_seams && s_seams->sleep && s_seams->sleep(milliseconds); }
bool StandInTickCount(uint32_t* ticks) { return s_seams && s_seams->tickCount && s_seams->tickCount(ticks); }
bool StandInMemoryStatus(MemoryStatus* status) { return s_seams && s_seams->memory && s_seams->memory(status); }
bool StandInLocalTime(LocalTime* time) { return s_seams && s_seams->localTime && s_seams->localTime(time); }

bool StandInMoment(int64_t* time64, int* millisecond)
{
    return s_seams && s_seams->moment && s_seams->moment(time64, millisecond);
}

bool OverriddenSpecialFolder(SpecialFolder folder, char* out, size_t size, bool* found)
{
    return s_seams && s_seams->specialFolder && s_seams->specialFolder(folder, out, size, found);
}

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, int month, int day)
{
    // The year is counted from March, so January and February belong to the year before and a leap
    // day comes last.
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    // March is month 0 here. For 1 April, (153 * 1 + 2) / 5 gives the 31 days of March.
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 719468 is the days from 1 March of year 0 to 1970-01-01, so that date gives 0.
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
    // Division rounds toward zero, so -1 gives 0 days and -1 second; this step makes it 23:59:59
    // on 1969-12-31.
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    // Leap days are taken out before dividing by 365. On the last day of an era, 146096 - 100 + 4
    // - 1 = 145999 gives year 399, where 146096 / 365 would give 400.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    const int month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2));
    return UtcTime{year, month, day, static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                   static_cast<int>(seconds % 60), millisecond};
}
