// Without a window system there are no sheet windows: nothing to close,
// so no save question can be asked or cancelled.
#include "app/StockSheetCommands.h"

int CloseEverySheetForExit() { return 1; }
