#include "stockdb/Backups.h"

#include "platform/Platform.h"
#include "stockdb/BackupsTexts.h"
#include "stockdb/Limits.h"
#include "stockdb/MarketCalendar.h"
#include "stockdb/WholeFile.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Paths below the data root or a backup set: deeper than one file name.
constexpr size_t kTreePathBytes = kMaxPathBytes * 4;
constexpr uint32_t kCopyChunkBytes = 1u << 20;
// Beside the live folders while a restore runs.
constexpr char kStagingSuffix[] = ".restoring";
constexpr char kReplacedSuffix[] = ".replaced";

std::atomic<bool> s_restoreRunning{false};

bool Join(char* out, const char* folder, const char* name)
{
    return JoinPath(out, kTreePathBytes, folder, name);
}

bool Append(char* out, const char* path, const char* suffix)
{
    return snprintf(out, kTreePathBytes, "%s%s", path, suffix) < static_cast<int>(kTreePathBytes);
}

// Creates the folder and every missing parent; an existing one is fine.
bool CreateFolderWithParents(const char* path)
{
    if (PlatformFolderExists(path)) return true;
    char parent[kTreePathBytes];
    snprintf(parent, sizeof parent, "%s", path);
    char* cut = strrchr(parent, '\\');
    if (cut && cut != parent && cut[-1] != ':') {
        *cut = 0;
        if (!CreateFolderWithParents(parent)) return false;
    }
    const int32_t error = PlatformCreateFolder(path);
    return error == 0 || PlatformFolderExists(path);
}

// --- Counting -----------------------------------------------------------------

struct CountWalk {
    const char* folder;
    int files;
};

bool CountEntry(const char* name, bool isFolder, void* context)
{
    auto* walk = static_cast<CountWalk*>(context);
    if (!isFolder) {
        ++walk->files;
        return true;
    }
    char child[kTreePathBytes];
    if (Join(child, walk->folder, name)) walk->files += CountFilesInTree(child);
    return true;
}

// --- Copying ------------------------------------------------------------------

// Opening and reading retry as every file access of the program does; a
// failed write is final (the copy is then abandoned and removed).
int32_t CopyOneFile(const char* src, const char* dst, char* chunk)
{
    FileHandle in = kNoFile, out = kNoFile;
    int32_t error = PlatformOpenFile(src, FileOpenMode::ReadExclusive, &in);
    if (error) return error;
    error = PlatformOpenFile(dst, FileOpenMode::CreateWriteThrough, &out);
    while (error == 0) {
        uint32_t got = 0;
        error = PlatformReadFile(in, chunk, kCopyChunkBytes, &got);
        if (error || got == 0) break;
        error = WriteAllOf(out, chunk, got);
    }
    if (error == 0) error = PlatformFlushFile(out);
    if (out != kNoFile) PlatformCloseFile(out);
    PlatformCloseFile(in);
    return error;
}

struct CopyWalk {
    const char* src;
    const char* dst;
    BackupProgress* progress;
    char* chunk;
    int32_t* error;   // the first error of the copy, for the user's message
    bool ok;
};

void NoteFirstError(int32_t* noted, int32_t error)
{
    if (noted && *noted == 0) *noted = error;
}

bool CopyTree(const char* src, const char* dst, BackupProgress* progress, char* chunk, int32_t* error);

bool CopyEntry(const char* name, bool isFolder, void* context)
{
    auto* walk = static_cast<CopyWalk*>(context);
    char from[kTreePathBytes], to[kTreePathBytes];
    if (!Join(from, walk->src, name) || !Join(to, walk->dst, name)) return walk->ok = false;
    if (isFolder) return walk->ok = CopyTree(from, to, walk->progress, walk->chunk, walk->error);
    char text[kMaxPathBytes + 32];
    snprintf(text, sizeof text, kTextBackupCopying, name);
    if (!TellBackupProgress(walk->progress, walk->progress ? walk->progress->done : 0,
                            walk->progress ? walk->progress->total : 0, text))
        return walk->ok = false;
    if (const int32_t error = CopyOneFile(from, to, walk->chunk)) {
        NoteFirstError(walk->error, error);
        return walk->ok = false;
    }
    if (walk->progress) ++walk->progress->done;
    return true;
}

bool CopyTree(const char* src, const char* dst, BackupProgress* progress, char* chunk, int32_t* error)
{
    if (!CreateFolderWithParents(dst)) return false;
    CopyWalk walk = {src, dst, progress, chunk, error, true};
    return PlatformListFolder(src, CopyEntry, &walk) && walk.ok;
}

// --- Deleting -----------------------------------------------------------------

struct DeleteWalk {
    const char* folder;
    BackupProgress* progress;
    bool ok;
};

bool DeleteEntry(const char* name, bool isFolder, void* context)
{
    auto* walk = static_cast<DeleteWalk*>(context);
    char child[kTreePathBytes];
    if (!Join(child, walk->folder, name)) {
        walk->ok = false;
        return true;
    }
    if (isFolder) {
        if (!DeleteFolderTreeWithProgress(child, walk->progress)) walk->ok = false;
        return true;
    }
    char text[kMaxPathBytes + 32];
    snprintf(text, sizeof text, kTextBackupDeleting, name);
    TellBackupProgress(walk->progress, walk->progress ? walk->progress->done : 0,
                       walk->progress ? walk->progress->total : 0, text);
    if (PlatformDeleteFile(child) != 0) walk->ok = false;
    if (walk->progress) ++walk->progress->done;
    return true;
}

// --- Listing ------------------------------------------------------------------

bool ListSetEntry(const char* name, bool isFolder, void* context)
{
    auto* list = static_cast<BackupList*>(context);
    if (isFolder && IsBackupSetName(name) && list->count < kMaxListedBackups)
        snprintf(list->names[list->count++], kBackupNameChars + 1, "%s", name);
    return true;
}

// Oldest first; the names sort as the times they were made.
bool ListBackupSets(BackupList* list)
{
    list->count = 0;
    char root[kMaxPathBytes];
    if (!GetBackupRoot(root, sizeof root)) return false;
    if (!PlatformListFolder(root, ListSetEntry, list)) return false;
    qsort(list->names, static_cast<size_t>(list->count), sizeof list->names[0],
          [](const void* a, const void* b) { return strcmp(static_cast<const char*>(a), static_cast<const char*>(b)); });
    return true;
}

PackedDate DateOfSetName(const char* name)
{
    auto digits = [name](int from, int count) {
        int value = 0;
        for (int i = from; i < from + count; ++i) value = value * 10 + (name[i] - '0');
        return value;
    };
    return PackDate(digits(0, 4), digits(4, 2), digits(6, 2));
}

bool IsFullPath(const char* source)
{
    return strchr(source, ':') || source[0] == '\\' || source[0] == '/';
}

// Deletes a folder left over by an earlier restore that did not finish.
void RemoveLeftover(const char* path)
{
    if (PlatformFolderExists(path)) DeleteFolderTreeWithProgress(path, nullptr);
}

struct FolderPair {
    char live[kTreePathBytes];
    char staging[kTreePathBytes];
    char replaced[kTreePathBytes];
};

bool MakeFolderPair(const char* dataRoot, const char* name, FolderPair* pair)
{
    return Join(pair->live, dataRoot, name) && Append(pair->staging, pair->live, kStagingSuffix) &&
           Append(pair->replaced, pair->live, kReplacedSuffix);
}

// The staged folders take the live names; the live ones move aside first.
// A failed rename puts back whatever was already moved.
bool SwapInStagedFolders(FolderPair* pairs, int count)
{
    int moved = 0;
    bool hadLive[2] = {false, false};
    for (; moved < count; ++moved) {
        FolderPair& pair = pairs[moved];
        hadLive[moved] = PlatformFolderExists(pair.live);
        if (hadLive[moved] && PlatformRenameFile(pair.live, pair.replaced) != 0) break;
        if (PlatformRenameFile(pair.staging, pair.live) != 0) {
            if (hadLive[moved]) PlatformRenameFile(pair.replaced, pair.live);
            break;
        }
    }
    if (moved == count) return true;
    for (int i = moved - 1; i >= 0; --i) {
        PlatformRenameFile(pairs[i].live, pairs[i].staging);
        if (hadLive[i]) PlatformRenameFile(pairs[i].replaced, pairs[i].live);
    }
    return false;
}

}  // namespace

bool TellBackupProgress(BackupProgress* progress, int position, int range, const char* text)
{
    if (!progress) return true;
    if (progress->report && !progress->report(position, range, text, progress->context)) progress->stopped = true;
    return !progress->stopped;
}

bool GetBackupRoot(char* out, size_t size)
{
    if (size < kMaxPathBytes) return false;
    out[0] = 0;
    const char* chosen = getenv(kBackupRootVariable);
    int written = 0;
    if (chosen && chosen[0]) {
        written = snprintf(out, size, "%s", chosen);
    } else {
        char documents[kMaxPathBytes];
        if (!PlatformGetSpecialFolder(SpecialFolder::Documents, documents, sizeof documents)) return false;
        written = snprintf(out, size, kBackupRootFormat, documents);
    }
    if (written < 0 || written >= kMaxPathBytes) {
        out[0] = 0;
        return false;
    }
    if (CreateFolderWithParents(out)) return true;
    out[0] = 0;
    return false;
}

bool IsBackupSetName(const char* name)
{
    if (strlen(name) != static_cast<size_t>(kBackupNameChars)) return false;
    for (int i = 0; i < kBackupNameChars; ++i) {
        const bool ok = i == 8 ? name[i] == '_' : (name[i] >= '0' && name[i] <= '9');
        if (!ok) return false;
    }
    return true;
}

int CountFilesInTree(const char* path)
{
    CountWalk walk = {path, 0};
    PlatformListFolder(path, CountEntry, &walk);
    return walk.files;
}

bool CopyFolderTree(const char* src, const char* dst, BackupProgress* progress, int32_t* error)
{
    std::unique_ptr<char[]> chunk(new (std::nothrow) char[kCopyChunkBytes]);
    if (!chunk) {
        NoteFirstError(error, kErrorNotEnoughMemory);
        return false;
    }
    return CopyTree(src, dst, progress, chunk.get(), error);
}

bool DeleteFolderTreeWithProgress(const char* path, BackupProgress* progress)
{
    DeleteWalk walk = {path, progress, true};
    if (!PlatformListFolder(path, DeleteEntry, &walk)) return false;
    return PlatformRemoveFolder(path) == 0 && walk.ok;
}

BackupOutcome CreateBackup(const char* dataRoot, char* pathOut, size_t size, BackupProgress* progress, int32_t* error)
{
    int32_t firstError = 0;
    TellBackupProgress(progress, 0, 100, kTextBackupPreparing);
    char root[kMaxPathBytes];
    if (!GetBackupRoot(root, sizeof root)) return BackupOutcome::Failed;
    const LocalTime now = PlatformGetLocalTime();
    char name[32], set[kTreePathBytes];
    snprintf(name, sizeof name, "%04d%02d%02d_%02d%02d%02d", now.year % 10000, now.month % 100, now.day % 100,
             now.hour % 100, now.minute % 100, now.second % 100);
    // An existing set of the same second is another backup: never mixed into.
    if (!Join(set, root, name)) return BackupOutcome::Failed;
    if (const int32_t made = PlatformCreateFolder(set)) {
        NoteFirstError(error, made);
        return BackupOutcome::Failed;
    }

    char day[kTreePathBytes], base[kTreePathBytes], dayCopy[kTreePathBytes], baseCopy[kTreePathBytes];
    bool ok = Join(day, dataRoot, kBackupDayFolder) && Join(base, dataRoot, kBackupBaseFolder) &&
              Join(dayCopy, set, kBackupDayFolder) && Join(baseCopy, set, kBackupBaseFolder);
    if (ok && progress) {
        TellBackupProgress(progress, 10, 100, kTextBackupCounting);
        progress->total = CountFilesInTree(day) + CountFilesInTree(base);
        progress->done = 0;
    }
    if (ok) {
        TellBackupProgress(progress, 20, 100, kTextBackupCopyingDay);
        ok = CopyFolderTree(day, dayCopy, progress, &firstError);
        if (!ok) TellBackupProgress(progress, 0, 100, kTextBackupDayFailed);
    }
    if (ok) {
        TellBackupProgress(progress, 60, 100, kTextBackupCopyingBase);
        ok = CopyFolderTree(base, baseCopy, progress, &firstError);
        if (!ok) TellBackupProgress(progress, 0, 100, kTextBackupBaseFailed);
    }
    if (!ok) {
        // A partial copy is no backup: kept, it would count as one of the
        // two and push a good one out, and a first start would restore it.
        const bool stopped = progress && progress->stopped;
        if (!stopped) NoteFirstError(error, firstError);
        DeleteFolderTreeWithProgress(set, nullptr);
        if (progress) {
            const bool wasStopped = progress->stopped;
            progress->stopped = false;
            TellBackupProgress(progress, 0, 100, kTextBackupRemovedIncomplete);
            progress->stopped = wasStopped;
        }
        return stopped ? BackupOutcome::Stopped : BackupOutcome::Failed;
    }
    TellBackupProgress(progress, 100, 100, kTextBackupDone);
    if (pathOut && size >= kMaxPathBytes) snprintf(pathOut, size, "%s", set);
    return BackupOutcome::Made;
}

int CleanupOldBackups(int keep, BackupProgress* progress)
{
    TellBackupProgress(progress, 0, 100, kTextCleanupStart);
    TellBackupProgress(progress, 10, 100, kTextCleanupCounting);
    std::unique_ptr<BackupList> list(new (std::nothrow) BackupList);
    if (!list || !ListBackupSets(list.get())) return -1;
    if (list->count < keep + 1) {
        TellBackupProgress(progress, 100, 100, kTextCleanupNothing);
        return 0;
    }
    char root[kMaxPathBytes];
    if (!GetBackupRoot(root, sizeof root)) return -1;
    const int64_t today = DayNumberOfDate(GetTodayPacked());
    int remaining = list->count, deleted = 0;
    for (int k = 0; k < list->count && remaining > keep; ++k) {
        const char* name = list->names[k];
        const int age = static_cast<int>(today - DayNumberOfDate(DateOfSetName(name)));
        char text[kMaxPathBytes + 64], path[kTreePathBytes];
        snprintf(text, sizeof text, kTextCleanupDeleting, name, age);
        TellBackupProgress(progress, 20 + 80 * (k + 1) / list->count, 100, text);
        if (Join(path, root, name) && DeleteFolderTreeWithProgress(path, nullptr)) {
            --remaining;
            ++deleted;
        } else {
            snprintf(text, sizeof text, kTextCleanupDeleteFailed, name);
            TellBackupProgress(progress, 20 + 80 * (k + 1) / list->count, 100, text);
        }
    }
    char text[96];
    snprintf(text, sizeof text, kTextCleanupDone, deleted);
    TellBackupProgress(progress, 100, 100, text);
    return deleted;
}

int FindNewestBackup(BackupList* list)
{
    if (!ListBackupSets(list)) {
        list->count = 0;
        return 0;
    }
    for (int low = 0, high = list->count - 1; low < high; ++low, --high) {
        char swap[kBackupNameChars + 1];
        memcpy(swap, list->names[low], sizeof swap);
        memcpy(list->names[low], list->names[high], sizeof swap);
        memcpy(list->names[high], swap, sizeof swap);
    }
    return list->count;
}

void FormatBackupListName(const char* name, char* out, size_t size)
{
    if (strlen(name) < static_cast<size_t>(kBackupNameChars)) {
        snprintf(out, size, "%s", name);
        return;
    }
    snprintf(out, size, "%.4s/%.2s/%.2s  %.2s:%.2s:%.2s", name, name + 4, name + 6, name + 9, name + 11, name + 13);
}

bool HoldsBackupFolders(const char* folder)
{
    char day[kTreePathBytes], base[kTreePathBytes];
    return Join(day, folder, kBackupDayFolder) && Join(base, folder, kBackupBaseFolder) &&
           PlatformFolderExists(day) && PlatformFolderExists(base);
}

RestoreOutcome RestoreBackup(const char* source, const char* dataRoot, BackupProgress* progress)
{
    TellBackupProgress(progress, 0, 100, kTextRestorePreparing);
    char folder[kTreePathBytes];
    if (IsFullPath(source)) {
        snprintf(folder, sizeof folder, "%s", source);
    } else {
        char root[kMaxPathBytes];
        if (!source[0] || !GetBackupRoot(root, sizeof root) || !Join(folder, root, source)) folder[0] = 0;
    }
    if (!folder[0] || !PlatformFolderExists(folder)) {
        TellBackupProgress(progress, 0, 100, kTextRestoreNotFound);
        return RestoreOutcome::NotFound;
    }
    if (!HoldsBackupFolders(folder)) {
        TellBackupProgress(progress, 0, 100, kTextRestoreIncomplete);
        return RestoreOutcome::Incomplete;
    }
    FolderPair pairs[2];
    char dayCopy[kTreePathBytes], baseCopy[kTreePathBytes];
    if (!MakeFolderPair(dataRoot, kBackupDayFolder, &pairs[0]) || !MakeFolderPair(dataRoot, kBackupBaseFolder, &pairs[1]) ||
        !Join(dayCopy, folder, kBackupDayFolder) || !Join(baseCopy, folder, kBackupBaseFolder))
        return RestoreOutcome::Failed;

    s_restoreRunning = true;
    for (FolderPair& pair : pairs) {
        RemoveLeftover(pair.staging);
        RemoveLeftover(pair.replaced);
    }
    if (progress) {
        TellBackupProgress(progress, 10, 100, kTextBackupCounting);
        progress->total = CountFilesInTree(dayCopy) + CountFilesInTree(baseCopy);
        progress->done = 0;
    }
    TellBackupProgress(progress, 20, 100, kTextRestoreCopyingDay);
    bool ok = CopyFolderTree(dayCopy, pairs[0].staging, progress);
    if (ok) {
        TellBackupProgress(progress, 60, 100, kTextRestoreCopyingBase);
        ok = CopyFolderTree(baseCopy, pairs[1].staging, progress);
    }
    if (ok) {
        TellBackupProgress(progress, 90, 100, kTextRestoreSwapping);
        ok = SwapInStagedFolders(pairs, 2);
    }
    const bool stopped = progress && progress->stopped;
    // What was staged, or moved aside, goes; the live folders stay.
    for (FolderPair& pair : pairs) {
        RemoveLeftover(pair.staging);
        RemoveLeftover(pair.replaced);
    }
    s_restoreRunning = false;
    if (!ok) {
        if (progress) progress->stopped = false;
        TellBackupProgress(progress, 0, 100, kTextRestoreFailed);
        if (progress) progress->stopped = stopped;
        return stopped ? RestoreOutcome::Stopped : RestoreOutcome::Failed;
    }
    TellBackupProgress(progress, 100, 100, kTextRestoreDone);
    return RestoreOutcome::Restored;
}

bool IsRestoreRunning() { return s_restoreRunning; }

void FindStockFileInNewestBackup(PackedStockCode code, char* out)
{
    std::unique_ptr<BackupList> list(new (std::nothrow) BackupList);
    if (!list || FindNewestBackup(list.get()) == 0) return;
    char root[kMaxPathBytes], day[kTreePathBytes], path[kTreePathBytes], text[5];
    StockCodeToBuffer(code, text);
    if (!GetBackupRoot(root, sizeof root)) return;
    if (snprintf(day, sizeof day, "%s\\%s\\DAY", root, list->names[0]) >= static_cast<int>(sizeof day)) return;
    if (snprintf(path, sizeof path, "%s\\%s", day, text) >= kMaxPathBytes) return;
    if (PlatformFileExists(path)) memcpy(out, path, strlen(path) + 1);
}
