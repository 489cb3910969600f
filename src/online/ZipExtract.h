// Unpacking every member of a zip archive into files under a folder: the
// program update and the settings packages.
#pragma once

#include <cstdint>

// Unpacks the archive into files named destinationPrefix + member name
// (the prefix ends in a backslash, "TMPDOWN\\"; paths relative to the
// current folder), creating the folders on their way; with
// createFolderEntries, folder members become folders too. Files are created
// as new files only. Returns 1 when every member was written whole, 0
// otherwise: an archive that cannot be opened, a member name that would
// leave the folder ("..", a drive, a leading separator) or that does not
// fit the 512-byte name buffer, a file that
// cannot be created or written, a short read or a CRC error. Files written
// before a failure stay; the caller treats the folder as unusable. A member
// is written under a temporary name and renamed only when whole, so a
// failed member leaves no partial file.
// limits bounds what the archive may unpack to: a member beyond
// memberBytes, or members beyond totalBytes together (a small archive of
// a huge member of zeros), fail as a damaged member does.
struct ZipUnpackLimits {
    uint64_t memberBytes;
    uint64_t totalBytes;
};
// The program update holds the patch program and its files; a settings
// package the settings images, groups, trend lines and memos.
constexpr ZipUnpackLimits kUpdateUnpackLimits = {67108864, 134217728};
constexpr ZipUnpackLimits kPackageUnpackLimits = {16777216, 67108864};
int32_t ExtractZipToFolder(const char* archivePath, const char* destinationPrefix, bool createFolderEntries,
                           const ZipUnpackLimits& limits);

// A member name (separators already turned into backslashes) that stays
// inside the destination: no drive, no leading separator, no control byte,
// no empty inner part, no part of dots and blanks alone (".", "..", "...",
// ". .", which Windows trims to the current or parent folder);
// the second byte of a code page 932 character is never a separator.
bool IsSafeMemberName(const char* name);
