// The three rotating backups that the main user tables keep in BACKUP:
// <stem>01.dat is the newest, <stem>03.dat the oldest.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kTableBackupCount = 3;

// BACKUP\<stem>NN.dat, number 1 (the newest) to 3.
void TableBackupPath(const char* stem, int number, char* out, size_t size);

// Tries the backups from the newest on, leaving out those that are empty
// or missing, until load accepts one: its number, or 0 when none loads.
using TableBackupLoader = bool (*)(const char* path, void* context);
int LoadNewestTableBackup(const char* stem, TableBackupLoader load, void* context);

// Whether a backup file passes the checks its table's loader makes.
using TableBackupCheck = bool (*)(const char* path, void* context);

// Moves <stem>02 to 03 and 01 to 02 (deleting the old 03 first) and writes
// the image as the new 01; a backup that does not exist yet is written from
// the image too, so that all three exist afterwards. With a check, a backup
// that fails it counts as missing: it is never moved on to push out a good
// one, and the image takes its place. The BACKUP folder is made when it is
// missing. 0, or the first write's Win32 error.
int32_t RotateTableBackups(const char* stem, const void* image, int64_t size, TableBackupCheck check = nullptr,
                           void* context = nullptr);
