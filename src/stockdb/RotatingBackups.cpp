/*
 * Keeps numbered copies of a table in one folder and finds a loadable one again. Rotation frees
 * the last number, shifts the others from old to new, and only then writes the image as number 1.
 * Loading walks the same names from number 1 upwards.
 */
#include "stockdb/RotatingBackups.h"

#include "platform/Platform.h"
#include "stockdb/Limits.h"
#include "stockdb/WholeFile.h"

#include <cstdio>

namespace {

constexpr char kBackupFolder[] = "BACKUP";
constexpr int kBackupCount = kTableBackupCount;

void BackupPath(const char* stem, int number, char (&out)[kMaxPathBytes])
{
    TableBackupPath(stem, number, out, sizeof out);
}

int32_t FirstError(int32_t first, int32_t next) { return first ? first : next; }

}  // namespace

void TableBackupPath(const char* stem, int number, char* out, size_t size)
{
    snprintf(out, size, "%s\\%s%02d.dat", kBackupFolder, stem, number);
}

int LoadNewestTableBackup(const char* stem, TableBackupLoader load, void* context)
{
    for (int number = 1; number <= kBackupCount; ++number) {
        char path[kMaxPathBytes];
        BackupPath(stem, number, path);
        if (GetFileSizeByName(path) > 0 && load(path, context)) return number;
    }
    return 0;
}

int32_t RotateTableBackups(const char* stem, const void* image, int64_t size, TableBackupCheck check, void* context)
{
    if (!PlatformFolderExists(kBackupFolder)) PlatformCreateFolder(kBackupFolder);
    char older[kMaxPathBytes], newer[kMaxPathBytes];
    BackupPath(stem, kBackupCount, older);
    PlatformDeleteFile(older);
    int32_t error = 0;
    // 02 becomes 03, then 01 becomes 02; a missing or failing one is made from the image.
    for (int number = kBackupCount - 1; number >= 1; --number) {
        BackupPath(stem, number, newer);
        BackupPath(stem, number + 1, older);
        const bool usable = GetFileSizeByName(newer) >= 1 && (!check || check(newer, context));
        if (usable && PlatformReplaceFile(newer, older) == 0) continue;
        // An error does not end the loop: the first one is kept and the remaining numbers are
        // still tried.
        error = FirstError(error, WriteWholeFile(older, image, size));
    }
    BackupPath(stem, 1, newer);
    // Both arguments are evaluated, so 01 is written even when an earlier step failed.
    return FirstError(error, WriteWholeFile(newer, image, size));
}
