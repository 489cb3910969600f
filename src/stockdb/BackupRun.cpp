/*
 * Runs a backup or restore from start to end: it opens the popup, brings the price cache in step
 * with the disk, lets the copying code work and turns its outcome into a return code. Progress
 * flows from that code through ReportToPopup to the popup, and a close click flows back as false.
 * OpenPopup and ClosePopup must come in pairs, since the program's windows stay disabled in
 * between.
 */
#include "stockdb/BackupRun.h"

#include "platform/FileErrors.h"
#include "platform/Platform.h"
#include "platform/ProgressWindow.h"
#include "platform/Ui.h"
#include "stockdb/BackupPopup.h"
#include "stockdb/Backups.h"
#include "stockdb/BackupsTexts.h"
#include "stockdb/Limits.h"
#include "stockdb/PriceCache.h"
#include "stockdb/WholeFile.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr uint32_t kPauseAfterBackupMs = 500;
constexpr uint32_t kPauseBeforeCloseMs = 1000;

// A false answer makes TellBackupProgress set the stopped flag, which the copy checks between its
// steps.
bool ReportToPopup(int position, int range, const char* text, void*)
{
    return UpdateBackupProgress(position, range, text);
}

BackupProgress PopupProgress() { return {ReportToPopup, nullptr, 0, 0, false}; }

// The popup pumps messages: the program's own windows are disabled
// meanwhile, so that no second command starts inside the work.
void OpenPopup(bool restore)
{
    DisableOwnWindows();
    ShowBackupProgressWindow(nullptr, restore);
}

void ClosePopup()
{
    DestroyBackupProgressWindow();
    EnableOwnWindows();
}

// The data folder fixed at start-up, never the current folder: a file
// dialog may have left the process standing anywhere.
bool CurrentDataRoot(char* out, size_t size)
{
    const char* root = GetDataRoot();
    // An empty root or one too long for out fails here, so no caller works on a cut path.
    return root[0] && snprintf(out, size, "%s", root) < static_cast<int>(size);
}

// The cache is written back and emptied before the folders are replaced:
// nothing it holds may be written over the restored files afterwards.
RestoreOutcome RestoreWithPopup(const char* source)
{
    char dataRoot[kMaxPathBytes * 4];
    // Checked before the cache is touched: without a data root the cache keeps what it holds.
    if (!CurrentDataRoot(dataRoot, sizeof dataRoot)) return RestoreOutcome::Failed;
    FlushAndFreeDailyCache();
    BackupProgress progress = PopupProgress();
    return RestoreBackup(source, dataRoot, &progress);
}

// Appends the text to out, cut where out is full.
void AppendText(char* out, size_t size, const char* text)
{
    const size_t used = strlen(out);
    // With no room left beyond the terminator nothing is written; the test also keeps size - used
    // from wrapping.
    if (used + 1 < size) snprintf(out + used, size - used, "%s", text);
}

// The failure, when known its reason in words, and the files that failed.
void TellBackupFailed(WindowRef owner, int32_t error, const CopyFailures& failures)
{
    char text[1024], line[kMaxPathBytes * 2];
    snprintf(text, sizeof text, "%s", kTextRunBackupErrorBox);
    if (error) {
        char why[256];
        DescribeFileError(error, why, sizeof why);
        snprintf(line, sizeof line, kTextRunBackupErrorReason, why);
        AppendText(text, sizeof text, line);
    }
    char names[kNamedCopyFailures * (kMaxPathBytes + 2)] = "";
    // The count goes on past the names that were stored, so both limits are needed; the files
    // beyond them are told only as a number below.
    for (int k = 0; k < failures.count && k < kNamedCopyFailures; ++k) {
        if (k) AppendText(names, sizeof names, kTextRunBackupFileSeparator);
        AppendText(names, sizeof names, failures.names[k]);
    }
    if (names[0]) {
        snprintf(line, sizeof line, kTextRunBackupFailedFiles, names);
        AppendText(text, sizeof text, line);
    }
    if (failures.count > kNamedCopyFailures) {
        snprintf(line, sizeof line, kTextRunBackupMoreFailedFiles, failures.count - kNamedCopyFailures);
        AppendText(text, sizeof text, line);
    }
    ShowMessageText(owner, text, kTextBackupErrorCaption, kMsgOk | kMsgIconStop);
}

}  // namespace

// The outcome starts as Failed with error 0, so a missing data root ends like any failure and
// returns kBackupNotMade.
int32_t RunBackup(bool silent)
{
    char dataRoot[kMaxPathBytes * 4];
    OpenPopup(false);
    BackupProgress progress = PopupProgress();
    BackupOutcome outcome = BackupOutcome::Failed;
    int32_t error = 0;
    CopyFailures failures = {};
    if (CurrentDataRoot(dataRoot, sizeof dataRoot)) {
        // The backup copies the files: changes still in the cache go first.
        FlushDailyCache();
        outcome = CreateBackup(dataRoot, nullptr, 0, &progress, &error, &failures);
    }
    if (outcome == BackupOutcome::Failed) UpdateBackupProgress(0, 100, kTextRunBackupFailed);
    // Old sets are deleted only once the new one is made, so a failed or stopped run costs no
    // older backup.
    if (outcome == BackupOutcome::Made) {
        PlatformSleep(kPauseAfterBackupMs);
        BackupProgress cleanup = PopupProgress();
        // Negative means the sets could not be listed or the root not found; a single set that
        // resists deletion does not count. Either way the backup stays made and the result is 0.
        if (CleanupOldBackups(kBackupsKept, &cleanup) < 0) UpdateBackupProgress(0, 100, kTextRunCleanupFailed);
    }
    if (!silent) {
        PlatformSleep(kPauseBeforeCloseMs);
        // The popup owns the closing box, so the box must be answered before ClosePopup destroys
        // its owner.
        WindowRef owner = BackupProgressWindowRef();
        if (outcome == BackupOutcome::Made)
            ShowMessageText(owner, kTextRunBackupDoneBox, kTextRunBackupDoneCaption, kMsgOk | kMsgIconInformation);
        else if (outcome == BackupOutcome::Stopped)
            ShowMessageText(owner, kTextRunBackupStoppedBox, kTextBackupErrorCaption, kMsgOk | kMsgIconStop);
        else
            TellBackupFailed(owner, error, failures);
    }
    ClosePopup();
    if (outcome == BackupOutcome::Made) return 0;
    // A failure with error 112 returns 112; a stop leaves error at 0 and returns 1.
    return error ? error : kBackupNotMade;
}

int32_t RestoreBackupFolder(const char* name)
{
    if (!name || !name[0]) return 1;
    OpenPopup(true);
    const RestoreOutcome outcome = RestoreWithPopup(name);
    // No box follows a restore, so the popup's last text stays for this second before it closes.
    PlatformSleep(kPauseBeforeCloseMs);
    ClosePopup();
    return outcome == RestoreOutcome::Restored ? 0 : 1;
}

int32_t ReadPricesFromOldBackup() { return ReadPricesFromOldBackupWith(BrowseForBackupFolder); }

int32_t ReadPricesFromOldBackupWith(BackupFolderChooser choose)
{
    // A list that cannot be allocated is treated like an empty one: the user is asked.
    std::unique_ptr<BackupList> list(new (std::nothrow) BackupList);
    char source[kMaxPathBytes] = "";
    if (list && FindNewestBackup(list.get()) > 0) {
        // The list comes newest first. This is a bare set name, which RestoreBackup looks up below
        // the backup root; a full path is used as it stands.
        snprintf(source, sizeof source, "%s", list->names[0]);
    } else {
        if (ShowMessageText(nullptr, kTextOldBackupQuestion, kTextOldBackupCaption, kMsgYesNo | kMsgIconQuestion) !=
            kAnswerYes)
            return 1;
        for (;;) {
            // Declining or cancelling returns before OpenPopup, so there is nothing to close.
            if (!choose(kTextOldBackupBrowserTitle, source, sizeof source)) return 1;
            // The folder must hold both backup folders itself; otherwise the user is told and the
            // chooser opens again, until a folder fits or is cancelled.
            if (HoldsBackupFolders(source)) break;
            ShowMessageText(nullptr, kTextOldBackupNotValid, kTextBackupErrorCaption, kMsgOk | kMsgIconStop);
        }
    }
    OpenPopup(true);
    const RestoreOutcome outcome = RestoreWithPopup(source);
    PlatformSleep(kPauseBeforeCloseMs);
    ClosePopup();
    return outcome == RestoreOutcome::Restored ? 0 : 1;
}

bool OpenBackupFolder(void (*open)(const char* path))
{
    char root[kMaxPathBytes];
    // GetBackupRoot creates a missing folder, so a first call before any backup has a folder to
    // open.
    if (!GetBackupRoot(root, sizeof root)) return false;
    open(root);
    return true;
}
