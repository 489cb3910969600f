// The few operating-system calls whose body differs between the Windows
// program and the native test build. Everything above this seam is portable
// C++ and never includes windows.h.
//
// Paths are code page 932 byte strings with '\' separators, as the program's
// files name them; the Windows body converts them to UTF-16, the POSIX body
// turns '\' into '/'. Results are Win32 error codes (0 = success) so that the
// callers can show the system's text for them.
#pragma once

#include <cstdint>
#include <cstddef>
#include <atomic>

// Win32 error codes the portable code tests for.
constexpr int32_t kErrorFileNotFound = 2;
constexpr int32_t kErrorPathNotFound = 3;
constexpr int32_t kErrorAccessDenied = 5;
constexpr int32_t kErrorNotEnoughMemory = 8;
constexpr int32_t kErrorWriteFault = 29;
constexpr int32_t kErrorReadFault = 30;
constexpr int32_t kErrorSharingViolation = 32;
constexpr int32_t kErrorHandleEof = 38;
constexpr int32_t kErrorFileExists = 80;
constexpr int32_t kErrorAlreadyExists = 183;

using FileHandle = intptr_t;
constexpr FileHandle kNoFile = -1;

enum class FileOpenMode {
    ReadExclusive,        // read, no sharing, must exist
    CreateWriteThrough,   // read/write, no sharing, create or truncate, write-through
    CreateFlushedOnce,    // the same without write-through: on the disk once PlatformFlushFile returned
};

// size, when given, receives the file's size where the open learns it on
// the way (-1 where it does not: ask PlatformGetFileSize then).
int32_t PlatformOpenFile(const char* path, FileOpenMode mode, FileHandle* out, int64_t* size = nullptr);
int32_t PlatformGetFileSize(FileHandle file, int64_t* size);
// Reads up to len bytes; *done receives the count actually read.
int32_t PlatformReadFile(FileHandle file, void* buffer, uint32_t len, uint32_t* done);
int32_t PlatformWriteFile(FileHandle file, const void* buffer, uint32_t len, uint32_t* done);
int32_t PlatformRewindFile(FileHandle file);
int32_t PlatformFlushFile(FileHandle file);
// Makes the folder's list of names (files created, renamed or removed in
// it) as durable as a flushed file is. 0 or the error.
int32_t PlatformFlushFolder(const char* path);
void PlatformCloseFile(FileHandle file);

// Replaces target by source in one step (the target may exist).
int32_t PlatformReplaceFile(const char* source, const char* target);
// Gives source the name target in one step; fails with 183 (and changes
// nothing) when target exists, so that no file is ever replaced by it.
int32_t PlatformRenameFile(const char* source, const char* target);
int32_t PlatformDeleteFile(const char* path);
int32_t PlatformCreateFolder(const char* path);   // an existing folder is an error (183)
int32_t PlatformRemoveFolder(const char* path);
bool PlatformFolderExists(const char* path);
bool PlatformFileExists(const char* path);

// Calls visit for every entry of a folder except "." and ".."; stops early
// when visit returns false. Returns false when the folder cannot be listed.
using FolderVisitor = bool (*)(const char* name, bool isFolder, void* context);
bool PlatformListFolder(const char* path, FolderVisitor visit, void* context);

bool PlatformSetCurrentFolder(const char* path);
// Writes the current folder (no trailing separator); false when it does not fit.
bool PlatformGetCurrentFolder(char* out, size_t size);

// The path made absolute against the current folder (no base involved),
// without a closing separator unless it is a root ("/", "C:\\"); false when
// it does not fit or the system cannot form it.
bool PlatformGetFullPath(const char* path, char* out, size_t size);

void PlatformSleep(uint32_t milliseconds);
// Runs entry(argument) on a new thread of its own, not waited for; false
// when no thread could be made (entry then never runs). On Windows a
// thread of the system's own: the threads library of the toolchain now
// and then leaves a thread it made without ever running it while many
// threads start and end at once, and a request's worker that never runs
// would hold its waiter to the deadline.
bool PlatformStartThread(void (*entry)(void* argument), void* argument);
// Milliseconds since the system started, wrapping after 49.7 days. While
// the test clock is set, the test's tick value, which recorded sleeps move on.
uint32_t PlatformTickCount();

// The thread's last system error (GetLastError, errno), and setting it.
uint32_t PlatformGetLastError();
void PlatformSetLastError(uint32_t error);

// The user's special folders, without a trailing separator; false (and an
// empty text) when the system has none or it does not fit.
enum class SpecialFolder { LocalAppData, Desktop, Documents, Profile };
constexpr int kSpecialFolderKinds = 4;
bool PlatformGetSpecialFolder(SpecialFolder folder, char* out, size_t size);

// A file's last write as a FILETIME count (100 ns since 1601-01-01 UTC):
// 0 or the error (a folder gives kErrorAccessDenied).
int32_t PlatformGetFileWriteTime(const char* path, uint64_t* fileTime);
// Opens the file for reading with full sharing and closes it again: 0 when
// it opens, else the error (32 and 33 when another program holds it).
int32_t PlatformProbeFileRead(const char* path);
// The file's attribute word as Win32 gives it (0x10 a folder, 0x80 a plain
// file) and its size, without opening it; false when they cannot be read.
bool PlatformGetFileAttributeWord(const char* path, uint32_t* attributes, int64_t* size);

// Appends the bytes to the file, creating it when missing.
int32_t PlatformAppendFile(const char* path, const void* data, uint32_t len);

// Address space for a large pool whose pages are made usable in steps:
// reserving takes no memory (large pages where the system grants them),
// committing makes the pages a stretch touches readable and writable, zeroed,
// and brings them into memory at once rather than a fault a page; releasing
// gives all of it back. Reserve returns null and commit false when the
// system refuses. A commit brings the pages in on up to threads threads (0:
// as many as the machine has, eight at most): one made in the background
// leaves cores to the thread the user waits on.
void* PlatformReserveMemory(size_t bytes);
bool PlatformCommitMemory(void* start, size_t bytes, int threads = 0);
void PlatformReleaseMemory(void* base, size_t bytes);

struct MemoryStatus {
    uint32_t loadPercent;            // GlobalMemoryStatus's memory load
    uint64_t totalPhysical;
    uint64_t availableVirtual;
};
MemoryStatus PlatformGetMemoryStatus();

struct LocalTime {
    int year, month, day;            // month 1..12
    int hour, minute, second;
    int weekday;                     // 0 = Sunday
};
LocalTime PlatformGetLocalTime();
// The local calendar date and time of a moment given in seconds since
// 1970-01-01 UTC, by the system's time zone alone (the test clock does not
// apply). A moment the system cannot convert gives a zeroed LocalTime.
LocalTime PlatformLocalTimeOf(int64_t time64);

// The current moment in seconds since 1970-01-01 00:00 UTC. While the test
// clock is set: the test's local time less the test's zone offset.
int64_t PlatformTime64();
// The current UTC calendar time with milliseconds; follows the test clock
// as PlatformTime64 does (milliseconds from the test's clockMillisecond).
struct UtcTime {
    int year, month, day;
    int hour, minute, second, millisecond;
};
UtcTime PlatformGetUtcTime();

// Where a test stands in for the system: to make a chosen file operation
// fail, to fill the disk, to take over the retry sleeps, to pretend a
// memory load, to set the clock and to choose the special folders. Each
// member, when set, is asked first; one that answers (returns true, or an
// error code) decides. None in the program. Both bodies consult them. Close
// only tells (the file is already closed; what is returned is not used),
// so that a test can hold a thread once its file is free again.
enum class FileOperation { Open, Read, Write, Flush, Replace, Rename, Close };
constexpr int kFileOperationKinds = 7;
