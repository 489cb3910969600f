// Without Windows there is no status window of the automatic orders and
// none of the link's dialogs.
#include "online/AutoOrderWindow.h"

void ShowAutoOrderWindow() {}
void FillAutoOrderList() {}
void OpenAutoOrderSwitchDialog() {}
void OpenRssSettingsDialog() {}
void LayoutAutoOrderWindow(void*, int, int) {}
void* AutoOrderWindowHandle() { return nullptr; }
bool RunRssKindDialog() { return true; }
void CloseAutoOrderWindow() {}
