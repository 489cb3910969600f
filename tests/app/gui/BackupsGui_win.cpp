// The backup, the deletion of one date and the restore driven from the
// menu with real keys: the popup while the backup runs (the main window
// disabled), dialog 1531 refusing month 13 and taking a date, dialog 1532
// with its re-punctuated list, and the restore giving back the deleted
// bars. Without any backup the restore asks for an old one; the browser's
// folder is picked with BFFM_SETSELECTION. The backups land in the folder
// VELMORA_BACKUP_ROOT names (the scripts point it into a temporary folder).
#include "GuiSupport_win.h"

#include "app/Frame_win.h"
#include "app/MessageLoop_win.h"
#include "platform/Cp932_win.h"
#include "stockdb/Backups.h"
#include "stockdb/PriceCache.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/StockTable.h"
#include "../../../resources/ResourceIds.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string s_out;
HWND s_frame = nullptr;
// The folder browser's kBrowserSetSelection.
constexpr UINT kBrowserSetSelection = WM_USER + 103;

void Shot(const char* name) { SaveScreenshot(s_out + "\\" + name + ".bmp"); }

// The message box of the caption whose text holds the words, or null.
HWND BoxWith(const wchar_t* caption, const wchar_t* words)
{
    HWND box = FindWindowW(L"#32770", caption);
    return box && TextOfMessageBox(box).find(words) != std::wstring::npos ? box : nullptr;
}

// A message box of the caption whose text holds the words; its answer by
// key, waited for until it is gone. False when none came in time.
bool AnswerBox(const wchar_t* caption, const wchar_t* words, WORD key, const char* shot = nullptr,
               std::wstring* seen = nullptr)
{
    HWND box = nullptr;
    if (!HandWaitUntil([&] { return (box = BoxWith(caption, words)) != nullptr; }, 20000)) return false;
    HandDialogReady(box);
    if (shot) Shot(shot);
    if (seen) *seen = TextOfMessageBox(box);
    if (key == VK_RETURN) HandKey(key, 0);
    else PostMessageW(box, WM_COMMAND, MAKEWPARAM(key, BN_CLICKED), 0);
    HandExpect([&] { return !IsWindow(box); }, "the answered box closes");
    return true;
}

// The hand runs in its own thread while the program's thread runs the
// command and its modal loops.
void WhileCommandRuns(int command, const std::function<void()>& hand)
{
    bool done = false;
    std::thread thread([&] {
        hand();
        done = true;
    });
    SetForegroundWindow(s_frame);
    PostMessageW(s_frame, WM_COMMAND, MAKEWPARAM(command, 0), 0);
    RunProgramUntil([&] { return done; }, 60000);
    thread.join();
    RunProgramUntilIdle();
}

PackedDate NewestDateOf(PackedStockCode code)
{
    static PriceSeries series;
    FlushDailyCache();
    ReadDailyFile(code, &series);
    return NewestBarDate(&series);
}

void SetBackupRoot(const std::string& root)
{
    _putenv_s(kBackupRootVariable, root.c_str());
}

}  // namespace

int RunBackups(int argc, char** argv)
{
    if (argc < 4 || !OpenResult(argv[3])) return 2;
    s_out = argv[3];
    const std::string data = argv[2];
    s_frame = StartProgramWithBackupRoot(data.c_str());
    if (!s_frame) return Finish();

    // 1. The backup from the menu: popup, main window disabled, report.
    bool popupSeen = false, frameDisabled = false, reported = false;
    WhileCommandRuns(ID_FILE_BACKUP, [&] {
        HWND popup = HandWaitForDialog(L"バックアップ中...", 100);
        popupSeen = popup != nullptr;
        frameDisabled = !IsWindowEnabled(s_frame);
        Shot("01-backup-popup");
        reported = AnswerBox(L"完了", L"バックアップが正常に完了しました。", VK_RETURN, "02-backup-done");
    });
    BackupList list = {};
    const int sets = FindNewestBackup(&list);
    Check(popupSeen, "the popup \"バックアップ中...\" was shown");
    Check(frameDisabled, "the main window was disabled while the backup ran");
    Check(reported, "the backup reported its success");
    Check(sets == 1, "one backup set was made in the backup root");
    Check(g_privateSettings.lastAutoBackupDate == GetTodayPacked(), "the date of the backup was recorded");
    Check(IsWindowEnabled(s_frame) != 0, "the main window is enabled again");
    const std::string setPath = BackupRoot() + "\\" + (sets ? list.names[0] : "");
    const std::vector<uint8_t> savedIndex = FileBytes(setPath + "\\DAY\\1001");

    // 2. Dialog 1531: month 13 refused, then the newest date deleted.
    const PackedDate newest = NewestDateOf(kReferenceIndexCode);
    wchar_t dateText[16];
    swprintf(dateText, 16, L"%04d%02d%02d", DateYear(newest), DateMonth(newest), DateDay(newest));
    bool refused = false, asked = false, deleted = false;
    std::wstring report;
    WhileCommandRuns(ID_FILE_DELETE_DATE, [&] {
        HWND dialog = HandWaitForDialog(L"指定した日付の株価を削除する", 100);
        if (!dialog) return;
        HandDialogReady(dialog);
        HandTypeInto(dialog, IDC_DATE_ENTRY, L"20261399");
        Shot("03-date-entry");
        HandKey(VK_RETURN, 0);
        refused = AnswerBox(L"入力エラー", L"８桁の数字", VK_RETURN, "04-date-refused");
        HandTypeInto(dialog, IDC_DATE_ENTRY, dateText);
        HandKey(VK_RETURN, 0);
        asked = AnswerBox(L"Velmora22", L"のレコードを削除します", VK_RETURN, "05-delete-question");
        deleted = AnswerBox(L"Velmora22", L"件のレコードを削除しました", VK_RETURN, "06-delete-report", &report);
        if (!deleted && IsWindow(dialog)) PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    Note("deleted %04d-%02d-%02d: %s", DateYear(newest), DateMonth(newest), DateDay(newest), Utf8(report).c_str());
    Check(refused, "month 13 was refused with the input error");
    Check(asked && deleted, "the deletion asked and reported");
    Check(NewestDateOf(kReferenceIndexCode) < newest, "DAY\\1001 no longer holds the date");

    // 3. Dialog 1532 and the restore: the deleted bars come back.
    bool listed = false, restored = false;
    std::wstring firstLine;
    WhileCommandRuns(ID_FILE_RESTORE, [&] {
        HWND dialog = HandWaitForDialog(L"株価バックアップから復旧する", 100);
        if (!dialog) return;
        HandDialogReady(dialog);
        wchar_t line[64] = {};
        SendDlgItemMessageW(dialog, IDC_BACKUP_LIST, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(line));
        firstLine = line;
        listed = true;
        Shot("07-backup-list");
        HandKey(VK_RETURN, 0);
        AnswerBox(L"Velmora22", L"選んだバックアップから株価データを復旧します", VK_RETURN, "08-restore-question");
        if (HandWaitForDialog(L"リストア中...", 60)) Shot("09-restore-popup");
        restored = AnswerBox(L"Velmora22", L"復旧が完了しました", VK_RETURN, "10-restore-done");
    });
    char expectedLine[64] = "";
    if (sets) FormatBackupListName(list.names[0], expectedLine, sizeof expectedLine);
    Note("list line: %s", Utf8(firstLine).c_str());
    Check(listed && Utf8(firstLine) == expectedLine, "the list shows the set as yyyy/mm/dd  hh:mm:ss");
    Check(restored, "the restore reported its success");
    Check(NewestDateOf(kReferenceIndexCode) == newest, "the deleted date is back after the restore");
    Check(FileBytes(data + "\\DAY\\1001") == savedIndex, "DAY\\1001 equals the backup's copy");

    // 4. Without a backup the restore asks for an old one; the browser's
    // folder is the set made above.
    const std::string emptyRoot = s_out + "\\empty-backup-root";
    CreateDirectoryA(emptyRoot.c_str(), nullptr);
    const std::string savedRoot = BackupRoot();
    SetBackupRoot(emptyRoot);
    bool questioned = false, browsed = false, oldRestored = false, refusedOld = false, reopened = false;
    const std::vector<uint8_t> indexBefore = FileBytes(data + "\\DAY\\1001");
    // The browser: the foreground dialog that is none of the program's
    // boxes nor the popup.
    auto browserWindow = [] {
        HWND browser = GetForegroundWindow();
        wchar_t className[32] = {}, title[64] = {};
        if (browser && browser != s_frame) {
            GetClassNameW(browser, className, 32);
            GetWindowTextW(browser, title, 64);
        }
        bool isBrowser = wcscmp(className, L"#32770") == 0;
        for (const wchar_t* other : {L"エラー", L"お問い合わせ", L"Velmora22", L"リストア中...", L""})
            if (wcscmp(title, other) == 0) isBrowser = false;
        return isBrowser ? browser : static_cast<HWND>(nullptr);
    };
    WhileCommandRuns(ID_FILE_RESTORE, [&] {
        questioned = AnswerBox(L"お問い合わせ", L"過去のバックアップデータ", IDYES, "11-old-backup-question");
        HWND browser = nullptr;
        if (HandWaitUntil([&] { return (browser = browserWindow()) != nullptr; })) {
            // The browser has filled its tree before it takes a selection.
            HandWaitUntil([&] {
                HWND tree = FindWindowExW(browser, nullptr, L"SysTreeView32", nullptr);
                return tree && SendMessageW(tree, TVM_GETCOUNT, 0, 0) > 0;
            });
            const std::wstring wide = WideFromCp932(setPath.c_str());
            SendMessageW(browser, kBrowserSetSelection, TRUE, reinterpret_cast<LPARAM>(wide.c_str()));
            PaintedNow(browser);
            Shot("12-folder-browser");
            PostMessageW(browser, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            browsed = true;
            HandWaitGone(browser);
        }
        // The browser's folder is restored or refused: one of the two boxes.
        HandWaitUntil([] {
            return BoxWith(L"Velmora22", L"復旧が完了しました") ||
                   BoxWith(L"エラー", L"有効なバックアップフォルダではありません");
        });
        if (BoxWith(L"Velmora22", L"復旧が完了しました"))
            oldRestored = AnswerBox(L"Velmora22", L"復旧が完了しました", VK_RETURN, "13-old-restore-done");
        else
            refusedOld = AnswerBox(L"エラー", L"有効なバックアップフォルダではありません", VK_RETURN, "13-refused");
        if (!refusedOld) return;
        // Refused: the browser opens again; Cancel there ends the command.
        HWND again = nullptr;
        if (HandWaitUntil([&] { return (again = browserWindow()) != nullptr; })) {
            reopened = true;
            Shot("14-browser-again");
            PostMessageW(again, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            HandWaitGone(again);
        }
    });
    SetBackupRoot(savedRoot);
    Check(questioned, "with no backup the restore asked for an old one");
    Check(browsed, "the folder browser was shown and given the set's folder");
    if (oldRestored) {
        Note("the browser took the folder of BFFM_SETSELECTION");
        Check(FileBytes(data + "\\DAY\\1001") == savedIndex, "the old backup was restored");
    } else {
        // Wine's browser does not take the selection: its own folder was
        // refused, the browser opened again, and nothing was changed.
        Note("the browser kept its own folder (BFFM_SETSELECTION not taken)");
        Check(refusedOld, "a folder without DAY and BASEDATA was refused");
        Check(reopened, "the browser opened again after the refusal");
        Check(FileBytes(data + "\\DAY\\1001") == indexBefore, "the cancelled old-backup restore changed nothing");
    }

    // 6. The exit with the month's backup due: its popup shows the copy
    // while the program ends, and the set is made.
    const int setsBeforeExit = FindNewestBackup(&list);
    g_privateSettings.lastAutoBackupDate = 0;
    bool exitPopupSeen = false;
    std::thread watcher([&] { exitPopupSeen = HandWaitForDialog(L"バックアップ中...", 300) != nullptr; });
    SendMessageW(s_frame, WM_CLOSE, 0, 0);
    Check(RunMessageLoop() == 0, "the loop ended on the close");
    RunExitSequence();
    watcher.join();
    Shot("15-after-the-exit");
    Check(exitPopupSeen, "the exit's backup showed its popup \"バックアップ中...\"");
    Check(FindNewestBackup(&list) == std::min(setsBeforeExit + 1, 2), "the exit made the month's backup");
    Check(g_privateSettings.lastAutoBackupDate == GetTodayPacked(), "the date of the exit's backup was recorded");
    return Finish();
}
