// Win32 body of the platform seam: the product's file, folder, memory and
// clock calls.
#include "platform/Cp932_win.h"
#include "platform/Platform.h"
#include "platform/PlatformHooks.h"
#include "platform/ShellFolder_win.h"

#include "platform/StretchParts.h"

#include <windows.h>

#include <new>

namespace {

// Long enough for any path the program forms; longer ones fail cleanly.
constexpr int kWidePathChars = 1024;

// A relative path names a file of the base folder, never of whatever
// folder the process stands in.
struct WidePath {
    // Holds a usable path only while ok is true; check ok before passing text to a system call.
    wchar_t text[kWidePathChars];
    bool ok;
    explicit WidePath(const char* path)
    {
        // The joined path lives in this local buffer only until the constructor ends, which is
        // long enough because the converted copy goes into text.
        BasedPath based;
        const char* full = PathFromBase(path, &based);
        ok = full && Cp932ToWide(full, text, kWidePathChars);
    }
};

HANDLE Handle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

// Read it directly after the failing call, before another one can change the thread's error. A
// failure that left no code becomes kErrorReadFault, since 0 would tell the caller that all went
// well.
int32_t LastError()
{
    DWORD error = GetLastError();
    return error ? static_cast<int32_t>(error) : kErrorReadFault;
}

}  // namespace

// *out is kNoFile and *size is -1 on all the error paths. A path that cannot be converted never
// reaches the system and is reported as kErrorPathNotFound.
int32_t PlatformOpenFile(const char* path, FileOpenMode mode, FileHandle* out, int64_t* size)
{
    *out = kNoFile;
    if (size) *size = -1;   // CreateFileW does not tell
    if (int32_t injected = InjectedFileFault(FileOperation::Open, path)) return injected;
    WidePath wide(path);
    if (!wide.ok) return kErrorPathNotFound;
    HANDLE file;
    // The sharing argument is 0 in both branches: while the handle is open, other attempts to open
    // the file for reading, writing or deleting fail. CREATE_ALWAYS empties an existing file,
    // whereas OPEN_EXISTING never creates one.
    if (mode == FileOpenMode::ReadExclusive)
        file = CreateFileW(wide.text, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    else
        file = CreateFileW(wide.text, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | (mode == FileOpenMode::CreateWriteThrough ? FILE_FLAG_WRITE_THROUGH : 0),
                           nullptr);
    // CreateFileW reports failure with INVALID_HANDLE_VALUE, not null, so a null test would let a
    // failed open through.
    if (file == INVALID_HANDLE_VALUE) return LastError();
    *out = reinterpret_cast<FileHandle>(file);
    return 0;
}

int32_t PlatformGetFileSize(FileHandle file, int64_t* size)
{
    LARGE_INTEGER value;
    if (!GetFileSizeEx(Handle(file), &value)) return LastError();
    *size = value.QuadPart;
    return 0;
}

// At the end of a file ReadFile succeeds with 0 bytes, so a return of 0 with *done below len means
// that the file ran out, not that something failed.
int32_t PlatformReadFile(FileHandle file, void* buffer, uint32_t len, uint32_t* done)
{
    *done = 0;
    if (int32_t injected = InjectedFileFault(FileOperation::Read, nullptr)) return injected;
    DWORD got = 0;
    if (!ReadFile(Handle(file), buffer, len, &got, nullptr)) return LastError();
    *done = got;
    return 0;
}

// Success alone does not prove that the whole buffer is on its way: compare *done with len.
int32_t PlatformWriteFile(FileHandle file, const void* buffer, uint32_t len, uint32_t* done)
{
    *done = 0;
    if (int32_t injected = InjectedFileFault(FileOperation::Write, nullptr)) return injected;
    DWORD put = 0;
    if (!WriteFile(Handle(file), buffer, WritableBytes(len), &put, nullptr)) return LastError();
    *done = put;
    return 0;
}

int32_t PlatformRewindFile(FileHandle file)
{
    // The error value can also be the low half of a real position in a large file, but not here: a
    // successful rewind returns 0.
    return SetFilePointer(Handle(file), 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ? LastError() : 0;
}

int32_t PlatformFlushFile(FileHandle file)
{
    if (int32_t injected = InjectedFileFault(FileOperation::Flush, nullptr)) return injected;
    return FlushFileBuffers(Handle(file)) ? 0 : LastError();
}

// The file system logs the names of its folders in order, and a rename
// that makes a set of files count is made with write-through, which brings
// the names before it to the disk too: nothing is left to flush here.
int32_t PlatformFlushFolder(const char* path)
{
    return InjectedFileFault(FileOperation::Flush, path);
}

// Ignores kNoFile, so cleanup code need not ask whether the open succeeded. The hook is called
// once the handle is gone, and its answer is not passed on.
void PlatformCloseFile(FileHandle file)
{
    if (file == kNoFile) return;
    CloseHandle(Handle(file));
    InjectedFileFault(FileOperation::Close, nullptr);
}

int32_t PlatformReplaceFile(const char* source, const char* target)
{
    if (int32_t injected = InjectedFileFault(FileOperation::Replace, target)) return injected;
    WidePath from(source), to(target);
    if (!from.ok || !to.ok) return kErrorPathNotFound;
    // PlatformFlushFolder relies on MOVEFILE_WRITE_THROUGH here and in PlatformRenameFile: without
    // it the call could return before the move is on the disk. Since copying is not allowed by the
    // flags, a file cannot be moved to another volume.
    return MoveFileExW(from.text, to.text, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ? 0 : LastError();
}

int32_t PlatformRenameFile(const char* source, const char* target)
{
    if (int32_t injected = InjectedFileFault(FileOperation::Rename, target)) return injected;
    WidePath from(source), to(target);
    if (!from.ok || !to.ok) return kErrorPathNotFound;
    // Without MOVEFILE_REPLACE_EXISTING an existing target refuses the move.
    return MoveFileExW(from.text, to.text, MOVEFILE_WRITE_THROUGH) ? 0 : LastError();
}

int32_t PlatformDeleteFile(const char* path)
{
    WidePath wide(path);
    if (!wide.ok) return kErrorPathNotFound;
    return DeleteFileW(wide.text) ? 0 : LastError();
}

// Creates one level only: the parent folder has to exist, and a folder that is already there is an
// error.
int32_t PlatformCreateFolder(const char* path)
{
    WidePath wide(path);
    if (!wide.ok) return kErrorPathNotFound;
    return CreateDirectoryW(wide.text, nullptr) ? 0 : LastError();
}

// RemoveDirectoryW refuses a folder that still holds something, so it must be emptied first.
int32_t PlatformRemoveFolder(const char* path)
{
    WidePath wide(path);
    if (!wide.ok) return kErrorPathNotFound;
    return RemoveDirectoryW(wide.text) ? 0 : LastError();
}

bool PlatformFolderExists(const char* path)
{
    WidePath wide(path);
    if (!wide.ok) return false;
    DWORD attributes = GetFileAttributesW(wide.text);
    // The comparison is needed because INVALID_FILE_ATTRIBUTES has all bits set, the folder bit
    // among them: without it a missing path would pass for a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool PlatformFileExists(const char* path)
{
    WidePath wide(path);
    if (!wide.ok) return false;
    DWORD attributes = GetFileAttributesW(wide.text);
    // Whatever exists and is not a folder counts as a file.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// False means that the folder could not be searched; a listing that the visitor cut short is still
// true. The name given to the visitor is a temporary string, gone after the call, so it must be
// copied to be kept.
bool PlatformListFolder(const char* path, FolderVisitor visit, void* context)
{
    WidePath wide(path);
    // An empty path is refused before back() is called on it, which needs at least one character.
    if (!wide.ok || !wide.text[0]) return false;
    std::wstring pattern = wide.text;
    // Makes "C:\data" into "C:\data\*" without doubling a separator that is already there.
    if (pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    // A search that matches nothing at all, as in an empty drive root, which has no "." entry, is
    // a successful empty listing. Other errors, such as a missing folder, give false.
    if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        if (!lstrcmpW(found.cFileName, L".") || !lstrcmpW(found.cFileName, L"..")) continue;
        // Names reach the visitor in code page 932, the same encoding in which paths come in.
        std::string name = Cp932FromWide(found.cFileName);
        if (!visit(name.c_str(), (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, context)) break;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return true;
}

bool PlatformSetCurrentFolder(const char* path)
{
    WidePath wide(path);
    return wide.ok && SetCurrentDirectoryW(wide.text);
}

// Works from the process's current folder and not from the base folder. GetFullPathNameW also
// resolves "." and ".." parts, and it does not ask whether the path exists.
bool PlatformGetFullPath(const char* path, char* out, size_t size)
{
    wchar_t given[kWidePathChars], full[kWidePathChars];
    if (!path || !Cp932ToWide(path, given, kWidePathChars)) return false;
    DWORD length = GetFullPathNameW(given, kWidePathChars, full, nullptr);
    // On success the length excludes the terminator; when the buffer is too small it is the size
    // needed. A value of 1024 or more therefore means that full holds no usable path.
    if (length == 0 || length >= static_cast<DWORD>(kWidePathChars)) return false;
    // "C:\\" keeps its separator; any other folder loses a closing one.
    while (length > 3 && (full[length - 1] == L'\\' || full[length - 1] == L'/')) full[--length] = 0;
    return WideToCp932(full, out, static_cast<int>(size));
}

bool PlatformGetCurrentFolder(char* out, size_t size)
{
    wchar_t wide[kWidePathChars];
    DWORD length = GetCurrentDirectoryW(kWidePathChars, wide);
    if (length == 0 || length >= static_cast<DWORD>(kWidePathChars)) return false;
    return WideToCp932(wide, out, static_cast<int>(size));
}

void PlatformSleep(uint32_t milliseconds)
{
    if (SleepTakenOver(milliseconds)) return;
    Sleep(milliseconds);
}

namespace {

// CreateThread hands over a single pointer and wants its own function type, so the entry and its
// argument travel together in this block on the heap.
struct ThreadStart {
    void (*entry)(void* argument);
    void* argument;
};

DWORD WINAPI RunThreadStart(void* block)
{
    // Copied and freed before entry runs, so the block is not held for the life of the thread and
    // is gone even if entry ends the thread without returning.
    const ThreadStart start = *static_cast<ThreadStart*>(block);
    delete static_cast<ThreadStart*>(block);
    start.entry(start.argument);
    return 0;
}

}  // namespace

bool PlatformStartThread(void (*entry)(void* argument), void* argument)
{
    // The nothrow form turns a lack of memory into a plain false, the same answer as a thread that
    // cannot be created.
    ThreadStart* start = new (std::nothrow) ThreadStart{entry, argument};
    if (!start) return false;
    HANDLE thread = CreateThread(nullptr, 0, RunThreadStart, start, 0, nullptr);
    if (!thread) {
        // The block belongs to the new thread once CreateThread succeeds; only on failure is it
        // still this function's to free.
        delete start;
        return false;
    }
    // Closing the handle does not stop the thread. It only means that nobody can wait for it, so
    // argument has to stay valid until entry is done with it.
    CloseHandle(thread);
    return true;
}

uint32_t PlatformTickCount()
{
    uint32_t ticks = 0;
    if (StandInTickCount(&ticks)) return ticks;
    // The count wraps to 0 after 2^32 ms, about 49.7 days; subtract as unsigned to get intervals
    // right across the wrap.
    return GetTickCount();
}

uint32_t PlatformGetLastError() { return GetLastError(); }
void PlatformSetLastError(uint32_t error) { SetLastError(error); }

bool PlatformGetSpecialFolder(SpecialFolder folder, char* out, size_t size)
{
    bool found = false;
    if (OverriddenSpecialFolder(folder, out, size, &found)) return found;
    // Emptied before the query so that a false result comes with an empty string; the size test
    // protects a caller that passes no room at all.
    if (size) out[0] = 0;
    wchar_t wide[kShellFolderChars];
    if (!QueryShellFolder(static_cast<int>(folder), wide)) return false;
    if (WideToCp932(wide, out, static_cast<int>(size))) return true;
    // Clears whatever a failed conversion may have left behind.
    if (size) out[0] = 0;
    return false;
}

// Opens, writes once and closes. FILE_APPEND_DATA without general write access puts the data at
// the end of the file with no seek. Others may read the file meanwhile but not write to it, and
// OPEN_ALWAYS creates it when missing.
int32_t PlatformAppendFile(const char* path, const void* data, uint32_t len)
{
    if (int32_t injected = InjectedFileFault(FileOperation::Write, path)) return injected;
    WidePath wide(path);
    if (!wide.ok) return kErrorPathNotFound;
    HANDLE file = CreateFileW(wide.text, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return LastError();
    DWORD written = 0;
    // The error is fetched before CloseHandle, which could replace it. A short write counts as a
    // failure too.
    int32_t error = WriteFile(file, data, len, &written, nullptr) && written == len ? 0 : LastError();
    CloseHandle(file);
    return error;
}

void* PlatformReserveMemory(size_t bytes)
{
    // Only addresses are set aside: touching the range before PlatformCommitMemory has run on that
    // part is an access violation.
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS);
}

namespace {

// Windows backs committed pages on first touch, one fault a page; the pages
// of a stretch are touched (a write of the zero a fresh page holds) on a few
// threads at once so that the faults overlap. The first page is left alone
// when the stretch starts inside it: that page may hold a block in use.
void FaultInCommittedStretch(void* start, size_t bytes, int threads)
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const uintptr_t page = system.dwPageSize;
    // Rounds up to the next page unless start is already on one: with pages of 4096, a start of
    // 6144 gives 8192, while 8192 stays 8192.
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(start) + page - 1) / page * page;
    WorkOnStretchInParts(begin, reinterpret_cast<uintptr_t>(start) + bytes, page, kCommitPartBytes, threads,
                         [page](uintptr_t from, uintptr_t to) {
                             // volatile keeps the compiler from dropping the stores. They do
                             // overwrite a byte, so a stretch must be committed before anything is
                             // stored in it: doing it again later would put zeros into pages in
                             // use.
                             for (uintptr_t p = from; p < to; p += page) *reinterpret_cast<volatile char*>(p) = 0;
                         });
}

}  // namespace

bool PlatformCommitMemory(void* start, size_t bytes, int threads)
{
    // VirtualAlloc commits whole pages, including those that the stretch only partly covers, and
    // leaves the contents of pages already committed alone. The touching comes after it, since
    // reserved pages cannot be written.
    if (VirtualAlloc(start, bytes, MEM_COMMIT, PAGE_READWRITE) == nullptr) return false;
    FaultInCommittedStretch(start, bytes, threads);
    return true;
}

void PlatformReleaseMemory(void* base, size_t bytes)
{
    // MEM_RELEASE requires a size of 0 and gives back the whole reservation, so base must be the
    // very address that PlatformReserveMemory returned.
    if (base) VirtualFree(base, 0, MEM_RELEASE);
}

MemoryStatus PlatformGetMemoryStatus()
{
    MemoryStatus standIn = {};
    if (StandInMemoryStatus(&standIn)) return standIn;
    MEMORYSTATUSEX status = {};
    // GlobalMemoryStatusEx fails unless the structure's size is filled in beforehand. The figures
    // start as zeros and so are defined even then.
    status.dwLength = sizeof(status);
    GlobalMemoryStatusEx(&status);
    return MemoryStatus{static_cast<uint32_t>(status.dwMemoryLoad), status.ullTotalPhys, status.ullAvailVirtual};
}

LocalTime PlatformGetLocalTime()
{
    LocalTime standIn = {};
    if (StandInLocalTime(&standIn)) return standIn;
    SYSTEMTIME now;
    GetLocalTime(&now);
    return LocalTime{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wDayOfWeek};
}

int64_t PlatformTime64()
{
    int64_t moment = 0;
    int millisecond = 0;
    if (StandInMoment(&moment, &millisecond)) return moment;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined.
    const uint64_t ticks = static_cast<uint64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime;
    // Turns 100 ns steps since 1601 into seconds since 1970, dropping the fraction:
    // 116,444,736,000,000,000 steps are 11,644,473,600 s, which gives 0.
    return static_cast<int64_t>(ticks / 10000000) - 11644473600;
}

UtcTime PlatformGetUtcTime()
{
    int64_t moment = 0;
    int millisecond = 0;
    if (StandInMoment(&moment, &millisecond)) return UtcTimeOf(moment, millisecond);
    SYSTEMTIME now;
    GetSystemTime(&now);
    return UtcTime{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

LocalTime PlatformLocalTimeOf(int64_t time64)
{
    // FILETIME counts 100 ns steps from 1601-01-01 UTC and must stay below 2^63.
    constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
    constexpr int64_t kTicksPerSecond = 10000000;
    // Works out at 922,337,203,685 - 11,644,473,600 = 910,692,730,085 seconds. Testing against it
    // first keeps the multiplication below within range.
    constexpr int64_t kLatestSeconds = INT64_MAX / kTicksPerSecond - kSecondsFrom1601To1970;
    if (time64 < -kSecondsFrom1601To1970 || time64 > kLatestSeconds) return LocalTime{};
    uint64_t ticks = static_cast<uint64_t>(time64 + kSecondsFrom1601To1970) * kTicksPerSecond;
    // FILETIME takes the low 32 bits first and then the high ones.
    FILETIME fileTime = {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME universal, local;
    // The zone's own rules for that date, not today's daylight-saving bias.
    if (!FileTimeToSystemTime(&fileTime, &universal) || !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
        return LocalTime{};
    return LocalTime{local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond, local.wDayOfWeek};
}

// Hands on the system's own count unchanged. Folders are refused with kErrorAccessDenied although
// they have a write time, and *fileTime is 0 after any error.
int32_t PlatformGetFileWriteTime(const char* path, uint64_t* fileTime)
{
    *fileTime = 0;
    WidePath wide(path);
    if (!wide.ok) return kErrorPathNotFound;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(wide.text, GetFileExInfoStandard, &data)) return LastError();
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return kErrorAccessDenied;
    *fileTime = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    return 0;
}

int32_t PlatformProbeFileRead(const char* path)
{
    if (int32_t injected = InjectedFileFault(FileOperation::Open, path)) return injected;
    WidePath wide(path);
    if (!wide.ok) return kErrorPathNotFound;
    // Shares everything, so the probe does not fail merely because another program has the file
    // open for writing. It still fails when that program itself refuses to share reading.
    HANDLE file = CreateFileW(wide.text, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return LastError();
    CloseHandle(file);
    return 0;
}

// Tells a missing or unreachable path by false, with 0 and -1 in the outputs, and opens nothing to
// find out.
bool PlatformGetFileAttributeWord(const char* path, uint32_t* attributes, int64_t* size)
{
    *attributes = 0;
    *size = -1;
    WidePath wide(path);
    if (!wide.ok) return false;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(wide.text, GetFileExInfoStandard, &data)) return false;
    *attributes = data.dwFileAttributes;
    *size = static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    return true;
}
