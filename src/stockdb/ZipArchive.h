// Reading the first member of a zip archive: downloaded price archives,
// stock-information files and settings packages all carry one member.
#pragma once

#include <cstdint>

// Largest member of a file the user chooses (a stock master): far beyond
// any real archive, small enough that a forged size cannot exhaust memory.
constexpr int64_t kMaxZipEntryBytes = 256 * 1024 * 1024;
// Largest price list a data service's archive can hold: a month of every
// stock of the table (5,000 stocks, 31 days) in lines of at most 264 bytes
// (eight fields of at most 32 bytes, their separators and the line end).
// Real month lists hold about 5 MB; a member beyond this is no price list.
constexpr int64_t kMaxPriceListBytes = int64_t{5000} * 31 * 264;

// Why no member came.
enum class ZipEntryFault {
    None,
    Unreadable,   // no zip, no member, a wrong size, a CRC error, a failed read
    TooLarge,     // the member unpacks to more than the limit
};

// The first member's content in a new block of size + 100 bytes (zero after
// the content), its name (room for 260 bytes) and size; null when the file
// is no zip, has no member, states a wrong size, fails its CRC, cannot be
// read, or unpacks to more than limitBytes (nothing beyond the limit is
// unpacked). fault (may be null) says which. Free the block with
// FreeZipEntry.
char* ReadFirstZipEntry(const char* path, char* nameOut, int64_t* sizeOut, int64_t limitBytes,
                        ZipEntryFault* fault = nullptr);
void FreeZipEntry(char* block);

// Where ReadZipFromMemory parks an archive held in memory (data root).
constexpr char kMemoryZipFile[] = "cdtmp.zip";
// An archive held in memory (a download): written to cdtmp.zip in the data
// root, its first member read as by ReadFirstZipEntry, the file deleted
// again, whatever the outcome. Null when the archive cannot be written or
// read, or its member unpacks to more than limitBytes. Free the block with
// FreeZipEntry.
char* ReadZipFromMemory(const void* buffer, int64_t len, int64_t* sizeOut, int64_t limitBytes,
                        ZipEntryFault* fault = nullptr);
