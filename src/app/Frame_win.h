// The main window (the frame): its class, creation with every child, the
// window handles, showing it, its title and menus' pattern names, the
// toolbar's button states, the status bar's parts and the font sizes; and
// what the start-up, the message loop and the exit need of it: the
// single-instance search by its class, the close that asks the stock
// sheets first, and the placement kept in the settings. The layout and
// the charts are FrameView.cpp's and ChartSlots.h's; the window procedure
// is FrameWndProc_win.cpp's.
#pragma once

#include "app/FrameState.h"

#include <windows.h>

// The window handles of the frame, one instance.
struct FrameWindows {
    HWND frame;
    HWND toolbar;
    HWND statusBar;
    HWND searchBox;
    HWND scrollBars[kChartSlots];
    HWND groupCombos[kChartSlots];
    HWND stockLists[kChartSlots];
    WNDPROC stockListProcs[kChartSlots];
    WNDPROC searchBoxProc;
    HDC listItemDc;            // 512 x 48 pixels with the UI font, for list items
    HBITMAP listItemBitmap;
    HGDIOBJ listItemPrevious;
    HMENU chartPopup, groupPopup, movePopup, stockPopup, patternPopup;
    HMENU indicatorMenu;       // position 4 of the main menu
    HMENU chartIndicatorMenu;  // position 4 of the chart pop-up
};
extern FrameWindows g_frameWindows;

// The frame class's name, string 242 ("VELMORA").
const wchar_t* FrameClassName();
// Registers the frame class (icons 107 and 108, menu 241). True when it is
// registered, also by an earlier call.
bool RegisterFrameClasses(HINSTANCE instance);
// Creates the frame hidden with its children, menus and toolbar, its chart
// slots loaded, and makes it the main window. False (after telling the
// user what could not be made) when any of them failed: nothing is left.
bool CreateFrameWindow();
// Shows the frame: with the show command on a first start or when the
// settings hold no usable placement, else at the stored placement (a
// minimised one comes back normal); then paints it at once.
void ShowFrameWindow(int showCommand);
// The frame's search box; null while there is no frame.
HWND FrameSearchBox();

// The frame's close: the stock sheets are closed first (with their save
// questions); only when none was cancelled is the frame destroyed, which
// posts the quit. A cancelled close leaves the frame as it was.
using SheetCloser = int (*)();
bool HandleFrameCloseRequest(HWND frame, SheetCloser closeSheets);
// True once after such a close: the quit that it posts has had its sheets
// closed and its price series written, so the loop need not ask again.
bool TakeFrameClosedForQuit();
// After a quit whose closing was cancelled: when no main window is left,
// a new one is made and shown, so that the program never runs on without a
// window.
void EnsureFrameWindow(int showCommand);
// A failed start: destroys the frame (if any) without leaving a quit
// message behind for the caller.
void DiscardFrameWindow();
// WM_DESTROY: the contexts freed, the shared drawing objects deleted, the
// placement kept (not for a discarded frame), the quit posted.
void DestroyFrameState(HWND window);

// "Velmora22　－　<pattern name>".
void SetFrameTitle();
// "%s\tF%d" for items 32866..32877 of the pattern menu.
void UpdatePatternMenuNames();
// The pattern, chart and pane buttons from the current state.
void UpdateToolbarButtons();
// The menus' state, run after every command and change of state: the
// chart checks and greying of the chart pop-up, the main menu and the pane
// pop-up, the broker's past-price item, the selected pane's option items,
// the rest of the main menu with the undo and font texts, then the toolbar.
void UpdateMenus();
void LayoutStatusBarParts();
void AutoSizeToolbar();
// New UI, chart-text and line-spacing sizes (-1 keeps one); nothing when
// none changes unless forced. Fonts, layout, search box and list heights
// follow, and the frame is painted at once.
void ApplyFontSizes(int uiSize, int chartTextSize, int lineSpacing, int force);
// The frame window's size set (outer pixels), kept where it is, shown and
// brought to the top.
void ResizeFrame(int width, int height);

// The keys' current state and the buttons' asynchronous state (the
// primary and secondary button, honouring swapped buttons).
bool IsCtrlDown();
bool IsShiftDown();
bool IsLeftButtonDown();
bool IsRightButtonDown();

// The frame owns the clipboard for a moment and hands it the movable
// global block as CF_TEXT; each failing step is reported with the error
// box and the next one is tried all the same.
void PutClipboardText(HGLOBAL textBlock);

// Tests: the part of the frame's creation (counted from 1) that is made to
// fail; 0 for none. The product never sets it.
extern int g_frameCreationFaultAt;

// The slot of a child window (scroll bar, combo, list), -1 for another.
int SlotOfScrollBar(HWND window);
int SlotOfGroupCombo(HWND window);
int SlotOfStockList(HWND window);
