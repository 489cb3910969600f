#include "online/ZipExtract.h"

#include "platform/Platform.h"
#include "platform/ZipOpen.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kNameBytes = 512;
constexpr uint32_t kPieceBytes = 8192;
constexpr char kPartSuffix[] = "~unz";

bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9f) || (c >= 0xe0 && c <= 0xfc); }

// The next separator at or after text; the second byte of a code page 932
// character may be 0x5C ("ソ", "表") and is no separator.
const char* NextSeparator(const char* text)
{
    for (const char* at = text; *at; ++at) {
        if (IsLeadByte(static_cast<unsigned char>(*at))) {
            if (!at[1]) return nullptr;
            ++at;
        } else if (*at == '\\') {
            return at;
        }
    }
    return nullptr;
}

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
    for (const char* separator = NextSeparator(name); separator; separator = NextSeparator(separator + 1)) {
        const int n = snprintf(path, sizeof path, "%s%.*s", prefix, static_cast<int>(separator - name), name);
        if (n < 0 || static_cast<size_t>(n) >= sizeof path || !EnsureFolder(path)) return false;
    }
    return true;
}

// The open member into a new file; false on any failed read or write.
// The bytes go to a temporary file that takes the member's name only once
// complete, so a failed member leaves no partial file to be applied.
bool WriteMemberToPartFile(unzFile zip, const char* path, uint64_t* room)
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
        if (static_cast<uint64_t>(got) > *room) {
            ok = false;
            break;
        }
        *room -= static_cast<uint64_t>(got);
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

bool ExtractCurrentMember(unzFile zip, const char* prefix, bool createFolderEntries, const ZipUnpackLimits& limits,
                          uint64_t* totalRoom)
{
    char name[kNameBytes];
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    // A name cut to the buffer, or with a zero inside, would name another file.
    if (info.size_filename >= sizeof name || strlen(name) != info.size_filename) return false;
    ToBackslashes(name);
    if (!IsSafeMemberName(name)) return false;
    const char* last = nullptr;
    for (const char* at = NextSeparator(name); at; at = NextSeparator(at + 1)) last = at;
    if (last && last[1] == 0) {
        // Folder members stay under the destination like every file does.
        return !createFolderEntries || CreateFoldersOnTheWay(prefix, name);
    }
    char path[kNameBytes];
    const int n = snprintf(path, sizeof path, "%s%s", prefix, name);
    if (n < 0 || static_cast<size_t>(n) >= sizeof path || !CreateFoldersOnTheWay(prefix, name)) return false;
    char partPath[kNameBytes + sizeof kPartSuffix];
    snprintf(partPath, sizeof partPath, "%s%s", path, kPartSuffix);
    if (PlatformFileExists(path) || PlatformFolderExists(path)) return false;
    if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
    uint64_t room = limits.memberBytes < *totalRoom ? limits.memberBytes : *totalRoom;
    const uint64_t before = room;
    bool written = WriteMemberToPartFile(zip, partPath, &room);
    *totalRoom -= before - room;
    // Closing the member checks its CRC once it was read to its end.
    const bool closed = unzCloseCurrentFile(zip) == UNZ_OK;
    // The rename fails when the name exists: files are created new only.
    written = written && closed && PlatformRenameFile(partPath, path) == 0;
    if (!written) PlatformDeleteFile(partPath);
    return written;
}

}  // namespace

bool IsSafeMemberName(const char* name)
{
    if (!name || !name[0] || name[0] == '\\' || strchr(name, ':')) return false;
    for (const char* at = name; *at; ++at) {
        const unsigned char c = static_cast<unsigned char>(*at);
        if (c < 0x20 || c == 0x7f) return false;
        if (IsLeadByte(c) && !*++at) return false;   // half a character at the end
    }
    for (const char* part = name; part;) {
        const char* end = NextSeparator(part);
        const size_t length = end ? static_cast<size_t>(end - part) : strlen(part);
        // Windows drops trailing dots and blanks of a part, so "...", ". ."
        // and ".. " reach the parent as ".." does: a part of nothing else
        // is refused. An empty inner part would be read as the root by
        // some calls.
        if (length == 0 && end) return false;
        if (length > 0 && strspn(part, ". ") >= length) return false;
        part = end ? end + 1 : nullptr;
    }
    return true;
}

int32_t ExtractZipToFolder(const char* archivePath, const char* destinationPrefix, bool createFolderEntries,
                           const ZipUnpackLimits& limits)
{
    uint64_t totalRoom = limits.totalBytes;
    unzFile zip = PlatformOpenZip(archivePath);
    if (!zip) return 0;
    bool ok = unzGoToFirstFile(zip) == UNZ_OK;
    while (ok) {
        ok = ExtractCurrentMember(zip, destinationPrefix, createFolderEntries, limits, &totalRoom);
        if (!ok) break;
        const int next = unzGoToNextFile(zip);
        if (next == UNZ_END_OF_LIST_OF_FILE) break;
        ok = next == UNZ_OK;
    }
    unzClose(zip);
    return ok ? 1 : 0;
}
