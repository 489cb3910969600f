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

// A tree's files are copied a batch at a time on a crew of threads, each
// file without write-through and left open; while a batch is copied, the
// copies of the batch before are flushed and closed by many threads at
// once. Many flushes waiting side by side reach the disk together, where
// one after another each would wait for the disk on its own: the copy then
// costs little more than a plain copy followed by one flush of the whole
// disk. A folder is flushed after its files. The copy is on the disk when
// CopyFolderTree returns true. The progress, the stop and the first error
// stay with the calling thread, which waits for each round in short steps.
// Two batches' copies are open at a time: well within the files a process
// may hold open.
constexpr int kCopyBatchFiles = 256;
constexpr int kCopyThreads = 8;
constexpr int kFlushThreads = 32;
constexpr int kCrewThreads = kCopyThreads + kFlushThreads;
constexpr std::chrono::milliseconds kCopyWaitStep{50};
constexpr int32_t kNotDone = -1;

struct CopyJob {
    char from[kTreePathBytes];
    char to[kTreePathBytes];
    const char* name;   // the file's name within from
    FileHandle copy;    // open from the copy to the flush
    int32_t error;      // kNotDone until a worker did the job's step
};

// Opening and reading retry as every file access of the program does; a
// failed write is final (the copy is then abandoned and removed). The
// copy stays open for its flush.
int32_t CopyOneFile(CopyJob* job, char* chunk)
{
    FileHandle in = kNoFile, out = kNoFile;
    int32_t error = PlatformOpenFile(job->from, FileOpenMode::ReadExclusive, &in);
    if (error) return error;
    error = PlatformOpenFile(job->to, FileOpenMode::CreateFlushedOnce, &out);
    while (error == 0) {
        uint32_t got = 0;
        error = PlatformReadFile(in, chunk, kCopyChunkBytes, &got);
        if (error || got == 0) break;
        error = WriteAllOf(out, chunk, got);
    }
    PlatformCloseFile(in);
    if (error == 0) job->copy = out;
    else if (out != kNoFile) PlatformCloseFile(out);
    return error;
}

int32_t FlushCopiedFile(CopyJob* job)
{
    const int32_t error = PlatformFlushFile(job->copy);
    PlatformCloseFile(job->copy);
    job->copy = kNoFile;
    return error;
}

struct CopyBatch {
    int count;
    CopyJob jobs[kCopyBatchFiles];
    std::atomic<int> next;      // the job the next worker takes
    std::atomic<int> finished;
};

enum class CopyStep { Copy, Flush };

// What the crew works on in one round: one batch copied, the one before
// flushed (either may be empty).
struct CopyRound {
    CopyBatch* copy;
    CopyBatch* flush;
    std::atomic<bool> halt;     // a failure or a stop: no further job is taken
};

// The workers live as long as the tree's copy: each waits for the next
// round the calling thread posts, takes its jobs and tells that it is
// done, until the crew closes. Starting them once per tree keeps a backup
// from starting threads by the hundred.
struct CopyCrew {
    std::mutex lock;
    std::condition_variable posted;   // a new round, or the close
    std::condition_variable done;     // a worker finished a round or ended
    int roundNumber;
    int working;                      // workers still on the posted round
    int alive;
    bool closing;
};

struct CopySeat {
    CopyRound* round;
    CopyCrew* crew;
    char* chunk;                      // null: the seat flushes
};

void RunBatchJobs(CopyBatch* batch, CopyStep step, char* chunk, std::atomic<bool>* halt)
{
    for (int k = batch->next.fetch_add(1); k < batch->count && !halt->load(); k = batch->next.fetch_add(1)) {
        CopyJob& job = batch->jobs[k];
        job.error = step == CopyStep::Copy ? CopyOneFile(&job, chunk) : FlushCopiedFile(&job);
        if (job.error) *halt = true;
        ++batch->finished;
    }
}

void RunSeatsShare(const CopySeat* seat)
{
    CopyRound* round = seat->round;
    if (seat->chunk)
        RunBatchJobs(round->copy, CopyStep::Copy, seat->chunk, &round->halt);
    else
        RunBatchJobs(round->flush, CopyStep::Flush, nullptr, &round->halt);
}

void RunCopySeat(void* argument)
{
    auto* seat = static_cast<CopySeat*>(argument);
    CopyCrew* crew = seat->crew;
    std::unique_lock<std::mutex> hold(crew->lock);
    // Every seat starts before the first round is posted, but may run only
    // after it was: the first round is number 1.
    for (int seen = 0;;) {
        crew->posted.wait(hold, [crew, seen] { return crew->closing || crew->roundNumber != seen; });
        if (crew->closing) break;
        seen = crew->roundNumber;
        hold.unlock();
        RunSeatsShare(seat);
        hold.lock();
        --crew->working;
        crew->done.notify_all();
    }
    // The calling thread frees the crew once none is alive: nothing of it
    // is touched after this.
    --crew->alive;
    crew->done.notify_all();
}

struct CopyRun {
    BackupProgress* progress;
    CopyBatch* filling;         // the walk adds its files here
    CopyBatch* copied;          // copied in the last round, flushed in the next
    CopyRound* round;
    CopyCrew* crew;
    char* firstChunk;           // the calling thread's when it copies itself
    CopySeat seats[kCrewThreads];
    size_t nameStart;           // where the path below the tree's parent begins
    int32_t* error;             // the first error of the copy, for the user's message
    CopyFailures* failures;
    bool ok;
};

void NoteFirstError(int32_t* noted, int32_t error)
{
    if (noted && *noted == 0) *noted = error;
}

int FinishedInRound(const CopyRound* round)
{
    return round->copy->finished.load() + round->flush->finished.load();
}

// The file last taken and the steps finished so far; false when the
// display asked to stop.
bool TellCopyProgress(CopyRun* run)
{
    BackupProgress* progress = run->progress;
    if (!progress) return true;
    const CopyRound* round = run->round;
    const bool copying = round->copy->count > 0;
    const CopyBatch* batch = copying ? round->copy : round->flush;
    if (batch->count == 0) return !progress->stopped;
    const int taken = std::clamp(batch->next.load(), 1, batch->count);
    char text[kMaxPathBytes + 32];
    snprintf(text, sizeof text, copying ? kTextBackupCopying : kTextBackupFlushing, batch->jobs[taken - 1].name);
    return TellBackupProgress(progress, progress->done + FinishedInRound(round), progress->total, text);
}

// The first kCopyThreads seats copy, the others flush.
void StartCopyCrew(CopyRun* run, char* const* chunks)
{
    CopyCrew* crew = run->crew;
    for (int t = 0; t < kCrewThreads; ++t) {
        run->seats[t] = {run->round, crew, t < kCopyThreads ? chunks[t] : nullptr};
        if (t < kCopyThreads && !chunks[t]) continue;
        {
            std::lock_guard<std::mutex> hold(crew->lock);
            ++crew->alive;
        }
        if (PlatformStartThread(RunCopySeat, &run->seats[t])) continue;
        std::lock_guard<std::mutex> hold(crew->lock);
        --crew->alive;
        break;
    }
}

void CloseCopyCrew(CopyCrew* crew)
{
    std::unique_lock<std::mutex> hold(crew->lock);
    crew->closing = true;
    crew->posted.notify_all();
    crew->done.wait(hold, [crew] { return crew->alive == 0; });
}

// Hands the round to the crew and waits for it; what no seat took (no
// thread of its kind could start) is then done on this thread.
void WorkOnRound(CopyRun* run)
{
    CopyCrew* crew = run->crew;
    CopyRound* round = run->round;
    std::unique_lock<std::mutex> hold(crew->lock);
    if (crew->alive > 0) {
        crew->working = crew->alive;
        ++crew->roundNumber;
        crew->posted.notify_all();
        while (!crew->done.wait_for(hold, kCopyWaitStep, [crew] { return crew->working == 0; })) {
            hold.unlock();
            if (!TellCopyProgress(run)) round->halt = true;
            hold.lock();
        }
    }
    hold.unlock();
    RunBatchJobs(round->copy, CopyStep::Copy, run->firstChunk, &round->halt);
    RunBatchJobs(round->flush, CopyStep::Flush, nullptr, &round->halt);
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

void PrepareBatch(CopyBatch* batch)
{
    batch->next = 0;
    batch->finished = 0;
    for (int k = 0; k < batch->count; ++k) batch->jobs[k].error = kNotDone;
}

// A step not done, by a failure or a stop, fails the copy; a failure
// names its file.
void CollectBatch(CopyRun* run, const CopyBatch* batch)
{
    for (int k = 0; k < batch->count; ++k) {
        const CopyJob& job = batch->jobs[k];
        if (job.error > 0) NoteFailedCopy(run, job);
        if (job.error != 0) run->ok = false;
    }
}

// Closes the copies still open, those whose flush a failure or a stop left
// undone (the copy is then removed), and empties the batch.
void EmptyBatch(CopyBatch* batch)
{
    for (int k = 0; k < batch->count; ++k) {
        CopyJob& job = batch->jobs[k];
        if (job.copy != kNoFile) PlatformCloseFile(job.copy);
        job.copy = kNoFile;
    }
    batch->count = 0;
}

// One round: the filled batch is copied and the one copied before is
// flushed; the flushed one then takes the walk's next files. false after a
// failure or a stop.
bool RunCopyRound(CopyRun* run)
{
    CopyRound* round = run->round;
    CopyBatch* flushed = run->copied;
    if (run->filling->count == 0 && flushed->count == 0) return run->ok;
    round->copy = run->filling;
    round->flush = flushed;
    PrepareBatch(round->copy);
    PrepareBatch(round->flush);
    round->halt = !TellCopyProgress(run);
    WorkOnRound(run);
    if (!TellCopyProgress(run)) run->ok = false;
    CollectBatch(run, round->copy);
    CollectBatch(run, round->flush);
    if (run->progress) run->progress->done += FinishedInRound(round);
    if (!run->ok) EmptyBatch(round->copy);
    run->copied = run->filling;
    run->filling = flushed;
    EmptyBatch(flushed);
    return run->ok;
}

// Every file walked so far is copied and flushed.
bool DrainCopyRounds(CopyRun* run)
{
    return RunCopyRound(run) && RunCopyRound(run);
}

struct CopyWalk {
    const char* src;
    const char* dst;
    CopyRun* run;
};

bool CopyTree(const char* src, const char* dst, CopyRun* run);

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
    CopyBatch* batch = run->filling;
    if (batch->count == kCopyBatchFiles && !RunCopyRound(run)) return false;
    batch = run->filling;
    CopyJob& job = batch->jobs[batch->count];
    if (!Join(job.from, walk->src, name) || !Join(job.to, walk->dst, name)) return run->ok = false;
    job.name = job.from + strlen(walk->src) + 1;
    job.copy = kNoFile;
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
    if (!run->ok) {
        EmptyBatch(run->filling);
        EmptyBatch(run->copied);
    }
    if (!DrainCopyRounds(run)) return false;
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
    std::unique_ptr<CopyBatch> batches[2] = {std::unique_ptr<CopyBatch>(new (std::nothrow) CopyBatch()),
                                             std::unique_ptr<CopyBatch>(new (std::nothrow) CopyBatch())};
    std::unique_ptr<CopyRound> round(new (std::nothrow) CopyRound());
    std::unique_ptr<CopyCrew> crew(new (std::nothrow) CopyCrew());
    std::unique_ptr<char[]> chunkMemory[kCopyThreads];
    char* chunks[kCopyThreads] = {};
    for (int t = 0; t < kCopyThreads; ++t) {
        chunkMemory[t].reset(new (std::nothrow) char[kCopyChunkBytes]);
        chunks[t] = chunkMemory[t].get();
    }
    if (!batches[0] || !batches[1] || !round || !crew || !chunks[0]) {
        NoteFirstError(error, kErrorNotEnoughMemory);
        return false;
    }
    round->copy = batches[0].get();
    round->flush = batches[1].get();
    CopyRun run = {progress, batches[0].get(), batches[1].get(), round.get(), crew.get(), chunks[0], {},
                   NameStartBelowParent(src), error, failures, true};
    StartCopyCrew(&run, chunks);
    const bool copied = CopyTree(src, dst, &run);
    CloseCopyCrew(crew.get());
    return copied;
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
        progress->total = kCopyStepsPerFile * (CountFilesInTree(day) + CountFilesInTree(base));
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
        progress->total = kCopyStepsPerFile * (CountFilesInTree(dayCopy) + CountFilesInTree(baseCopy));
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
