// The windows of the spreadsheet link and its automatic orders: the status
// window (template 1525, modeless), the on/off switch (1529), the kind
// dialog (232) and the watched-group settings (217). Each procedure moves
// values between its controls and the settings; the work is portable.
#include "online/AutoOrderWindow.h"

#include "online/RssLink.h"
#include "online/RssLinkTexts.h"
#include "online/RssOrders.h"
#include "online/RssReceive.h"

#include "analysis/Groups.h"
#include "analysis/TrendLineTable.h"
#include "chart/TrendLines.h"
#include "platform/Cp932_win.h"
#include "platform/Ui.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"
#include "../../resources/ResourceIds.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Pixels kept free between the controls and the window's right and bottom edges, and between the
// TEST button and the check box.
constexpr int kEdgeGap = 7;
constexpr int kDetailGap = 3;
// The list gets 233/403 of the client width: 806 pixels give 806 * 233 / 403 = 466. Multiplying
// before dividing keeps the integer division from losing the share.
constexpr int kListWidthShare = 233;
constexpr int kTemplateWidth = 403;
constexpr uint32_t kDefaultSecondButton = 0x100;   // MB_DEFBUTTON2
constexpr int32_t kTestPriceBelowClose = 200;
// Lies above the group indices, so ListItemOfChoice turns it into item 0, the entry for the
// current group.
constexpr uint16_t kTopChartGroup = 65535;
// Upper limit of the stocks entry; it also keeps the value within the uint8_t it is stored in.
constexpr int kMaxGroupStocksChoice = 50;

// Set from WM_INITDIALOG until WM_DESTROY. Null means closed, and the functions that the link
// calls return early on it.
HWND s_window = nullptr;
// The size the template gives the window, measured at its first opening. x == 0 means not yet
// measured.
POINT s_minimumSize = {0, 0};
bool s_switchOpen = false;

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

void SetItemText(HWND dialog, int id, const char* text) { SetDlgItemTextW(dialog, id, WideFromCp932(text).c_str()); }

// Setting both ends of the selection to the text length puts the caret after the last character
// without marking anything; EM_SCROLLCARET then brings it into view.
void ScrollToEnd(HWND edit)
{
    const int length = GetWindowTextLengthW(edit);
    SendMessageW(edit, EM_SETSEL, length, length);
    SendMessageW(edit, EM_SCROLLCARET, 0, 0);
}

RECT WorkArea()
{
    // Stays in force when the system call fails, so callers get a usable area either way.
    RECT area = {0, 0, 1024, 768};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

RECT ChildRect(HWND dialog, int id)
{
    RECT rect = {};
    HWND child = GetDlgItem(dialog, id);
    GetWindowRect(child, &rect);
    // GetWindowRect gives screen coordinates, while MoveWindow wants a child's place in its
    // parent's client area. The RECT is converted as two points, its top left and bottom right
    // corners.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void MoveChild(HWND dialog, int id, int left, int top, int width, int height)
{
    // In a narrow or minimised window the computed sizes can go negative; they become 0 here.
    MoveWindow(GetDlgItem(dialog, id), left, top, std::max(width, 0), std::max(height, 0), TRUE);
}

// A saved rectangle (width and height at least 1) grown to the minimum
// size and pushed inside the work area.
void PlaceAtSavedRectangle(HWND window)
{
    // The words hold left, top, width and height as signed 16-bit values, in the order
    // SaveRectangle writes them; signed because left and top can be negative on a second monitor.
    const int16_t* saved = reinterpret_cast<const int16_t*>(g_settings.autoOrderWords);
    if (saved[2] < 1 || saved[3] < 1) return;
    const RECT area = WorkArea();
    // The work area is applied last and so wins over the minimum size. That also keeps the upper
    // bound of the clamps below from falling under the lower one, which std::clamp requires.
    const int width = std::min<int>(std::max<int>(saved[2], s_minimumSize.x), area.right - area.left);
    const int height = std::min<int>(std::max<int>(saved[3], s_minimumSize.y), area.bottom - area.top);
    // In a work area of 1024 x 768, a saved 300 x 200 window at 900, 700 moves to 724, 568, so
    // that it is wholly visible.
    const int x = std::clamp<int>(saved[0], area.left, area.right - width);
    const int y = std::clamp<int>(saved[1], area.top, area.bottom - height);
    MoveWindow(window, x, y, width, height, TRUE);
}

// Stores width and height instead of right and bottom, as PlaceAtSavedRectangle expects. When the
// rectangle can't be read, the earlier one stays.
void SaveRectangle(HWND window)
{
    RECT rect = {};
    if (!GetWindowRect(window, &rect)) return;
    int16_t* saved = reinterpret_cast<int16_t*>(g_settings.autoOrderWords);
    saved[0] = static_cast<int16_t>(rect.left);
    saved[1] = static_cast<int16_t>(rect.top);
    saved[2] = static_cast<int16_t>(rect.right - rect.left);
    saved[3] = static_cast<int16_t>(rect.bottom - rect.top);
}

// Follows the selected item to its trend line by the item data, then shows the text read for that
// line's order id. Without a selection or a usable line the box is emptied.
void ShowOrderDetail(HWND dialog)
{
    HWND list = GetDlgItem(dialog, IDC_AUTO_ORDER_LIST);
    const LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
    char* text = nullptr;
    if (selected != LB_ERR && g_trendLines) {
        const LRESULT line = SendMessageW(list, LB_GETITEMDATA, selected, 0);
        // The item data dates from the last FillAutoOrderList, and the table may have become
        // shorter since, so the index is checked against the present count.
        if (line >= 0 && line < std::clamp(g_trendLines->count, 0, kMaxTrendLines))
            text = ReadRssOrderFiles(g_trendLines->records[line].orderId, false);
    }
    SetItemText(dialog, IDC_AUTO_ORDER_DETAIL, text ? text : "");
    // The text belongs to this function once read; free accepts the null of the empty case.
    free(text);
}

// The hidden TEST button is the default button: Enter must never place a
// real order unasked.
void RunTestOrder(HWND dialog)
{
    // The second button is preselected, so pressing Enter twice does not confirm the order.
    if (ShowMessageText(dialog, kTextTestButtonConfirm, kTextRssCaption,
                        kMsgYesNo | kMsgIconQuestion | kDefaultSecondButton) != kAnswerYes)
        return;
    AppendAutoOrderLog(kTextTestButtonPressed);
    const PackedStockCode code = PackCode('1', '3', '0', '8');
    const int index = FindStockIndex(code);
    const int32_t close = index >= 0 ? g_stockTable->records[index].lastBar.close : 0;
    // The price is 200 below the last close, so a close of 2500 gives 2300.
    PlaceRssOrder(kOrderKindCash, code, close - kTestPriceBelowClose, 1, "3", "1", "1", "1", "1");
}

// Fills the window once, from WM_INITDIALOG: the log, the size and place, and the check box. The
// order list is filled later by ShowAutoOrderWindow.
void InitStatusWindow(HWND dialog)
{
    char* log = LoadAutoOrderLogForWindow();
    HWND logBox = GetDlgItem(dialog, IDC_AUTO_ORDER_LOG);
    SetItemText(dialog, IDC_AUTO_ORDER_LOG, log ? log : "");
    free(log);
    ScrollToEnd(logBox);
    RECT rect = {};
    GetWindowRect(dialog, &rect);
    // Must come before PlaceAtSavedRectangle, which may enlarge the window: measured afterwards,
    // the enlarged size would become the minimum. Later openings keep the first measurement.
    if (s_minimumSize.x == 0) s_minimumSize = {rect.right - rect.left, rect.bottom - rect.top};
    PlaceAtSavedRectangle(dialog);
    CheckDlgButton(dialog, IDC_AUTO_ORDER_RECEIVE, g_settings.rssReceiveOn ? BST_CHECKED : BST_UNCHECKED);
}

// Replaces the whole text of the log box and scrolls to the newest end. Unlike the text loaded in
// InitStatusWindow, this one is not freed here.
void RefreshAutoOrderLogBox()
{
    if (!s_window) return;
    SetItemText(s_window, IDC_AUTO_ORDER_LOG, AutoOrderLogText());
    ScrollToEnd(GetDlgItem(s_window, IDC_AUTO_ORDER_LOG));
}

void SetAutoOrderReceiveCheck(bool on)
{
    // CheckDlgButton sends no BN_CLICKED, so showing a state here does not run ToggleRssReceive
    // again.
    if (s_window) CheckDlgButton(s_window, IDC_AUTO_ORDER_RECEIVE, on ? BST_CHECKED : BST_UNCHECKED);
}

// What the link and the orders ask of the window while it is open.
void HandHooksToLink(bool open)
{
    // A closed window leaves null hooks behind, so the link holds no function that expects its
    // controls. The other hooks are used by this window but not set here.
    g_rssLinkHooks.fillAutoOrderList = open ? FillAutoOrderList : nullptr;
    g_rssLinkHooks.refreshAutoOrderLog = open ? RefreshAutoOrderLogBox : nullptr;
    g_rssLinkHooks.setAutoOrderReceiveCheck = open ? SetAutoOrderReceiveCheck : nullptr;
}

INT_PTR CALLBACK AutoOrderDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        // Set before CreateDialogParamW returns, so code that runs during the initialisation
        // already finds the window.
        s_window = dialog;
        InitStatusWindow(dialog);
        return TRUE;
    case WM_SIZE:
        // lParam carries the new client width and height. PlaceAtSavedRectangle can bring this
        // message about while WM_INITDIALOG is still running.
        LayoutAutoOrderWindow(dialog, LOWORD(lParam), HIWORD(lParam));
        return TRUE;
    case WM_GETMINMAXINFO: {
        MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(lParam);
        const RECT area = WorkArea();
        // Windows can send this message before WM_INITDIALOG; until the minimum is measured, the
        // system's own limit stays.
        if (s_minimumSize.x > 0) info->ptMinTrackSize = s_minimumSize;
        info->ptMaxTrackSize = {area.right - area.left, area.bottom - area.top};
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_AUTO_ORDER_LIST:
            // A single click shows the order's text; a double click hands the trend line index,
            // kept as item data, to the hook that opens the line.
            if (HIWORD(wParam) == LBN_SELCHANGE) ShowOrderDetail(dialog);
            if (HIWORD(wParam) == LBN_DBLCLK && g_rssLinkHooks.openLineOfOrder) {
                HWND list = GetDlgItem(dialog, IDC_AUTO_ORDER_LIST);
                const LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
                if (selected != LB_ERR)
                    g_rssLinkHooks.openLineOfOrder(static_cast<int32_t>(SendMessageW(list, LB_GETITEMDATA, selected, 0)));
            }
            return TRUE;
        case IDOK: RunTestOrder(dialog); return TRUE;
        case IDC_AUTO_ORDER_RECEIVE:
            if (HIWORD(wParam) == BN_CLICKED) ToggleRssReceive();
            return TRUE;
        // The window is modeless, so it ends with DestroyWindow and not EndDialog. The clean-up is
        // in WM_DESTROY, which CloseAutoOrderWindow reaches too.
        case IDCANCEL: DestroyWindow(dialog); return TRUE;
        }
        return FALSE;
    case WM_DESTROY:
        // The rectangle is saved while the window still exists. Then the handle and the hooks are
        // cleared before autoOrderWindowChanged is told, so a callback that asks already sees the
        // window as closed.
        SaveRectangle(dialog);
        s_window = nullptr;
        HandHooksToLink(false);
        if (g_rssLinkHooks.autoOrderWindowChanged) g_rssLinkHooks.autoOrderWindowChanged(nullptr);
        return FALSE;
    }
    return FALSE;
}

// The check box takes effect at the click, not at closing: IDCANCEL only ends the dialog and
// undoes nothing.
INT_PTR CALLBACK AutoOrderSwitchDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        HWND owner = GetParent(dialog);
        RECT outer = {}, own = {};
        if (owner && GetWindowRect(owner, &outer) && GetWindowRect(dialog, &own)) {
            const int width = own.right - own.left, height = own.bottom - own.top;
            // Centres the dialog over its owner: an owner from 100 to 900 and a width of 300 give
            // (100 + 900 - 300) / 2 = 350, which leaves 250 on both sides.
            MoveWindow(dialog, (outer.left + outer.right - width) / 2, (outer.top + outer.bottom - height) / 2, width,
                       height, FALSE);
        }
        CheckDlgButton(dialog, IDC_AUTO_ORDER_ENABLED, g_privateSettings.autoOrderSwitch ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_AUTO_ORDER_ENABLED && HIWORD(wParam) == BN_CLICKED)
            g_privateSettings.autoOrderSwitch = IsDlgButtonChecked(dialog, IDC_AUTO_ORDER_ENABLED) == BST_CHECKED;
        if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK RssKindDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        // Any stored kind other than 1 is shown as the old one, and OK then stores it as 0.
        CheckRadioButton(dialog, IDC_RSS_KIND_OLD, IDC_RSS_KIND_NEW,
                         g_settings.rssKind == 1 ? IDC_RSS_KIND_NEW : IDC_RSS_KIND_OLD);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            g_settings.rssKind = IsDlgButtonChecked(dialog, IDC_RSS_KIND_NEW) == BST_CHECKED ? 1 : 0;
            EndDialog(dialog, IDOK);
        } else if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
        }
        return TRUE;
    }
    return FALSE;
}

// --- watched-group settings (217) ------------------------------------------

struct RssSettingsChoice {
    // Index of the watched group counted from 0, or kTopChartGroup. The dialog edits this copy,
    // and OpenRssSettingsDialog takes it over after OK.
    uint16_t groupChoice;
    uint8_t maxGroupStocks;
};

int ListItemOfChoice(uint16_t choice)
{
    // Item 0 is the current group, so the groups start at item 1: choice 0 gives item 1, and 65535
    // gives item 0. The IDOK branch of RssSettingsDlgProc reverses this.
    return choice < kGroupCount ? choice + 1 : 0;
}

void DescribeGroupItem(HWND dialog, int item)
{
    char text[256] = "";
    // LB_ERR is negative and so counts as the current group. A group item without a group table
    // gets an empty description.
    if (item <= 0 || !g_groupTable) {
        snprintf(text, sizeof text, "%s", item <= 0 ? kTextRssCurrentGroupNote : "");
    } else {
        const StockGroup& group = g_groupTable->groups[std::min(item - 1, kGroupCount - 1)];
        if (group.automatic)
            snprintf(text, sizeof text, kTextRssGroupAutomatic, group.conditionCount, GroupMemberCount(group));
        else
            snprintf(text, sizeof text, kTextRssGroupManual, GroupMemberCount(group));
    }
    SetItemText(dialog, IDC_RSS_GROUP_DESCRIPTION, text);
}

int ReadMaxGroupStocks(HWND dialog)
{
    BOOL ok = FALSE;
    const UINT value = GetDlgItemInt(dialog, IDC_RSS_MAX_GROUP_STOCKS, &ok, FALSE);
    // Text that is no unsigned number gives 0, and larger numbers are cut to the limit: 80 becomes
    // 50.
    return ok ? static_cast<int>(std::min<UINT>(value, kMaxGroupStocksChoice)) : 0;
}

INT_PTR CALLBACK RssSettingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_INITDIALOG has stored the pointer, as dialogs receive some messages earlier;
    // that branch therefore takes it from lParam.
    RssSettingsChoice* choice = reinterpret_cast<RssSettingsChoice*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        choice = reinterpret_cast<RssSettingsChoice*>(lParam);
        HWND list = GetDlgItem(dialog, IDC_RSS_GROUP_LIST);
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromCp932(kTextRssCurrentGroup).c_str()));
        for (int g = 0; g < kGroupCount && g_groupTable; ++g) {
            // One byte more than the name field and zeroed, so a name that fills the whole field
            // still ends in a NUL.
            char name[kGroupNameBytes + 1] = {};
            memcpy(name, g_groupTable->groups[g].name, kGroupNameBytes);
            // Item positions are later read back as group index + 1, so the list must keep the
            // order in which the names are added.
            SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromCp932(name).c_str()));
        }
        const int item = ListItemOfChoice(choice->groupChoice);
        SendMessageW(list, LB_SETCURSEL, item, 0);
        // LB_SETCURSEL sends no LBN_SELCHANGE, so the first description has to be written here.
        DescribeGroupItem(dialog, item);
        SetDlgItemInt(dialog, IDC_RSS_MAX_GROUP_STOCKS, choice->maxGroupStocks, FALSE);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_RSS_GROUP_LIST:
            if (HIWORD(wParam) == LBN_SELCHANGE)
                DescribeGroupItem(dialog, static_cast<int>(SendDlgItemMessageW(dialog, IDC_RSS_GROUP_LIST, LB_GETCURSEL, 0, 0)));
            return TRUE;
        case IDC_RSS_MAX_GROUP_STOCKS:
            // Leaving the field writes back the number that OK would store, so the user sees a cut
            // or replaced entry.
            if (HIWORD(wParam) == EN_KILLFOCUS) SetDlgItemInt(dialog, IDC_RSS_MAX_GROUP_STOCKS, ReadMaxGroupStocks(dialog), FALSE);
            return TRUE;
        case IDOK: {
            const LRESULT item = SendDlgItemMessageW(dialog, IDC_RSS_GROUP_LIST, LB_GETCURSEL, 0, 0);
            choice->groupChoice = item <= 0 ? kTopChartGroup : static_cast<uint16_t>(item - 1);
            choice->maxGroupStocks = static_cast<uint8_t>(ReadMaxGroupStocks(dialog));
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

}  // namespace

// Widths and right-aligned places are worked out from the given size, not from the previous
// layout, so repeated resizing adds up no rounding. The left and top edges of the list and the log
// stay put.
void LayoutAutoOrderWindow(void* window, int width, int height)
{
    HWND dialog = static_cast<HWND>(window);
    const RECT list = ChildRect(dialog, IDC_AUTO_ORDER_LIST);
    const int listWidth = width * kListWidthShare / kTemplateWidth;
    MoveChild(dialog, IDC_AUTO_ORDER_LIST, list.left, list.top, listWidth, list.bottom - list.top);
    const RECT detail = ChildRect(dialog, IDC_AUTO_ORDER_DETAIL);
    // With width 806 and the list at 7, the detail box starts at 7 + 466 + 3 = 476 and is 806 - 7
    // - 476 = 323 wide.
    const int detailLeft = list.left + listWidth + kDetailGap;
    MoveChild(dialog, IDC_AUTO_ORDER_DETAIL, detailLeft, detail.top, width - kEdgeGap - detailLeft, detail.bottom - detail.top);
    const RECT log = ChildRect(dialog, IDC_AUTO_ORDER_LOG);
    // The log is the one control that grows in height; it takes what is left down to the bottom
    // gap.
    MoveChild(dialog, IDC_AUTO_ORDER_LOG, log.left, log.top, width - kEdgeGap - log.left, height - kEdgeGap - log.top);
    const RECT check = ChildRect(dialog, IDC_AUTO_ORDER_RECEIVE);
    const int checkWidth = check.right - check.left;
    MoveChild(dialog, IDC_AUTO_ORDER_RECEIVE, width - kEdgeGap - checkWidth, check.top, checkWidth, check.bottom - check.top);
    const RECT test = ChildRect(dialog, IDOK);
    const int testWidth = test.right - test.left;
    // Placed from the check box's width, one gap to its left; both keep their size and move with
    // the right edge.
    MoveChild(dialog, IDOK, width - kEdgeGap - checkWidth - kEdgeGap - testWidth, test.top, testWidth, test.bottom - test.top);
    InvalidateRect(dialog, nullptr, TRUE);
}

void* AutoOrderWindowHandle() { return s_window; }

void CloseAutoOrderWindow()
{
    // DestroyWindow runs WM_DESTROY before it returns, so the rectangle is saved and s_window is
    // null afterwards.
    if (s_window) DestroyWindow(s_window);
}

void ShowAutoOrderWindow()
{
    // Refuses without a message when the automatic orders are switched off or the time-back mode
    // is on.
    if (!g_privateSettings.autoOrderSwitch || IsTimeBackModeOn()) return;
    if (s_window) {
        // There is one status window at most: an open one is brought to the front with its place
        // and size unchanged.
        SetWindowPos(s_window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        return;
    }
    HWND window = CreateDialogParamW(Instance(), MAKEINTRESOURCEW(IDD_AUTO_ORDER_STATUS), nullptr, AutoOrderDlgProc, 0);
    if (!window) {
        ShowMessageText(nullptr, kTextDialogCreateFailed, kTextErrorCaption, kMsgOk | kMsgIconStop);
        return;
    }
    s_window = window;
    // The hooks are installed and the list filled before ShowWindow. FillAutoOrderList needs
    // s_window, which is set by now.
    HandHooksToLink(true);
    FillAutoOrderList();
    if (g_rssLinkHooks.autoOrderWindowChanged) g_rssLinkHooks.autoOrderWindowChanged(window);
    ShowWindow(window, SW_SHOWNORMAL);
}

void FillAutoOrderList()
{
    if (!s_window) return;
    HWND list = GetDlgItem(s_window, IDC_AUTO_ORDER_LIST);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    if (!g_trendLines) return;
    // Runs from the highest index down, so the last line of the table stands first: a count of 3
    // gives 2, 1, 0.
    for (int32_t i = std::clamp(g_trendLines->count, 0, kMaxTrendLines) - 1; i >= 0; --i) {
        char item[512];
        if (!FormatAutoOrderItem(i, item, sizeof item)) continue;
        const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromCp932(item).c_str()));
        // Lines that FormatAutoOrderItem refuses are skipped, so an item's position says nothing
        // about its line; the index is kept as item data. A negative position means the item was
        // not added.
        if (at >= 0) SendMessageW(list, LB_SETITEMDATA, at, i);
    }
}

void OpenAutoOrderSwitchDialog()
{
    HWND owner = static_cast<HWND>(GetMainWindowRef());
    if (g_rssLinkHooks.simulatorSettingsShown && g_rssLinkHooks.simulatorSettingsShown()) {
        ShowMessageText(owner, kTextSwitchRefusedSimulator, kProgramTitle, kMsgOk | kMsgIconExclamation);
        return;
    }
    if (IsTimeBackModeOn()) {
        ShowMessageText(owner, kTextSwitchRefusedTimeBack, kProgramTitle, kMsgOk | kMsgIconExclamation);
        return;
    }
    // The modal dialog keeps dispatching messages, so this function can be entered again while it
    // is open; the second call does nothing.
    if (s_switchOpen) return;
    s_switchOpen = true;
    const INT_PTR result =
        DialogBoxParamW(Instance(), MAKEINTRESOURCEW(IDD_AUTO_ORDER_SWITCH), owner, AutoOrderSwitchDlgProc, 0);
    s_switchOpen = false;
    if (result == -1) ShowMessageText(owner, kTextDialogShowFailed, kTextErrorCaption, kMsgOk | kMsgIconStop);
}

bool RunRssKindDialog()
{
    // Cancelling and a dialog that can't be created both give false, and the stored kind is
    // unchanged.
    return DialogBoxParamW(Instance(), MAKEINTRESOURCEW(IDD_RSS_KIND), static_cast<HWND>(GetMainWindowRef()),
                           RssKindDlgProc, 0) == IDOK;
}

void OpenRssSettingsDialog()
{
    RssSettingsChoice choice = {g_settings.rssGroupChoice, g_settings.rssMaxGroupStocks};
    if (DialogBoxParamW(Instance(), MAKEINTRESOURCEW(IDD_RSS_SETTINGS), static_cast<HWND>(GetMainWindowRef()),
                        RssSettingsDlgProc, reinterpret_cast<LPARAM>(&choice)) != IDOK)
        return;
    // An OK without a change skips the rebuild of the ranking.
    if (choice.groupChoice == g_settings.rssGroupChoice && choice.maxGroupStocks == g_settings.rssMaxGroupStocks) return;
    g_settings.rssGroupChoice = choice.groupChoice;
    g_settings.rssMaxGroupStocks = choice.maxGroupStocks;
    // Runs after both settings are stored, so the rebuild finds the new values.
    RebuildRssRanking();
}
