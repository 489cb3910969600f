// velmora.exe on data folders that a user can break: every file read-only,
// a grp.dat cut in the middle, and a close of the main window while the
// first start still hides it behind its dialog and downloads.
//
//   velmora_gui_driver readonly <velmora.exe> <data folder> <output folder>
//       a folder the program ran in before, in which nothing can be written
//       any more (the calling script makes every file and folder of it
//       immutable): the start shows nothing, the close gives one message
//       naming each file it could not write and why, and no file changed
//   velmora_gui_driver cutgroups <velmora.exe> <data folder> <output folder>
//       a grp.dat cut short: one message naming it and where it was kept,
//       the main window, and the cut file kept beside the restored one
//   velmora_gui_driver outofstep <velmora.exe> <data folder> <output folder>
//       a stock.dat saved with newer values than the grp.dat beside it (every
//       ranking's key turned round): one message naming both and a ranking
//       sorted again, then the offer of the recalculation (declined), then
//       the main window
//   velmora_gui_driver firstclose <velmora.exe> <data folder> <output folder>
//       a folder without DAY\1001: WM_CLOSE to the hidden main window during
//       the data-source dialog, then again just after its OK; the program
//       ends each time
#include "GuiSupport_win.h"

#include "analysis/Groups.h"
#include "analysis/OperandValues.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include <windows.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using FolderFiles = std::map<std::string, std::vector<uint8_t>>;

constexpr DWORD kBoxWaitMs = 60000;
constexpr wchar_t kDataSourceTitle[] = L"\u30C7\u30FC\u30BF\u53D6\u5F97\u5148\u306E\u8A2D\u5B9A...";

// The message boxes of the process that are shown now.
std::vector<HWND> ShownBoxes(DWORD process)
{
    std::vector<HWND> boxes;
    for (HWND box : WindowsOf(process, L"#32770"))
        if (IsWindowVisible(box) && GetDlgItem(box, IDOK) && GetDlgItem(box, 0xFFFF)) boxes.push_back(box);
    return boxes;
}

// The first message box the process shows within the time, or null when
// none came or the process ended first.
HWND WaitForBox(const Program& program, DWORD timeoutMs)
{
    Clock::time_point start = Clock::now();
    while (SecondsSince(start) * 1000 < timeoutMs) {
        std::vector<HWND> boxes = ShownBoxes(program.process.dwProcessId);
        if (!boxes.empty()) return boxes.front();
        if (WaitForSingleObject(program.process.hProcess, 20) != WAIT_TIMEOUT) return nullptr;
    }
    return nullptr;
}

// The box painted through before the picture: its thread has handled what
// was queued for it, then its window and controls are painted at once.
void ShotOfBox(HWND box, const std::string& path)
{
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(box, WM_NULL, 0, 0, SMTO_BLOCK, 5000, &ignored);
    RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    SendMessageTimeoutW(box, WM_NULL, 0, 0, SMTO_BLOCK, 5000, &ignored);
    SaveScreenshot(path);
}

// The box shown, answered with the button, and gone.
void AnswerAndWaitGone(Program* program, HWND box, int button)
{
    PostMessageW(box, WM_COMMAND, button, 0);
    for (int tenth = 0; tenth < 100 && IsWindow(box) && IsWindowVisible(box); ++tenth)
        WaitForSingleObject(program->process.hProcess, 100);
}

// Every box the process shows until it ends (each answered with OK), with
// its text noted; the exit code, or -1 when it did not end in time.
int AnswerBoxesUntilEnd(Program* program, const std::string& out, const char* shotPrefix,
                        std::vector<std::wstring>* texts)
{
    Clock::time_point start = Clock::now();
    while (program->started && SecondsSince(start) * 1000 < kWaitMs) {
        if (WaitForSingleObject(program->process.hProcess, 20) != WAIT_TIMEOUT) break;
        for (HWND box : ShownBoxes(program->process.dwProcessId)) {
            texts->push_back(TextOfMessageBox(box));
            Note("message %s", Utf8(texts->back()).c_str());
            ShotOfBox(box, out + "\\" + shotPrefix + std::to_string(texts->size()) + ".bmp");
            // The box is gone before the next one is looked for.
            AnswerAndWaitGone(program, box, IDOK);
        }
    }
    return WaitForEnd(program, 10000);
}

bool Contains(const std::wstring& text, const wchar_t* part) { return text.find(part) != std::wstring::npos; }

// The first message box of the process and its text, noted; null and an
// empty text when none came.
HWND WaitForMessage(const Program& program, std::wstring* text)
{
    HWND box = WaitForBox(program, kWaitMs);
    Check(box != nullptr, "a message was shown");
    *text = box ? TextOfMessageBox(box) : std::wstring();
    Note("message %s", Utf8(*text).c_str());
    return box;
}

// The shown main window, with the check noBox that no message box is left
// over it. Null when it did not come; the program has then been given a
// moment to end.
HWND WaitForMainWindowAlone(Program* program, const char* noBox)
{
    HWND frame = WaitForMainWindow(program->process.dwProcessId, kWaitMs);
    Check(frame != nullptr, "the main window is shown");
    if (!frame) {
        WaitForEnd(program, 1000);
        return nullptr;
    }
    Check(ShownBoxes(program->process.dwProcessId).empty(), noBox);
    return frame;
}

}  // namespace

int RunReadOnly(int argc, char** argv)
{
    if (argc < 5 || !OpenResult(argv[4])) return 2;
    std::string exe = argv[2], data = argv[3], out = argv[4];
    for (const char* file : {"grp.dat", "tline.dat", "memo.dat", "stock.dat", "vlmra.dat", "vlmra_p2.dat"})
        Check(!FileBytes(data + "\\" + file).empty(), (std::string("the folder holds ") + file).c_str());
    FolderFiles before, after;
    CollectFiles(data, "", &before);

    Program program = Launch(exe, data);
    Check(program.started, "velmora.exe started");
    HWND frame = WaitForMainWindowAlone(&program, "the start shows no message");
    if (!frame) return Finish();
    ShotOfBox(frame, out + "\\01-main-window.bmp");

    Clock::time_point closing = Clock::now();
    Check(PostMessageW(frame, WM_CLOSE, 0, 0) != 0, "WM_CLOSE posted to the main window");
    std::vector<std::wstring> texts;
    const int code = AnswerBoxesUntilEnd(&program, out, "02-exit-message-", &texts);
    Note("shutdown-seconds %.2f", SecondsSince(closing));
    Check(code == 0, "the program ended with exit code 0");
    Check(texts.size() == 1, "the exit showed one message");
    const std::wstring text = texts.empty() ? std::wstring() : texts[0];
    for (const wchar_t* file : {L"grp.dat", L"tline.dat", L"memo.dat", L"stock.dat", L"vlmra.dat", L"vlmra_p2.dat"}) {
        std::string what = "the message names " + Utf8(file);
        Check(Contains(text, (std::wstring(L"\u30FB") + file + L"\uFF1A").c_str()), what.c_str());
    }
    Check(Contains(text, L"\u5931\u308F\u308C\u305F\u3082\u306E\u306F\u3042\u308A\u307E\u305B\u3093"),
          "it says that nothing was lost");
    Check(!Contains(text, L"|"), "no stray bar in it");
    CollectFiles(data, "", &after);
    for (const auto& [name, bytes] : after)
        if (!before.count(name) || before[name] != bytes) Note("changed or added: %s", name.c_str());
    Check(after == before, "no file of the folder was written, added or removed");
    return Finish();
}

int RunCutGroups(int argc, char** argv)
{
    if (argc < 5 || !OpenResult(argv[4])) return 2;
    std::string exe = argv[2], data = argv[3], out = argv[4];
    const std::vector<uint8_t> cut = FileBytes(data + "\\grp.dat");
    Check(!cut.empty() && cut.size() < sizeof(GroupTable), "the fixture's grp.dat is cut short");

    Program program = Launch(exe, data);
    Check(program.started, "velmora.exe started");
    std::wstring text;
    HWND box = WaitForMessage(program, &text);
    Check(Contains(text, L"(grp.dat)"), "it names grp.dat");
    Check(Contains(text, L"(BACKUP\\grp01.dat)"), "it names the backup the groups came from, as written");
    Check(Contains(text, L"grp_damaged_"), "it names the kept copy");
    if (box) {
        ShotOfBox(box, out + "\\01-message.bmp");
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
    HWND frame = WaitForMainWindowAlone(&program, "no second message follows");
    if (!frame) return Finish();
    ShotOfBox(frame, out + "\\02-main-window.bmp");
    CloseAndWait(frame, &program);

    FolderFiles after;
    CollectFiles(data, "", &after);
    int kept = 0;
    for (const auto& [name, bytes] : after)
        if (name.rfind("grp_damaged_", 0) == 0) {
            ++kept;
            Check(bytes == cut, "the kept copy holds the cut file as it was");
        }
    Check(kept == 1, "one kept copy lies in the data folder");
    Check(after["grp.dat"].size() == sizeof(GroupTable), "grp.dat is whole again");
    return Finish();
}

int RunTablesOutOfStep(int argc, char** argv)
{
    if (argc < 5 || !OpenResult(argv[4])) return 2;
    std::string exe = argv[2], data = argv[3], out = argv[4];
    // The values of the rankings' keys shuffled, as a later refresh leaves
    // them, with the settings saying that the values are current.
    std::vector<uint8_t> stocks = FileBytes(data + "\\stock.dat");
    Check(stocks.size() == sizeof(StockTable), "the folder holds a whole stock.dat");
    if (stocks.size() == sizeof(StockTable)) {
        StockTable* table = reinterpret_cast<StockTable*>(stocks.data());
        for (int i = 0; i < table->count; ++i)
            for (int item : {kItemCloseChange, kItemVolume, kItemTradingValue, kItemDeviation})
                table->records[i].operandValues[0][item] = (i * 7 + item) % table->count - table->count / 2.0;
        WriteFileBytes(data + "\\stock.dat", std::string(stocks.begin(), stocks.end()));
    }
    std::vector<uint8_t> settings = FileBytes(data + "\\vlmra.dat");
    Check(settings.size() >= sizeof(SettingsImage), "the folder holds a whole vlmra.dat");
    if (settings.size() >= sizeof(SettingsImage)) {
        SettingsImage* image = reinterpret_cast<SettingsImage*>(settings.data());
        XorBuffer(image, sizeof(SettingsImage), kSettingsXorKey);
        image->recalculationNeeded = 0;
        image->scenarioStale = 0;
        XorBuffer(image, sizeof(SettingsImage), kSettingsXorKey);
        WriteFileBytes(data + "\\vlmra.dat", std::string(settings.begin(), settings.end()));
    }

    Program program = Launch(exe, data);
    Check(program.started, "velmora.exe started");
    std::wstring text;
    HWND box = WaitForMessage(program, &text);
    Check(Contains(text, L"(stock.dat)") && Contains(text, L"(grp.dat)"), "it names stock.dat and grp.dat");
    Check(Contains(text, L"\u98DF\u3044\u9055\u3063\u3066"), "it says that they disagreed");
    Check(Contains(text, L"\u5024\u4E0A\u308A\u7387\u30E9\u30F3\u30AD\u30F3\u30B0"),
          "it names a ranking it sorted again");
    if (box) {
        ShotOfBox(box, out + "\\01-message.bmp");
        AnswerAndWaitGone(&program, box, IDOK);
    }
    HWND offer = WaitForBox(program, kWaitMs);
    Check(offer != nullptr && offer != box, "the recalculation is offered next");
    const std::wstring question = offer ? TextOfMessageBox(offer) : std::wstring();
    Note("offer %s", Utf8(question).c_str());
    Check(Contains(question, L"\u518D\u8A08\u7B97"), "it asks for the recalculation");
    if (offer) {
        ShotOfBox(offer, out + "\\02-offer.bmp");
        AnswerAndWaitGone(&program, offer, IDCANCEL);
    }
    HWND frame = WaitForMainWindowAlone(&program, "no third message follows");
    if (!frame) return Finish();
    ShotOfBox(frame, out + "\\03-main-window.bmp");
    CloseAndWait(frame, &program);
    return Finish();
}

// The hidden main window closed while the data-source dialog is open, or
// just after its OK while the first start's downloads run.
int RunFirstStartClose(int argc, char** argv)
{
    if (argc < 5 || !OpenResult(argv[4])) return 2;
    std::string exe = argv[2], data = argv[3], out = argv[4];
    for (bool afterOk : {false, true}) {
        const char* when = afterOk ? "after the dialog's OK" : "during the dialog";
        Note("close %s", when);
        Program program = Launch(exe, data);
        Check(program.started, "velmora.exe started");
        HWND dialog = HandWaitForDialog(kDataSourceTitle, 600, true);
        Check(dialog != nullptr, "the data-source dialog is shown");
        HWND frame = FindFrameWindow();
        Check(frame && !IsWindowVisible(frame), "the main window exists, hidden behind it");
        if (!dialog || !frame) {
            WaitForEnd(&program, 1000);
            continue;
        }
        ShotOfBox(dialog, out + (afterOk ? "\\03-dialog-again.bmp" : "\\01-dialog.bmp"));
        if (afterOk) PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        Clock::time_point closing = Clock::now();
        PostMessageW(frame, WM_CLOSE, 0, 0);
        std::vector<std::wstring> texts;
        const int code = AnswerBoxesUntilEnd(&program, out, afterOk ? "04-after-ok-" : "02-during-dialog-", &texts);
        Note("ended-after-seconds %.2f, messages %zu", SecondsSince(closing), texts.size());
        Check(code == 0, "the program ended with exit code 0");
        Check(FindFrameWindow() == nullptr, "no main window was left");
    }
    return Finish();
}

