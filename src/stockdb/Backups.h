// Dated backups of the DAY and BASEDATA folders under the user's documents:
// the folder work (copy, count, delete, list) and the restore. Every path
// is code page 932 with '\' separators, as the platform seam takes it.
#pragma once

#include "stockdb/Codes.h"
#include "stockdb/Limits.h"

#include <cstddef>
#include <cstdint>

// The environment may put the backup root elsewhere (the test runs do, so
// that no run touches the user's documents); the default is the Part of
// the documents folder below.
constexpr char kBackupRootVariable[] = "VELMORA_BACKUP_ROOT";
constexpr char kBackupRootFormat[] = "%s\\Velmora22\\Backups";
constexpr char kBackupDayFolder[] = "DAY";
constexpr char kBackupBaseFolder[] = "BASEDATA";
// Backups kept after a new one was made.
constexpr int kBackupsKept = 2;
// YYYYMMDD_hhmmss.
constexpr int kBackupNameChars = 15;
// Sets listed at most; more are never made by the program.
constexpr int kMaxListedBackups = 1000;

// What a copy, deletion or restore tells its display: a position within a
// range and a line of text. It returns false when the user asked to stop.
using BackupProgressReport = bool (*)(int position, int range, const char* text, void* context);
struct BackupProgress {
    BackupProgressReport report;   // null: nothing is told
    void* context;
    int total;                     // files of the whole operation
    int done;
    bool stopped;                  // the display asked to stop
};
// Tells the display; false (and stopped set) when it asked to stop.
bool TellBackupProgress(BackupProgress* progress, int position, int range, const char* text);

// The backup root, created with its missing parents; false when the
// documents folder is unknown, the path does not fit or it cannot be made.
bool GetBackupRoot(char* out, size_t size);
// Eight digits, '_', six digits: a folder the program made. Only such
// folders are listed, restored from and cleaned up.
bool IsBackupSetName(const char* name);

int CountFilesInTree(const char* path);
constexpr int kCopyStepsPerFile = 2;
// The files a copy could not make, by their paths below the copied tree's
// parent ("DAY\\1001"): the first few named, all counted.
constexpr int kNamedCopyFailures = 3;
struct CopyFailures {
    int count;
    char names[kNamedCopyFailures][kMaxPathBytes];
};
// dst is created (an existing folder is fine) and every file and subfolder
// of src copied into it, several files at a time on worker threads, and
// then every copy flushed; the display is told from the calling thread, in
// short steps, the file last taken and the steps done, kCopyStepsPerFile
// a file (its copy and its flush). true only when every file and folder of the
// copy was flushed to the disk. The first failure, or a stop, ends the
// copy: false, error (when given and still 0) receives the failure's Win32
// error and failures (when given) the files that failed.
bool CopyFolderTree(const char* src, const char* dst, BackupProgress* progress, int32_t* error = nullptr,
                    CopyFailures* failures = nullptr);
// Deletes every file and subfolder and then path itself; false when
// anything stayed.
bool DeleteFolderTreeWithProgress(const char* path, BackupProgress* progress);

enum class BackupOutcome { Made, Failed, Stopped };
// A new set named from the local time with copies of dataRoot's DAY and
// BASEDATA. The copies are made under another name, which the set's takes
// only when all of them are on the disk; a copy that failed or was stopped
// is removed: only a complete copy counts as a backup. pathOut (when given)
// gets its path; error (when given and still 0) the Win32 error that made
// it fail, failures (when given) the files that failed.
BackupOutcome CreateBackup(const char* dataRoot, char* pathOut, size_t size, BackupProgress* progress,
                           int32_t* error = nullptr, CopyFailures* failures = nullptr);
// Deletes the oldest sets until keep remain. The number deleted, or -1
// when the backup root cannot be listed.
int CleanupOldBackups(int keep, BackupProgress* progress);

struct BackupList {
    int count;
    char names[kMaxListedBackups][kBackupNameChars + 1];   // newest first
};
// The sets of the backup root, newest first; 0 when none or unreadable.
int FindNewestBackup(BackupList* list);

// The list's line of a set: "2026/08/11  09:30:00" for a name of 15
// characters or more, a shorter name as it is.
void FormatBackupListName(const char* name, char* out, size_t size);

enum class RestoreOutcome { Restored, NotFound, Incomplete, Failed, Stopped };
// source is a set name in the backup root or a full path. Both of its
// folders are copied into staging folders beside dataRoot's and only then
// swapped in by renames: anything short of Restored leaves dataRoot's DAY
// and BASEDATA as they were. The price cache must hold no changes (the
// caller writes it back and empties it first); no series is written while
// the restore runs.
RestoreOutcome RestoreBackup(const char* source, const char* dataRoot, BackupProgress* progress);
// True while a restore replaces the folders: series writes are refused.
bool IsRestoreRunning();
// True when folder holds both DAY and BASEDATA.
bool HoldsBackupFolders(const char* folder);

// When a backup exists and holds the stock's daily file, writes that file's
// path to out (room for 260 bytes); out is left unchanged otherwise.
void FindStockFileInNewestBackup(PackedStockCode code, char* out);
