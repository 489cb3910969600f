// The three rotating backups that the main user tables keep in BACKUP:
// <stem>01.dat is the newest, <stem>03.dat the oldest.
#pragma once

#include <cstdint>

// Moves <stem>02 to 03 and 01 to 02 (deleting the old 03 first) and writes
// the image as the new 01; a backup that does not exist yet is written from
// the image too, so that all three exist afterwards. The BACKUP folder is
// made when it is missing. 0, or the first write's Win32 error.
int32_t RotateTableBackups(const char* stem, const void* image, int64_t size);
