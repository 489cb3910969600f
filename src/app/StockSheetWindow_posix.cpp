// Without a window system there are no sheet windows.
#include "app/StockSheetWindow.h"

void RegisterSheetClass() {}
void UpdateSheetCursorIdle() {}
