/*
 * Connects the program's start-up, idle and quit handling to the simulator windows, forwarding
 * each request to the code behind the sheets, grids, summary and graph.
 */
#include "simulator/SimulatorWindows.h"

#include "simulator/AssetGraph_win.h"
#include "simulator/RealSimGrid_win.h"
#include "simulator/SimSheetFile.h"
#include "simulator/SimSheetWindow_win.h"
#include "simulator/SummaryWindow_win.h"
#include "simulator/TradeGridWindow_win.h"

#include <cwchar>

bool IsSimulatorWindow(WindowRef window)
{
    HWND handle = static_cast<HWND>(window);
    wchar_t name[64];
    // GetClassNameW returns 0 on failure; leaving here keeps the unfilled name out of the
    // comparisons.
    if (!handle || !GetClassNameW(handle, name, 64)) return false;
    return wcscmp(name, kSimSheetClass) == 0 || wcscmp(name, L"ZO2002TSIMALLWINCLASS") == 0 ||
           wcscmp(name, L"ZO2002TSIMREALWINCLASS") == 0;
}

void RegisterSimulatorClasses()
{
    ResetBacktestSettings();
    RegisterSimSheetClass();
    RegisterTradeGridClass();
    RegisterRealSimClass();
    RegisterSummaryClass();
    RegisterAssetGraphClass();
}

void UpdateSimulatorCursorIdle() { ReapplyTradeGridCursor(); }

int CloseAllSimSheets()
{
    HWND windows[256];
    const int count = ListSimSheetWindows(windows, 256);
    for (int i = 0; i < count; ++i) {
        // The handles were listed before any sheet closed, so one may be gone by its turn.
        if (!IsWindow(windows[i])) continue;
        if (IsIconic(windows[i])) ShowWindow(windows[i], SW_RESTORE);
        // Sheets closed before the refusal stay closed.
        if (!CloseSimSheet(windows[i])) return 0;
    }
    return 1;
}
