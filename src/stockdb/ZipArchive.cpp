#include "stockdb/ZipArchive.h"

#include "platform/Platform.h"
#include "platform/ZipOpen.h"
#include "stockdb/Limits.h"
#include "stockdb/WholeFile.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int64_t kZipBlockSlack = 100;

// Reads exactly size bytes of the open member; a member that holds more or
// fewer bytes than its header states, or whose CRC fails, is refused.
bool ReadWholeMember(unzFile zip, char* block, int64_t size)
{
    int64_t done = 0;
    while (done < size) {
        int64_t chunk = size - done;
        if (chunk > 1 << 30) chunk = 1 << 30;
        int got = unzReadCurrentFile(zip, block + done, static_cast<unsigned>(chunk));
        if (got <= 0) return false;
        done += got;
    }
    char extra;
    if (unzReadCurrentFile(zip, &extra, 1) != 0) return false;
    return unzCloseCurrentFile(zip) == UNZ_OK;
}

}  // namespace

char* ReadFirstZipEntry(const char* path, char* nameOut, int64_t* sizeOut, int64_t limitBytes, ZipEntryFault* fault)
{
    ZipEntryFault found = ZipEntryFault::Unreadable;
    unzFile zip = PlatformOpenZip(path);
    char* block = nullptr;
    unz_file_info64 info;
    char name[kMaxPathBytes];
    bool ok = zip && unzGoToFirstFile(zip) == UNZ_OK &&
              unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK;
    // The stated size decides the block: a member that states more than
    // the limit is not unpacked at all, and one that holds more than it
    // states fails its read at the first byte beyond.
    if (ok && info.uncompressed_size > static_cast<uint64_t>(limitBytes)) {
        found = ZipEntryFault::TooLarge;
        ok = false;
    }
    if (ok) {
        int64_t size = static_cast<int64_t>(info.uncompressed_size);
        block = static_cast<char*>(calloc(static_cast<size_t>(size + kZipBlockSlack), 1));
        ok = block && unzOpenCurrentFile(zip) == UNZ_OK;
        if (ok && !ReadWholeMember(zip, block, size)) {
            unzCloseCurrentFile(zip);
            ok = false;
        }
        if (ok) {
            name[sizeof name - 1] = 0;
            if (nameOut) strcpy(nameOut, name);
            if (sizeOut) *sizeOut = size;
            found = ZipEntryFault::None;
        }
    }
    if (zip) unzClose(zip);
    if (fault) *fault = found;
    if (!ok) {
        free(block);
        return nullptr;
    }
    return block;
}

void FreeZipEntry(char* block) { free(block); }

char* ReadZipFromMemory(const void* buffer, int64_t len, int64_t* sizeOut, int64_t limitBytes, ZipEntryFault* fault)
{
    if (fault) *fault = ZipEntryFault::Unreadable;
    char path[kMaxPathBytes];
    if (!buffer || len <= 0 || !JoinPath(path, sizeof path, GetDataRoot(), kMemoryZipFile)) return nullptr;
    char* block = nullptr;
    char name[kMaxPathBytes];
    if (WriteWholeFile(path, buffer, len) == 0) block = ReadFirstZipEntry(path, name, sizeOut, limitBytes, fault);
    // A failed write may have left a part of the file.
    PlatformDeleteFile(path);
    return block;
}
