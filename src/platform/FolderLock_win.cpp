/*
 * Gives a folder to one holder at a time, using the existence of a named file mapping as the lock.
 * The folder is brought to one spelling and hashed to form the object's name, so different
 * spellings meet at one object. Whoever creates the object has the lock and writes its process id
 * into the shared record; whoever finds it there reads that id and lets go. The open handle keeps
 * the lock, and closing it gives the folder up.
 */
#include "platform/FolderLock_win.h"

#include "platform/Cp932_win.h"

#include <windows.h>

#include <cwchar>

namespace {

constexpr int kPathChars = 1024;
constexpr wchar_t kLockPrefix[] = L"Local\\VelmoraDataFolder-";

struct LockRecord {
    DWORD processId;
    DWORD reserved;
};

// The folder as one spelling: full, long names for short ones where the
// folder exists, no closing separator, upper case.
bool CanonicalFolder(const char* folder, wchar_t* out)
{
    wchar_t given[kPathChars];
    if (!folder || !folder[0] || !Cp932ToWide(folder, given, kPathChars)) return false;
    DWORD length = GetFullPathNameW(given, kPathChars, out, nullptr);
    // When the buffer is too small the call returns the size it needs, so a length of kPathChars
    // or more is a failure.
    if (length == 0 || length >= static_cast<DWORD>(kPathChars)) return false;
    wchar_t longer[kPathChars];
    // This fails for a folder that does not exist; the full path from above then stands.
    DWORD longLength = GetLongPathNameW(out, longer, kPathChars);
    if (longLength > 0 && longLength < static_cast<DWORD>(kPathChars)) {
        wcscpy(out, longer);
        length = longLength;
    }
    while (length > 3 && (out[length - 1] == L'\\' || out[length - 1] == L'/')) out[--length] = 0;
    for (DWORD i = 0; i < length; ++i)
        if (out[i] == L'/') out[i] = L'\\';
    CharUpperBuffW(out, length);
    return true;
}

// FNV-1a over the UTF-16 units: object names cannot hold the path itself
// (no backslash, at most MAX_PATH characters).
uint64_t HashOf(const wchar_t* text)
{
    uint64_t hash = 1469598103934665603ull;
    for (; *text; ++text) {
        hash ^= static_cast<uint16_t>(*text);
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace

bool FolderLockName(const char* folder, wchar_t* out, size_t chars)
{
    wchar_t canonical[kPathChars];
    if (!CanonicalFolder(folder, canonical)) return false;
    const int written = swprintf(out, chars, L"%ls%016llx", kLockPrefix, static_cast<unsigned long long>(HashOf(canonical)));
    return written > 0 && static_cast<size_t>(written) < chars;
}

FolderLockResult TakeFolderLock(const char* folder, FolderLock* lock, uint32_t* holderProcess)
{
    *holderProcess = 0;
    wchar_t name[128];
    if (!FolderLockName(folder, name, 128)) return FolderLockResult::Unavailable;
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(LockRecord), name);
    if (!mapping) return FolderLockResult::Unavailable;
    // Read at once, before another call can replace the error code: a handle comes back for an
    // existing object too.
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    auto* record = static_cast<LockRecord*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(LockRecord)));
    if (existed) {
        if (record) *holderProcess = static_cast<volatile LockRecord*>(record)->processId;
        if (record) UnmapViewOfFile(record);
        // Keeping this handle would hold the object alive after its holder let go.
        CloseHandle(mapping);
        return FolderLockResult::HeldElsewhere;
    }
    // The lock stands even without a view; a second copy then reads 0, as new pages are zeroed.
    if (record) {
        record->processId = GetCurrentProcessId();
        UnmapViewOfFile(record);
    }
    lock->mapping = mapping;
    return FolderLockResult::Taken;
}

void ReleaseFolderLock(FolderLock* lock)
{
    if (lock->mapping) CloseHandle(static_cast<HANDLE>(lock->mapping));
    lock->mapping = nullptr;
}
