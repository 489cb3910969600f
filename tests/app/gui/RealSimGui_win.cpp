// The real-trading simulator with real input: a fixture sheet of buy
// trades dropped on the main window, F2 running Sim-1 into its grid with
// the parameter line in the status bar, a row click, Page Down, Ctrl+P's
// dialog refusing a start capital of 5000 (the field corrected to 10000)
// and an interest of 0, "←戻る" wrapping to Sim-10 and "次へ→" back,
// "更新" switching Sim-1 to the cash account, a close of the sheet refused
// while the dialog is open, and F1 back to all trades.
// Screenshots show the margin and the cash simulator.
#include "GuiSupport_win.h"

#include "chart/SharedGdi_win.h"
#include "platform/Cp932_win.h"
#include "platform/ProgressWindow_win.h"
#include "../../../resources/ResourceIds.h"
#include "simulator/RealSim.h"
#include "simulator/RealSimGrid.h"
#include "simulator/RealSimGridTexts.h"
#include "simulator/SimSheetFile.h"
#include "simulator/SimSheetWindow_win.h"
#include "stockdb/StockTable.h"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kTrades = 24;

std::string WriteFixture(const std::string& folder)
{
    SimSheet* sheet = static_cast<SimSheet*>(calloc(1, sizeof(SimSheet)));
    if (!sheet) return std::string();
    InitSimSheet(sheet, 300000);
    sheet->itemsPerTimeframe = kItemsPerTimeframe;
    sheet->scenario.side = 1;
    sheet->scenario.closeDays = 5;
    sheet->scenario.stopLossPercent = 5;   // "返済:5%で損切り", the longest kind
    for (int c = 0; c < kValueColumns; ++c) snprintf(sheet->conditionColumnNames[c], kValueColumnNameBytes, "V%d", c);
    const int stocks = std::max(g_stockTable->count, 1);
    for (int i = 0; i < kTrades; ++i) {
        TradeRecord& trade = sheet->trades[i];
        trade.code = g_stockTable->records[i % std::min(stocks, 5)].info.code;
        trade.side = 1;
        trade.entryDate = PackDate(2025, 3, 3 + i % 20);
        trade.exitDate = PackDate(2025, 3 + i % 3, 10 + i % 15);
        trade.entryPrice = 500 + 37 * i;
        trade.exitPrice = trade.entryPrice + ((i * 53) % 41 - 20) * 3;
        trade.shares = 100;
        trade.exitReason = static_cast<int16_t>(-(1 + i % 6));
        for (int v = 0; v < kValueColumns; ++v) trade.conditionValues[v] = (i * 13 + v * 7) % 90;
    }
    sheet->tradeCount = kTrades;
    const std::string path = folder + "\\realsim.tsx";
    const int32_t error = WriteSimSheetFile(path.c_str(), *sheet);
    free(sheet);
    return error ? std::string() : path;
}

std::string StatusText(HWND statusBar)
{
    wchar_t text[1024] = {};
    SendMessageW(statusBar, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text));
    return Cp932FromWide(text);
}

std::string ParamLine(const SimSheetView& view, int index)
{
    char line[kRealLineTextBytes];
    FormatRealSimParamLine(*view.sheet, view.realSim, index, line, sizeof line);
    return line;
}

// A visible dialog of the thread other than skip.
HWND DialogOf(DWORD thread, HWND skip)
{
    struct Search {
        HWND skip;
        HWND found;
    } search = {skip, nullptr};
    EnumThreadWindows(
        thread,
        [](HWND window, LPARAM context) -> BOOL {
            auto* s = reinterpret_cast<Search*>(context);
            wchar_t className[32] = {};
            GetClassNameW(window, className, 32);
            if (window != s->skip && wcscmp(className, L"#32770") == 0 && IsWindowVisible(window)) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitDialog(DWORD thread, HWND skip)
{
    HWND found = nullptr;
    HandWaitUntil([&] { return (found = DialogOf(thread, skip)) != nullptr; });
    return found;
}

// What the hand saw in the dialog.
struct DialogHand {
    DWORD thread = 0;
    HWND sheetWindow = nullptr;
    std::atomic<bool> done{false};
    bool opened = false;
    std::wstring caption;
    std::wstring refusal;
    std::wstring capitalAfter;
    std::wstring interestAfter;
    int afterBack = 0, afterNext = 0;
    bool rateHiddenForCash = false;
    bool sheetStayed = false;
};

// The button's click posted; back once the dialog's thread has handled it.
void Click(HWND dialog, int id)
{
    PostMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
    HandSettled(dialog);
}

int ShownView(const DialogHand* hand) { return FindSimSheetView(hand->sheetWindow)->sheet->shownView; }

// A simulator's run pumps messages under its progress window: a click
// posted meanwhile would be handled inside the run. Its end is waited for.
bool RunEnded() { return GetProgressWindowHandle() == nullptr; }

// The page's run has ended and the dialog has shown the page's fields,
// which it does after the run: a field typed before would be overwritten.
// The sheet shows the page before its run starts, so the view and the run
// alone can be seen together before the run; the caption names the page's
// simulator only once the dialog has filled the page.
bool CaptionNamesPage(HWND dialog, int page)
{
    wchar_t caption[96] = {};
    InternalGetWindowText(dialog, caption, 96);
    return wcsstr(caption, (L"( Sim-" + std::to_wstring(page) + L" ").c_str()) != nullptr;
}

void WaitForPage(HWND dialog, const DialogHand* hand, int page)
{
    HandWaitUntil([&] { return ShownView(hand) == page && RunEnded() && CaptionNamesPage(dialog, page); });
    HandSettled(dialog);
}

std::wstring Field(HWND dialog, int id)
{
    wchar_t text[64] = {};
    SendMessageW(GetDlgItem(dialog, id), WM_GETTEXT, 64, reinterpret_cast<LPARAM>(text));
    return text;
}

// Clicks OK and answers the refusal's message box; its text.
std::wstring Refused(HWND dialog, DWORD thread)
{
    Click(dialog, IDOK);
    HWND box = WaitDialog(thread, dialog);
    if (!box) return std::wstring();
    HandSettled(box);
    const std::wstring text = TextOfMessageBox(box);
    PostMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    HandExpect([&] { return !IsWindow(box); }, "OK closes the refusal");
    return text;
}

void DriveDialog(DialogHand* hand)
{
    HWND dialog = WaitDialog(hand->thread, nullptr);
    hand->opened = dialog != nullptr;
    if (!dialog) {
        hand->done = true;
        return;
    }
    HandSettled(dialog);
    wchar_t caption[128] = {};
    SendMessageW(dialog, WM_GETTEXT, 128, reinterpret_cast<LPARAM>(caption));
    hand->caption = caption;
    SendMessageW(GetDlgItem(dialog, IDC_REAL_CAPITAL), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"5000"));
    hand->refusal = Refused(dialog, hand->thread);
    hand->capitalAfter = Field(dialog, IDC_REAL_CAPITAL);
    SendMessageW(GetDlgItem(dialog, IDC_REAL_INTEREST), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"0"));
    Refused(dialog, hand->thread);
    hand->interestAfter = Field(dialog, IDC_REAL_INTEREST);
    SendMessageW(GetDlgItem(dialog, IDC_REAL_INTEREST), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"2.6"));
    Click(dialog, IDC_REAL_BACK);
    WaitForPage(dialog, hand, 10);
    hand->afterBack = ShownView(hand);
    Click(dialog, IDC_REAL_NEXT);
    WaitForPage(dialog, hand, 1);
    hand->afterNext = ShownView(hand);
    SendMessageW(GetDlgItem(dialog, IDC_REAL_CAPITAL), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"2000000"));
    Click(dialog, IDC_REAL_CASH);
    HandWaitUntil([&] { return !IsWindowVisible(GetDlgItem(dialog, IDC_REAL_INTEREST)); });
    hand->rateHiddenForCash = !IsWindowVisible(GetDlgItem(dialog, IDC_REAL_INTEREST));
    Click(dialog, IDC_REAL_UPDATE);
    SimSheetView* view = FindSimSheetView(hand->sheetWindow);
    HandExpect(
        [&] {
            return RunEnded() && view->sheet->realSim[0].cashAccount == 1 && view->realSim->simulatorNumber == 1 &&
                   view->realSim->cashAccount == 1 && view->realSim->rows[0].capacity == 2000000;
        },
        "更新 runs Sim-1 again as a cash account");
    // The sheet under the dialog refuses to close.
    PostMessageW(hand->sheetWindow, WM_CLOSE, 0, 0);
    HandSettled(hand->sheetWindow);
    hand->sheetStayed = IsWindow(hand->sheetWindow) && IsWindow(dialog);
    Click(dialog, IDOK);
    HandExpect([&] { return !IsWindow(dialog); }, "OK closes the parameter dialog");
    hand->done = true;
}

// Every text of the grid fits its column in the grid's own font, with the
// cell's margins: nothing shows half a glyph.
bool TextsFitTheirColumns(const SimSheetView& view)
{
    HDC dc = GetDC(view.simulatorView);
    HGDIOBJ old = SelectObject(dc, g_sharedGdi.uiFont ? g_sharedGdi.uiFont : GetStockObject(DEFAULT_GUI_FONT));
    bool fit = true;
    for (int c = 0; c < kRealColumns && fit; ++c) {
        for (int row = 0; row < view.realSim->rowCount && fit; ++row) {
            char text[kRealCellTextBytes];
            FormatRealSimCell(*view.sheet, *view.realSim, c, row, text, sizeof text);
            fit = MeasureWithDc(text, static_cast<int>(strlen(text)), dc) + 6 <= view.sheet->realColumnWidths[c];
            if (!fit) Note("column %d row %d: '%s' does not fit %d", c, row, text, view.sheet->realColumnWidths[c]);
        }
    }
    SelectObject(dc, old);
    ReleaseDC(view.simulatorView, dc);
    return fit;
}

}  // namespace

int RunRealSim(int argc, char** argv)
{
    if (argc < 4 || !OpenResult(argv[3])) return 2;
    const std::string out = argv[3];
    HWND window = OpenDroppedSheetHere(argv[2], WriteFixture);
    if (!window) return Finish();
    SimSheetView* view = FindSimSheetView(window);
    SetWindowPos(window, HWND_TOP, 30, 40, 1180, 620, SWP_SHOWWINDOW);
    BringToFrontHere(window);

    // F2: Sim-1 runs into its grid; the status bar shows its parameters.
    const RealSimBuffer& buffer = *view->realSim;
    PressKey(VK_F2);
    RunProgramUntil([&] { return view->sheet->shownView == 1 && buffer.simulatorNumber == 1 && buffer.rowCount > 20; });
    Note("Sim-1: %d rows, %d shortages, final %.0f", buffer.rowCount, buffer.shortageCount, buffer.finalValuation);
    Check(view->sheet->shownView == 1 && buffer.simulatorNumber == 1 && buffer.rowCount > 20,
          "F2 runs Sim-1 into the buffer");
    Check(IsWindowVisible(view->simulatorView) && !IsWindowVisible(view->tradeGrid), "the real grid replaces the trades");
    Check(buffer.rows[0].kind == kRealRowDayStart && buffer.cashAccount == 0, "it starts with a day start in the margin account");
    Check(StatusText(view->statusBar) == ParamLine(*view, 0), "the status bar holds Sim-1's parameter line");
    Check(TextsFitTheirColumns(*view), "every text of the grid fits its column");
    ShotAfterRedraw(out, "01-margin.bmp", window);

    // A click on the second row selects it; Page Down scrolls.
    const int h = view->sheet->rowHeight;
    ClickAt(ClientPoint(view->simulatorView, 30, h + 2 + h + h / 2));
    Check(buffer.rows[1].selected == 1 && view->sheet->anchorRow == 1, "a click selects the row under it");
    PressKey(VK_NEXT);
    RunProgramUntil([&] { return GetScrollPos(view->simulatorView, SB_VERT) > 0; });
    Check(GetScrollPos(view->simulatorView, SB_VERT) > 0, "Page Down scrolls the grid");

    // Ctrl+P: refusals, the wrap of the pages, the cash account stored with "更新".
    DialogHand hand;
    hand.thread = GetCurrentThreadId();
    hand.sheetWindow = window;
    std::thread helper(DriveDialog, &hand);
    // The dialog's loop runs inside the key's handling, until the hand closes it.
    PressChordUntilIdle(VK_CONTROL, 'P');
    RunProgramBesideHand([&] { return hand.done.load(); });
    helper.join();
    Note("caption: %s; refusal: %s", Utf8(hand.caption).c_str(), Utf8(hand.refusal).c_str());
    Check(hand.opened, "Ctrl+P opens the parameter dialog");
    Check(hand.caption.find(L"Sim-1") != std::wstring::npos, "captioned with Sim-1");
    Check(Cp932FromWide(hand.refusal.c_str()) == kTextRealParamsRefused, "a capital of 5000 is refused");
    Check(hand.capitalAfter == L"10000", "and the field corrected to 10000");
    Check(hand.interestAfter == L"0.0", "an interest of 0 is refused and shows 0.0");
    Check(hand.afterBack == 10 && hand.afterNext == 1, "back from Sim-1 wraps to Sim-10, next returns to Sim-1");
    Check(hand.rateHiddenForCash, "the cash account hides the rates");
    Check(hand.sheetStayed && IsWindow(window), "the sheet under the open dialog refuses to close");
    const RealSimParams& stored = view->sheet->realSim[0];
    Check(stored.cashAccount == 1 && stored.startCapital == 2000000 && view->sheet->modified == 1,
          "更新 stores the cash account and marks the sheet");
    Check(buffer.simulatorNumber == 1 && buffer.cashAccount == 1 && buffer.rows[0].capacity == 2000000,
          "and Sim-1 ran again as a cash account");
    Check(StatusText(view->statusBar) == ParamLine(*view, 0), "the status line follows");
    ShotAfterRedraw(out, "02-cash.bmp", window);

    PressKey(VK_F1);
    RunProgramUntil([&] { return view->sheet->shownView == 0 && IsWindowVisible(view->tradeGrid); });
    Check(view->sheet->shownView == 0 && IsWindowVisible(view->tradeGrid), "F1 shows all trades again");
    return Finish();
}
