// What the trend-line code asks of the main window and of the order link,
// which sit in higher layers: the program installs these calls at start-up
// (app/LayerHooks.cpp); a call left null does nothing.
#pragma once

#include <cstdint>

// The order outcome of the check that opens a notice.
struct LineOrderOutcome {
    bool attempted;
    bool succeeded;
    int32_t orderNumber;
};

struct TrendLineHooks {
    void (*redrawAllCharts)();
    void (*updateMenus)();
    void (*fillAutoOrderList)();
    bool (*mainWindowVisible)();
    // Opens a notice for the line (or brings its open notice to the front);
    // false when no window could be made.
    bool (*openNotice)(int32_t lineIndex, const LineOrderOutcome& outcome);
    // Places the armed rung's order: its order number, 0 when none was placed.
    int32_t (*placeLineOrder)(int32_t lineIndex);
    void (*showWaitCursor)(bool on);
};
extern TrendLineHooks g_trendLineHooks;
