/*
 * Reads and writes files whole, with retries for files that another program holds for a moment,
 * and keeps the data root that relative names are resolved against. Reads learn the size from the
 * open file and refuse one that does not fit before reading any of it. Writes go to a temporary
 * file beside the target, which is flushed, closed and then put in the target's place, so a
 * failure on the way leaves the old file. Most functions return an error code, with 0 for success.
 */
#include "stockdb/WholeFile.h"

#include "platform/FileErrors.h"
#include "platform/Platform.h"
#include "platform/PlatformHooks.h"
#include "platform/Ui.h"
#include "stockdb/Limits.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Empty until SetDataRoot is called; relative names then depend on whatever folder is current.
char s_dataRoot[kMaxPathBytes * 4];

constexpr int kReadOpenAttempts = 3;
constexpr int kWriteOpenAttempts = 4;
constexpr int kWriteAttempts = 10;
constexpr uint32_t kReadRetryPauseMs = 50;
constexpr uint32_t kWriteRetryPauseMs = 100;
constexpr uint32_t kWriteOpenPauseMs = 500;
// One below the largest signed 32-bit number, so the extra byte for LoadWholeFile's closing zero
// still fits.
constexpr int64_t kLargestWholeFile = 0x7ffffffe;   // one read call, one allocation


// Opens for reading, up to three attempts in a row: a file held open by
// another program is often free again at once.
int32_t OpenForRead(const char* path, FileHandle* file, int64_t* size = nullptr)
{
    int32_t error = 0;
    for (int attempt = 0; attempt < kReadOpenAttempts; ++attempt) {
        error = PlatformOpenFile(path, FileOpenMode::ReadExclusive, file, size);
        // Waiting does not bring a missing file, so that error is returned without another
        // attempt.
        if (error == 0 || IsMissingFileError(error)) return error;
    }
    return error;
}

// The open file's size: as the open learnt it, else asked for.
int32_t SizeOfOpenFile(FileHandle file, int64_t sizeAtOpen, int64_t* size)
{
    // Callers start sizeAtOpen at -1; a negative value means that the open did not supply a size.
    if (sizeAtOpen >= 0) {
        *size = sizeAtOpen;
        return 0;
    }
    return PlatformGetFileSize(file, size);
}

// Reads exactly size bytes from the start, up to ten tries with a pause, a
// rewind and a pause between them. A short read counts as a failed try.
int32_t ReadExactly(FileHandle file, void* buffer, uint32_t size)
{
    int32_t error = 0;
    for (int attempt = 0; attempt < kFileRetryReads; ++attempt) {
        uint32_t done = 0;
        error = PlatformReadFile(file, buffer, size, &done);
        if (error == 0 && done == size) return 0;
        // A short read reports no error of its own. Without this code, ten short reads would
        // return 0 and pass for success.
        if (error == 0) error = kErrorHandleEof;
        PlatformSleep(kReadRetryPauseMs);
        // A failed try may have moved the file position; the next one must fill the buffer from
        // the first byte again.
        PlatformRewindFile(file);
        PlatformSleep(kReadRetryPauseMs);
    }
    return error;
}

// Retries begin again at the start of the file with the whole buffer, overwriting whatever part an
// earlier try had written.
int32_t WriteExactly(FileHandle file, const void* buffer, uint32_t size)
{
    int32_t error = 0;
    for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
        error = WriteAllOf(file, buffer, size);
        if (error == 0) return 0;
        PlatformSleep(kWriteRetryPauseMs);
        PlatformRewindFile(file);
        PlatformSleep(kWriteRetryPauseMs);
    }
    return error;
}

// Creates or truncates for writing: the second attempt follows the first at
// once, every later failure waits half a second. A missing folder will not
// appear by waiting, so it ends the attempts at once.
int32_t OpenForWrite(const char* path, FileHandle* file)
{
    int32_t error = 0;
    for (int attempt = 0; attempt < kWriteOpenAttempts; ++attempt) {
        error = PlatformOpenFile(path, FileOpenMode::CreateWriteThrough, file);
        if (error == 0 || error == kErrorPathNotFound) return error;
        // Four failures cost three pauses, 1.5 seconds in all, during which the caller is blocked.
        if (attempt > 0) PlatformSleep(kWriteOpenPauseMs);
    }
    return error;
}

// Uses the same attempts and pauses as OpenForWrite. On failure the temporary file is left for the
// caller to delete.
int32_t ReplaceWithRetries(const char* temporary, const char* path)
{
    int32_t error = 0;
    for (int attempt = 0; attempt < kWriteOpenAttempts; ++attempt) {
        error = PlatformReplaceFile(temporary, path);
        if (error == 0 || error == kErrorPathNotFound) return error;
        if (attempt > 0) PlatformSleep(kWriteOpenPauseMs);
    }
    return error;
}

int32_t WriteTemporaryFile(const char* temporary, const void* buffer, int64_t len)
{
    FileHandle file;
    int32_t error = OpenForWrite(temporary, &file);
    if (error) return error;
    if (len > 0) error = WriteExactly(file, buffer, static_cast<uint32_t>(len));
    // The data is flushed before the file takes the target's name, so that the name does not come
    // to stand for contents still waiting to be written.
    if (error == 0) error = PlatformFlushFile(file);
    PlatformCloseFile(file);
    return error;
}

}  // namespace

// Continues behind the bytes already taken until all are written: if 10 of 16 go through, the next
// call offers the remaining 6.
int32_t WriteAllOf(intptr_t file, const void* buffer, uint32_t size)
{
    const char* bytes = static_cast<const char*>(buffer);
    uint32_t written = 0;
    while (written < size) {
        uint32_t done = 0;
        const int32_t error = PlatformWriteFile(file, bytes + written, size - written, &done);
        if (error) return error;
        // A full disk can take part of a write and report no error.
        if (done == 0) return kErrorDiskFull;
        written += done;
    }
    return 0;
}

void SetDataRoot(const char* path)
{
    // Fixed as a full path once: a relative root would follow the current
    // folder, which a file dialog may move.
    PlatformSetBaseFolder(nullptr);
    // When there is no path, or no full path can be made of it, the text is kept as given.
    if (!path || !path[0] || !PlatformGetFullPath(path, s_dataRoot, sizeof s_dataRoot))
        snprintf(s_dataRoot, sizeof s_dataRoot, "%s", path ? path : "");
    PlatformSetBaseFolder(s_dataRoot);
}

const char* GetDataRoot() { return s_dataRoot; }

bool MakeDataRootCurrent()
{
    if (!s_dataRoot[0]) return false;
    // Every daily file read comes here first, and asking for the current
    // folder costs the system less than changing it.
    char current[sizeof s_dataRoot];
    // The comparison is exact. A different spelling of the same folder only costs a needless
    // change.
    if (PlatformGetCurrentFolder(current, sizeof current) && strcmp(current, s_dataRoot) == 0) return true;
    return PlatformSetCurrentFolder(s_dataRoot);
}

// Without a root, or when the joined path does not fit, out gets the relative name alone, which
// then depends on the current folder.
void MakeDataRootPath(const char* relative, char* out, size_t size)
{
    if (size == 0) return;
    if (s_dataRoot[0] && JoinPath(out, size, s_dataRoot, relative)) return;
    snprintf(out, size, "%s", relative);
}

// False means that the path was cut; out then holds a shortened path that must not be used.
bool JoinPath(char* out, size_t size, const char* folder, const char* name)
{
    int written = snprintf(out, size, "%s\\%s", folder, name);
    return written >= 0 && static_cast<size_t>(written) < size;
}

int32_t QueryFileSize(const char* path, int64_t* size)
{
    *size = -1;
    FileHandle file;
    int64_t sizeAtOpen = -1;
    int32_t error = PlatformOpenFile(path, FileOpenMode::ReadExclusive, &file, &sizeAtOpen);
    if (error) return error;
    error = SizeOfOpenFile(file, sizeAtOpen, size);
    if (error) *size = -1;
    PlatformCloseFile(file);
    return error;
}

// Gives -1 for any failure, so a missing file and a locked one look alike here.
int64_t GetFileSizeByName(const char* path)
{
    int64_t size;
    QueryFileSize(path, &size);
    return size;
}

// The value is put together low byte first, whatever the machine's byte order: 01 02 00 00 gives
// 513. A result of 0 can also mean that the file could not be opened or has fewer than four bytes.
uint32_t ReadFileFirstDword(const char* path)
{
    FileHandle file;
    if (PlatformOpenFile(path, FileOpenMode::ReadExclusive, &file)) return 0;
    unsigned char bytes[4];
    uint32_t done = 0;
    int32_t error = PlatformReadFile(file, bytes, 4, &done);
    PlatformCloseFile(file);
    if (error || done < 4) return 0;
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The caller owns the block and returns it through FreeWholeFile. A missing or empty file gives
// null without a box even when quiet is false; the box is for failures after the first look at the
// size.
char* LoadWholeFile(const char* path, int64_t* sizeOut, bool quiet)
{
    int64_t size = GetFileSizeByName(path);
    if (size < 1) return nullptr;
    // Set before the load has succeeded, so *sizeOut counts only when the returned pointer is not
    // null.
    if (sizeOut) *sizeOut = size;

    int32_t error = 0;
    char* block = nullptr;
    FileHandle file = kNoFile;
    int64_t sizeAtOpen = -1;
    int64_t sizeNow = 0;
    if (size > kLargestWholeFile) {
        error = kErrorNotEnoughMemory;
    } else if (!(block = static_cast<char*>(malloc(static_cast<size_t>(size) + 1)))) {
        error = kErrorNotEnoughMemory;
    } else if ((error = OpenForRead(path, &file, &sizeAtOpen)) == 0) {
        if ((error = SizeOfOpenFile(file, sizeAtOpen, &sizeNow)) == 0) {
            // The block was sized by the first look; a file that grew since
            // would not fit.
            if (sizeNow > size) error = kFileTooLarge;
            else error = ReadExactly(file, block, static_cast<uint32_t>(sizeNow));
        }
        PlatformCloseFile(file);
    }
    if (error) {
        free(block);
        if (!quiet) ShowErrorCodeBox(nullptr, error);
        return nullptr;
    }
    // Lets text readers treat the block as a string; the allocation has one byte more for it. The
    // file may have shrunk since the first look, so the zero goes behind what was really read.
    block[sizeNow] = 0;
    if (sizeOut) *sizeOut = sizeNow;
    return block;
}

void FreeWholeFile(char* block) { free(block); }

// A file smaller than max is accepted and the buffer behind its bytes stays as it was; callers
// that need an exact size must check bytesRead.
int32_t ReadFileInto(const char* path, void* buffer, int64_t max, int64_t* bytesRead)
{
    if (bytesRead) *bytesRead = 0;
    FileHandle file;
    int64_t sizeAtOpen = -1;
    int32_t error = OpenForRead(path, &file, &sizeAtOpen);
    if (error) return error;
    int64_t size = 0;
    if ((error = SizeOfOpenFile(file, sizeAtOpen, &size)) == 0) {
        if (size > max || size > kLargestWholeFile) error = kFileTooLarge;
        else if (size > 0) error = ReadExactly(file, buffer, static_cast<uint32_t>(size));
    }
    PlatformCloseFile(file);
    if (error == 0 && bytesRead) *bytesRead = size;
    return error;
}

// Longer files are fine, since only the first len bytes are read. A shorter one is refused before
// the buffer is touched.
int32_t ReadFilePrefix(const char* path, void* buffer, int64_t len)
{
    if (len < 0 || len > kLargestWholeFile) return kFileTooLarge;
    FileHandle file;
    int64_t sizeAtOpen = -1;
    int32_t error = OpenForRead(path, &file, &sizeAtOpen);
    if (error) return error;
    int64_t size = 0;
    if ((error = SizeOfOpenFile(file, sizeAtOpen, &size)) == 0) {
        if (size < len) error = kErrorHandleEof;
        else if (len > 0) error = ReadExactly(file, buffer, static_cast<uint32_t>(len));
    }
    PlatformCloseFile(file);
    return error;
}

int32_t WriteWholeFile(const char* path, const void* buffer, int64_t len)
{
    if (len > kLargestWholeFile) return kFileTooLarge;
    char temporary[kMaxPathBytes * 4];
    // A name cut short could point to another file, so a path that does not fit together with its
    // suffix is refused.
    if (snprintf(temporary, sizeof temporary, "%s%s", path, kUnfinishedWriteSuffix) >= static_cast<int>(sizeof temporary))
        return kErrorPathNotFound;
    int32_t error = WriteTemporaryFile(temporary, buffer, len);
    if (error == 0) error = ReplaceWithRetries(temporary, path);
    // If this deletion fails too, the file is left for RemoveUnfinishedWrites at a later start.
    if (error) PlatformDeleteFile(temporary);
    return error;
}

namespace {

struct TreeWalk {
    const char* folder;
    bool ok;
};

bool DeleteTreeEntry(const char* name, bool isFolder, void* context)
{
    TreeWalk* walk = static_cast<TreeWalk*>(context);
    char child[kMaxPathBytes * 4];
    // Folder and name are joined without a separator, so the folder must already end in a
    // backslash; a subfolder gets one here because it becomes the folder of the next level.
    if (snprintf(child, sizeof child, "%s%s%s", walk->folder, name, isFolder ? "\\" : "") >= static_cast<int>(sizeof child)) {
        walk->ok = false;
        return true;
    }
    if (isFolder) {
        if (!DeleteFolderTree(child, true)) walk->ok = false;
    } else if (PlatformDeleteFile(child)) {
        walk->ok = false;
    }
    return true;
}

}  // namespace

// path must end in a backslash. The contents go first, through the callback that calls back into
// this function for subfolders, because a folder that still holds entries cannot be removed.
int DeleteFolderTree(const char* path, bool removeSelf)
{
    TreeWalk walk = {path, true};
    if (!PlatformListFolder(path, DeleteTreeEntry, &walk)) return 0;
    if (!removeSelf) return 1;
    return PlatformRemoveFolder(path) == 0 ? 1 : 0;
}
