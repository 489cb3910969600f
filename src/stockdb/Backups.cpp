#include "stockdb/Backups.h"

#include "platform/Platform.h"
#include "stockdb/BackupsTexts.h"
#include "stockdb/Limits.h"
#include "stockdb/MarketCalendar.h"
#include "stockdb/WholeFile.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// Paths below the data root or a backup set: deeper than one file name.
constexpr size_t kTreePathBytes = kMaxPathBytes * 4;
constexpr uint32_t kCopyChunkBytes = 1u << 20;
// Beside the live folders while a restore runs.
constexpr char kStagingSuffix[] = ".restoring";
constexpr char kReplacedSuffix[] = ".replaced";
// Beside the set's name while a backup's copy is made.
constexpr char kCopyingSuffix[] = ".copying";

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

// The files of a tree are copied a batch at a time on several threads, so
// that their writes and flushes to the disk overlap. Each file is written
// without write-through and flushed once, and its folder is flushed after
// its files: the copy is on the disk when CopyFolderTree returns true. The
// progress, the stop and the first error stay with the calling thread,
// which waits for the batch in short steps.
constexpr int kCopyBatchFiles = 256;
constexpr int kCopyThreads = 8;
constexpr std::chrono::milliseconds kCopyWaitStep{50};
constexpr int32_t kNotCopied = -1;

// Opening and reading retry as every file access of the program does; a
// failed write is final (the copy is then abandoned and removed).
int32_t CopyOneFile(const char* src, const char* dst, char* chunk)
{
    FileHandle in = kNoFile, out = kNoFile;
    int32_t error = PlatformOpenFile(src, FileOpenMode::ReadExclusive, &in);
    if (error) return error;
    error = PlatformOpenFile(dst, FileOpenMode::CreateFlushedOnce, &out);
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

struct CopyJob {
    char from[kTreePathBytes];
    char to[kTreePathBytes];
    const char* name;   // the file's name within from
    int32_t error;      // kNotCopied until a worker took the job
};

struct CopyBatch {
    int count;
    CopyJob jobs[kCopyBatchFiles];
    std::atomic<int> next;      // the job the next worker takes
    std::atomic<int> finished;
    std::atomic<bool> halt;     // a failure or a stop: no further job is taken
    std::mutex endLock;
    std::condition_variable workerEnded;
    int running;                // under endLock
};

void CopyBatchJobs(CopyBatch* batch, char* chunk)
{
    for (int k = batch->next.fetch_add(1); k < batch->count && !batch->halt.load(); k = batch->next.fetch_add(1)) {
        CopyJob& job = batch->jobs[k];
        job.error = CopyOneFile(job.from, job.to, chunk);
        if (job.error) batch->halt = true;
        ++batch->finished;
    }
    std::lock_guard<std::mutex> hold(batch->endLock);
    --batch->running;
    batch->workerEnded.notify_all();
}

struct CopyRun {
    BackupProgress* progress;
    CopyBatch* batch;
    char* chunks[kCopyThreads];
    size_t nameStart;           // where the path below the tree's parent begins
    int32_t* error;             // the first error of the copy, for the user's message
    CopyFailures* failures;
    bool ok;
};

void NoteFirstError(int32_t* noted, int32_t error)
{
    if (noted && *noted == 0) *noted = error;
}

// The file last taken and the count finished so far; false when the
// display asked to stop.
bool TellCopyProgress(CopyRun* run)
{
    BackupProgress* progress = run->progress;
    if (!progress) return true;
    const CopyBatch* batch = run->batch;
    const int taken = std::clamp(batch->next.load(), 1, batch->count);
    char text[kMaxPathBytes + 32];
    snprintf(text, sizeof text, kTextBackupCopying, batch->jobs[taken - 1].name);
    return TellBackupProgress(progress, progress->done + batch->finished.load(), progress->total, text);
}

bool StartCopyWorker(CopyBatch* batch, char* chunk, std::thread* handle)
{
    {
        std::lock_guard<std::mutex> hold(batch->endLock);
        ++batch->running;
    }
    // std::thread reports a thread it could not create only by throwing.
    try {
        *handle = std::thread(CopyBatchJobs, batch, chunk);
        return true;
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> hold(batch->endLock);
        --batch->running;
        return false;
    }
}

void WaitForCopyWorkers(CopyRun* run)
{
    CopyBatch* batch = run->batch;
    std::unique_lock<std::mutex> hold(batch->endLock);
    while (!batch->workerEnded.wait_for(hold, kCopyWaitStep, [batch] { return batch->running == 0; })) {
        hold.unlock();
        if (!TellCopyProgress(run)) batch->halt = true;
        hold.lock();
    }
}

void NoteFailedCopy(CopyRun* run, const CopyJob& job)
{
    NoteFirstError(run->error, job.error);
    CopyFailures* failures = run->failures;
    if (!failures) return;
    if (failures->count < kNamedCopyFailures)
        snprintf(failures->names[failures->count], sizeof failures->names[0], "%s", job.from + run->nameStart);
    ++failures->count;
}

// Copies the batch's files on the workers (on this thread when none could
// start) and empties it; false after a failure or a stop.
bool RunCopyBatch(CopyRun* run)
{
    CopyBatch* batch = run->batch;
    if (batch->count == 0) return run->ok;
    batch->next = 0;
    batch->finished = 0;
    batch->halt = !TellCopyProgress(run);
    std::thread crew[kCopyThreads];
    int started = 0;
    for (int t = 0; t < kCopyThreads && t < batch->count && run->chunks[t]; ++t)
        if (StartCopyWorker(batch, run->chunks[t], &crew[t])) ++started;
    if (started == 0) {
        std::lock_guard<std::mutex> hold(batch->endLock);
        ++batch->running;
    }
    if (started == 0) CopyBatchJobs(batch, run->chunks[0]);
    WaitForCopyWorkers(run);
    for (std::thread& worker : crew)
        if (worker.joinable()) worker.join();
    if (!TellCopyProgress(run)) run->ok = false;
    for (int k = 0; k < batch->count; ++k) {
        const CopyJob& job = batch->jobs[k];
        if (job.error > 0) NoteFailedCopy(run, job);
        if (job.error != 0) run->ok = false;
    }
    if (run->progress) run->progress->done += batch->finished.load();
    batch->count = 0;
    return run->ok;
}

bool CopyTree(const char* src, const char* dst, CopyRun* run);

struct CopyWalk {
    const char* src;
    const char* dst;
    CopyRun* run;
};

// A folder is copied at once, a file joins the batch (a full one is
// copied first).
bool CopyEntry(const char* name, bool isFolder, void* context)
{
    auto* walk = static_cast<CopyWalk*>(context);
    CopyRun* run = walk->run;
    if (isFolder) {
        char from[kTreePathBytes], to[kTreePathBytes];
        if (!Join(from, walk->src, name) || !Join(to, walk->dst, name)) return run->ok = false;
        return CopyTree(from, to, run);
    }
    CopyBatch* batch = run->batch;
    if (batch->count == kCopyBatchFiles && !RunCopyBatch(run)) return false;
    CopyJob& job = batch->jobs[batch->count];
    if (!Join(job.from, walk->src, name) || !Join(job.to, walk->dst, name)) return run->ok = false;
    job.name = job.from + strlen(walk->src) + 1;
    job.error = kNotCopied;
    ++batch->count;
    return true;
}

// The folder's files are on the disk, and then its names.
bool CopyTree(const char* src, const char* dst, CopyRun* run)
{
    if (!CreateFolderWithParents(dst)) return run->ok = false;
    CopyWalk walk = {src, dst, run};
    if (!PlatformListFolder(src, CopyEntry, &walk)) run->ok = false;
    // A copy that failed already takes no further file.
    if (!run->ok) run->batch->count = 0;
    if (!RunCopyBatch(run)) return false;
    if (const int32_t error = PlatformFlushFolder(dst)) {
        NoteFirstError(run->error, error);
        return run->ok = false;
    }
    return true;
}

// Where the path below the tree's parent folder begins ("DAY\1001").
size_t NameStartBelowParent(const char* tree)
{
    const char* cut = nullptr;
    for (const char* c = tree; *c; ++c)
        if (*c == '\\' || *c == '/') cut = c;
    return cut ? static_cast<size_t>(cut - tree + 1) : 0;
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

// The copy's folder takes the set's name: it now counts as a backup. Its
// names first and the backup root's after the rename reach the disk.
// A root that cannot be flushed takes the name back: the caller then
// removes the copy as it removes any that failed.
bool MarkSetMade(const char* copying, const char* set, const char* root, int32_t* error)
{
    int32_t failed = PlatformFlushFolder(copying);
    if (!failed) failed = PlatformRenameFile(copying, set);
    if (!failed && (failed = PlatformFlushFolder(root)) != 0) PlatformRenameFile(set, copying);
    NoteFirstError(error, failed);
    return failed == 0;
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

// A copy that a killed process left behind never counts as a set, but its
// files would fill the backup root month after month. One dated before
// today cannot still be in progress (a copy takes minutes), even by
// another data folder's program sharing the root, so the next backup
// removes it.
struct StaleCopyWalk {
    const char* root;
    PackedDate today;
};

bool IsStaleCopyName(const char* name, PackedDate today)
{
    char set[kBackupNameChars + 1];
    if (strlen(name) != static_cast<size_t>(kBackupNameChars) + strlen(kCopyingSuffix) ||
        strcmp(name + kBackupNameChars, kCopyingSuffix) != 0)
        return false;
    snprintf(set, sizeof set, "%.*s", kBackupNameChars, name);
    return IsBackupSetName(set) && DateOfSetName(set) < today;
}

bool RemoveStaleCopyEntry(const char* name, bool isFolder, void* context)
{
    const auto* walk = static_cast<const StaleCopyWalk*>(context);
    char path[kTreePathBytes];
    if (isFolder && IsStaleCopyName(name, walk->today) && Join(path, walk->root, name))
        DeleteFolderTreeWithProgress(path, nullptr);
    return true;
}

void RemoveStaleCopies(const char* root)
{
    StaleCopyWalk walk = {root, GetTodayPacked()};
    PlatformListFolder(root, RemoveStaleCopyEntry, &walk);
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

bool CopyFolderTree(const char* src, const char* dst, BackupProgress* progress, int32_t* error, CopyFailures* failures)
{
    std::unique_ptr<CopyBatch> batch(new (std::nothrow) CopyBatch());
    std::unique_ptr<char[]> chunks[kCopyThreads];
    CopyRun run = {progress, batch.get(), {}, NameStartBelowParent(src), error, failures, true};
    for (int t = 0; t < kCopyThreads; ++t) {
        chunks[t].reset(new (std::nothrow) char[kCopyChunkBytes]);
        run.chunks[t] = chunks[t].get();
        if (!run.chunks[t]) break;
    }
    if (!batch || !run.chunks[0]) {
        NoteFirstError(error, kErrorNotEnoughMemory);
        return false;
    }
    return CopyTree(src, dst, &run);
}

bool DeleteFolderTreeWithProgress(const char* path, BackupProgress* progress)
{
    DeleteWalk walk = {path, progress, true};
    if (!PlatformListFolder(path, DeleteEntry, &walk)) return false;
    return PlatformRemoveFolder(path) == 0 && walk.ok;
}

BackupOutcome CreateBackup(const char* dataRoot, char* pathOut, size_t size, BackupProgress* progress, int32_t* error,
                           CopyFailures* failures)
{
    int32_t firstError = 0;
    TellBackupProgress(progress, 0, 100, kTextBackupPreparing);
    char root[kMaxPathBytes];
    if (!GetBackupRoot(root, sizeof root)) return BackupOutcome::Failed;
    const LocalTime now = PlatformGetLocalTime();
    char name[32], set[kTreePathBytes], copying[kTreePathBytes];
    snprintf(name, sizeof name, "%04d%02d%02d_%02d%02d%02d", now.year % 10000, now.month % 100, now.day % 100,
             now.hour % 100, now.minute % 100, now.second % 100);
    // The copy is made under a name no list takes for a set, and given the
    // set's name only when all of it is on the disk: a copy cut short by
    // anything, even the end of the process, never counts as a backup. An
    // existing set of the same second is another backup: never mixed into.
    if (!Join(set, root, name) || !Append(copying, set, kCopyingSuffix)) return BackupOutcome::Failed;
    RemoveStaleCopies(root);
    if (PlatformFolderExists(set)) {
        NoteFirstError(error, kErrorAlreadyExists);
        return BackupOutcome::Failed;
    }
    if (const int32_t made = PlatformCreateFolder(copying)) {
        NoteFirstError(error, made);
        return BackupOutcome::Failed;
    }

    char day[kTreePathBytes], base[kTreePathBytes], dayCopy[kTreePathBytes], baseCopy[kTreePathBytes];
    bool ok = Join(day, dataRoot, kBackupDayFolder) && Join(base, dataRoot, kBackupBaseFolder) &&
              Join(dayCopy, copying, kBackupDayFolder) && Join(baseCopy, copying, kBackupBaseFolder);
    if (ok && progress) {
        TellBackupProgress(progress, 10, 100, kTextBackupCounting);
        progress->total = CountFilesInTree(day) + CountFilesInTree(base);
        progress->done = 0;
    }
    if (ok) {
        TellBackupProgress(progress, 20, 100, kTextBackupCopyingDay);
        ok = CopyFolderTree(day, dayCopy, progress, &firstError, failures);
        if (!ok) TellBackupProgress(progress, 0, 100, kTextBackupDayFailed);
    }
    if (ok) {
        TellBackupProgress(progress, 60, 100, kTextBackupCopyingBase);
        ok = CopyFolderTree(base, baseCopy, progress, &firstError, failures);
        if (!ok) TellBackupProgress(progress, 0, 100, kTextBackupBaseFailed);
    }
    if (ok && !(progress && progress->stopped)) ok = MarkSetMade(copying, set, root, &firstError);
    if (!ok) {
        // A partial copy is no backup: kept, it would count as one of the
        // two and push a good one out, and a first start would restore it.
        const bool stopped = progress && progress->stopped;
        if (!stopped) NoteFirstError(error, firstError);
        DeleteFolderTreeWithProgress(copying, nullptr);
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
