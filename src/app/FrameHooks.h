// What the data commands ask of the main window after they changed prices
// or groups: its chart slots reloaded, scrolled and redrawn, and their
// stock lists refilled.
#pragma once

#include <cstdint>

// Refills every chart slot's stock list from its group (after groups were
// extracted again).
void RefreshChartGroupLists();
// Loads the stock of every chart of the current screen pattern again.
void LoadAllChartSlots();
// The scroll position that shows the slot's newest bar.
int32_t GetChartScrollRange(int slot);
// Re-places the frame's children and charts.
void LayoutFrame();
// Lays every chart of the current pattern out again and invalidates it.
void RedrawAllCharts();
