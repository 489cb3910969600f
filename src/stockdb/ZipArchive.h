// Reading the first member of a zip archive: downloaded price archives,
// stock-information files and settings packages all carry one member.
#pragma once

#include <cstdint>

// Largest member taken: far beyond any real archive, small enough that a
// forged size cannot exhaust memory.
constexpr int64_t kMaxZipEntryBytes = 256 * 1024 * 1024;

// The first member's content in a new block of size + 100 bytes (zero after
// the content), its name (room for 260 bytes) and size; null when the file
// is no zip, has no member, states a wrong size, fails its CRC or cannot be
// read. Free the block with FreeZipEntry.
char* ReadFirstZipEntry(const char* path, char* nameOut, int64_t* sizeOut);
void FreeZipEntry(char* block);

// Where ReadZipFromMemory parks an archive held in memory (data root).
constexpr char kMemoryZipFile[] = "cdtmp.zip";
// An archive held in memory (a download): written to cdtmp.zip in the data
// root, its first member read as by ReadFirstZipEntry, the file deleted
// again. Null when the archive cannot be written or read. Free the block
// with FreeZipEntry.
char* ReadZipFromMemory(const void* buffer, int64_t len, int64_t* sizeOut);
