/*
 * Finds the sheet window and view that a window belongs to, and links the sheet's child windows to
 * its command and menu code. Both links are function pointers set through the two Set functions;
 * until then commands return 0 and menu states stay as they are. The other functions start from
 * any window inside a sheet.
 */
#include "simulator/SimSheetView_win.h"

#include "simulator/TradeGrid.h"
#include "platform/WindowClasses_win.h"

#include "../../resources/ResourceIds.h"

#include <commctrl.h>


namespace {

constexpr int kSheetTabs = 1 + kRealSimulators;

int (*s_commandHandler)(HWND sheetWindow, int command) = nullptr;
void (*s_menuStateApplier)(HWND sheetWindow) = nullptr;

}  // namespace

SimSheetView* FindSimSheetView(HWND window)
{
    HWND sheet = FindSimSheetWindow(window);
    // The view pointer is kept in the window's extra bytes at offset 0.
    return sheet ? reinterpret_cast<SimSheetView*>(GetWindowLongPtrW(sheet, 0)) : nullptr;
}

HWND FindSimSheetWindow(HWND window)
{
    // Starts with the window itself; for an owned popup GetParent gives the owner, so the walk
    // goes on from there.
    for (HWND at = window; at; at = GetParent(at))
        if (IsWindowOfClass(at, kSimSheetClass)) return at;
    return nullptr;
}

int ListSimSheetWindows(HWND* out, int room)
{
    return ListThreadWindowsOfClass(kSimSheetClass, out, room);
}

int CountShownSelectedTrades(HWND sheetWindow)
{
    SimSheetView* view = FindSimSheetView(sheetWindow);
    if (!view || view->sheet->shownView != 0) return 0;
    return CountSelectedTrades(*view->sheet);
}

void UpdateSimSheetMenu(HWND window)
{
    if (!FindSimSheetView(window)) return;
    if (s_menuStateApplier) s_menuStateApplier(window);
    // Windows does not redraw a changed menu bar by itself.
    DrawMenuBar(window);
}

void FocusSimSheetChild(HWND window)
{
    SimSheetView* view = FindSimSheetView(window);
    if (!view) return;
    if (view->sheet->findBoxShown && view->findBox) SetFocus(view->findBox);
    else SetFocus(view->sheet->shownView == 0 ? view->tradeGrid : view->simulatorView);
}

void SetSimSheetCommandHandler(int (*handler)(HWND sheetWindow, int command)) { s_commandHandler = handler; }

int PassCommandToSimSheet(HWND child, int command)
{
    return s_commandHandler ? s_commandHandler(FindSimSheetWindow(child), command) : 0;
}

void SetSimSheetMenuStateApplier(void (*applier)(HWND sheetWindow)) { s_menuStateApplier = applier; }
