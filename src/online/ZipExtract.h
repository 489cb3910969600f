// Unpacking a downloaded zip archive into files under a folder: the settings
// packages and the program update use it. An archive comes from a server,
// so every entry name is checked before anything is created: nothing is
// ever written outside the destination, no existing file is replaced, and
// a damaged entry fails the whole unpacking.
#pragma once

#include <cstddef>
#include <cstdint>

// Entry names and destination paths stay below this many bytes.
constexpr size_t kZipExtractPathBytes = 512;
// The piece in which an entry is copied to its file.
constexpr uint32_t kZipExtractPieceBytes = 8192;

// Unpacks every entry of the archive to destinationPrefix + entry name ("/"
// read as "\"); the prefix ends with a separator ("TMPDOWN\"). Folder
// entries create their folder under the prefix only when
// createFolderEntries is set; the folders on the way to a file are always
// created. 1 when every entry was written; 0 when the archive cannot be
// opened, an entry is damaged (unreadable information or data, a failed
// read, a CRC error), an entry's name would leave the destination (a ".."
// part, a leading separator, a drive, a control character) or is too long,
// its file exists already, or a file cannot be created or written. Each
// entry goes to a temporary file first and gets its name only when
// complete, so a failed entry leaves no partial file behind; entries
// before it stay.
int32_t ExtractZipToFolder(const char* archivePath, const char* destinationPrefix, int32_t createFolderEntries);

// The checks on one entry name, after "/" became "\": not empty, no leading
// separator, no ":" (drive or stream), no control byte, no empty part and
// no part ending in "." or " " (".", "..", and what Windows trims to them). Code page 932 trail bytes (which may be 0x5C) are not separators.
bool IsSafeZipEntryName(const char* name);
