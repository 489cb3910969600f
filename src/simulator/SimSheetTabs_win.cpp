/*
 * Switches a result sheet between its all-trades grid and its simulators when a tab is chosen. The
 * new tab is stored in the sheet's shownView, the grids swap, and the summary is rebuilt for it.
 * The graph and the menu are brought up to date last.
 */
#include "simulator/SimSheetTabs_win.h"

#include "platform/Cp932_win.h"
#include "simulator/AssetGraph_win.h"
#include "simulator/RealSimGrid_win.h"
#include "simulator/SimSheetFile.h"
#include "simulator/SummaryWindow_win.h"
#include "simulator/TradeGridWindow_win.h"

#include <commctrl.h>

namespace {

constexpr int kStatusNoteBytes = 600;

}  // namespace

void ShowSimSheetPartialStatus(const SimSheetView& view)
{
    char note[kStatusNoteBytes];
    FormatSheetPartialNote(*view.sheet, note, sizeof note);
    // The converted text is a temporary that lives until the statement ends; SendMessageW returns
    // only after the message is handled. An empty note clears the line.
    SendMessageW(view.statusBar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(WideFromCp932(note).c_str()));
}

void SelectSimSheetView(HWND window)
{
    SimSheetView* view = FindSimSheetView(window);
    const int tab = static_cast<int>(SendMessageW(view->tabControl, TCM_GETCURSEL, 0, 0));
    // No selection gives -1; choosing the shown tab again does no work.
    if (tab < 0 || tab == view->sheet->shownView) return;
    view->sheet->shownView = tab;
    HideTradeFindBox(view->tradeGrid);
    if (tab > 0) {
        ShowWindow(view->tradeGrid, SW_HIDE);
        ShowWindow(view->simulatorView, SW_SHOW);
        EnsureRealSimulatorRun(window);
        BuildRealSimSummary(window);
        if (view->sheet->graphShown) ShowAssetGraphWindow(window);
    } else {
        ShowWindow(view->tradeGrid, SW_SHOW);
        ShowWindow(view->simulatorView, SW_HIDE);
        ShowSimSheetPartialStatus(*view);
        BuildAllTradesSummary(window);
        // The graph hides; its shown flag stays for the next simulator.
        if (view->graphWindow) ShowWindow(view->graphWindow, SW_HIDE);
    }
    if (view->summaryWindow) ResizeSimSummaryWindow(view->summaryWindow);
    if (view->graphWindow) RepaintAssetGraph(view->graphWindow);
    UpdateSimSheetMenu(window);
}
