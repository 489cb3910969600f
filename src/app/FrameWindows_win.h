// The frame's window handles and what the commands and menus ask of the
// frame: its close, its title and the pattern menu's names, the toolbar's
// button states, the menus' state, the status bar's parts and the font
// sizes, the keys' state, the clipboard and the slot of a child window. The
// frame itself (its class, creation, showing) is Frame_win.h's.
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
// The frame's search box; null while there is no frame.
HWND FrameSearchBox();

// The frame's close: the stock sheets are closed first (with their save
// questions); only when none was cancelled is the frame destroyed, which
// posts the quit. A cancelled close leaves the frame as it was.
using SheetCloser = int (*)();
bool HandleFrameCloseRequest(HWND frame, SheetCloser closeSheets);
// True once after the frame's close: the quit that it posts has had its
// sheets closed and its price series written, so the loop need not ask
// again.
bool TakeFrameClosedForQuit();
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
// What UpdateMenus runs: the frame installs its menus' refresh when it is
// made (before that UpdateMenus does nothing).
void SetFrameMenuUpdater(void (*updater)());
void LayoutStatusBarParts();
void AutoSizeToolbar();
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

// The slot of a child window (scroll bar, combo, list), -1 for another.
int SlotOfScrollBar(HWND window);
int SlotOfGroupCombo(HWND window);
int SlotOfStockList(HWND window);
