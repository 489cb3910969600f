// Memos with real input: Ctrl+U on a pane, a double-click on the new memo,
// Japanese typed into the memo dialog and OK (memo.dat written), then a
// memo with its arrow, a selected one and one of size 5 photographed, Del
// and Ctrl+Z, and the exit's save.
#include "GuiSupport_win.h"

#include "app/ChartSlots.h"
#include "app/FrameState.h"
#include "app/FrameView.h"
#include "app/Frame_win.h"
#include "app/MessageLoop_win.h"
#include "app/PatternCommands.h"
#include "app/StockLists_win.h"
#include "chart/Memos.h"
#include "platform/Cp932_win.h"
#include "stockdb/StockTable.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr wchar_t kMemoDialogTitle[] = L"\u30E1\u30E2\u306E\u7DE8\u96C6";   // "メモの編集"
// "日本語のメモ", a new line, "２行目です": 24 bytes in code page 932.
constexpr wchar_t kTypedText[] = L"\u65E5\u672C\u8A9E\u306E\u30E1\u30E2\r\uFF12\u884C\u76EE\u3067\u3059";
constexpr wchar_t kStoredText[] = L"\u65E5\u672C\u8A9E\u306E\u30E1\u30E2\r\n\uFF12\u884C\u76EE\u3067\u3059";
constexpr int kCounterId = 33110;

// The chord in one batch of input (not the key pressed while the modifier
// is held, as PressChord does).
void PressChordAtOnce(WORD modifier, WORD key)
{
    SendChord(modifier, key);
    RunProgramUntilIdle();
}

// What the hand at the dialog saw; read by the driver after the dialog.
struct DialogVisit {
    std::wstring typed;
    std::atomic<bool> done{false};
    bool found = false;
    bool counterRed = false;
    std::wstring counterBefore;
    std::wstring counterAfter;
    std::wstring textShown;
};

// Any pixel of the counter in pure red.
bool CounterShowsRed(HWND counter)
{
    RECT rect = {};
    GetClientRect(counter, &rect);
    HDC dc = GetDC(counter);
    bool red = false;
    for (int y = 0; y < rect.bottom && !red; ++y)
        for (int x = 0; x < rect.right && !red; ++x) red = GetPixel(dc, x, y) == RGB(255, 0, 0);
    ReleaseDC(counter, dc);
    return red;
}

// The memo dialog runs its own message loop in the driver's thread, so a
// second thread types into it, photographs it and presses OK.
void HandleMemoDialog(DialogVisit* visit, std::string shot)
{
    HWND dialog = HandWaitForDialog(kMemoDialogTitle, kStepWaitMs / 100, true);
    visit->found = dialog != nullptr;
    if (dialog) {
        HandBringToFront(dialog);
        wchar_t text[256] = {};
        GetDlgItemTextW(dialog, kCounterId, text, 256);
        visit->counterBefore = text;
        // The old text is selected: typing replaces it.
        HandType(visit->typed.c_str());
        // A loaded machine takes its time over the keys: wait until the edit
        // holds them all (a CR becomes CR LF there), then for the counter.
        const int expected = static_cast<int>(visit->typed.size() + std::count(visit->typed.begin(), visit->typed.end(), L'\r'));
        HWND edit = GetDlgItem(dialog, 1197);
        HandWaitUntil([&] { return GetWindowTextLengthW(edit) >= expected; });
        HandSettled(dialog);
        GetDlgItemTextW(dialog, kCounterId, text, 256);
        visit->counterAfter = text;
        visit->counterRed = CounterShowsRed(GetDlgItem(dialog, kCounterId));
        std::vector<wchar_t> shown(4096);
        GetDlgItemTextW(dialog, 1197, shown.data(), static_cast<int>(shown.size()));
        visit->textShown = shown.data();
        SaveScreenshot(shot);
        PostMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
        HandWaitGone(dialog);
    }
    visit->done = true;
}

const MemoRecord& MemoAt(int index) { return MemoRecords(g_memoTable)[index]; }

POINT BoxCentre(HWND frame, const MemoRecord& memo)
{
    return ClientPoint(frame, (memo.box.left + memo.box.right) / 2, (memo.box.top + memo.box.bottom) / 2);
}

void DoubleClickAt(POINT screen)
{
    HWND target = WindowFromPoint(screen);
    POINT client = screen;
    ScreenToClient(target, &client);
    const LPARAM where = MAKELPARAM(client.x, client.y);
    PostMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, where);
    PostMessageW(target, WM_LBUTTONUP, 0, where);
    PostMessageW(target, WM_LBUTTONDBLCLK, MK_LBUTTON, where);
    PostMessageW(target, WM_LBUTTONUP, 0, where);
}

void Repaint(HWND frame)
{
    RedrawAllCharts();
    PaintedNow(frame);
    RunProgramUntilIdle();
}

}  // namespace

int RunMemo(int argc, char** argv)
{
    if (argc < 4 || !OpenResult(argv[3])) return 2;
    const std::string out = argv[3];
    HWND frame = StartProgramPlaced(argv[2]);
    if (!frame) return Finish();
    Check(g_memoTable && g_memoTable->count == 0, "a folder without memo.dat starts with no memos");
    FillDriverGroups();
    SetUpPatterns(g_stockTable->records[5].info.code);
    SwitchScreenPattern(0, 1);
    BringToFront(frame);

    // Ctrl+U on the candle pane: the new memo in the middle of it.
    ClickAt(CentreOf(frame, SlotView(0)->layout.panes[0].plotRect));
    Check(g_frame.selectedSlot == 0 && g_frame.selectedPane == 0, "a click selected the chart's candle pane");
    PressChordAtOnce(VK_CONTROL, 'U');
    Check(g_memoTable->count == 1, "Ctrl+U made a memo");
    if (g_memoTable->count != 1) return Finish();
    Note("new memo text %s", Utf8(WideFromCp932(MemoAt(0).text)).c_str());
    Check(WideFromCp932(MemoAt(0).text) == L"\u25CF\u25CF\u25CF\u65B0\u898F\u30E1\u30E2\u25CF\u25CF\u25CF",
          "it reads ●●●新規メモ●●●");
    Check(MemoAt(0).selected == 1 && MemoAt(0).arrowHidden == 1, "it is selected, without an arrow");
    Check(MemoAt(0).code == CurrentSlot(0).code && MemoAt(0).paneKind == 0, "it belongs to the chart's stock and pane");
    ShotAfterRedraw(out, "01-new-memo.bmp", frame);

    // A double-click on it opens the dialog; Japanese is typed and OK pressed.
    DialogVisit visit;
    visit.typed = kTypedText;
    std::thread hand(HandleMemoDialog, &visit, out + "\\02-memo-dialog.bmp");
    DoubleClickAt(BoxCentre(frame, MemoAt(0)));
    RunProgramUntil([&] { return visit.done.load(); }, 2 * kStepWaitMs);
    hand.join();
    RunProgramUntilIdle();
    Check(visit.found, "the double-click opened the memo dialog");
    Note("counter before: %s", Utf8(visit.counterBefore).c_str());
    Note("counter after: %s", Utf8(visit.counterAfter).c_str());
    Check(visit.counterBefore.find(L"20 bytes") != std::wstring::npos, "the counter counted the new memo's 20 bytes");
    Check(visit.counterAfter.find(L"24 bytes") != std::wstring::npos &&
              visit.counterAfter.find(L"487 bytes") != std::wstring::npos,
          "the counter counts the typed text's code page 932 bytes");
    Check(visit.textShown == kStoredText, "the typed Japanese stands in the edit");
    Check(!visit.counterRed, "the counter is black while the text fits");
    Check(WideFromCp932(MemoAt(0).text) == kStoredText, "OK stored the typed text");
    const std::vector<uint8_t> saved = FileBytes(std::string(argv[2]) + "\\memo.dat");
    Note("memo.dat %d bytes", static_cast<int>(saved.size()));
    Check(saved.size() == 672, "OK wrote memo.dat: 32 + 640 bytes");
    if (saved.size() == 672) {
        const std::string expected = Cp932FromWide(kStoredText);
        Check(memcmp(saved.data() + 32 + 48, expected.c_str(), expected.size() + 1) == 0,
              "memo.dat holds the text in code page 932");
    }

    // 256 two-byte characters: one byte too many; the counter turns red and
    // OK keeps 255 of them (no half character).
    DialogVisit tooLong;
    tooLong.typed = std::wstring(256, L'\u3042');   // "あ"
    std::thread longHand(HandleMemoDialog, &tooLong, out + "\\02b-too-long.bmp");
    PostMessageW(frame, WM_COMMAND, 33003, 0);
    RunProgramUntil([&] { return tooLong.done.load(); }, 2 * kStepWaitMs);
    longHand.join();
    RunProgramUntilIdle();
    Note("counter of 512 bytes: %s", Utf8(tooLong.counterAfter).c_str());
    Check(tooLong.found && tooLong.counterAfter.find(L"-1 bytes") != std::wstring::npos, "the counter shows -1 left");
    Check(tooLong.counterRed, "and turns red");
    Check(strlen(MemoAt(0).text) == 510, "OK stored 255 of the 256 characters");
    const std::vector<uint8_t> cut = FileBytes(std::string(argv[2]) + "\\memo.dat");
    Check(cut.size() == 672 && cut[32 + 48 + 510] == 0, "and wrote them to memo.dat");
    // The short text back, and drawn, so that the arrow's re-anchoring
    // below starts from its box.
    snprintf(MemoRecords(g_memoTable)[0].text, kMemoTextBytes, "%s", Cp932FromWide(kStoredText).c_str());
    Repaint(frame);

    // Its arrow shown (from the memo pop-up's command) and its box moved
    // off the anchor, as a drag would leave it.
    PostMessageW(frame, WM_COMMAND, 33028, 0);
    RunProgramUntilIdle();
    Check(MemoAt(0).arrowHidden == 0, "the arrow command showed the arrow");
    MemoRecords(g_memoTable)[0].boxOffsetX = 60;
    MemoRecords(g_memoTable)[0].boxOffsetY = -90;
    // A second memo, left selected, and a third at custom size 5.
    PressChordAtOnce(VK_CONTROL, 'U');
    MemoRecords(g_memoTable)[1].boxOffsetX = -200;
    MemoRecords(g_memoTable)[1].boxOffsetY = 40;
    PressChordAtOnce(VK_CONTROL, 'U');
    Check(g_memoTable->count == 3, "two more memos were made");
    PostMessageW(frame, WM_COMMAND, 33103, 0);
    RunProgramUntilIdle();
    MemoRecord& small = MemoRecords(g_memoTable)[2];
    Check(small.customSize == 1 && small.preset == 0, "the first custom size applies to the selected memo");
    small.size[0] = 5;
    small.boxOffsetX = 150;
    small.boxOffsetY = 60;
    snprintf(small.text, sizeof small.text, "size 5");
    SelectMemo(1);
    RedrawAllCharts();
    ShotAfterRedraw(out, "03-arrow-selected-size5.bmp", frame);

    // Del removes the selected memo, Ctrl+Z brings it back, selected.
    const std::string secondText = MemoAt(1).text;
    BringToFront(frame);
    SetFocus(frame);
    RunProgramUntil([&] { return GetFocus() == frame; });
    PressKey(VK_DELETE);
    Check(g_memoTable->count == 2, "Del removed the selected memo");
    Check(HasMemoUndo(), "it can be undone");
    ShotAfterRedraw(out, "04-deleted.bmp", frame);
    PressChordAtOnce(VK_CONTROL, 'Z');
    Check(g_memoTable->count == 3 && secondText == MemoAt(2).text && MemoAt(2).selected == 1,
          "Ctrl+Z restored it at the end, selected");
    SelectMemo(2);
    PressChordAtOnce(VK_CONTROL, 'X');
    Check(g_memoTable->count == 2, "Ctrl+X removed it too");

    SendMessageW(frame, WM_CLOSE, 0, 0);
    Check(RunMessageLoop() == 0, "the loop ended on the close");
    RunExitSequence();
    const std::vector<uint8_t> atExit = FileBytes(std::string(argv[2]) + "\\memo.dat");
    Check(atExit.size() == 32 + 2 * 640, "the exit saved both memos");
    Check(FileBytes(std::string(argv[2]) + "\\BACKUP\\memo01.dat") == atExit, "and rotated the backups");
    return Finish();
}
