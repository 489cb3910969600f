// The main window's commands as its portable code sees them: every command
// id comes from resources/ResourceIds.h (one name per id, shared with the
// menus and keys of the .rc files); here are the groupings of those ids that
// the code looks things up in, and the lookup of the dispatch table.
#pragma once

#include "../../resources/ResourceIds.h"
#include "app/CommandTable.h"
#include "stockdb/ScreenPattern.h"

#include <cstdint>

// The command that adds (or removes) a pane of each kind, in kind order.
constexpr int kPaneKindCommands[kPaneKindCount] = {
    ID_PANE_ADD_CANDLES, ID_PANE_ADD_ICHIMOKU,  ID_PANE_ADD_VOLUME, ID_PANE_ADD_RSI,
    ID_PANE_ADD_RCI,     ID_PANE_ADD_DEVIATION, ID_PANE_ADD_STOCHASTICS, ID_PANE_ADD_MACD,
    ID_PANE_ADD_DMI,     ID_PANE_ADD_SROC,      ID_PANE_ADD_PSYCHOLOGICAL, ID_PANE_ADD_OBV,
    ID_PANE_ADD_VOLUME_RATIO, ID_PANE_ADD_ADVANCE_DECLINE};
// The pane kind of a pane command, -1 for any other command.
constexpr int PaneKindOfCommand(int command)
{
    for (int kind = 0; kind < kPaneKindCount; ++kind)
        if (kPaneKindCommands[kind] == command) return kind;
    return -1;
}

// The ten bar-width commands (Ctrl+1..Ctrl+0) in width order: widths 1, 3 .. 19.
constexpr int kBarWidthCommands[10] = {ID_CHART_WIDTH_1, ID_CHART_WIDTH_2, ID_CHART_WIDTH_3, ID_CHART_WIDTH_4,
                                       ID_CHART_WIDTH_5, ID_CHART_WIDTH_6, ID_CHART_WIDTH_7, ID_CHART_WIDTH_8,
                                       ID_CHART_WIDTH_9, ID_CHART_WIDTH_10};
// The bar width a width command sets, 0 for any other command.
constexpr int32_t BarWidthOfCommand(int command)
{
    for (int k = 0; k < 10; ++k)
        if (kBarWidthCommands[k] == command) return 2 * k + 1;
    return 0;
}

// How many ids a run-time range offers and how many of them a table fills:
// ids beyond either are no command.
constexpr int kSortKeyItems = 1000;       // 3000 + k, below the group ranges
constexpr int kGroupFromListItems = 200;  // 4000 + k, below the stock pop-up's range
constexpr int kGroupFromChartItems = 800; // 4200 + k
constexpr int kPaneOptionBits = 100;      // 5000 + n; the options word holds 32 of them
constexpr int kSubLineBits = 1000;        // 6000 + n; the mask holds 32 of them
