// Without a window system there are no sheet windows: nothing to close,
// so no save question can be asked or cancelled.
#include "app/StockSheets.h"

bool IsSheetWindow(WindowRef) { return false; }
void RegisterSheetClass() {}
void UpdateSheetCursorIdle() {}
int CloseEverySheetForExit() { return 1; }
