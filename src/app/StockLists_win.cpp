/*
 * Runs the Win32 side of the charts' stock lists and group combos, the search box and the group
 * pop-up. Handles and the replaced window procedures are kept in g_frameWindows, and a message
 * finds its chart slot through the window handle. List rows hold text formatted from the frame
 * groups, and painting reads the stock code back out of that text to colour the row. Group changes
 * arrive through hooks that patch or refill the lists showing the group. A character typed in the
 * frame opens the search box, and Enter there runs the search on the selected chart.
 */
#include "app/StockLists_win.h"

#include "analysis/GroupExtraction.h"
#include "app/ChartLinks.h"
#include "app/ChartSlots.h"
#include "app/ChooseStockDialog_win.h"
#include "app/FrameDisplay.h"
#include "app/FrameGroups.h"
#include "app/FrameLayout.h"
#include "app/FrameWindowTexts.h"
#include "app/FrameWindows_win.h"
#include "app/StockSearch.h"
#include "chart/SharedGdi_win.h"
#include "chart/TextMeasure_win.h"
#include "online/HistoryFeed.h"
#include "online/OnlineLinks.h"
#include "platform/Cp932_win.h"
#include "platform/Ui.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include "../../resources/ResourceIds.h"

#include <cstdio>
#include <string>

namespace {

// Counted in characters: 120 of them take at most 240 bytes in CP932, so the text and its
// terminator fit kSearchTextBytes.
constexpr int kSearchTextLimit = 120;
constexpr int kSearchTextBytes = 256;
// An item must be smaller than this in both directions to be drawn through listItemDc; 511 by 47
// still qualifies, a width of 512 does not.
constexpr int kListItemWidth = 512, kListItemHeight = 48;
constexpr int kItemTextInset = 2;
constexpr int kSecondPartMargin = 8;
constexpr COLORREF kUnknownStockColor = RGB(192, 192, 192);
constexpr COLORREF kNotFetchedStockColor = RGB(100, 160, 220);

FrameWindows& Windows() { return g_frameWindows; }

bool StockLinkedBelow(int slot) { return slot + 1 < CurrentChartCount() && CurrentSlot(slot).stockLinkNext; }

// A group without the stock gives a negative row, and that list then keeps the selection it has.
void SelectRowIfMember(int slot, PackedStockCode code)
{
    const int row = FrameGroupRowOf(CurrentSlot(slot).group, code);
    if (row >= 0 && Windows().stockLists[slot]) SendMessageW(Windows().stockLists[slot], LB_SETCURSEL, row, 0);
}

// DT_NOPREFIX keeps an ampersand in a name visible; DrawTextW would otherwise drop it and
// underline the next character.
void DrawWideText(HDC dc, const std::wstring& text, RECT area, UINT format)
{
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, format | DT_NOPREFIX);
}

// FillGroupNameCombo adds one item per group in group order, so the item's index serves as the
// group number.
void DrawGroupName(const DRAWITEMSTRUCT& item, HDC dc, RECT area)
{
    const int group = static_cast<int>(item.itemID);
    SetTextColor(dc, FrameGroupColor(group));
    area.left += kItemTextInset;
    DrawWideText(dc, WideFromCp932(FrameGroupName(group)), area, DT_SINGLELINE | DT_VCENTER);
    SetTextColor(dc, RGB(0, 0, 0));
}

// While the past-price fetch runs, the stocks its run has not reached yet
// stand out from those it fetched or found complete.
COLORREF StockRowColor(int index)
{
    // Tested first, so that the -1 of an unknown code never reaches IsHistoryStockDone as an
    // index.
    if (index < 0) return kUnknownStockColor;
    if (IsAutoHistoryFetchRunning() && !IsHistoryStockDone(index)) return kNotFetchedStockColor;
    return RGB(0, 0, 0);
}

void DrawStockRow(const DRAWITEMSTRUCT& item, HDC dc, const RECT& rect)
{
    const LRESULT length = SendMessageW(item.hwndItem, LB_GETTEXTLEN, item.itemID, 0);
    // LB_GETTEXTLEN answers a bad index with the negative LB_ERR, which must not become a string
    // size.
    if (length <= 0) return;
    // One character more than the length, for the terminator that LB_GETTEXT writes; the resize
    // afterwards takes it off again.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(item.hwndItem, LB_GETTEXT, item.itemID, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    const size_t tab = text.find(L'\t');
    // The part before the tab is drawn at the left, the part after it at the right. Without a tab,
    // find gives npos and substr takes the whole text as the first part.
    const std::wstring first = text.substr(0, tab), second = tab == std::wstring::npos ? std::wstring() : text.substr(tab + 1);
    // The row must begin with the four characters of the code. If they do not convert to exactly
    // four bytes, for instance because one is a double-byte character, the index stays -1 and the
    // row gets the unknown stock's colour.
    const std::string code = Cp932FromWide(first.substr(0, 4).c_str());
    const int index = code.size() == 4 ? FindStockIndex(TextToStockCode(code.c_str())) : -1;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, StockRowColor(index));
    RECT area = rect;
    area.left += kItemTextInset;
    DrawWideText(dc, first, area, DT_SINGLELINE | DT_VCENTER);
    if (!second.empty()) {
        RECT box = rect;
        // DT_CALCRECT only measures here. With rect.right at 200 and a text 40 wide, the white box
        // starts at 152 and the text at 160, so a long first part is cut off 8 pixels before the
        // second instead of running into it.
        DrawTextW(dc, second.c_str(), static_cast<int>(second.size()), &box, DT_CALCRECT | DT_RIGHT | DT_SINGLELINE);
        const LONG width = box.right - box.left;
        box = {rect.right - width - kSecondPartMargin, rect.top, rect.right, rect.bottom};
        FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        DrawWideText(dc, second, box, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    }
    SetTextColor(dc, RGB(0, 0, 0));
}

// TAB and Shift+TAB step through every pane of every chart.
void StepPaneSelection(bool backwards)
{
    FrameState& frame = g_frame;
    const int charts = CurrentChartCount();
    // With no shown chart selected there is nothing to step from: forwards starts at the first
    // chart's first pane, backwards at the last chart's last pane.
    if (!IsShownSlot(frame.selectedSlot)) {
        frame.selectedSlot = backwards ? charts - 1 : 0;
        frame.selectedPane = backwards ? LayoutPaneCount(CurrentSlot(frame.selectedSlot)) - 1 : 0;
        frame.cursorBar = -1;
        return;
    }
    int slot = frame.selectedSlot, pane = frame.selectedPane;
    if (!backwards) {
        if (++pane >= LayoutPaneCount(CurrentSlot(slot))) {
            slot = (slot + 1) % charts;
            pane = 0;
        }
    } else if (--pane < 0) {
        // Adding charts - 1 steps back by one without going negative: with 3 charts, slot 0 gives
        // (0 + 2) % 3 = 2.
        slot = (slot + charts - 1) % charts;
        pane = LayoutPaneCount(CurrentSlot(slot)) - 1;
    }
    frame.selectedSlot = slot;
    frame.selectedPane = pane;
}

void PaintFrameNow()
{
    if (!Windows().frame) return;
    InvalidateRect(Windows().frame, nullptr, FALSE);
    UpdateWindow(Windows().frame);
}

void ShowSearchMessage(const char* text)
{
    ShowMessageText(Windows().frame, text, kSearchErrorCaption, kMsgOk | kMsgIconExclamation);
}

// The lists follow only when the chart has taken the stock, so a refused one leaves their
// selection alone.
void ShowFoundStock(PackedStockCode code)
{
    const int slot = g_frame.selectedSlot;
    if (!SetChartStock(slot, code)) return;
    SelectStockInListWindows(slot, code);
}

}  // namespace

// --- Filling --------------------------------------------------------------------

void FillGroupNameCombo(HWND combo, int selection)
{
    if (!combo) return;
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    // The value passed is the group number and not a text, as for an owner-drawn combo without
    // CBS_HASSTRINGS; DrawGroupName gets the name when the item is painted.
    for (int group = 0; group < FrameGroupCount(); ++group) SendMessageW(combo, CB_ADDSTRING, 0, group);
    SendMessageW(combo, CB_SETCURSEL, selection, 0);
}

void FillGroupMemberList(int group, HWND list, PackedStockCode code)
{
    if (!list) return;
    // Redrawing is off while the rows are added, so the list does not repaint for each one.
    // Switching it on again paints nothing by itself, hence the InvalidateRect at the end.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    const int count = FrameGroupMemberCount(group);
    for (int row = 0; row < count; ++row) {
        char text[kGroupListLineBytes];
        FormatGroupMemberRow(group, row, text, sizeof text);
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromCp932(text).c_str()));
    }
    // Without a code the first row is selected. For a code that is not in the group the row is
    // negative, and LB_SETCURSEL with -1 clears the selection.
    const int selected = code ? FrameGroupRowOf(group, code) : 0;
    SendMessageW(list, LB_SETCURSEL, selected, 0);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

// --- Line updates while the groups change ---------------------------------------

namespace {

// The list of a shown chart whose group is g, or null.
HWND ListShowingGroup(int slot, int g)
{
    return IsShownSlot(slot) && CurrentSlot(slot).group == g ? Windows().stockLists[slot] : nullptr;
}

// One line changed in place: the top row and the chart's own stock stay
// where the user had them.
template <typename Change>
void ChangeListLines(int g, Change change)
{
    for (int slot = 0; slot < kChartSlots; ++slot) {
        HWND list = ListShowingGroup(slot, g);
        if (!list) continue;
        const LRESULT top = SendMessageW(list, LB_GETTOPINDEX, 0, 0);
        SendMessageW(list, WM_SETREDRAW, FALSE, 0);
        change(list);
        // Looked up after the change, because the line of the chart's own stock may have moved
        // with it. When that stock has left the group, no row is selected again.
        const int row = FrameGroupRowOf(g, CurrentSlot(slot).code);
        if (row >= 0) SendMessageW(list, LB_SETCURSEL, row, 0);
        SendMessageW(list, LB_SETTOPINDEX, top, 0);
        SendMessageW(list, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(list, nullptr, TRUE);
    }
}

// The group must already hold the member at its new place, as the line is formatted from there. A
// negative from means a new member with no old line to delete. The deletion comes first because to
// counts without the old line: moving row 0 of A B C D to 2 leaves B C D, then gives B C A D.
void OnMemberPlaced(int g, int from, int to, PackedStockCode)
{
    char text[kGroupListLineBytes];
    FormatGroupMemberRow(g, to, text, sizeof text);
    const std::wstring line = WideFromCp932(text);
    ChangeListLines(g, [&](HWND list) {
        if (from >= 0) SendMessageW(list, LB_DELETESTRING, from, 0);
        SendMessageW(list, LB_INSERTSTRING, to, reinterpret_cast<LPARAM>(line.c_str()));
    });
}

void OnMemberRemoved(int g, int from, PackedStockCode)
{
    ChangeListLines(g, [&](HWND list) { SendMessageW(list, LB_DELETESTRING, from, 0); });
}

// Refills the whole list and combo, for changes that cannot be told as one line placed or removed.
void OnGroupChanged(int g)
{
    for (int slot = 0; slot < kChartSlots; ++slot)
        if (ListShowingGroup(slot, g)) FrameDisplayRefillGroupControls(slot);
}

}  // namespace

void InstallGroupListHooks()
{
    GroupListHooks hooks;
    hooks.memberPlaced = OnMemberPlaced;
    hooks.memberRemoved = OnMemberRemoved;
    hooks.groupChanged = OnGroupChanged;
    SetGroupListHooks(hooks);
}

void RemoveGroupListHooks() { SetGroupListHooks(GroupListHooks{}); }

// Walks the stock links outward in both directions until one is missing. Each list looks the code
// up in its own group, since linked charts may show different groups and have the stock on
// different rows.
void SelectStockInListWindows(int slot, PackedStockCode code)
{
    if (!IsShownSlot(slot)) return;
    SelectRowIfMember(slot, code);
    for (int above = slot - 1; above >= 0 && StockLinkedBelow(above); --above) SelectRowIfMember(above, code);
    for (int below = slot + 1; below < CurrentChartCount() && StockLinkedBelow(below - 1); ++below)
        SelectRowIfMember(below, code);
}

// --- The stock lists ------------------------------------------------------------

void SubclassStockList(int slot)
{
    // To be done once per list window: a second call would store ChartStockListProc as its own
    // predecessor, and it would then call itself without end.
    HWND list = Windows().stockLists[slot];
    Windows().stockListProcs[slot] =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ChartStockListProc)));
}

// Makes a pressed list's chart the selected one and opens the group pop-up on a right press. The
// other messages go straight to the procedure that SubclassStockList saved.
LRESULT CALLBACK ChartStockListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const int slot = SlotOfStockList(window);
    // A window that belongs to no slot has no saved procedure to pass the message to.
    if (slot < 0) return 0;
    WNDPROC previous = Windows().stockListProcs[slot];
    if (message != WM_LBUTTONDOWN && message != WM_RBUTTONDOWN)
        return CallWindowProcW(previous, window, message, wParam, lParam);
    // A right press moves the selection like a left one.
    if (message == WM_RBUTTONDOWN) CallWindowProcW(previous, window, WM_LBUTTONDOWN, wParam, lParam);
    // Painted at once rather than through the queue, so that the new selection shows before the
    // pop-up opens and holds this call until it closes.
    if (g_frame.selectedSlot != slot) {
        g_frame.selectedSlot = slot;
        g_frame.selectedPane = -1;
        g_frame.cursorBar = -1;
        const RECT area = ToRect(g_frame.chartArea);
        InvalidateRect(Windows().frame, &area, FALSE);
        UpdateWindow(Windows().frame);
    }
    if (message == WM_RBUTTONDOWN) {
        // Reads both the selected slot and the list's current row, so it has to follow the
        // simulated left press and the change of slot above.
        UpdateGroupPopup();
        // The coordinates are signed 16-bit values; without the casts, -5 would become 65531.
        POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ClientToScreen(window, &point);
        TrackPopupMenu(Windows().groupPopup, TPM_RIGHTBUTTON, point.x, point.y, 0, Windows().frame, nullptr);
    }
    return CallWindowProcW(previous, window, message, wParam, lParam);
}

// The selection is inverted last, over the finished row, so it works with whatever colours were
// drawn: white turns black, and the grey of 192 turns 63.
void DrawListItem(const DRAWITEMSTRUCT& item, HDC dc, const RECT& rect, bool isStockList, bool isGroupCombo)
{
    FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetBkMode(dc, TRANSPARENT);
    if (isGroupCombo) DrawGroupName(item, dc, rect);
    if (isStockList) DrawStockRow(item, dc, rect);
    if (item.itemState & ODS_SELECTED) InvertRect(dc, &rect);
}

// Returns false only for a control that is neither a group combo nor a stock list. An item number
// of -1 (an empty control) or a mere focus change counts as handled, though nothing is drawn.
bool DrawFrameListItem(const DRAWITEMSTRUCT& item)
{
    const bool isGroupCombo = SlotOfGroupCombo(item.hwndItem) >= 0;
    const bool isStockList = SlotOfStockList(item.hwndItem) >= 0;
    if (!isGroupCombo && !isStockList) return false;
    if (item.itemID == static_cast<UINT>(-1) || !(item.itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return true;
    const int width = item.rcItem.right - item.rcItem.left, height = item.rcItem.bottom - item.rcItem.top;
    HDC memory = Windows().listItemDc;
    // A row composed off screen reaches the window in a single copy, so its white background does
    // not flicker. Larger items are drawn directly.
    if (memory && width < kListItemWidth && height < kListItemHeight) {
        const RECT area = {0, 0, width, height};
        DrawListItem(item, memory, area, isStockList, isGroupCombo);
        BitBlt(item.hDC, item.rcItem.left, item.rcItem.top, width, height, memory, 0, 0, SRCCOPY);
    } else {
        DrawListItem(item, item.hDC, item.rcItem, isStockList, isGroupCombo);
    }
    return true;
}

// --- The search box --------------------------------------------------------------

bool CreateSearchBox()
{
    FrameWindows& w = Windows();
    const int side = ScaledByFont(100, ProgramFontSize());
    // Created without WS_VISIBLE, and its size is provisional: OnFrameChar places the box over the
    // selected chart whenever it opens it.
    w.searchBox = CreateWindowExW(0, L"EDIT", nullptr, WS_CHILD | WS_BORDER | ES_CENTER, 0, 0, side, side, w.frame,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_FRAME_SEARCH_BOX)),
                                  GetModuleHandleW(nullptr), nullptr);
    if (!w.searchBox) return false;
    SendMessageW(w.searchBox, WM_SETFONT, reinterpret_cast<WPARAM>(g_sharedGdi.largeUiFont), FALSE);
    SendMessageW(w.searchBox, EM_LIMITTEXT, kSearchTextLimit, 0);
    w.searchBoxProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(w.searchBox, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(StockSearchEditProc)));
    g_frame.searchBoxShown = 0;
    return true;
}

void DestroySearchBox()
{
    FrameWindows& w = Windows();
    if (w.searchBox) DestroyWindow(w.searchBox);
    // The other functions take a null handle to mean that there is no box, so it must not outlive
    // the window.
    w.searchBox = nullptr;
    g_frame.searchBoxShown = 0;
}

void HideSearchBox()
{
    HWND box = Windows().searchBox;
    if (!box) return;
    if (g_frame.searchBoxShown) ShowWindow(box, SW_HIDE);
    g_frame.searchBoxShown = 0;
    // Selects the whole text, as 9999 lies beyond the length limit; the first character typed
    // after reopening then replaces the old search.
    SendMessageW(box, EM_SETSEL, 0, 9999);
    // Keys typed next go to the frame, which opens the box again.
    if (GetFocus() == box && Windows().frame) SetFocus(Windows().frame);
}

void OnFrameChar(WPARAM character)
{
    // Backspace, line feed and carriage return do nothing in the frame; 9 is the tab.
    if (character == 8 || character == 10 || character == 13) return;
    if (character == 9) {
        StepPaneSelection(IsShiftDown());
        if (g_settings.detailListShown) {
            const RECT area = ToRect(g_frame.detailListArea);
            InvalidateRect(Windows().frame, &area, FALSE);
        }
        PaintFrameNow();
        UpdateMenus();
        return;
    }
    // A space or control character cannot open the box, and without a shown chart there is neither
    // a place for it nor a target for the search.
    if (character <= 32 || !IsShownSlot(g_frame.selectedSlot) || !Windows().searchBox) return;
    HWND box = Windows().searchBox;
    if (!g_frame.searchBoxShown) {
        const ChartView* ctx = SlotView(g_frame.selectedSlot);
        const ChartRect rect = SearchBoxRect(ctx->layout, ProgramFontSize(), g_sharedGdi.largeUiMetrics.tmHeight);
        SetWindowPos(box, HWND_TOP, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                     SWP_SHOWWINDOW);
        SetFocus(box);
        g_frame.searchBoxShown = 1;
    }
    // Passes on the character that opened the box as well, so the first key typed is not lost.
    SendMessageW(box, WM_CHAR, character, 0);
}

// Escape closes the box without searching and Enter closes it and searches; neither reaches the
// edit control, and all else goes to its own procedure.
LRESULT CALLBACK StockSearchEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC previous = Windows().searchBoxProc;
    if (message == WM_KEYDOWN && wParam == VK_ESCAPE) {
        HideSearchBox();
        return 0;
    }
    if (message != WM_CHAR || (wParam != '\r' && wParam != '\n'))
        return CallWindowProcW(previous, window, message, wParam, lParam);
    wchar_t wide[kSearchTextBytes] = {};
    GetWindowTextW(window, wide, kSearchTextBytes);
    char text[kSearchTextBytes] = {};
    // Text that cannot be converted counts as empty, which closes the box without a search.
    if (!WideToCp932(wide, text, sizeof text)) text[0] = 0;
    // The text is already copied, and the box goes away before the search, which may open a
    // message or the choice dialog.
    HideSearchBox();
    if (IsShownSlot(g_frame.selectedSlot) && text[0]) RunStockSearch(text);
    return 0;
}

void RunStockSearch(const char* text)
{
    const StockSearchResult result = ClassifyStockSearch(text);
    char message[512];
    switch (result.kind) {
    case StockSearchKind::Empty: return;
    case StockSearchKind::Code:
    case StockSearchKind::Name: ShowFoundStock(result.code); return;
    case StockSearchKind::UnknownCode:
        FormatUnknownCodeMessage(result.code, message, sizeof message);
        ShowSearchMessage(message);
        return;
    case StockSearchKind::NoName:
        FormatUnknownNameMessage(text, message, sizeof message);
        ShowSearchMessage(message);
        return;
    case StockSearchKind::ManyNames: {
        // The result is an index into the stock table and not a code; a negative one leaves the
        // chart as it is.
        const int index = ChooseStockDialog(Windows().frame, text);
        if (index >= 0) ShowFoundStock(g_stockTable->records[index].info.code);
        return;
    }
    }
}

// --- The group pop-up ----------------------------------------------------------------

void UpdateGroupPopup()
{
    const int slot = g_frame.selectedSlot;
    HMENU popup = Windows().groupPopup;
    if (!IsShownSlot(slot) || !popup) return;
    const int group = CurrentSlot(slot).group;
    // A missing list and a list without a selection (LB_ERR) both give -1, which greys the
    // commands that need a row.
    const int row = Windows().stockLists[slot]
                        ? static_cast<int>(SendMessageW(Windows().stockLists[slot], LB_GETCURSEL, 0, 0))
                        : -1;
    const bool automatic = FrameGroupIsAutomatic(group), timeBack = IsTimeBackModeOn();
    auto grey = [popup](int command, bool greyed) {
        EnableMenuItem(popup, command, MF_BYCOMMAND | (greyed ? MF_GRAYED : MF_ENABLED));
    };
    grey(32864, row < 0 || automatic);
    grey(32932, row < 0 || automatic);
    grey(32856, timeBack);
    grey(32931, timeBack);
    grey(33157, FrameGroupMemberCount(group) == 0);
    grey(33159, automatic);
    char text[32];
    // The rank counts from 1, so row 0 shows as 1, and 0 stands for no selected row.
    snprintf(text, sizeof text, kTextRankItem, row >= 0 ? row + 1 : 0);
    // The first 33163 finds the item; the second gives it the same command again, as ModifyMenuW
    // replaces the identifier together with the text.
    ModifyMenuW(popup, 33163, MF_BYCOMMAND | MF_STRING, 33163, WideFromCp932(text).c_str());
}
