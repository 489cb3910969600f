#include "app/FrameHooks.h"

// The main window does not exist yet: there are no chart slots to reload,
// scroll or redraw. -1 is the scroll position of a slot's last bar.
void RefreshChartGroupLists() {}
void LoadAllChartSlots() {}
int32_t GetChartScrollRange(int) { return -1; }
void LayoutFrame() {}
void RedrawAllCharts() {}
