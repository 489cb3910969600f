// The communication log: one line of code page 932 text for every network
// step, appended to Velmora22\通信ログ.txt in the user's local application
// data folder, and the short Japanese explanation of every error number the
// network code meets (HTTP status, Winsock, WinINet, the program's own).
#pragma once

#include "platform/Platform.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

// The program's own error numbers.
constexpr uint32_t kNetErrorUnexpectedReply = 1;
constexpr uint32_t kNetErrorLocalFile = 2;
constexpr uint32_t kNetErrorStopped = 3;     // the user stopped the request
constexpr uint32_t kNetErrorTooLarge = 4;    // the reply exceeds what it can hold
constexpr uint32_t kNetErrorRedirectLoop = 5;       // redirected more often than a request follows
constexpr uint32_t kNetErrorRedirectElsewhere = 6;  // redirected to another host or port
constexpr uint32_t kNetErrorCut = 7;         // the body ended before its announced length
// A request that passed its deadline counts as WinINet's own time-out.
constexpr uint32_t kNetErrorTimedOut = 12002;

// Buffer sizes of a line and of its parts; a line holds at most
// kCommLogLineBytes - 1 bytes, its CR LF included.
constexpr size_t kCommLogLineBytes = 1024;
constexpr size_t kCommLogStampBytes = 32;
constexpr size_t kCommLogResultBytes = 192;
// A log of this size or more moves to the old part before the next line.
constexpr int64_t kCommLogRotateBytes = 1048576;

// Appends one line; any text may be null (written empty), port 0 leaves
// out the ":port" column. Silently writes nothing when the folder cannot be
// found or the file cannot be opened.
void WriteCommLog(const char* operation, const char* host, uint32_t port, const char* path, uint32_t error,
                  uint32_t elapsedMs, const char* extra);

// Logs the thread's last system error for the failing call named by step
// (elapsed 0, no extra text) and returns it, or defaultError when it is 0.
uint32_t LogLastNetError(const char* operation, const char* host, uint32_t port, const char* step,
                         uint32_t defaultError);

// "エラー番号 n（text）" into the buffer, cut to fit (never inside a
// double-byte character); returns the length written.
int FormatErrorNumber(char* buffer, size_t size, uint32_t number);
// The explanation of an error number; never null. A WinINet text of the
// system stays valid until the same thread asks again.
const char* GetErrorText(uint32_t number);
bool IsWinInetError(uint32_t number);
// The log folder (local application data, "\Velmora22"), created; false
// with an empty buffer when there is no buffer or no such folder.
bool GetCommLogFolder(char* buffer, size_t size);

// The line as WriteCommLog writes it, for the given local time: always
// ending in CR LF; when it would not fit, the extra text is cut first, then
// the rest, never inside a double-byte character. Returns its length.
size_t FormatCommLogLine(char (&line)[kCommLogLineBytes], const LocalTime& time, const char* operation,
                         const char* host, uint32_t port, const char* path, uint32_t error, uint32_t elapsedMs,
                         const char* extra);

// The length of the longest start of text, at most limit bytes, that ends
// on a character boundary of code page 932.
size_t Cp932CutLength(const char* text, size_t length, size_t limit);

// The system's text of a WinINet error from wininet.dll, trailing line
// breaks and blanks cut, into the calling thread's own buffer; null when
// the module or the text is missing (always in the native build).
const char* SystemWinInetText(uint32_t number);
// Tests set this to see the fallback text where the system has one.
extern std::atomic<bool> g_forceWinInetTextFallback;

// A lock made by its first user and never destroyed: the state word goes
// 0 (none) -> 1 (being made) -> 2 (ready); a caller that finds it not yet
// ready waits 1 ms at a time. The log keeps one; tests make their own.
struct LazyLock {
    std::atomic<uint32_t> state{0};
    std::atomic<uint32_t> creations{0};
    alignas(std::mutex) unsigned char storage[sizeof(std::mutex)];
};
std::mutex& EnsureLazyLock(LazyLock& lock);
// The log's own lock (tests check that it was made once).
LazyLock& CommLogLock();
