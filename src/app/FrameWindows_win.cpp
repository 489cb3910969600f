// The frame's window handles and what every part of the program asks of
// the frame's bars and menus: the class name, the close, the title and the
// pattern menu's names, the toolbar's buttons, the status bar's parts, the
// menus' refresh, the keys' state, the clipboard and the slots of children.
#include "app/FrameWindows_win.h"

#include "app/ChartSlots.h"
#include "app/FrameCommands.h"
#include "app/FrameLayout.h"
#include "app/FrameWindowTexts.h"
#include "online/HistoryFeed.h"
#include "online/OnlineLinks.h"
#include "platform/Cp932_win.h"
#include "platform/ProgressWindow.h"
#include "platform/Ui.h"
#include "simulator/BacktestRun_win.h"
#include "stockdb/SettingsImage.h"

#include "../../resources/ResourceIds.h"

#include <commctrl.h>

#include <cstdio>
#include <iterator>

// Being static, it starts zeroed, so the null tests below hold before the windows are made.
FrameWindows g_frameWindows;

namespace {

constexpr int kClassNameChars = 101;
// Counted from zero, as GetSubMenu does: the third entry of the menu bar. A menu inserted before
// it shifts this number.
constexpr int kPatternNamesMenuPosition = 2;

wchar_t s_className[kClassNameChars];
// Set when the frame's own close closed the sheets, until the loop takes it.
bool s_closedForQuit = false;
// The menus' refresh of the frame (installed when the frame is made).
void (*s_menuUpdater)() = nullptr;

HWND MainFrame() { return static_cast<HWND>(GetMainWindowRef()); }

}  // namespace

const wchar_t* FrameClassName()
{
    // Loaded on the first call and kept. A failed load leaves the text empty, so the next call
    // tries again.
    if (!s_className[0] && LoadStringW(GetModuleHandleW(nullptr), IDS_FRAME_CLASS, s_className, kClassNameChars) <= 0) s_className[0] = 0;
    return s_className;
}

// The stored handle is given out only while a main window is registered; otherwise callers get
// null.
HWND FrameSearchBox() { return MainFrame() ? g_frameWindows.searchBox : nullptr; }

bool HandleFrameCloseRequest(HWND frame, SheetCloser closeSheets)
{
    // A running back-test fills a hidden sheet that closing would destroy.
    if (IsBacktestRunning()) {
        BeepRefusal();
        return false;
    }
    // The sheets can refuse to close; the frame then stays and the quit flag is untouched.
    if (!closeSheets()) return false;
    // Set before DestroyWindow, which sends its messages before it returns, so code run by them
    // already finds the flag.
    s_closedForQuit = true;
    // Work that shows the progress window (the first start's downloads)
    // stops at its next test of Cancel rather than run on without a window.
    if (IsProgressWindowOpen()) OnProgressButton(kProgressCancelButton);
    DestroyWindow(frame);
    return true;
}

bool TakeFrameClosedForQuit()
{
    // Reading clears the flag, so one close is reported once.
    bool closed = s_closedForQuit;
    s_closedForQuit = false;
    return closed;
}

void SetFrameMenuUpdater(void (*updater)()) { s_menuUpdater = updater; }

void UpdateMenus()
{
    // Does nothing until an updater has been installed.
    if (s_menuUpdater) s_menuUpdater();
}

void SetFrameTitle()
{
    if (!g_frameWindows.frame) return;
    char title[128];
    FormatFrameTitle(title, sizeof title);
    // The title is built as CP932 bytes and widened here for the Unicode call.
    SetWindowTextW(g_frameWindows.frame, WideFromCp932(title).c_str());
}

void UpdatePatternMenuNames()
{
    // Either handle can be null, without a frame or without a menu, and the update is then
    // skipped.
    HMENU mainMenu = g_frameWindows.frame ? GetMenu(g_frameWindows.frame) : nullptr;
    HMENU patterns = mainMenu ? GetSubMenu(mainMenu, kPatternNamesMenuPosition) : nullptr;
    if (!patterns) return;
    for (int index = 0; index < kScreenPatterns; ++index) {
        char name[kPatternNameBytes], text[64];
        // Bounded by the buffer, so a stored name that fills it is cut to leave room for the
        // terminating zero.
        snprintf(name, sizeof name, "%s", g_settings.screenPatterns[index].name);
        snprintf(text, sizeof text, kTextPatternMenuName, name, index + 1);
        // Found by command, not by position, and given the same id again, so the item keeps its
        // command. Index 0 has the id ID_PATTERN_FIRST but is numbered 1 in its text.
        ModifyMenuW(patterns, ID_PATTERN_FIRST + index, MF_BYCOMMAND | MF_STRING, ID_PATTERN_FIRST + index,
                    WideFromCp932(text).c_str());
    }
}

void UpdateToolbarButtons()
{
    HWND toolbar = g_frameWindows.toolbar;
    if (!toolbar) return;
    const ScreenPattern& pattern = CurrentScreenPattern();
    auto apply = [&](int command) {
        const ToolbarButtonState state =
            ToolbarStateOf(command, pattern, g_settings.currentPattern, g_frame.selectedSlot, IsTimeBackModeOn());
        // Both messages read their flag from the low word of the last parameter, which MAKELONG
        // fills.
        SendMessageW(toolbar, TB_ENABLEBUTTON, command, MAKELONG(state.enabled, 0));
        SendMessageW(toolbar, TB_CHECKBUTTON, command, MAKELONG(state.checked, 0));
    };
    // Relies on the pattern commands having consecutive ids from first to last.
    for (int command = ID_PATTERN_FIRST; command <= ID_PATTERN_LAST; ++command) apply(command);
    for (int command : {ID_FILE_DOWNLOAD_PRICES, ID_CHART_ADD, ID_CHART_DELETE}) apply(command);
    for (int command : kPaneKindCommands) apply(command);
}

void LayoutStatusBarParts()
{
    HWND status = g_frameWindows.statusBar;
    if (!status) return;
    HDC dc = GetDC(status);
    // Text is measured with the font selected in the DC, so the status bar's own font goes in
    // first; a fresh DC would measure with the system font.
    HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(status, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    SIZE longest = {};
    // A sample with wide numbers, whose measured width is handed on as the room for such a status
    // text. The length passed below leaves out the terminating zero.
    const wchar_t kLongestStatus[] = L"TS受信中(600秒)：999999／API：999999回";
    GetTextExtentPoint32W(dc, kLongestStatus, static_cast<int>(std::size(kLongestStatus) - 1), &longest);
    SelectObject(dc, previous);
    ReleaseDC(status, dc);
    RECT client = {};
    // The width comes from the frame's client area, not from the status bar's.
    GetClientRect(g_frameWindows.frame, &client);
    int32_t edges[4];
    StatusBarPartEdges(8 * metrics.tmMaxCharWidth, longest.cx, client.right, IsAutoHistoryFetchRunning(), edges);
    int parts[4] = {edges[0], edges[1], edges[2], edges[3]};
    SendMessageW(status, SB_SETPARTS, 4, reinterpret_cast<LPARAM>(parts));
}

void AutoSizeToolbar()
{
    if (g_frameWindows.toolbar) SendMessageW(g_frameWindows.toolbar, TB_AUTOSIZE, 0, 0);
}

void ResizeFrame(int width, int height)
{
    HWND frame = g_frameWindows.frame;
    if (!frame) return;
    // A minimised or maximised window is restored first, so that the new size applies to its
    // normal state.
    if (IsIconic(frame) || IsZoomed(frame)) ShowWindow(frame, SW_RESTORE);
    // SWP_NOMOVE makes the two zeros for the position count for nothing.
    SetWindowPos(frame, HWND_TOP, 0, 0, width, height, SWP_NOMOVE | SWP_SHOWWINDOW);
    SetForegroundWindow(frame);
}

// The high bit of the returned short means that the key is down, which makes the value negative.
bool IsCtrlDown() { return GetKeyState(VK_CONTROL) < 0; }
bool IsShiftDown() { return GetKeyState(VK_SHIFT) < 0; }

bool IsLeftButtonDown()
{
    // GetAsyncKeyState reports the physical buttons, so with swapped buttons the user's left one
    // is VK_RBUTTON.
    return GetAsyncKeyState(GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON) < 0;
}

bool IsRightButtonDown()
{
    return GetAsyncKeyState(GetSystemMetrics(SM_SWAPBUTTON) ? VK_LBUTTON : VK_RBUTTON) < 0;
}

void PutClipboardText(HGLOBAL textBlock)
{
    HWND owner = g_frameWindows.frame;
    if (!OpenClipboard(owner)) ShowErrorCodeBox(owner, static_cast<int32_t>(GetLastError()));
    // Emptying also makes the frame the clipboard's owner, which has to happen before data is set.
    if (!EmptyClipboard()) ShowErrorCodeBox(owner, static_cast<int32_t>(GetLastError()));
    // Once this succeeds the block belongs to the system, and the caller must neither free nor
    // change it.
    if (!SetClipboardData(CF_TEXT, textBlock)) ShowErrorCodeBox(owner, static_cast<int32_t>(GetLastError()));
    if (!CloseClipboard()) ShowErrorCodeBox(owner, static_cast<int32_t>(GetLastError()));
}

int SlotOfScrollBar(HWND window)
{
    // A null window gives -1: slots without a control may hold null too and would otherwise match
    // it. The two lookups below keep the same rule.
    for (int slot = 0; slot < kChartSlots; ++slot)
        if (window && g_frameWindows.scrollBars[slot] == window) return slot;
    return -1;
}

int SlotOfGroupCombo(HWND window)
{
    for (int slot = 0; slot < kChartSlots; ++slot)
        if (window && g_frameWindows.groupCombos[slot] == window) return slot;
    return -1;
}

int SlotOfStockList(HWND window)
{
    for (int slot = 0; slot < kChartSlots; ++slot)
        if (window && g_frameWindows.stockLists[slot] == window) return slot;
    return -1;
}
