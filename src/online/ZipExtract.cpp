#include "online/ZipExtract.h"

#include "platform/Platform.h"
#include "platform/ZipOpen.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kNameBytes = 512;
constexpr uint32_t kPieceBytes = 8192;

void ToBackslashes(char* name)
{
    for (char* at = name; *at; ++at)
        if (*at == '/') *at = '\\';
}

// Creates the folder unless it already is one.
bool EnsureFolder(const char* path)
{
    if (PlatformFolderExists(path)) return true;
    const int32_t error = PlatformCreateFolder(path);
    return error == 0 || (error == kErrorAlreadyExists && PlatformFolderExists(path));
}

// Every folder on the way to the member, under the prefix.
bool CreateFoldersOnTheWay(const char* prefix, const char* name)
{
    char path[kNameBytes];
    for (const char* separator = strchr(name, '\\'); separator; separator = strchr(separator + 1, '\\')) {
        const int n = snprintf(path, sizeof path, "%s%.*s", prefix, static_cast<int>(separator - name), name);
        if (n < 0 || static_cast<size_t>(n) >= sizeof path || !EnsureFolder(path)) return false;
    }
    return true;
}

// The open member into a new file; false on any failed read, write or CRC.
bool WriteMemberToNewFile(unzFile zip, const char* path)
{
    if (PlatformFileExists(path) || PlatformFolderExists(path)) return false;
    FileHandle file = kNoFile;
    if (PlatformOpenFile(path, FileOpenMode::CreateWriteThrough, &file) != 0) return false;
    static char piece[kPieceBytes];
    bool ok = true;
    for (;;) {
        const int got = unzReadCurrentFile(zip, piece, kPieceBytes);
        if (got < 0) ok = false;
        if (got <= 0) break;
        uint32_t done = 0;
        if (PlatformWriteFile(file, piece, static_cast<uint32_t>(got), &done) != 0 || done != static_cast<uint32_t>(got)) {
            ok = false;
            break;
        }
    }
    ok = PlatformFlushFile(file) == 0 && ok;
    PlatformCloseFile(file);
    return ok;
}

bool ExtractCurrentMember(unzFile zip, const char* prefix, bool createFolderEntries)
{
    char name[kNameBytes];
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    name[sizeof name - 1] = 0;
    ToBackslashes(name);
    if (!IsSafeMemberName(name)) return false;
    const char* last = strrchr(name, '\\');
    if (last && last[1] == 0) {
        // Folder members stay under the destination like every file does.
        return !createFolderEntries || CreateFoldersOnTheWay(prefix, name);
    }
    char path[kNameBytes];
    const int n = snprintf(path, sizeof path, "%s%s", prefix, name);
    if (n < 0 || static_cast<size_t>(n) >= sizeof path || !CreateFoldersOnTheWay(prefix, name)) return false;
    if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
    const bool written = WriteMemberToNewFile(zip, path);
    // Closing the member checks its CRC once it was read to its end.
    const bool closed = unzCloseCurrentFile(zip) == UNZ_OK;
    return written && closed;
}

}  // namespace

bool IsSafeMemberName(const char* name)
{
    if (!name || !name[0] || name[0] == '\\' || strchr(name, ':')) return false;
    for (const char* part = name; part;) {
        const char* end = strchr(part, '\\');
        const size_t length = end ? static_cast<size_t>(end - part) : strlen(part);
        if (length == 2 && part[0] == '.' && part[1] == '.') return false;
        part = end ? end + 1 : nullptr;
    }
    return true;
}

int32_t ExtractZipToFolder(const char* archivePath, const char* destinationPrefix, bool createFolderEntries)
{
    unzFile zip = PlatformOpenZip(archivePath);
    if (!zip) return 0;
    bool ok = unzGoToFirstFile(zip) == UNZ_OK;
    while (ok) {
        ok = ExtractCurrentMember(zip, destinationPrefix, createFolderEntries);
        if (!ok) break;
        const int next = unzGoToNextFile(zip);
        if (next == UNZ_END_OF_LIST_OF_FILE) break;
        ok = next == UNZ_OK;
    }
    unzClose(zip);
    return ok ? 1 : 0;
}
