// Without a window system there are no sheet windows.
#include "app/StockSheetWindow.h"

bool IsSheetWindow(WindowRef) { return false; }
void RegisterSheetClass() {}
void UpdateSheetCursorIdle() {}
