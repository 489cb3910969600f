// Dated backups and the restore, on small fixture folders: every file is
// compared byte for byte, and every failure leaves the live data and the
// good backups as they were.
#include "BackupFixture.h"

#include "observers/PlatformTestHooks.h"
#include "observers/UiEventLog.h"
#include "platform/FileErrorsTexts.h"
#include "stockdb/BackupRun.h"
#include "stockdb/BackupsTexts.h"

#include <cstdio>
#include <atomic>
#include <cstring>
#include <string>

namespace {

// Asked anew at each call, so the answer follows the process when it moves. Tests that pass it as
// the data folder rely on the process standing there; the test that moves the process away uses
// RunBackup and RestoreBackupFolder, which take no folder.
std::string CurrentFolder()
{
    char folder[1040];
    EXPECT_TRUE(PlatformGetCurrentFolder(folder, sizeof folder));
    return folder;
}

// Sets only the second of the fixture's clock, and that second ends the name of the set: 3 gives
// 20260105_093003. A path, when given, must have room for 260 characters; without one the size
// goes down as 0.
BackupOutcome MakeBackupAt(BackupTest* test, int second, char* path = nullptr)
{
    (void)test;
    // Backups within one test need different seconds, since nothing else in the clock tells their
    // names apart.
    g_platformTestHooks.clock.second = second;
    return CreateBackup(CurrentFolder().c_str(), path, path ? 260 : 0, nullptr);
}

// The countdown that StopAfterCalls works on. It must outlive the backup it is handed to, because
// the progress structure holds only its address.
struct StopAfter {
    int calls;
};
// A progress callback that asks for a stop by returning false. The count drops before the
// comparison, so with calls = 5 the first four reports return true and the fifth returns false, as
// would any later one.
bool StopAfterCalls(int, int, const char*, void* context)
{
    return --static_cast<StopAfter*>(context)->calls > 0;
}

}  // namespace

TEST_F(BackupTest, BackupHoldsEveryFileOfDayAndBasedata)
{
    // Starts empty, so the search for the set's name at the end can succeed only if CreateBackup
    // filled it in.
    char path[260] = "";
    ASSERT_EQ(MakeBackupAt(this, 0, path), BackupOutcome::Made);
    // The whole folder list is compared, so a working folder left beside the finished set would
    // fail here too.
    EXPECT_EQ(FoldersIn(backupRoot_), std::vector<std::string>{"20260105_093000"});
    EXPECT_EQ(FilesBelow(SetPath("20260105_093000/DAY")), LiveFiles("DAY"));
    EXPECT_EQ(FilesBelow(SetPath("20260105_093000/BASEDATA")), LiveFiles("BASEDATA"));
    // Keeps the comparison above from passing on two empty lists.
    EXPECT_EQ(LiveFiles("BASEDATA").size(), 3u);
    EXPECT_NE(strstr(path, "20260105_093000"), nullptr);
}

TEST_F(BackupTest, RunBackupKeepsTheTwoNewestAndNoOtherFolder)
{
    // Neither folder has the form of a set name, though "2026" begins like one; clearing out old
    // sets must pass over both.
    std::filesystem::create_directories(SetPath("my pictures"));
    std::filesystem::create_directories(SetPath("2026"));
    for (int second = 1; second <= 3; ++second) ASSERT_EQ(MakeBackupAt(this, second), BackupOutcome::Made);
    // The fourth set comes from RunBackup itself. Of the seconds 1 to 4, the sets of 3 and 4 must
    // remain, which shows that the new set counts as one of the two that are kept.
    g_platformTestHooks.clock.second = 4;
    EXPECT_EQ(RunBackup(false), 0);
    EXPECT_EQ(FoldersIn(backupRoot_),
              (std::vector<std::string>{"2026", "20260105_093003", "20260105_093004", "my pictures"}));
    EXPECT_STREQ(g_uiEventLog.lastMessage, kTextRunBackupDoneBox);
}

// A file dialog may leave the process standing in another folder: the
// backup and the restore still copy the data folder's DAY and BASEDATA and
// touch nothing where the process stands.
TEST_F(BackupTest, BackupAndRestoreTakeTheDataFolderWhereverTheProcessStands)
{
    // An empty folder outside the data, so that anything written relative to the process's folder
    // shows up in it.
    const std::string elsewhere = MakeTemporaryFolder("velmora-elsewhere");
    std::filesystem::current_path(elsewhere);
    EXPECT_EQ(RunBackup(false), 0);
    EXPECT_STREQ(g_uiEventLog.lastMessage, kTextRunBackupDoneBox);
    ASSERT_EQ(FoldersIn(backupRoot_), std::vector<std::string>{"20260105_093000"});
    EXPECT_EQ(FilesBelow(SetPath("20260105_093000/DAY")), LiveFiles("DAY"));
    EXPECT_EQ(FilesBelow(SetPath("20260105_093000/BASEDATA")), LiveFiles("BASEDATA"));

    // Without a change to the live data, a restore that did nothing would also pass the comparison
    // below.
    WriteBytes("DAY/1001", std::vector<uint8_t>{9, 9, 9});
    EXPECT_EQ(RestoreBackupFolder("20260105_093000"), 0);
    EXPECT_EQ(LiveFiles("DAY"), FilesBelow(SetPath("20260105_093000/DAY")));
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere)) << "nothing was written where the process stands";
    // Windows does not remove a folder that is some process's current one, so the process steps
    // out before the removal.
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    RemoveFolderTree(elsewhere);
}

TEST_F(BackupTest, FailedCopyIsNoBackupAndDeletesNoOlderOne)
{
    // Two sets are already the number RunBackup keeps, so clearing out after the failed third
    // would cost the set of second 1.
    for (int second = 1; second <= 2; ++second) ASSERT_EQ(MakeBackupAt(this, second), BackupOutcome::Made);
    // The contents are remembered as well as the name: the older set must stay whole, not merely
    // listed.
    const auto first = FilesBelow(SetPath("20260105_093001"));
    // The copy of DAY\1003 finds the disk full.
    InstallFileFault(
        [](FileOperation operation, const char* path, void* context) -> int32_t {
            // The hook is a plain function without captures, so the backup root reaches it through
            // the context pointer.
            const std::string& root = *static_cast<const std::string*>(context);
            // Some operations come without a path; an empty text then matches nothing.
            const std::string target = path ? path : "", file = "DAY\\1003";
            // The path must both begin with the backup root and end with the file's name. The end
            // alone would also match the live file being read, and the test would then fail the
            // source instead of the copy. The length check comes before the subtraction, which
            // would wrap around for a shorter path.
            const bool copyOf1003 = target.compare(0, root.size(), root) == 0 && target.size() > file.size() &&
                                    target.compare(target.size() - file.size(), file.size(), file) == 0;
            // The hook's answer is the error the operation reports, and 0 lets it go ahead. Here
            // 112 is the system's code for a full disk.
            return operation == FileOperation::Open && copyOf1003 ? 112 : 0;
        },
        &backupRoot_);
    g_platformTestHooks.clock.second = 3;
    // RunBackup passes the error code of the failing file up unchanged, where success gives 0.
    EXPECT_EQ(RunBackup(false), 112) << "the reason it failed";
    RemoveFileFault();
    EXPECT_EQ(FoldersIn(backupRoot_), (std::vector<std::string>{"20260105_093001", "20260105_093002"}));
    EXPECT_EQ(FilesBelow(SetPath("20260105_093001")), first);
    char reason[256], files[256];
    // The expected message is put together from the same texts the program shows, so a change of
    // wording does not break the test, but a missing part or another order does.
    snprintf(reason, sizeof reason, kTextRunBackupErrorReason, kTextFileDiskFull);
    snprintf(files, sizeof files, kTextRunBackupFailedFiles, "DAY\\1003");
    EXPECT_EQ(std::string(g_uiEventLog.lastMessage), std::string(kTextRunBackupErrorBox) + reason + files)
        << "the box says why and which file";
}

// Many files in nested folders, copied side by side over several batches:
// the set holds exactly the live files, its name appears only after every
// file and folder was flushed, and the display sees the files counted up
// from the calling thread.
class ManyFilesBackupTest : public BackupTest {
protected:
    void SetUp() override
    {
        // The base class goes first, because it sets up the data folder the files below are
        // written into.
        BackupTest::SetUp();
        std::filesystem::create_directories(FullPath("BASEDATA/sub/deeper"));
        // Multiples of 7 go to the nested folder: 86 files there and 514 in DAY, in addition to
        // what the fixture wrote.
        for (int k = 0; k < 600; ++k) {
            char name[32];
            snprintf(name, sizeof name, k % 7 ? "DAY/X%03d" : "BASEDATA/sub/deeper/Y%03d", k);
            // Size and fill byte both come from k, so a copy holding another file's bytes is
            // noticed. Sizes repeat after 300 files and fill bytes after 256, so no two of the 600
            // agree in both: k = 0 and k = 300 are one byte long, but hold 0 and 44.
            WriteBytes(name, std::vector<uint8_t>(static_cast<size_t>(k % 300 + 1), static_cast<uint8_t>(k)));
        }
    }
};

TEST_F(ManyFilesBackupTest, ConcurrentCopiesCountAsASetOnlyOnceAllAreOnTheDisk)
{
    // The fault hook can be entered from several copying threads at once, so the counters it
    // touches are atomic. The other members are written by the progress callback alone, on the
    // calling thread, and need no such care.
    struct Watch {
        std::string root;
        std::atomic<int> flushes{0};
        // Stays -1 if no rename in the backup root is ever seen, and the comparison with the file
        // count then fails.
        std::atomic<int> flushesAtRename{-1};
        int reports = 0, lastDone = 0, total = 0;
        bool setSeenEarly = false, doneWentBack = false;
    } watch;
    watch.root = backupRoot_;
    InstallFileFault(
        [](FileOperation operation, const char* path, void* context) -> int32_t {
            auto* w = static_cast<Watch*>(context);
            // The hook serves as an observer here: it counts flushes, notes the count at the
            // rename, and returns 0 so that no operation is disturbed.
            if (operation == FileOperation::Flush) ++w->flushes;
            // A find result of 0 means that the path begins with the backup root, which leaves out
            // renames anywhere else.
            if (operation == FileOperation::Rename && path && std::string(path).find(w->root) == 0)
                w->flushesAtRename = w->flushes.load();
            return 0;
        },
        &watch);
    BackupProgress progress = {
        [](int position, int range, const char*, void* context) {
            auto* w = static_cast<Watch*>(context);
            BackupList list = {};
            // There are at least 600 files, so a range above 100 marks the reports that count
            // files; reports with a smaller range are left out of these checks.
            if (range > 100) {
                // The search for backups runs in the middle of the copy. It must find nothing,
                // since the unfinished folder may not pass for a set and no older one exists.
                if (FindNewestBackup(&list) != 0) w->setSeenEarly = true;
                // Files finish in no fixed order across threads, yet the position told to the
                // display must not fall.
                if (position < w->lastDone) w->doneWentBack = true;
                w->lastDone = position;
                w->total = range;
            }
            ++w->reports;
            return true;
        },
        &watch, 0, 0, false};
    char path[260] = "";
    ASSERT_EQ(CreateBackup(CurrentFolder().c_str(), path, sizeof path, &progress), BackupOutcome::Made);
    RemoveFileFault();

    // Counted from the live folders, so the fixture's own files are included with the 600 added
    // ones.
    const int files = static_cast<int>(LiveFiles("DAY").size() + LiveFiles("BASEDATA").size());
    EXPECT_EQ(FoldersIn(backupRoot_), std::vector<std::string>{"20260105_093000"});
    EXPECT_EQ(FilesBelow(SetPath("20260105_093000/DAY")), LiveFiles("DAY"));
    EXPECT_EQ(FilesBelow(SetPath("20260105_093000/BASEDATA")), LiveFiles("BASEDATA"));
    EXPECT_FALSE(watch.setSeenEarly) << "no set was listed while its copy ran";
    // At least, not exactly: flushed folders count too, so the number may be higher than that of
    // the files.
    EXPECT_GE(watch.flushesAtRename.load(), files) << "every file was flushed before the set took its name";
    EXPECT_FALSE(watch.doneWentBack);
    // A file takes kCopyStepsPerFile steps of the range, so the range is a multiple of the file
    // count and the last report must reach it.
    EXPECT_EQ(watch.total, kCopyStepsPerFile * files);
    EXPECT_EQ(watch.lastDone, kCopyStepsPerFile * files) << "the display saw every file copied and flushed";
}

// The copies of one batch are flushed while the next is copied: a flush
// that fails there fails the backup, names its file, and leaves no copy
// open behind (the removal of the partial set would find it in use).
TEST_F(ManyFilesBackupTest, AFlushThatFailsInALaterBatchLeavesNoSetAndNoCopyOpen)
{
    // The hook has no captures and gets no context here, so the counter is static.
    static std::atomic<int> s_fileFlushes;
    // A static keeps its value when the test is repeated in one process, so it is set back by
    // hand.
    s_fileFlushes = 0;
    InstallFileFault(
        [](FileOperation operation, const char* path, void*) -> int32_t {
            // The conditions are tested from left to right, so only flushes that come without a
            // path raise the counter. Exactly one flush, the 400th, fails; the later ones succeed
            // again, which leaves the backup to remember that single error.
            return operation == FileOperation::Flush && !path && ++s_fileFlushes == 400 ? 112 : 0;
        },
        nullptr);
    int32_t error = 0;
    CopyFailures failures = {};
    EXPECT_EQ(CreateBackup(CurrentFolder().c_str(), nullptr, 0, nullptr, &error, &failures), BackupOutcome::Failed);
    RemoveFileFault();
    EXPECT_EQ(error, 112);
    // An assertion that ends the test, because the first name is read next.
    ASSERT_EQ(failures.count, 1);
    // Skipping four characters removes the folder part "DAY\" and leaves the bare name, which must
    // be one of the live files. DAY alone holds over 500 files, so the 400th flush is expected to
    // fall among them.
    EXPECT_TRUE(LiveFiles("DAY").count(std::string(failures.names[0]).substr(4)) == 1) << failures.names[0];
    EXPECT_TRUE(FoldersIn(backupRoot_).empty()) << "the partial set was removed";
}

// A disk that takes part of a copy and then nothing, without an error: the
// backup is told as stopped by a full disk, and no partial set stays.
TEST_F(BackupTest, ABackupThatRunsOutOfSpaceSaysSo)
{
    // Room for three bytes lets a write begin but not finish, which differs from the hooks above
    // that report an error outright.
    g_platformTestHooks.writeRoomBytes = 3;
    g_platformTestHooks.clock.second = 7;
    // The result is kept and checked later, so that the room is unlimited again before any check
    // runs.
    const int32_t result = RunBackup(false);
    g_platformTestHooks.writeRoomBytes = -1;
    // No error code came from the disk; the backup itself has to turn the short write into 112.
    EXPECT_EQ(result, 112);
    EXPECT_TRUE(FoldersIn(backupRoot_).empty());
    EXPECT_NE(std::string(g_uiEventLog.lastMessage).find(kTextFileDiskFull), std::string::npos);
}

TEST_F(BackupTest, StoppedBackupRemovesItsFolder)
{
    // The fifth progress report asks for the stop, when the backup has already begun its work.
    StopAfter stop = {5};
    BackupProgress progress = {StopAfterCalls, &stop, 0, 0, false};
    // A stop by the user has its own outcome, separate from Failed.
    EXPECT_EQ(CreateBackup(CurrentFolder().c_str(), nullptr, 0, &progress), BackupOutcome::Stopped);
    EXPECT_TRUE(FoldersIn(backupRoot_).empty());
}

// A copy a killed process left behind is removed by a later day's backup;
// one of today may be another program's copy in progress and stays, and so
// do folders that are not copies.
TEST_F(BackupTest, ABackupRemovesCopiesThatEarlierDaysLeftBehind)
{
    // The clock stands at 09:30 on 5 January. This copy is less than ten hours old but bears the
    // date of the day before, so the day decides and not the age.
    std::filesystem::create_directories(SetPath("20260104_235959.copying/DAY"));
    // Bears today's date, so it must stay, although it is an hour and a half older than the new
    // backup.
    std::filesystem::create_directories(SetPath("20260105_080000.copying"));
    // Has the ending of a copy but no full date and time before it, so it does not count as one.
    std::filesystem::create_directories(SetPath("2026.copying"));
    ASSERT_EQ(MakeBackupAt(this, 0), BackupOutcome::Made);
    EXPECT_EQ(FoldersIn(backupRoot_),
              (std::vector<std::string>{"2026.copying", "20260105_080000.copying", "20260105_093000"}));
}

TEST_F(BackupTest, RestoreMakesDayAndBasedataEqualToTheBackup)
{
    ASSERT_EQ(MakeBackupAt(this, 0), BackupOutcome::Made);
    // The four changes cover what a restore must undo: a file with other contents, a file the
    // backup does not know, a missing file, and a missing file in a subfolder. Copying over the
    // live folder would leave DAY/9999 behind.
    WriteBytes("DAY/1001", std::vector<uint8_t>{9, 9, 9});
    WriteBytes("DAY/9999", std::vector<uint8_t>{1});
    Remove("DAY/1002");
    Remove("BASEDATA/sub/nested.txt");
    EXPECT_EQ(RestoreBackup("20260105_093000", CurrentFolder().c_str(), nullptr), RestoreOutcome::Restored);
    EXPECT_EQ(LiveFiles("DAY"), FilesBelow(SetPath("20260105_093000/DAY")));
    EXPECT_EQ(LiveFiles("BASEDATA"), FilesBelow(SetPath("20260105_093000/BASEDATA")));
    // The working folders of the swap must be gone once it has succeeded.
    EXPECT_FALSE(Exists("DAY.restoring"));
    EXPECT_FALSE(Exists("DAY.replaced"));
}

// One failing operation during a restore. The name becomes part of the test's name, so it must be
// unique and made of letters, digits or underscores.
struct RestoreFault {
    const char* name;
    FileOperation operation;
    const char* pathPart;   // matched anywhere in the path (empty: any call)
    RestoreOutcome expected;
};

class RestoreFaultTest : public BackupTest, public ::testing::WithParamInterface<RestoreFault> {};

TEST_P(RestoreFaultTest, LeavesTheLiveDataAsItWas)
{
    ASSERT_EQ(MakeBackupAt(this, 0), BackupOutcome::Made);
    // The live data is made to differ from the backup before it is recorded, so a restore that
    // went through in part would be seen.
    WriteBytes("DAY/1001", std::vector<uint8_t>{9, 9, 9});
    const auto day = LiveFiles("DAY"), base = LiveFiles("BASEDATA");
    // The hook has no captures, so the parameter reaches it through a static pointer, set again
    // for each case before the hook is installed.
    static const RestoreFault* s_fault;
    s_fault = &GetParam();
    InstallFileFault(
        [](FileOperation operation, const char* path, void*) -> int32_t {
            if (operation != s_fault->operation) return 0;
            // With an empty part, calls without a path fail as well; with a part given, a call
            // without a path never matches.
            if (s_fault->pathPart[0] && (!path || !strstr(path, s_fault->pathPart))) return 0;
            return 112;
        },
        nullptr);
    EXPECT_EQ(RestoreBackup("20260105_093000", CurrentFolder().c_str(), nullptr), GetParam().expected);
    RemoveFileFault();
    EXPECT_EQ(LiveFiles("DAY"), day);
    EXPECT_EQ(LiveFiles("BASEDATA"), base);
    // These are the names used for the incoming copy and for the data moved aside. A failed
    // restore has to clear away both kinds for both folders.
    for (const char* leftover : {"DAY.restoring", "DAY.replaced", "BASEDATA.restoring", "BASEDATA.replaced"})
        EXPECT_FALSE(Exists(leftover)) << leftover;
}

// The faults strike at different stages: while the copy is written, when DAY is to be moved aside,
// and when BASEDATA is renamed. The last one lets renames of DAY succeed, so DAY may already be
// exchanged and must then be put back.
INSTANTIATE_TEST_SUITE_P(
    Faults, RestoreFaultTest,
    ::testing::Values(RestoreFault{"DiskFullInTheCopy", FileOperation::Write, "", RestoreOutcome::Failed},
                      RestoreFault{"SecondFolderCannotTakeItsName", FileOperation::Rename, "BASEDATA",
                                   RestoreOutcome::Failed},
                      RestoreFault{"FirstFolderCannotMoveAside", FileOperation::Rename, "DAY.replaced",
                                   RestoreOutcome::Failed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackupTest, RestoreRefusesABackupWithoutBasedata)
{
    ASSERT_EQ(MakeBackupAt(this, 0), BackupOutcome::Made);
    RemoveFolderTree(SetPath("20260105_093000/BASEDATA"));
    // The live folder now lacks a file the set still has, so a restore of DAY alone would bring it
    // back and be noticed.
    Remove("DAY/1003");
    const auto day = LiveFiles("DAY"), base = LiveFiles("BASEDATA");
    EXPECT_EQ(RestoreBackup("20260105_093000", CurrentFolder().c_str(), nullptr), RestoreOutcome::Incomplete);
    // A set that does not exist is told apart from one that lacks a folder.
    EXPECT_EQ(RestoreBackup("20991231_000000", CurrentFolder().c_str(), nullptr), RestoreOutcome::NotFound);
    EXPECT_EQ(LiveFiles("DAY"), day);
    EXPECT_EQ(LiveFiles("BASEDATA"), base);
}

TEST_F(BackupTest, NoSeriesIsWrittenWhileARestoreRuns)
{
    ASSERT_EQ(MakeBackupAt(this, 0), BackupOutcome::Made);
    // Both values start at -1, which is neither success nor the expected error, so a callback that
    // never reached the writes is noticed.
    struct Probe {
        int32_t saved = -1;
        int32_t written = -1;
    } probe;
    BackupProgress progress = {[](int, int, const char* text, void* context) {
                                   auto* p = static_cast<Probe*>(context);
                                   // Acts only on reports with the text for copying DAY, so the
                                   // two writes are tried while the restore is under way.
                                   if (strcmp(text, kTextRestoreCopyingDay) != 0) return true;
                                   // A valid short series for a stock the fixture has, so that the
                                   // refusal can only come from the running restore.
                                   auto series = MakeSeries(TextToStockCode("1001"), 3, PackDate(2020, 1, 6), 50);
                                   // Both ways to store a series are tried, and the restore must
                                   // turn away each of them.
                                   p->saved = SaveDailySeries(series->code, series.get());
                                   p->written = WriteDailyFile(series->code, series.get());
                                   return true;
                               },
                               &probe, 0, 0, false};
    EXPECT_EQ(RestoreBackup("20260105_093000", CurrentFolder().c_str(), &progress), RestoreOutcome::Restored);
    EXPECT_EQ(probe.saved, kErrorWriteProtect);
    EXPECT_EQ(probe.written, kErrorWriteProtect);
    // The mark must be taken back at the end, or later saves would go on being refused.
    EXPECT_FALSE(IsRestoreRunning());
    EXPECT_EQ(LiveFiles("DAY"), FilesBelow(SetPath("20260105_093000/DAY")));
}

TEST_F(BackupTest, RestoreWritesBackTheCacheFirstAndEmptiesIt)
{
    ASSERT_EQ(MakeBackupAt(this, 0), BackupOutcome::Made);
    auto series = NewSeriesBuffer();
    LoadDailySeries(TextToStockCode("1004"), series.get());
    // Dropping the last day makes the cached series differ from the one in the backup.
    series->count -= 1;
    ASSERT_EQ(SaveDailySeries(series->code, series.get()), 0);
    // Makes sure the cache holds something; otherwise finding it empty after the restore would
    // prove nothing.
    ASSERT_GT(CountCachedDailySeries(), 0);
    EXPECT_EQ(RestoreBackupFolder("20260105_093000"), 0);
    // A series left in the cache would still be the shortened one, and could later be saved over
    // the restored file.
    EXPECT_EQ(CountCachedDailySeries(), 0);
    EXPECT_EQ(LiveFiles("DAY"), FilesBelow(SetPath("20260105_093000/DAY")));
    EXPECT_EQ(RestoreBackupFolder(""), 1);
}

TEST_F(BackupTest, FindStockFileInNewestBackup)
{
    ASSERT_EQ(MakeBackupAt(this, 1), BackupOutcome::Made);
    // Removed between the two backups, so the set of second 1 has the file and the newer set does
    // not.
    Remove("DAY/1005");
    ASSERT_EQ(MakeBackupAt(this, 2), BackupOutcome::Made);
    // A marker text: when the file is not found, the caller's buffer must keep what it held. The
    // older set is not searched in place of the newest.
    char out[260] = "unchanged";
    FindStockFileInNewestBackup(TextToStockCode("1005"), out);
    EXPECT_STREQ(out, "unchanged");
    FindStockFileInNewestBackup(TextToStockCode("1006"), out);
    EXPECT_NE(strstr(out, "20260105_093002"), nullptr);
    EXPECT_NE(strstr(out, "1006"), nullptr);
}

TEST_F(BackupTest, OldBackupRestoreAsksAndRefusesAFolderWithoutBasedata)
{
    const std::string old = MakeTemporaryFolder("velmora-old");
    // Copied before the live file is changed below, so the old folder holds the prices the restore
    // has to bring back.
    std::filesystem::copy(FullPath("DAY"), old + "/DAY", std::filesystem::copy_options::recursive);
    // The chooser captures nothing, so the folder and the number of calls are kept in statics, set
    // again at the start of each run.
    static std::string s_old;
    static int s_calls;
    s_old = old;
    s_calls = 0;
    // The first choice lacks BASEDATA; the browser opens again.
    auto chooser = [](const char*, char* out, size_t size) {
        // BASEDATA appears just before the second answer, so the same folder is refused the first
        // time and accepted the second.
        if (++s_calls == 2) std::filesystem::create_directories(s_old + "/BASEDATA");
        snprintf(out, size, "%s", s_old.c_str());
        // A third call would answer like a cancelled dialog, which ends the asking should the
        // second choice be refused as well.
        return s_calls <= 2;
    };
    WriteBytes("DAY/1001", std::vector<uint8_t>{1});
    g_uiEventLog.nextAnswer = kAnswerNo;
    // After a "no" the result is 1 and the folder browser never opens, as the call count shows.
    EXPECT_EQ(ReadPricesFromOldBackupWith(chooser), 1);
    EXPECT_EQ(s_calls, 0);
    g_uiEventLog.nextAnswer = kAnswerYes;
    // Taken after the first run, so that the question it asked is not counted.
    const int before = g_uiEventLog.messages;
    EXPECT_EQ(ReadPricesFromOldBackupWith(chooser), 0);
    EXPECT_EQ(s_calls, 2);
    EXPECT_EQ(g_uiEventLog.messages - before, 2);   // the question and the refusal
    EXPECT_EQ(LiveFiles("DAY"), FilesBelow(old + "/DAY"));
    RemoveFolderTree(old);
}

TEST_F(BackupTest, FirstStartRestoresTheNewestBackupWithoutAsking)
{
    ASSERT_EQ(MakeBackupAt(this, 0), BackupOutcome::Made);
    WriteBytes("DAY/1001", std::vector<uint8_t>{1});
    const int before = g_uiEventLog.messages;
    // A dated backup exists here, unlike in the test before, so it is restored with no message
    // shown. The chooser would answer as cancelled, so a result of 0 cannot come from a folder
    // picked by hand.
    EXPECT_EQ(ReadPricesFromOldBackupWith([](const char*, char*, size_t) { return false; }), 0);
    EXPECT_EQ(g_uiEventLog.messages, before);
    EXPECT_EQ(LiveFiles("DAY"), FilesBelow(SetPath("20260105_093000/DAY")));
}

TEST_F(BackupTest, BackupRootFollowsTheEnvironmentElseTheDocuments)
{
    char root[260];
    ASSERT_TRUE(GetBackupRoot(root, sizeof root));
    EXPECT_EQ(std::string(root), backupRoot_);
    // Takes away the fixture's setting, so the Documents folder has to decide from here on.
    SetBackupRootVariable("");
    const std::string documents = MakeTemporaryFolder("velmora-documents");
    // The hook keeps a bare pointer into this string, so it is set to null again before the string
    // goes away.
    g_platformTestHooks.specialFolders[static_cast<int>(SpecialFolder::Documents)] = documents.c_str();
    ASSERT_TRUE(GetBackupRoot(root, sizeof root));
    EXPECT_EQ(std::string(root), documents + "\\Velmora22\\Backups");
    // The folders below Documents did not exist before; asking for the root creates them.
    EXPECT_TRUE(std::filesystem::is_directory(documents + "/Velmora22/Backups"));
    g_platformTestHooks.specialFoldersMissing = true;
    // With neither the variable nor a Documents folder there is no root, and the caller is told so
    // by false.
    EXPECT_FALSE(GetBackupRoot(root, sizeof root));
    g_platformTestHooks.specialFoldersMissing = false;
    g_platformTestHooks.specialFolders[static_cast<int>(SpecialFolder::Documents)] = nullptr;
    RemoveFolderTree(documents);
}

TEST(BackupNames, ListLinesAndSetNames)
{
    struct Row {
        const char* name;
        const char* line;
        bool isSet;
    };
    // The list line is built by position, the set name is checked strictly. In "2026010_5093000"
    // the seventh and eighth characters "0_" become the day and the ninth is skipped as the
    // separator. A sixteenth character is left out, and a name as short as "backup" is shown
    // unchanged. A set name needs exactly eight digits, an underscore and six digits.
    const Row rows[] = {
        {"20260105_093000", "2026/01/05  09:30:00", true},
        {"20260811_235959", "2026/08/11  23:59:59", true},
        {"backup", "backup", false},
        {"2026010_5093000", "2026/01/0_  09:30:00", false},
        {"20260105-093000", "2026/01/05  09:30:00", false},
        {"20260105_0930000", "2026/01/05  09:30:00", false},
    };
    for (const Row& row : rows) {
        char line[64];
        FormatBackupListName(row.name, line, sizeof line);
        EXPECT_STREQ(line, row.line) << row.name;
        EXPECT_EQ(IsBackupSetName(row.name), row.isSet) << row.name;
    }
}
