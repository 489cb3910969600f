// Without Windows there are no mailslots and no windows: the link cannot
// open unless a test installs its own transport, and the status window and
// dialogs of the automatic orders do not exist.
#include "online/RssLink.h"
#include "online/RssOrders.h"

RssTransport SystemRssTransport() { return RssTransport{}; }

void ShowAutoOrderWindow() {}
void FillAutoOrderList() {}
void RefreshAutoOrderLogBox() {}
void SetAutoOrderReceiveCheck(bool) {}
void OpenAutoOrderSwitchDialog() {}
void OpenRssSettingsDialog() {}
void LayoutAutoOrderWindow(void*, int, int) {}
void* AutoOrderWindowHandle() { return nullptr; }
bool RunRssKindDialog() { return true; }
void CloseAutoOrderWindow() {}
