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
int32_t ExtractZipToFolder(const char* archivePath, const char* destinationPrefix, bool createFolderEntries);

// A member name (separators already turned into backslashes) that stays
// inside the destination: no drive, no leading separator, no control byte,
// no empty inner part, no part of dots and blanks alone (".", "..", "...",
// ". .", which Windows trims to the current or parent folder);
// the second byte of a code page 932 character is never a separator.
bool IsSafeMemberName(const char* name);
