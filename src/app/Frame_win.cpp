/*
 * Builds the main window with all it needs, shows it at its stored place and takes it down again.
 * CreateFrameWindow makes the drawing objects, the chart buffers, the pop-up menus, the window and
 * then its children, in that order, since later parts use earlier ones; a part that fails is
 * reported and the whole frame given up. Once a window exists, its release runs through
 * DestroyFrameState, called from WM_DESTROY. The handles live in g_frameWindows and the main
 * window reference is set only when the frame is complete. s_discarding tells the teardown not to
 * store the placement.
 */
#include "app/Frame_win.h"

#include "app/ChartSlots.h"
#include "app/FrameCommands.h"
#include "app/FrameCommands_win.h"
#include "app/FrameDisplay_win.h"
#include "app/FrameMouse_win.h"
#include "app/FrameLayout.h"
#include "app/FrameValues.h"
#include "app/FrameView.h"
#include "app/FrameWindowTexts.h"
#include "app/MemoCommands_win.h"
#include "app/MenuState_win.h"
#include "app/MessageLoop.h"
#include "app/PatternCommands.h"
#include "app/Startup.h"
#include "app/StartupState_win.h"
#include "app/StockLists_win.h"
#include "app/StockSheetWindow_win.h"
#include "app/TimeBackBar_win.h"
#include "app/TimeBackMode.h"
#include "chart/SharedGdi_win.h"
#include "chart/TimeBack.h"
#include "chart/ValueWindow_win.h"
#include "online/OnlineLinks.h"
#include "platform/Cp932_win.h"
#include "platform/ProgressWindow.h"
#include "platform/Ui.h"
#include "simulator/BacktestRun_win.h"
#include "stockdb/SettingsImage.h"

#include "../../resources/ResourceIds.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <iterator>

// The placement is kept in the settings as raw bytes and copied with memcpy both ways, so the
// structure and the field must have exactly the same size; a mismatch stops the build.
static_assert(sizeof(WINDOWPLACEMENT) == kPlacementBytes);
static_assert(sizeof(SettingsImage::windowPlacement) == kPlacementBytes);

// The number of the part, counted from 1, that PartMade reports as failed; 0 leaves every result
// as it is. With 3, the drawing objects and chart buffers pass and the pop-up menus fail.
int g_frameCreationFaultAt = 0;

namespace {

constexpr int kListItemWidth = 512, kListItemHeight = 48;
constexpr int kToolbarButtons = 32;
constexpr int kToolbarImageSize = 16;
constexpr int kIndicatorMenuPosition = 4;

// Set while a failed start destroys the frame: nothing of it is kept.
bool s_discarding = false;

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

// Counts the parts of a creation; the one a test chose fails.
int s_partsMade = 0;
// A part chosen to fail has really been made by then, and its handle is stored, so the teardown
// has to release it as in a true failure halfway. The error code is set so that the message has
// one to show.
bool PartMade(bool made)
{
    ++s_partsMade;
    if (g_frameCreationFaultAt != 0 && s_partsMade == g_frameCreationFaultAt) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    return made;
}

// Null until CreateFrameWindow has finished, and again after DestroyFrameState; code that runs
// during the creation has to use g_frameWindows.frame or the handle passed to it.
HWND Frame() { return static_cast<HWND>(GetMainWindowRef()); }

// A part of the frame that could not be made: the user is told which, with
// the system's error code; the caller gives up the whole frame.
bool ReportMissingPart(const char* part)
{
    // Read before anything else, since any later system call may overwrite the error code.
    const unsigned long error = GetLastError();
    char text[256];
    snprintf(text, sizeof text, kTextFramePartFailed, part, error);
    ShowMessageText(nullptr, text, kProgramTitle, kMsgOk | kMsgIconStop);
    return false;
}

void KeepWindowPlacement(HWND window)
{
    WINDOWPLACEMENT placement = {};
    // GetWindowPlacement requires the length to be filled in beforehand. If the call fails, the
    // settings keep the placement they had.
    placement.length = sizeof placement;
    if (GetWindowPlacement(window, &placement)) memcpy(g_settings.windowPlacement, &placement, sizeof placement);
}

bool IsMinimisingShowCommand(UINT command)
{
    return command == SW_SHOWMINIMIZED || command == SW_MINIMIZE || command == SW_SHOWMINNOACTIVE;
}

// A pop-up in a menu resource sits inside a menu bar, and TrackPopupMenu needs the pop-up itself,
// so the first submenu is returned; null when the resource cannot be loaded.
HMENU LoadPopup(int id)
{
    HMENU menu = LoadMenuW(Instance(), MAKEINTRESOURCEW(id));
    return menu ? GetSubMenu(menu, 0) : nullptr;
}

bool LoadPopupMenus()
{
    FrameWindows& w = g_frameWindows;
    w.chartPopup = LoadPopup(IDM_CHART_POPUP);
    w.groupPopup = LoadPopup(IDM_GROUP_POPUP);
    w.movePopup = LoadPopup(IDM_MOVE_POPUP);
    w.stockPopup = LoadPopup(IDM_STOCK_POPUP);
    w.patternPopup = LoadPopup(IDM_PATTERN_POPUP);
    // All five are tried before the check, so after a failure the ones that did load are in
    // g_frameWindows, where DestroyPopupMenus finds them.
    return w.chartPopup && w.groupPopup && w.movePopup && w.stockPopup && w.patternPopup;
}

bool CreateListItemDc(HWND frame)
{
    FrameWindows& w = g_frameWindows;
    HDC windowDc = GetDC(frame);
    w.listItemDc = CreateCompatibleDC(windowDc);
    // The bitmap is made to match the window's DC: a new memory DC holds a monochrome bitmap, and
    // one made to match that would have no colours.
    w.listItemBitmap = w.listItemDc ? CreateCompatibleBitmap(windowDc, kListItemWidth, kListItemHeight) : nullptr;
    ReleaseDC(frame, windowDc);
    // A DC without its bitmap stays in g_frameWindows and is deleted by DeleteListItemDc when the
    // frame is destroyed.
    if (!w.listItemBitmap) return false;
    w.listItemPrevious = SelectObject(w.listItemDc, w.listItemBitmap);
    SelectObject(w.listItemDc, g_sharedGdi.uiFont);
    return true;
}

// The DC's first bitmap is put back before ours is deleted, because a bitmap cannot be deleted
// while it is selected into a DC. Each handle is tested, so a half-made set is handled too, and
// the nulls make a second call do nothing.
void DeleteListItemDc()
{
    FrameWindows& w = g_frameWindows;
    if (w.listItemDc && w.listItemPrevious) SelectObject(w.listItemDc, w.listItemPrevious);
    if (w.listItemBitmap) DeleteObject(w.listItemBitmap);
    if (w.listItemDc) DeleteDC(w.listItemDc);
    w.listItemDc = nullptr;
    w.listItemBitmap = nullptr;
    w.listItemPrevious = nullptr;
}

void AppendSystemSizeItems(HWND frame)
{
    // With FALSE, Windows hands out this window's own copy of the system menu, so the added items
    // appear in no other window. They arrive as WM_SYSCOMMAND.
    HMENU system = GetSystemMenu(frame, FALSE);
    if (!system) return;
    AppendMenuW(system, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(system, MF_STRING, ID_PATTERN_SIZE_1920, WideFromCp932(kTextSystemSize1).c_str());
    AppendMenuW(system, MF_STRING, ID_PATTERN_SIZE_1600, WideFromCp932(kTextSystemSize2).c_str());
    AppendMenuW(system, MF_STRING, ID_PATTERN_SIZE_1280, WideFromCp932(kTextSystemSize3).c_str());
}

// The position and size are only a start, until the layout places the child. The id is passed in
// the menu parameter, as Windows expects for child windows.
HWND CreateChild(const wchar_t* className, DWORD style, int id, HWND frame)
{
    return CreateWindowExW(0, className, nullptr, style, 0, 0, 100, id < IDC_FRAME_GROUP_COMBO ? 20 : 100, frame,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance(), nullptr);
}

// The comma expressions store the failed part's name and then return false. Children made up to
// that point need no cleanup here, as Windows destroys them with the frame.
bool CreateSlotChildren(HWND frame, const char** failedPart)
{
    FrameWindows& w = g_frameWindows;
    for (int slot = 0; slot < kChartSlots; ++slot) {
        // Ids go up by 4 per slot for each kind of child: the bar of slot 2 has
        // IDC_FRAME_SCROLL_BAR + 8.
        w.scrollBars[slot] =
            CreateChild(L"SCROLLBAR", WS_CHILD | WS_CLIPSIBLINGS | SBS_HORZ, IDC_FRAME_SCROLL_BAR + 4 * slot, frame);
        if (!PartMade(w.scrollBars[slot] != nullptr)) return *failedPart = kTextPartScrollBar, false;
    }
    for (int slot = 0; slot < kChartSlots; ++slot) {
        w.groupCombos[slot] = CreateChild(
            L"COMBOBOX", WS_CHILD | WS_CLIPSIBLINGS | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED,
            IDC_FRAME_GROUP_COMBO + 4 * slot, frame);
        if (!PartMade(w.groupCombos[slot] != nullptr)) return *failedPart = kTextPartGroupCombo, false;
        SendMessageW(w.groupCombos[slot], WM_SETFONT, reinterpret_cast<WPARAM>(g_sharedGdi.uiFont), FALSE);
        w.stockLists[slot] = CreateChild(L"LISTBOX",
                                         WS_CHILD | WS_CLIPSIBLINGS | WS_VSCROLL | WS_BORDER | LBS_DISABLENOSCROLL |
                                             LBS_HASSTRINGS | LBS_OWNERDRAWFIXED | LBS_NOTIFY,
                                         IDC_FRAME_STOCK_LIST + 4 * slot, frame);
        if (!PartMade(w.stockLists[slot] != nullptr)) return *failedPart = kTextPartStockList, false;
        SendMessageW(w.stockLists[slot], WM_SETFONT, reinterpret_cast<WPARAM>(g_sharedGdi.uiFont), FALSE);
        SubclassStockList(slot);
        // The combo and the list are filled from the slot's stored group and code, so
        // LoadAllChartSlots must have run before the children are made.
        FillGroupNameCombo(w.groupCombos[slot], CurrentSlot(slot).group);
        FillGroupMemberList(CurrentSlot(slot).group, w.stockLists[slot], CurrentSlot(slot).code);
    }
    // Installed only when every slot has its combo and list; DestroyFrameState removes the hooks
    // before the handles are cleared.
    InstallGroupListHooks();
    return true;
}

// The buttons: download, the twelve patterns, add and delete a chart, and
// one per pane kind; button i shows image i.
bool CreateFrameToolbar(HWND frame)
{
    // The pane buttons start at index 18, so 18 + kPaneKindCount must not exceed the 32 entries,
    // or the loop below writes past the array.
    TBBUTTON buttons[kToolbarButtons] = {};
    auto set = [&buttons](int index, int command, BYTE style) {
        buttons[index].iBitmap = index;
        buttons[index].idCommand = command;
        buttons[index].fsState = TBSTATE_ENABLED;
        buttons[index].fsStyle = style;
    };
    set(0, ID_FILE_DOWNLOAD_PRICES, TBSTYLE_BUTTON);
    set(1, 0, TBSTYLE_SEP);
    // The pattern buttons form one check group between two separators, in which pressing one
    // releases the others; the pane buttons further down are checked independently of each other.
    for (int pattern = 0; pattern < kScreenPatterns; ++pattern)
        set(2 + pattern, ID_PATTERN_FIRST + pattern, TBSTYLE_CHECKGROUP);
    set(14, 0, TBSTYLE_SEP);
    set(15, ID_CHART_ADD, TBSTYLE_BUTTON);
    set(16, ID_CHART_DELETE, TBSTYLE_BUTTON);
    set(17, 0, TBSTYLE_SEP);
    for (int kind = 0; kind < kPaneKindCount; ++kind) set(18 + kind, kPaneKindCommands[kind], TBSTYLE_CHECK);
    g_frameWindows.toolbar = CreateToolbarEx(
        frame, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TBSTYLE_TOOLTIPS | TBSTYLE_FLAT, IDC_FRAME_TOOLBAR,
        kToolbarButtons, Instance(), IDB_TOOLBAR, buttons, kToolbarButtons, kToolbarImageSize, kToolbarImageSize,
        kToolbarImageSize, kToolbarImageSize, sizeof(TBBUTTON));
    return g_frameWindows.toolbar != nullptr;
}

// The broker's fetch of every past price of a stock; greyed until it is
// part of the program.
void InsertPastPriceItem(HMENU popup)
{
    // Both go in by position below the first item: the separator at 1, the command at 2. The item
    // that was at 1 moves to 3, so positions looked up later are two higher.
    InsertMenuW(popup, 1, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    InsertMenuW(popup, 2, MF_BYPOSITION | MF_STRING | MF_GRAYED, ID_STOCK_FETCH_PAST_PRICES,
                WideFromCp932(kTextFetchPastPrices).c_str());
}

// These menus belong to no window, so Windows does not free them with the frame. The handles are
// not cleared here, so this must run only once for each loaded set.
void DestroyPopupMenus()
{
    FrameWindows& w = g_frameWindows;
    for (HMENU popup : {w.chartPopup, w.groupPopup, w.movePopup, w.stockPopup, w.patternPopup})
        if (popup) DestroyMenu(popup);
}

// What a failed creation made is undone, the frame destroyed without a
// trace in the settings.
bool AbandonFrame(HWND frame, const char* failedPart)
{
    // The report comes first, while the error code of the failed step is still there to be read.
    ReportMissingPart(failedPart);
    if (frame) {
        // DestroyWindow sends WM_DESTROY before it returns, so the flag is set during
        // DestroyFrameState and at no other time.
        s_discarding = true;
        DestroyWindow(frame);
        s_discarding = false;
        MSG quit;
        // DestroyFrameState has posted a quit; it is taken out of the queue again, or the next
        // message loop would end at once.
        PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    } else {
        // Without a window there is no WM_DESTROY, so the buffers and drawing objects are freed
        // directly. This also runs when the very first part failed and no buffers were allocated.
        FreeChartSlotContexts();
        DeleteSharedGdiObjects();
    }
    return false;
}

// The value window gets these functions instead of a copied handle, so each call sees the present
// state: null once the frame has been destroyed.
HWND FrameHandle() { return g_frameWindows.frame; }
bool FrameClosing() { return g_frame.exiting; }
void NoteFrameInput() { NoteUserInput(GetTickCount()); }
void SetValueWindowCursor(int id)
{
    if (HCURSOR cursor = GetProgramCursor(id)) SetCursor(cursor);
}

void InstallValueWindowHooks()
{
    SetValueWindowHooks(ValueWindowHooks{FrameHandle, FrameValueSources, UpdateMenus, LayoutFrame,
                                         SetValueWindowCursor, FrameClosing, NoteFrameInput});
}

// The menus' state from the command table's rules and the menu builders;
// installed behind UpdateMenus when the frame is made.
void RefreshFrameMenus()
{
    // The main menu is null while there is no frame handle, and the calls below are then made with
    // null.
    HMENU mainMenu = g_frameWindows.frame ? GetMenu(g_frameWindows.frame) : nullptr;
    // The rules of the command table hold the chart checks and greying.
    ApplyCommandMenuStates(g_frameWindows.chartPopup);
    ApplyCommandMenuStates(mainMenu);
    ApplyCommandMenuStates(g_frameWindows.movePopup);
    UpdatePastPriceItems();
    BuildPaneOptionItems();
    ApplyMainMenuStates(mainMenu);
    UpdateMemoMenuItems(mainMenu);
    UpdateToolbarButtons();
}

bool CreateFrameChildren(HWND frame, const char** failedPart)
{
    FrameWindows& w = g_frameWindows;
    // Comes before the combos and lists, whose items are drawn by the frame with the help of this
    // DC.
    if (!PartMade(CreateListItemDc(frame))) return *failedPart = kTextPartListDc, false;
    AppendSystemSizeItems(frame);
    w.statusBar = CreateStatusWindowW(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, L"", frame, IDC_FRAME_STATUS_BAR);
    if (!PartMade(w.statusBar != nullptr)) return *failedPart = kTextPartStatusBar, false;
    LayoutStatusBarParts();
    // Must come before the slot children: the owner-drawn combos and lists ask for their item
    // height while they are created, and FrameWndProc answers from the measured font.
    MeasureSharedFonts(frame);
    if (!CreateSlotChildren(frame, failedPart)) return false;
    if (!PartMade(CreateFrameToolbar(frame))) return *failedPart = kTextPartToolbar, false;
    AutoSizeToolbar();
    UpdateToolbarButtons();
    if (!PartMade(CreateSearchBox())) return *failedPart = kTextPartSearchBox, false;
    return true;
}

}  // namespace

bool CreateFrameWindow()
{
    g_frameWindows = FrameWindows{};
    g_frame = FrameState{};
    SetFrameMenuUpdater(RefreshFrameMenus);
    SetFrameDisplayHooks(FrameDisplayHooks{RefreshCrosshair, FillGroupMemberList, RedrawSheetsForStock});
    ResetFrameState();
    // Registers the toolbar, status bar and tooltip classes, without which the creation of these
    // children would fail.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    s_partsMade = 0;
    if (!PartMade(CreateSharedGdiObjects())) return AbandonFrame(nullptr, kTextPartDrawingObjects);
    if (!PartMade(AllocChartSlotContexts())) return AbandonFrame(nullptr, kTextPartChartBuffers);
    LoadAllChartSlots();
    if (!PartMade(LoadPopupMenus())) {
        // AbandonFrame without a window does not free menus, so those that did load are destroyed
        // here first.
        DestroyPopupMenus();
        return AbandonFrame(nullptr, kTextPartPopupMenu);
    }

    // The class must have been registered by RegisterFrameClasses. FrameWndProc already runs
    // inside this call, with g_frameWindows.frame still null; its WM_CREATE starts the blink
    // timer.
    HWND frame = CreateWindowExW(0, FrameClassName(), GetProgramTitle(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                 Instance(), nullptr);
    if (!frame) {
        DestroyPopupMenus();
        FreeChartSlotContexts();
        DeleteSharedGdiObjects();
        return false;
    }
    g_frameWindows.frame = frame;
    DragAcceptFiles(frame, TRUE);
    const char* failedPart = nullptr;
    if (!CreateFrameChildren(frame, &failedPart)) return AbandonFrame(frame, failedPart);

    ResetFrameState();
    SetTimeBackBarActions(TimeBackBarActions{ScrollTimeBack, RecalculateForTimeBackDay, OnTimeBackBarClosed});
    CreateTimeBackBar();
    HMENU mainMenu = GetMenu(frame);
    g_frameWindows.indicatorMenu = mainMenu ? GetSubMenu(mainMenu, kIndicatorMenuPosition) : nullptr;
    // Must be looked up before InsertPastPriceItem: that adds two items near the top of this
    // pop-up, and what was at position 4 is then at 6.
    g_frameWindows.chartIndicatorMenu = GetSubMenu(g_frameWindows.chartPopup, kIndicatorMenuPosition);
    InsertPastPriceItem(g_frameWindows.chartPopup);
    InsertPastPriceItem(g_frameWindows.stockPopup);
    // From here on Frame() finds the window. A creation that failed earlier never gets this far,
    // so no other code sees a half-made frame through the reference.
    SetMainWindowRef(frame);
    g_mainWindowClosed = false;
    TakeFrameClosedForQuit();   // a close of an earlier frame is no close of this one
    InstallValueWindowHooks();
    CreateValueWindow();
    UpdateMenus();
    UpdatePatternMenuNames();
    SetFrameTitle();
    return true;
}

void ShowFrameWindow(int showCommand)
{
    HWND frame = Frame();
    if (!frame) return;
    // The stored placement is used only when this is not the first start and the bytes pass the
    // check; otherwise the caller's show command decides. With a stored placement the show command
    // is ignored.
    if (g_firstStartDisplay || !IsStoredPlacementUsable(g_settings.windowPlacement)) {
        ShowWindow(frame, showCommand);
    } else {
        WINDOWPLACEMENT placement;
        memcpy(&placement, g_settings.windowPlacement, sizeof placement);
        // A window closed while minimised comes back as it was before.
        bool maximisedBefore = (placement.flags & WPF_RESTORETOMAXIMIZED) != 0;
        // A stored SW_SHOWMINIMIZED with WPF_RESTORETOMAXIMIZED becomes SW_SHOWMAXIMIZED, without
        // the flag SW_SHOWNORMAL. The flag has to be read before the flags are cleared below.
        if (IsMinimisingShowCommand(placement.showCmd)) placement.showCmd = maximisedBefore ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
        placement.flags = 0;
        SetWindowPlacement(frame, &placement);
    }
    InvalidateRect(frame, nullptr, FALSE);
    UpdateWindow(frame);
}

// Does nothing when the frame is there, so it may be called at any time; a frame that could not be
// made is not shown.
void EnsureFrameWindow(int showCommand)
{
    if (Frame() && IsWindow(Frame())) return;
    if (CreateFrameWindow()) ShowFrameWindow(showCommand);
}

// Takes down a finished frame without a message and without storing its placement. The pending
// quit is removed even when there was no frame.
void DiscardFrameWindow()
{
    if (HWND frame = Frame()) {
        s_discarding = true;
        DestroyWindow(frame);
        s_discarding = false;
    }
    MSG quit;
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

// Runs while the window and its children still exist, so the placement can still be read. The
// handles in g_frameWindows are needed by the steps in between and are cleared only near the end.
void DestroyFrameState(HWND window)
{
    // Set first, so that the value window, which asks through FrameClosing, sees the close during
    // all that follows.
    g_frame.exiting = true;
    RemoveGroupListHooks();
    KillTimer(window, 1);
    KillTimer(window, 2);
    FreeChartSlotContexts();
    // The list DC still has the shared font selected, so it goes before DeleteSharedGdiObjects
    // deletes that font.
    DeleteListItemDc();
    DestroyPopupMenus();
    DeleteSharedGdiObjects();
    if (!s_discarding) KeepWindowPlacement(window);
    // A frame given up halfway was never stored as the main window, so the reference is cleared
    // only if it is this one.
    if (Frame() == window) SetMainWindowRef(nullptr);
    g_mainWindowClosed = true;
    g_frameWindows = FrameWindows{};
    PostQuitMessage(0);
}

// ---------------------------------------------------------------------------
