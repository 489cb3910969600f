// What the windows inside a result sheet (the grids, the summary, the asset
// graph, the floating windows, the review) know of the sheet they belong
// to: its view, the list of sheet windows, the menu that follows the view's
// state and the focus. The sheet window itself is SimSheetWindow_win.cpp.
#pragma once

#include "simulator/SimSheet.h"
#include "simulator/SummaryLines.h"

#include <windows.h>

struct RealSimBuffer;

// The class of the result-sheet windows.
constexpr wchar_t kSimSheetClass[] = L"RI2002RIDUZERUROZEZUDEREVODEZA";

// What a sheet window keeps beside its SimSheet: the handles and the state
// of a running window, which the file never holds.
struct SimSheetView {
    SimSheet* sheet;
    HWND toolbar;
    HWND statusBar;
    HWND tabControl;
    HWND tradeGrid;
    HWND simulatorView;      // the simulator tabs' real-simulator grid
    HWND findBox;
    WNDPROC findBoxProc;
    int clientWidth;
    int clientHeight;
    bool realSimStale;       // trades changed since the simulators last ran
    RealSimBuffer* realSim;  // the shown simulator's last run
    HWND summaryWindow;
    HWND graphWindow;
    // The graph's two check boxes, the view's coloured controls: the sheet
    // draws the cash box's text blue and the valuation box's red, or black
    // while valuationBoxBlack is set; both on white.
    HWND valuationBox;
    HWND cashBox;
    SummaryLines summary;    // the lines the summary window shows
    int32_t valuationBoxBlack;
};

// The view of a sheet window, or of the sheet window a child belongs to;
// null for any other window.
SimSheetView* FindSimSheetView(HWND window);
HWND FindSimSheetWindow(HWND window);
int ListSimSheetWindows(HWND* out, int room);

// The menu of the sheet follows its state; the focus goes back to the
// sheet's shown child.
void UpdateSimSheetMenu(HWND window);
void FocusSimSheetChild(HWND window);
// The number of selected trades, 0 unless the all-trades tab is shown.
int CountShownSelectedTrades(HWND sheetWindow);

// The sheet's command handler sits above the grids, which pass the
// commands they receive on to it; the sheet installs it when its class is
// registered, before any grid exists. It returns 1 when the command is one
// of the sheet's.
void SetSimSheetCommandHandler(int (*handler)(HWND sheetWindow, int command));
int PassCommandToSimSheet(HWND child, int command);
// The menu's and toolbar's states come from the sheet's command table, which
// sits above the grids too: the sheet installs what applies them with its
// class, and UpdateSimSheetMenu runs it.
void SetSimSheetMenuStateApplier(void (*applier)(HWND sheetWindow));
