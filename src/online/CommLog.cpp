/*
 * Builds and appends the lines of the communication log. WriteCommLog finds the path, lets
 * FormatCommLogLine compose the line in a local buffer, and takes the lock only for the file work.
 * Error numbers become text through FormatErrorNumber and GetErrorText. Wherever a text is cut to
 * fit, Cp932CutLength picks the place, so that no double-byte character is split.
 */
#include "online/CommLog.h"

#include "online/CommLogTexts.h"
#include "stockdb/WholeFile.h"

#include <cstdio>
#include <cstring>
#include <new>

std::atomic<bool> g_forceWinInetTextFallback{false};

namespace {

constexpr char kLogFolderName[] = "Velmora22";
constexpr size_t kLogPathBytes = 1024;
// The CR LF and the terminating zero stay free whatever the fields hold.
constexpr size_t kLineRoom = kCommLogLineBytes - 3;

struct ErrorTextRow {
    uint32_t number;
    const char* text;
};

// Searched before the number ranges in GetErrorText, so a row here overrides both the system's
// WinINet text and the general HTTP text.
constexpr ErrorTextRow kErrorTexts[] = {
    {0, kTextErrorNone},
    {kNetErrorUnexpectedReply, kTextErrorUnexpectedReply},
    {kNetErrorLocalFile, kTextErrorLocalFile},
    {kNetErrorStopped, kTextErrorStopped},
    {kNetErrorTooLarge, kTextErrorTooLarge},
    {kNetErrorRedirectLoop, kTextErrorRedirectLoop},
    {kNetErrorRedirectElsewhere, kTextErrorRedirectElsewhere},
    {kNetErrorCut, kTextErrorCut},
    {200, kTextHttpOk},
    {301, kTextHttpMoved},
    {302, kTextHttpMoved},
    {401, kTextHttpUnauthorized},
    {403, kTextHttpForbidden},
    {404, kTextHttpNotFound},
    {500, kTextHttpServerError},
    {502, kTextHttpServerError},
    {503, kTextHttpServerError},
    {504, kTextHttpServerError},
    {10013, kTextSockAccessDenied},
    {10051, kTextSockNetUnreachable},
    {10060, kTextTimedOut},
    {10061, kTextSockRefused},
    {10065, kTextSockHostUnreachable},
    {11001, kTextDnsHostNotFound},
    {11002, kTextDnsTryAgain},
    {11003, kTextDnsNoRecovery},
    {11004, kTextDnsNoData},
    {12002, kTextTimedOut},
    {12005, kTextInetInvalidUrl},
    {12007, kTextInetNameNotResolved},
    {12017, kTextInetCancelled},
    {12029, kTextInetCannotConnect},
    {12030, kTextInetAborted},
    {12031, kTextInetReset},
    {12037, kTextInetCertDate},
    {12038, kTextInetCertName},
    {12045, kTextInetCertAuthority},
    {12152, kTextInetInvalidResponse},
    {12157, kTextInetSecureChannel},
    {12163, kTextInetOffline},
};

bool IsCp932LeadByte(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

const char* TextOrEmpty(const char* text) { return text ? text : ""; }

// Appends as much of text as fits below limit, ending on a character boundary.
void AppendCut(char* line, size_t* length, const char* text, size_t limit)
{
    // A line already at or past the limit gives room 0 and nothing is added. The limit must leave
    // a byte for the zero written below.
    const size_t room = limit > *length ? limit - *length : 0;
    const size_t take = Cp932CutLength(text, strlen(text), room);
    memcpy(line + *length, text, take);
    *length += take;
    line[*length] = 0;
}

bool BuildLogFilePath(char* out, size_t size, const char* name)
{
    char folder[kLogPathBytes];
    return GetCommLogFolder(folder, sizeof folder) && JoinPath(out, size, folder, name);
}

// Only one old part is kept: the previous one is lost.
void MoveLogToOldPart(const char* logPath)
{
    char oldPath[kLogPathBytes];
    if (!BuildLogFilePath(oldPath, sizeof oldPath, kTextLogOldPart)) return;
    // The old part goes first, so that its name is free for the rename.
    PlatformDeleteFile(oldPath);
    PlatformRenameFile(logPath, oldPath);
}

}  // namespace

// Walks from the start, because a trail byte can have the value of a lead byte and a look at the
// cut alone would not tell them apart. For the bytes 82 A0 41, limit 1 gives 0, limit 2 gives 2
// and limit 3 gives 3. A lead byte whose partner lies beyond the end is dropped.
size_t Cp932CutLength(const char* text, size_t length, size_t limit)
{
    const size_t end = length < limit ? length : limit;
    size_t at = 0;
    while (at < end) {
        const size_t width = IsCp932LeadByte(static_cast<unsigned char>(text[at])) ? 2 : 1;
        if (at + width > end) break;
        at += width;
    }
    return at;
}

bool IsWinInetError(uint32_t number) { return number >= 12000 && number < 13000; }

const char* GetErrorText(uint32_t number)
{
    for (const ErrorTextRow& row : kErrorTexts)
        if (row.number == number) return row.text;
    // Numbers without a row fall through the ranges: 12003 asks the system first, 418 gets the
    // general HTTP text and 10054 the unknown one.
    if (IsWinInetError(number)) {
        const char* system = g_forceWinInetTextFallback ? nullptr : SystemWinInetText(number);
        return system ? system : kTextInetOther;
    }
    if (number >= 100 && number <= 599) return kTextHttpOther;
    return kTextErrorUnknown;
}

int FormatErrorNumber(char* buffer, size_t size, uint32_t number)
{
    if (!buffer || size == 0) return 0;
    // Formatted whole first and cut afterwards, since snprintf straight into a small buffer could
    // stop inside a character.
    char whole[kCommLogLineBytes];
    int length = snprintf(whole, sizeof whole, kTextErrorNumber, number, GetErrorText(number));
    if (length < 0) length = 0;
    const size_t kept = Cp932CutLength(whole, static_cast<size_t>(length), size - 1);
    memcpy(buffer, whole, kept);
    buffer[kept] = 0;
    return static_cast<int>(kept);
}

bool GetCommLogFolder(char* buffer, size_t size)
{
    if (!buffer || size == 0) return false;
    char local[kLogPathBytes];
    if (!PlatformGetSpecialFolder(SpecialFolder::LocalAppData, local, sizeof local) ||
        !JoinPath(buffer, size, local, kLogFolderName)) {
        buffer[0] = 0;
        return false;
    }
    PlatformCreateFolder(buffer);   // an existing folder is what we want
    return true;
}

// Composes the stamp and result first, then the head with the fixed columns, and lets the extra
// text have whatever room is left.
size_t FormatCommLogLine(char (&line)[kCommLogLineBytes], const LocalTime& time, const char* operation,
                         const char* host, uint32_t port, const char* path, uint32_t error, uint32_t elapsedMs,
                         const char* extra)
{
    char stamp[kCommLogStampBytes];
    snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", time.year, time.month, time.day, time.hour,
             time.minute, time.second);
    char result[kCommLogResultBytes];
    if (error == 0)
        snprintf(result, sizeof result, "OK");
    else
        FormatErrorNumber(result, sizeof result, error);
    int head = port ? snprintf(line, sizeof line, kTextLogHeadWithPort, stamp, TextOrEmpty(operation),
                               TextOrEmpty(host), port, TextOrEmpty(path), result, elapsedMs)
                    : snprintf(line, sizeof line, kTextLogHeadWithoutPort, stamp, TextOrEmpty(operation),
                               TextOrEmpty(host), TextOrEmpty(path), result, elapsedMs);
    size_t length = head < 0 ? 0 : static_cast<size_t>(head);
    // snprintf returns the length it wanted, not the one it wrote: a head of 1500 bytes is 1023
    // here, and the cut below brings it to 1021 or less.
    if (length > sizeof line - 1) length = sizeof line - 1;
    // A head that fills the line was cut by the formatting, maybe inside a
    // character: cut it again at a boundary, leaving no room for the extra.
    length = Cp932CutLength(line, length, kLineRoom);
    line[length] = 0;
    AppendCut(line, &length, "  ", kLineRoom);
    AppendCut(line, &length, TextOrEmpty(extra), kLineRoom);
    // Three bytes: CR, LF and the zero. With length at most 1021 they just fit into the 1024, and
    // the zero is not counted in the result.
    memcpy(line + length, "\r\n", 3);
    return length + 2;
}

std::mutex& EnsureLazyLock(LazyLock& lock)
{
    uint32_t expected = 0;
    // Of several first callers exactly one changes 0 to 1 and builds the mutex; the others wait in
    // the loop below.
    if (lock.state.compare_exchange_strong(expected, 1)) {
        new (lock.storage) std::mutex;
        ++lock.creations;
        // Set only after the mutex is built, so a thread that reads 2 can use it at once.
        lock.state.exchange(2);
    } else {
        while (lock.state.load() != 2) PlatformSleep(1);
    }
    // The mutex was built in place inside a byte array, so the pointer to it has to be laundered.
    return *std::launder(reinterpret_cast<std::mutex*>(lock.storage));
}

LazyLock& CommLogLock()
{
    static LazyLock lock;   // constant-initialised: no guard of its own
    return lock;
}

void WriteCommLog(const char* operation, const char* host, uint32_t port, const char* path, uint32_t error,
                  uint32_t elapsedMs, const char* extra)
{
    char logPath[kLogPathBytes];
    if (!BuildLogFilePath(logPath, sizeof logPath, kTextLogFile)) return;
    const LocalTime now = PlatformGetLocalTime();
    char line[kCommLogLineBytes];
    const size_t length = FormatCommLogLine(line, now, operation, host, port, path, error, elapsedMs, extra);
    // Held over the size test, the move and the append together. Otherwise two threads could both
    // see a full log, and the second move would delete the part that the first had just saved.
    std::lock_guard<std::mutex> hold(EnsureLazyLock(CommLogLock()));
    // The size is tested before the line is added, so a log of 1048575 bytes still takes one more
    // line and may end slightly over the limit.
    if (GetFileSizeByName(logPath) >= kCommLogRotateBytes) MoveLogToOldPart(logPath);
    PlatformAppendFile(logPath, line, static_cast<uint32_t>(length));
}

uint32_t LogLastNetError(const char* operation, const char* host, uint32_t port, const char* step,
                         uint32_t defaultError)
{
    // Before any other call can change it; a call that failed without
    // saying why is logged with the error the caller tells the user.
    const uint32_t error = PlatformGetLastError();
    // With no system error and a default of 12002, 12002 is both logged and returned, so the log
    // and the caller name the same number.
    const uint32_t told = error ? error : defaultError;
    WriteCommLog(operation, host, port, step, told, 0, nullptr);
    return told;
}
