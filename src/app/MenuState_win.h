// The menus that follow the program's state, beside the rules of the
// command table: the option items of the selected pane (5000 + bit), the
// group submenus (3000 + k, 4000 + k, 4200 + k), the stock pop-up, the
// trend-line pop-up with its sub-line items (6000 + bit), the texts of the
// undo and font items and the states of the items whose rows do not carry
// them. UpdateMenus (Frame_win.cpp) runs them in order.
#pragma once

#include "app/FrameCommands.h"
#include "app/MenuState.h"

#include <windows.h>

#include <cstdint>

// The run-time tables of the group menus, filled by the group-menu builder
// (and by tests): sort keys for 3000 + k, groups for 4000 + k and 4200 + k.
constexpr int kMaxRuntimeMenuItems = 200;
struct RuntimeMenuTables {
    int sortKeyCount;
    uint16_t sortKeys[kSortKeyItems];          // operand code, 0xFFFF = stock code
    int groupCount;
    int16_t groups[kMaxRuntimeMenuItems];
};
extern RuntimeMenuTables g_runtimeMenus;

// What the run-time items were last built for: a stale pop-up or a posted
// WM_COMMAND acts only on a bit that was offered, for the pane or line it
// was offered for.
struct RuntimeItemsBuilt {
    int32_t optionSlot, optionPane;   // -1 when no option item was built
    uint32_t optionBits;              // the bits offered
    int32_t subLineLine;              // -1 when no sub-line item was built
    uint32_t subLineBits;
};
extern RuntimeItemsBuilt g_runtimeItemsBuilt;

// The trend line (and the chart and pane it was picked in) that the
// trend-line pop-up was last prepared for.
struct TrendLinePopupTarget {
    int32_t line;
    int32_t slot;
    int32_t pane;
};
extern TrendLinePopupTarget g_trendLinePopupTarget;

// Item 33182 of the chart and stock pop-ups: only with the broker as data
// source and its fetch allowed.
void UpdatePastPriceItems();
// The indicator submenus (main menu and chart pop-up) cut back to their
// twenty items and the pane pop-up to its five, then the option items of
// the selected pane appended to all three.
void BuildPaneOptionItems();
// The states and texts of the main menu that no row's rule sets.
void ApplyMainMenuStates(HMENU mainMenu);

// The sort keys (every operand) and the manual groups of the group and
// stock pop-ups made again from the live tables.
void RebuildGroupMenus();
// The stock pop-up for the selected chart; nothing without one.
void UpdateStockPopup();
// The trend-line pop-up for line (picked in chart slot, pane): checks and
// greying from its record, the Tessaro submenu and the sub-line items.
// With no valid line nothing is read from a record.
void UpdateTrendLinePopup(HMENU popup, int32_t line, int slot, int pane);

// Whether a run-time item still names what it was built for.
bool IsPaneOptionItemLive(int bit);
bool IsSubLineItemLive(int bit);
