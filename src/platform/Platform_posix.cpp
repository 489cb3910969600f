// POSIX body of the platform seam, for the native test build only.
#include "platform/Platform.h"
#include "platform/PlatformHooks.h"
#include "platform/StretchParts.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

// A relative path names a file of the base folder, never of whatever
// folder the process stands in.
std::string NativePath(const char* path)
{
    // based has to outlive full, which may point into its text, so the path is copied into a
    // std::string before this function returns.
    BasedPath based;
    const char* full = PathFromBase(path, &based);
    // A null result (the joined path did not fit) becomes an empty name. The system calls refuse
    // that with ENOENT, and MissingFileError, finding no slash in it, answers kErrorFileNotFound.
    std::string out(full ? full : "");
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

// Zero stays zero, and a value without a case of its own, such as EXDEV from a rename across file
// systems, becomes kErrorReadFault. A failure therefore never comes back looking like success.
int32_t Win32ErrorFromErrno(int error)
{
    switch (error) {
    case 0: return 0;
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return kErrorAccessDenied;
    case ENOMEM: return kErrorNotEnoughMemory;
    case EEXIST: return kErrorAlreadyExists;
    case EBUSY: return kErrorSharingViolation;
    case ENOSPC: return 112;   // ERROR_DISK_FULL
    default: return kErrorReadFault;
    }
}

// Win32 says "path not found" when a folder on the way is missing; POSIX
// says ENOENT for both. Tell them apart so that callers see the same codes.
int32_t MissingFileError(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    // With no slash, or only the leading one as in "/a.txt", there is no parent worth looking up:
    // the current folder or the root is taken to exist.
    if (slash == std::string::npos || slash == 0) return kErrorFileNotFound;
    struct stat info;
    // For "/data/a/b.txt" the parent is "/data/a". If that is missing or is not a folder the
    // answer is kErrorPathNotFound; if it is there, only b.txt itself can be missing.
    std::string parent = path.substr(0, slash);
    if (stat(parent.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return kErrorPathNotFound;
    return kErrorFileNotFound;
}

// Call it straight after the failing call, before anything else can set errno. The path must be
// the native form, because MissingFileError looks for '/' and asks the file system about the
// parent.
int32_t LastError(const std::string& path)
{
    int error = errno;
    if (error == ENOENT) return MissingFileError(path);
    return Win32ErrorFromErrno(error);
}

int Descriptor(FileHandle file) { return static_cast<int>(file); }

}  // namespace

// Both outputs get their failure values before the first return, so a caller may look at them
// after an error. The injected fault is asked for before the file system is touched: a refused
// create leaves an existing file with its contents.
int32_t PlatformOpenFile(const char* path, FileOpenMode mode, FileHandle* out, int64_t* size)
{
    *out = kNoFile;
    if (size) *size = -1;
    if (int32_t injected = InjectedFileFault(FileOperation::Open, path)) return injected;
    std::string native = NativePath(path);
    // The two create modes share these flags and empty a file that already exists.
    // CreateWriteThrough adds O_DSYNC, which makes each write wait until its data has reached the
    // storage.
    int flags = O_RDWR | O_CREAT | O_TRUNC;
    if (mode == FileOpenMode::ReadExclusive) flags = O_RDONLY;
    else if (mode == FileOpenMode::CreateWriteThrough) flags |= O_DSYNC;
    int fd = open(native.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) return LastError(native);
    struct stat info;
    bool known = fstat(fd, &info) == 0;
    // Linux opens a folder for reading without complaint, so it has to be recognised afterwards
    // and refused here. Opening one for writing already fails with EISDIR, which maps to the same
    // code.
    if (known && S_ISDIR(info.st_mode)) {
        close(fd);
        return kErrorAccessDenied;
    }
    // When fstat failed, the file is still handed out and the size stays -1, meaning unknown.
    if (known && size) *size = info.st_size;
    *out = fd;
    return 0;
}

int32_t PlatformGetFileSize(FileHandle file, int64_t* size)
{
    struct stat info;
    if (fstat(Descriptor(file), &info) != 0) return Win32ErrorFromErrno(errno);
    *size = info.st_size;
    return 0;
}

// Loops because read may deliver less than was asked for. Success with *done below len means the
// end of the file: with 6 bytes left and len 10, the first pass gets 6, the second gets 0, and the
// call returns 0 with *done at 6. After an error *done still counts what had arrived.
int32_t PlatformReadFile(FileHandle file, void* buffer, uint32_t len, uint32_t* done)
{
    *done = 0;
    if (int32_t injected = InjectedFileFault(FileOperation::Read, nullptr)) return injected;
    char* cursor = static_cast<char*>(buffer);
    while (*done < len) {
        ssize_t got = read(Descriptor(file), cursor + *done, len - *done);
        if (got < 0) {
            // A signal interrupted the call before it moved a byte; the same request is simply
            // made again.
            if (errno == EINTR) continue;
            return Win32ErrorFromErrno(errno);
        }
        if (got == 0) break;
        *done += static_cast<uint32_t>(got);
    }
    return 0;
}

// A return of 0 does not mean that everything was written: callers must compare *done with the
// length they passed.
int32_t PlatformWriteFile(FileHandle file, const void* buffer, uint32_t len, uint32_t* done)
{
    *done = 0;
    if (int32_t injected = InjectedFileFault(FileOperation::Write, nullptr)) return injected;
    const char* cursor = static_cast<const char*>(buffer);
    len = WritableBytes(len);
    while (*done < len) {
        ssize_t put = write(Descriptor(file), cursor + *done, len - *done);
        if (put < 0) {
            if (errno == EINTR) continue;
            return Win32ErrorFromErrno(errno);
        }
        if (put == 0) break;
        *done += static_cast<uint32_t>(put);
    }
    return 0;
}

int32_t PlatformRewindFile(FileHandle file)
{
    return lseek(Descriptor(file), 0, SEEK_SET) < 0 ? Win32ErrorFromErrno(errno) : 0;
}

int32_t PlatformFlushFile(FileHandle file)
{
    if (int32_t injected = InjectedFileFault(FileOperation::Flush, nullptr)) return injected;
    return fsync(Descriptor(file)) != 0 ? Win32ErrorFromErrno(errno) : 0;
}

// A name is on the disk only when its folder is: POSIX asks for the
// folder's own sync.
int32_t PlatformFlushFolder(const char* path)
{
    // The injected fault carries the folder's path here, while PlatformFlushFile, which has only a
    // handle, passes null.
    if (int32_t injected = InjectedFileFault(FileOperation::Flush, path)) return injected;
    std::string native = NativePath(path);
    // O_DIRECTORY refuses anything but a folder with ENOTDIR. Read access is enough for fsync.
    int fd = open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return LastError(native);
    // The error is taken before close, which may set errno itself.
    const int32_t error = fsync(fd) != 0 ? Win32ErrorFromErrno(errno) : 0;
    close(fd);
    return error;
}

// kNoFile is accepted and ignored, so a caller can close whatever PlatformOpenFile left in its
// handle, even after a failed open.
void PlatformCloseFile(FileHandle file)
{
    if (file == kNoFile) return;
    close(Descriptor(file));
    // The hook is told after the real close and its answer is dropped: a test can observe the
    // close or act on it, but cannot make it fail.
    InjectedFileFault(FileOperation::Close, nullptr);
}

// rename swaps the target in one step, so another process opening that name finds either the old
// file or the new one, never a gap. The fault hook is given the target's path, not the source's.
int32_t PlatformReplaceFile(const char* source, const char* target)
{
    if (int32_t injected = InjectedFileFault(FileOperation::Replace, target)) return injected;
    std::string from = NativePath(source), to = NativePath(target);
    return rename(from.c_str(), to.c_str()) != 0 ? LastError(to) : 0;
}

int32_t PlatformRenameFile(const char* source, const char* target)
{
    if (int32_t injected = InjectedFileFault(FileOperation::Rename, target)) return injected;
    std::string from = NativePath(source), to = NativePath(target);
    // RENAME_NOREPLACE makes the check for an existing target and the move one step, so no file
    // created in between can be overwritten. An existing target gives EEXIST, hence
    // kErrorAlreadyExists.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    return errno == ENOENT ? LastError(from) : Win32ErrorFromErrno(errno);
}

int32_t PlatformDeleteFile(const char* path)
{
    std::string native = NativePath(path);
    return unlink(native.c_str()) != 0 ? LastError(native) : 0;
}

// Creates the last level only. For "a/b/c" with "a/b" missing, mkdir says ENOENT and LastError
// turns it into kErrorPathNotFound; a folder that already exists gives kErrorAlreadyExists.
int32_t PlatformCreateFolder(const char* path)
{
    std::string native = NativePath(path);
    return mkdir(native.c_str(), 0755) != 0 ? LastError(native) : 0;
}

// rmdir takes only an empty folder, so its contents have to be deleted first.
int32_t PlatformRemoveFolder(const char* path)
{
    std::string native = NativePath(path);
    return rmdir(native.c_str()) != 0 ? LastError(native) : 0;
}

bool PlatformFolderExists(const char* path)
{
    struct stat info;
    return stat(NativePath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Only a regular file counts; a folder, a pipe or a device gives false. stat follows links, so a
// link to a file counts as one.
bool PlatformFileExists(const char* path)
{
    struct stat info;
    return stat(NativePath(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Returns false only when the folder cannot be opened. A visitor that stops the listing by
// returning false still leaves the result true, as does an empty folder. The name passed to the
// visitor lasts only for that call, so it must copy what it keeps.
bool PlatformListFolder(const char* path, FolderVisitor visit, void* context)
{
    std::string native = NativePath(path);
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    DIR* folder = opendir(native.c_str());
    if (!folder) return false;
    while (struct dirent* entry = readdir(folder)) {
        if (!strcmp(entry->d_name, ".") || !strcmp(entry->d_name, "..")) continue;
        std::string child = native + "/" + entry->d_name;
        struct stat info;
        // Asking stat rather than the directory entry makes a link to a folder count as a folder.
        // An entry that cannot be examined is reported as not being one.
        bool isFolder = stat(child.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        if (!visit(entry->d_name, isFolder, context)) break;
    }
    closedir(folder);
    return true;
}

bool PlatformSetCurrentFolder(const char* path)
{
    return chdir(NativePath(path).c_str()) == 0;
}

// Relative paths are joined to the process's current folder here, not to the base folder. The work
// is done on text alone: the path need not exist, and "." and ".." parts stay as they are.
bool PlatformGetFullPath(const char* path, char* out, size_t size)
{
    if (!path || !path[0]) return false;
    std::string full(path);
    for (char& c : full)
        if (c == '\\') c = '/';
    if (full[0] != '/') {
        char current[4096];
        if (!getcwd(current, sizeof current)) return false;
        full = std::string(current) + "/" + full;
    }
    while (full.size() > 1 && full.back() == '/') full.pop_back();
    // snprintf returns the length without the terminator, so a path of 10 characters needs a size
    // of at least 11. On false, out may hold a cut-off path.
    return snprintf(out, size, "%s", full.c_str()) < static_cast<int>(size);
}

bool PlatformGetCurrentFolder(char* out, size_t size)
{
    return getcwd(out, size) != nullptr;
}

void PlatformSleep(uint32_t milliseconds)
{
    if (SleepTakenOver(milliseconds)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// The thread is detached: nobody can wait for it, and whatever argument points to must stay valid
// for as long as entry uses it.
bool PlatformStartThread(void (*entry)(void* argument), void* argument)
{
    // The standard thread reports a failed start only by throwing.
    try {
        std::thread(entry, argument).detach();
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

uint32_t PlatformTickCount()
{
    uint32_t ticks = 0;
    if (StandInTickCount(&ticks)) return ticks;
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    // The cast keeps the low 32 bits, so the count starts again at 0 after 2^32 ms, about 49.7
    // days. Intervals come out right across that point when taken as an unsigned difference.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

// The raw errno of the calling thread passes through both functions, without the translation to
// Win32 codes that the file calls make.
uint32_t PlatformGetLastError() { return static_cast<uint32_t>(errno); }
void PlatformSetLastError(uint32_t error) { errno = static_cast<int>(error); }

// The native build knows no user folders of Windows: only a test's.
bool PlatformGetSpecialFolder(SpecialFolder folder, char* out, size_t size)
{
    bool found = false;
    if (OverriddenSpecialFolder(folder, out, size, &found)) return found;
    if (size) out[0] = 0;
    return false;
}

// Opens, appends and closes in one call, creating the file if needed. The hook sees a Write with
// the path, unlike in PlatformWriteFile, so a test can single out a file.
int32_t PlatformAppendFile(const char* path, const void* data, uint32_t len)
{
    if (int32_t injected = InjectedFileFault(FileOperation::Write, path)) return injected;
    std::string native = NativePath(path);
    FILE* file = fopen(native.c_str(), "ab");
    if (!file) return LastError(native);
    int32_t error = fwrite(data, 1, len, file) == len ? 0 : kErrorWriteFault;
    // fwrite may only have filled the stream's buffer, so a full disk can show up first at fclose.
    // Its result counts unless an earlier error is already held.
    if (fclose(file) != 0 && !error) error = kErrorWriteFault;
    return error;
}

// Linux backs a private mapping page by page as it is first touched, so the
// reservation is already usable; committing faults a stretch in at once.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

void* PlatformReserveMemory(size_t bytes)
{
    // MAP_NORESERVE lets the range be far larger than the memory that will be used, since no swap
    // is set aside for it.
    void* base = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED) return nullptr;
    // Large pages where the system grants them: a fault per 2 MiB instead of
    // per 4 KiB. A refusal leaves ordinary pages.
    madvise(base, bytes, MADV_HUGEPAGE);
    return base;
}

bool PlatformCommitMemory(void* start, size_t bytes, int threads)
{
    if (!start || bytes == 0) return false;
    // The kernel faults the stretch in (without changing a byte), a part on
    // each of a few threads, so that the first writes into it trap no more. An older kernel
    // refuses, and the pages then come on first touch as before.
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    // madvise demands a page-aligned start, so it is rounded down: with pages of 4096, a start of
    // 6144 becomes 4096. Taking in the part before start does no harm, as populating leaves the
    // contents alone.
    const uintptr_t first = reinterpret_cast<uintptr_t>(start) / page * page;
    const uintptr_t end = reinterpret_cast<uintptr_t>(start) + bytes;
    WorkOnStretchInParts(first, end, page, kCommitPartBytes, threads, [](uintptr_t from, uintptr_t to) {
        madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
    });
    return true;
}

// bytes must be the size that was reserved: munmap removes just the range it is given and would
// leave the rest mapped.
void PlatformReleaseMemory(void* base, size_t bytes)
{
    if (base) munmap(base, bytes);
}

namespace {

// Memory the system can hand out without swapping, page cache included, as
// Windows counts it; 0 when /proc/meminfo cannot say.
uint64_t AvailablePhysicalMemory()
{
    int file = open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
    if (file < 0) return 0;
    // One byte is held back from the read for the terminator that strstr needs.
    char text[4096];
    ssize_t got = read(file, text, sizeof text - 1);
    close(file);
    if (got <= 0) return 0;
    text[got] = 0;
    static const char kField[] = "MemAvailable:";
    const char* field = strstr(text, kField);
    if (!field) return 0;
    // The number follows the 13 characters of the field name, and strtoull skips the blanks before
    // it. The file counts in units of 1024 bytes, so a value of 2048 gives 2,097,152.
    return static_cast<uint64_t>(strtoull(field + sizeof kField - 1, nullptr, 10)) * 1024;
}

MemoryStatus MeasureMemoryStatus()
{
    MemoryStatus status = {};
    struct sysinfo system = {};
    // On failure all figures stay zero.
    if (sysinfo(&system) != 0) return status;
    status.totalPhysical = static_cast<uint64_t>(system.totalram) * system.mem_unit;
    uint64_t available = AvailablePhysicalMemory();
    // Without the kernel's estimate, the free memory alone is used, which leaves out the page
    // cache and so reads lower.
    if (available == 0) available = static_cast<uint64_t>(system.freeram) * system.mem_unit;
    // The cap keeps the unsigned subtraction below from wrapping. With 8 GiB in all and 2 GiB
    // available, the share is 25 and the load 75 percent.
    if (available > status.totalPhysical) available = status.totalPhysical;
    status.loadPercent = status.totalPhysical ? static_cast<uint32_t>(100 - available * 100 / status.totalPhysical) : 0;
    status.availableVirtual = uint64_t(1) << 46;   // a 64-bit process's address space is never the limit
    return status;
}

}  // namespace

// The figures are kept for a tenth of a second, as Wine keeps those of
// GlobalMemoryStatusEx for a second: the price cache asks before every block
// it makes, and the kernel writes /proc/meminfo anew for every read.
MemoryStatus PlatformGetMemoryStatus()
{
    MemoryStatus standIn = {};
    // Asked before the lock and the kept figures, so a test's values take effect at once and are
    // never stored for later callers.
    if (StandInMemoryStatus(&standIn)) return standIn;
    constexpr auto kKeptFor = std::chrono::milliseconds(100);
    static std::mutex lock;
    static MemoryStatus kept = {};
    static std::chrono::steady_clock::time_point measuredAt;
    static bool measured = false;
    std::lock_guard<std::mutex> hold(lock);
    // Read under the lock, so that a thread that had to wait does not compare a moment older than
    // measuredAt.
    const auto now = std::chrono::steady_clock::now();
    if (!measured || now - measuredAt >= kKeptFor) {
        kept = MeasureMemoryStatus();
        measuredAt = now;
        measured = true;
    }
    return kept;
}

LocalTime PlatformGetLocalTime()
{
    LocalTime standIn = {};
    if (StandInLocalTime(&standIn)) return standIn;
    time_t now = time(nullptr);
    struct tm parts;
    localtime_r(&now, &parts);
    // struct tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1. The weekday
    // is passed on as it is, with 0 for Sunday.
    return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                     parts.tm_hour, parts.tm_min, parts.tm_sec, parts.tm_wday};
}

int64_t PlatformTime64()
{
    int64_t moment = 0;
    int millisecond = 0;
    if (StandInMoment(&moment, &millisecond)) return moment;
    return static_cast<int64_t>(time(nullptr));
}

UtcTime PlatformGetUtcTime()
{
    int64_t moment = 0;
    int millisecond = 0;
    if (StandInMoment(&moment, &millisecond)) return UtcTimeOf(moment, millisecond);
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // Whole milliseconds, cut and not rounded: 999,999,999 ns gives 999, so the value never
    // reaches 1000.
    return UtcTimeOf(static_cast<int64_t>(now.tv_sec), static_cast<int>(now.tv_nsec / 1000000));
}

LocalTime PlatformLocalTimeOf(int64_t time64)
{
    time_t moment = static_cast<time_t>(time64);
    struct tm parts;
    // The comparison catches a moment that a narrower time_t cannot hold. Such a moment, or one
    // whose year does not fit, gives an all-zero time, recognisable by its month 0.
    if (static_cast<int64_t>(moment) != time64 || !localtime_r(&moment, &parts)) return LocalTime{};
    return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                     parts.tm_hour, parts.tm_min, parts.tm_sec, parts.tm_wday};
}

// Gives the same scale as the Windows body. A file written exactly at the start of 1970 yields
// 116,444,736,000,000,000; 250 ns later adds 2, as the division drops the remainder. On an error
// *fileTime is 0.
int32_t PlatformGetFileWriteTime(const char* path, uint64_t* fileTime)
{
    *fileTime = 0;
    std::string native = NativePath(path);
    struct stat info;
    if (stat(native.c_str(), &info) != 0) return LastError(native);
    if (S_ISDIR(info.st_mode)) return kErrorAccessDenied;
    // The FILETIME count of Windows: 100 ns steps since 1601, which lies
    // 11,644,473,600 s before 1970.
    constexpr uint64_t kSeconds1601To1970 = 11644473600ull;
    *fileTime = (static_cast<uint64_t>(info.st_mtim.tv_sec) + kSeconds1601To1970) * 10000000ull +
                static_cast<uint64_t>(info.st_mtim.tv_nsec) / 100;
    return 0;
}

// Finds out whether the file can be opened for reading by doing so; nothing is read. It shares the
// Open fault with PlatformOpenFile.
int32_t PlatformProbeFileRead(const char* path)
{
    if (int32_t injected = InjectedFileFault(FileOperation::Open, path)) return injected;
    std::string native = NativePath(path);
    int fd = open(native.c_str(), O_RDONLY);
    if (fd < 0) return LastError(native);
    close(fd);
    return 0;
}

bool PlatformGetFileAttributeWord(const char* path, uint32_t* attributes, int64_t* size)
{
    *attributes = 0;
    *size = -1;
    std::string native = NativePath(path);
    struct stat info;
    if (stat(native.c_str(), &info) != 0) return false;
    *size = static_cast<int64_t>(info.st_size);
    // These are the attribute bits of Windows, so callers can test one set of values on both
    // systems.
    constexpr uint32_t kFolder = 0x10, kReadOnly = 0x1, kNormal = 0x80;
    if (S_ISDIR(info.st_mode)) *attributes = kFolder;
    else *attributes = (info.st_mode & S_IWUSR) ? kNormal : kReadOnly;
    return true;
}
