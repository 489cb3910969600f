#include "online/ZipExtract.h"

#include "platform/Platform.h"
#include "platform/ZipOpen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kPartSuffix[] = "~unz";

bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9f) || (c >= 0xe0 && c <= 0xfc); }

// "/" becomes "\", except where it is a trail byte (it never is in code
// page 932, but the walk keeps the two bytes of a character together).
void UseBackslashes(char* name)
{
    for (size_t at = 0; name[at]; ++at) {
        if (IsLeadByte(static_cast<unsigned char>(name[at]))) {
            if (!name[at + 1]) return;
            ++at;
        } else if (name[at] == '/') {
            name[at] = '\\';
        }
    }
}

// The offsets of the separators, trail bytes skipped; the count written.
int FindSeparators(const char* name, size_t* offsets, int maximum)
{
    int count = 0;
    for (size_t at = 0; name[at]; ++at) {
        if (IsLeadByte(static_cast<unsigned char>(name[at]))) {
            if (!name[at + 1]) break;
            ++at;
        } else if (name[at] == '\\' && count < maximum) {
            offsets[count++] = at;
        }
    }
    return count;
}

// Windows drops trailing dots and blanks of a name part, so ". .", "..."
// and ".. " would all reach the parent folder: no part may end so.
bool EndsLikeDots(const char* part, size_t length)
{
    const char last = part[length - 1];
    return last == '.' || last == ' ';
}

// Creates prefix + name[0..length) unless it is a folder already.
bool EnsureFolder(const char* prefix, const char* name, size_t length)
{
    char path[kZipExtractPathBytes];
    const size_t prefixLength = strlen(prefix);
    if (prefixLength + length >= sizeof path) return false;
    memcpy(path, prefix, prefixLength);
    memcpy(path + prefixLength, name, length);
    path[prefixLength + length] = 0;
    if (PlatformFolderExists(path)) return true;
    return PlatformCreateFolder(path) == 0 || PlatformFolderExists(path);
}

bool EnsureFoldersOnTheWay(const char* prefix, const char* name, bool includingLast)
{
    size_t separators[kZipExtractPathBytes];
    const int count = FindSeparators(name, separators, static_cast<int>(kZipExtractPathBytes));
    for (int k = 0; k < count; ++k)
        if (!EnsureFolder(prefix, name, separators[k])) return false;
    return !includingLast || EnsureFolder(prefix, name, strlen(name));
}

// Copies the open entry into a new file at target; false on any fault,
// with no file left behind.
bool WriteEntry(unzFile zip, const char* target, char* piece)
{
    char partPath[kZipExtractPathBytes + sizeof kPartSuffix];
    snprintf(partPath, sizeof partPath, "%s%s", target, kPartSuffix);
    if (PlatformFileExists(target) || PlatformFolderExists(target) || PlatformFileExists(partPath)) return false;
    FileHandle file = kNoFile;
    if (PlatformOpenFile(partPath, FileOpenMode::CreateWriteThrough, &file) != 0) return false;
    bool ok = true;
    for (;;) {
        const int read = unzReadCurrentFile(zip, piece, kZipExtractPieceBytes);
        if (read < 0) ok = false;
        if (read <= 0) break;
        uint32_t written = 0;
        if (PlatformWriteFile(file, piece, static_cast<uint32_t>(read), &written) != 0 ||
            written != static_cast<uint32_t>(read)) {
            ok = false;
            break;
        }
    }
    if (PlatformFlushFile(file) != 0) ok = false;
    PlatformCloseFile(file);
    // The CRC is checked when the entry is closed after its last byte.
    if (unzCloseCurrentFile(zip) != UNZ_OK) ok = false;
    if (ok) ok = PlatformRenameFile(partPath, target) == 0;
    if (!ok) PlatformDeleteFile(partPath);
    return ok;
}

// One entry; false stops the unpacking with 0.
bool ExtractCurrentEntry(unzFile zip, const char* prefix, bool createFolderEntries, char* piece)
{
    unz_file_info64 info;
    char name[kZipExtractPathBytes];
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    if (info.size_filename >= sizeof name || strlen(name) != info.size_filename) return false;
    UseBackslashes(name);
    const size_t length = strlen(name);
    const bool folderEntry = length > 0 && name[length - 1] == '\\' &&
                             (length < 2 || !IsLeadByte(static_cast<unsigned char>(name[length - 2])));
    if (folderEntry) name[length - 1] = 0;
    if (!IsSafeZipEntryName(name)) return false;
    if (strlen(prefix) + length >= kZipExtractPathBytes) return false;
    if (folderEntry) return !createFolderEntries || EnsureFoldersOnTheWay(prefix, name, true);
    if (!EnsureFoldersOnTheWay(prefix, name, false)) return false;
    char target[kZipExtractPathBytes];
    snprintf(target, sizeof target, "%s%s", prefix, name);
    if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
    return WriteEntry(zip, target, piece);
}

}  // namespace

bool IsSafeZipEntryName(const char* name)
{
    if (!name[0] || name[0] == '\\') return false;
    size_t partStart = 0;
    for (size_t at = 0;; ++at) {
        const unsigned char c = static_cast<unsigned char>(name[at]);
        if (c == 0 || c == '\\') {
            const size_t partLength = at - partStart;
            if (partLength == 0 || EndsLikeDots(name + partStart, partLength)) return false;
            if (c == 0) return true;
            partStart = at + 1;
        } else if (c < 0x20 || c == 0x7f || c == ':') {
            return false;
        } else if (IsLeadByte(c)) {
            if (!name[at + 1]) return false;
            ++at;
        }
    }
}

int32_t ExtractZipToFolder(const char* archivePath, const char* destinationPrefix, int32_t createFolderEntries)
{
    unzFile zip = PlatformOpenZip(archivePath);
    if (!zip) return 0;
    char* piece = static_cast<char*>(malloc(kZipExtractPieceBytes));
    bool ok = piece != nullptr;
    int step = ok ? unzGoToFirstFile(zip) : UNZ_OK;
    while (ok && step == UNZ_OK) {
        ok = ExtractCurrentEntry(zip, destinationPrefix, createFolderEntries != 0, piece);
        if (ok) step = unzGoToNextFile(zip);
    }
    if (step != UNZ_OK && step != UNZ_END_OF_LIST_OF_FILE) ok = false;
    free(piece);
    unzClose(zip);
    return ok ? 1 : 0;
}
