// The data folder stays the data folder whatever a file dialog visited:
// ファイルを開く (Ctrl+O) opens a result sheet of another folder, a second
// one is taken to that folder and cancelled there, a third starts in the
// data folder again; then 株価バックアップを実行する and the exit, its
// monthly backup due, make both backups of the data folder and save the
// tables there, and nothing is written in the other folder. The backups land
// in the folder VELMORA_BACKUP_ROOT names (the scripts point it into a
// temporary folder).
#include "GuiSupport_win.h"

#include "app/Frame_win.h"
#include "app/MessageLoop_win.h"
#include "platform/Cp932_win.h"
#include "simulator/SimSheetFile.h"
#include "stockdb/Backups.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/StockTable.h"
#include "stockdb/WholeFile.h"
#include "../../../resources/ResourceIds.h"

#include <windows.h>
#include <commdlg.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string s_out;
HWND s_frame = nullptr;
constexpr wchar_t kOpenTitle[] = L"開くファイルを指定してください。";

void Shot(const char* name) { SaveScreenshot(s_out + "\\" + name + ".bmp"); }

// The program's thread runs (its modal loops included) while the hand works
// in a second thread; back once the hand is done and the program is idle.
void WhileProgramRuns(const std::function<void()>& start, const std::function<void()>& hand)
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        hand();
        done = true;
    });
    start();
    RunProgramBesideHand([&] { return done.load(); });
    worker.join();
}

void PressOpenKeys()
{
    BringToFrontHere(s_frame);
    SendChord(VK_CONTROL, 'O');
}

// The folder the dialog shows (CDM_GETFOLDERPATH), empty when it does not say.
std::wstring FolderOfDialog(HWND dialog)
{
    wchar_t folder[MAX_PATH] = {};
    const LRESULT length = SendMessageW(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(folder));
    return length > 0 ? std::wstring(folder) : std::wstring();
}

bool SameFolder(const std::wstring& a, const std::string& b)
{
    std::wstring wideB = WideFromCp932(b.c_str());
    while (!wideB.empty() && wideB.back() == L'\\') wideB.pop_back();
    std::wstring wideA = a;
    while (!wideA.empty() && wideA.back() == L'\\') wideA.pop_back();
    return !wideA.empty() && _wcsicmp(wideA.c_str(), wideB.c_str()) == 0;
}

// The dialog's name field once it has the focus, as the dialog opens: an
// edit of the dialog (inside its name combo in the explorer form).
HWND HandNameField(HWND dialog)
{
    HWND edit = nullptr;
    HandExpect(
        [&] {
            edit = FocusOf(dialog);
            wchar_t className[16] = {};
            return edit && IsChild(dialog, edit) && GetClassNameW(edit, className, 16) && _wcsicmp(className, L"Edit") == 0;
        },
        "the name field has the focus");
    return edit;
}

std::wstring TextOf(HWND window)
{
    wchar_t text[MAX_PATH * 2] = {};
    SendMessageW(window, WM_GETTEXT, MAX_PATH * 2, reinterpret_cast<LPARAM>(text));
    return text;
}

// The open dialog shown, set up and in front; null (a failed finding) when
// it never came.
HWND HandOpenDialog()
{
    HWND dialog = HandWaitForShownDialog(kOpenTitle);
    Check(dialog != nullptr, "ファイルを開く shows its dialog");
    if (!dialog || !HandDialogReady(dialog)) return nullptr;
    return dialog;
}

// The path typed into the name field with real keys and taken with Enter:
// a folder is entered, a file chosen.
void HandEnterPath(HWND dialog, const std::string& path)
{
    HWND edit = HandNameField(dialog);
    if (!edit) return;
    const std::wstring wide = WideFromCp932(path.c_str());
    HandType(wide.c_str());
    HandExpect([&] { return TextOf(edit) == wide; }, "the name field shows the typed path");
    HandKey(VK_RETURN);
}

// A result sheet of one trade, written in the folder; its path.
std::string WriteSheet(const std::string& folder)
{
    std::unique_ptr<SimSheet, decltype(&free)> sheet(static_cast<SimSheet*>(calloc(1, sizeof(SimSheet))), free);
    if (!sheet) return std::string();
    InitSimSheet(sheet.get(), 1000000);
    sheet->itemsPerTimeframe = kItemsPerTimeframe;
    sheet->tradeCount = 1;
    TradeRecord& trade = sheet->trades[0];
    trade.code = g_stockTable->records[0].info.code;
    trade.entryDate = PackDate(2025, 3, 3);
    trade.exitDate = PackDate(2025, 3, 10);
    trade.entryPrice = 1000;
    trade.exitPrice = 1100;
    trade.shares = 100;
    trade.profit = 10000;
    trade.exitReason = kExitCloseAfterDays;   // a recorded trade always has its exit
    const std::string path = folder + "\\elsewhere.tsx";
    return WriteSimSheetFile(path.c_str(), *sheet) == 0 ? path : std::string();
}

using Files = std::map<std::string, std::vector<uint8_t>>;

Files FilesOf(const std::string& folder)
{
    Files files;
    CollectFiles(folder, "", &files);
    return files;
}

}  // namespace

int RunDataFolder(int argc, char** argv)
{
    if (argc < 4 || !OpenResult(argv[3])) return 2;
    s_out = argv[3];
    const std::string data = argv[2];
    s_frame = StartProgramWithBackupRoot(data.c_str());
    if (!s_frame) return Finish();
    const std::string root = GetDataRoot();
    Note("data root %s", root.c_str());

    const std::string elsewhere = s_out + "\\elsewhere";
    CreateDirectoryA(elsewhere.c_str(), nullptr);
    const std::string sheetPath = WriteSheet(elsewhere);
    Check(!sheetPath.empty(), "a result sheet is written in the other folder");
    const Files elsewhereBefore = FilesOf(elsewhere);
    const char* tables[] = {"stock.dat", "grp.dat", "vlmra.dat", "vlmra_p2.dat", "tline.dat", "memo.dat"};
    std::map<std::string, uint64_t> writtenBefore;
    for (const char* table : tables) writtenBefore[table] = LastWriteTime(data + "\\" + table);

    // 1. ファイルを開く: the sheet of the other folder opens.
    const std::vector<HWND> sheetsBefore = SimSheetWindows();
    std::wstring firstFolder;
    WhileProgramRuns(PressOpenKeys, [&] {
        HWND dialog = HandOpenDialog();
        if (!dialog) return;
        firstFolder = FolderOfDialog(dialog);
        HandEnterPath(dialog, sheetPath);
        HandWaitGone(dialog);
    });
    HWND sheet = NewSimSheetSince(sheetsBefore);
    Note("the first dialog started in %s", Utf8(firstFolder).c_str());
    Check(SameFolder(firstFolder, root), "the first dialog started in the data folder");
    Check(sheet != nullptr, "the sheet of the other folder opened");
    if (sheet) {
        PaintedNow(sheet);
        Shot("01-sheet-of-the-other-folder");
        SendMessageW(sheet, WM_CLOSE, 0, 0);
        RunProgramUntilIdle();
    }

    // 2. A second dialog taken into the other folder and cancelled there.
    std::wstring visited;
    WhileProgramRuns(PressOpenKeys, [&] {
        HWND dialog = HandOpenDialog();
        if (!dialog) return;
        HandEnterPath(dialog, elsewhere);
        HandExpect([&] { return SameFolder(FolderOfDialog(dialog), elsewhere); }, "the dialog shows the other folder");
        visited = FolderOfDialog(dialog);
        PaintedNow(dialog);
        Shot("02-dialog-in-the-other-folder");
        HandKey(VK_ESCAPE);
        HandWaitGone(dialog);
    });
    Note("the second dialog visited %s", Utf8(visited).c_str());

    // 3. The next dialog starts in the data folder again.
    std::wstring third;
    WhileProgramRuns(PressOpenKeys, [&] {
        HWND dialog = HandOpenDialog();
        if (!dialog) return;
        third = FolderOfDialog(dialog);
        PaintedNow(dialog);
        Shot("03-next-dialog-starts-in-the-data-folder");
        HandKey(VK_ESCAPE);
        HandWaitGone(dialog);
    });
    Note("the third dialog started in %s", Utf8(third).c_str());
    Check(SameFolder(third, root), "a later dialog starts in the data folder, not in the one visited");

    // 4. 株価バックアップを実行する: made of the data folder, and told so.
    bool popupSeen = false, reported = false;
    WhileProgramRuns([] { PostMessageW(s_frame, WM_COMMAND, MAKEWPARAM(ID_FILE_BACKUP, 0), 0); }, [&] {
        popupSeen = HandWaitForDialog(L"バックアップ中...", 100) != nullptr;
        HWND box = nullptr;
        HandWaitUntil([&] {
            return (box = FindWindowW(L"#32770", L"完了")) != nullptr || FindWindowW(L"#32770", L"エラー") != nullptr;
        });
        if (!box) box = FindWindowW(L"#32770", L"エラー");
        if (!box) return;
        HandDialogReady(box);
        PaintedNow(box);
        Shot("04-backup-report");
        const std::wstring text = HandAnswerBox(box, IDOK);
        Note("backup report: %s", Utf8(text).c_str());
        reported = text.find(L"バックアップが正常に完了しました。") != std::wstring::npos;
    });
    Check(popupSeen, "the backup's popup was shown");
    Check(reported, "the backup reported its success");
    BackupList list = {};
    Check(FindNewestBackup(&list) == 1, "one backup set was made");

    // 5. The exit, the month's automatic backup due.
    g_privateSettings.lastAutoBackupDate = 0;
    SendMessageW(s_frame, WM_CLOSE, 0, 0);
    Check(RunMessageLoop() == 0, "the loop ended on the close");
    RunExitSequence();
    Shot("05-after-the-exit");

    const int sets = FindNewestBackup(&list);
    Check(sets == 2, "the exit made the month's backup beside the one of the menu");
    const std::vector<uint8_t> index = FileBytes(data + "\\DAY\\1001");
    for (int i = 0; i < sets; ++i) {
        const std::string set = BackupRoot() + "\\" + list.names[i];
        Note("backup %s", list.names[i]);
        Check(!index.empty() && FileBytes(set + "\\DAY\\1001") == index, "the backup holds the data folder's DAY\\1001");
        Check(!FileBytes(set + "\\BASEDATA\\stockinf.dat").empty(), "and its BASEDATA");
    }
    for (const char* table : tables) {
        char what[96];
        snprintf(what, sizeof what, "%s was saved in the data folder at the exit", table);
        Check(LastWriteTime(data + "\\" + table) != writtenBefore[table], what);
    }
    const Files elsewhereAfter = FilesOf(elsewhere);
    for (const auto& [name, bytes] : elsewhereAfter)
        if (!elsewhereBefore.count(name) || elsewhereBefore.at(name) != bytes) Note("written in the other folder: %s", name.c_str());
    Check(elsewhereAfter == elsewhereBefore, "nothing was written in the other folder");
    return Finish();
}
