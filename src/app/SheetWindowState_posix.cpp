// Without a window system there are no sheet windows.
#include "app/SheetWindowState.h"

bool IsSheetWindow(WindowRef) { return false; }
