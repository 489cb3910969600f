// The status window 1525 of the automatic orders and the link's dialogs,
// told by the link and by the orders (Windows body; none natively).
#pragma once

void ShowAutoOrderWindow();
void FillAutoOrderList();
void RefreshAutoOrderLogBox();
void SetAutoOrderReceiveCheck(bool on);
void OpenAutoOrderSwitchDialog();
void OpenRssSettingsDialog();
// Places the status window's controls for a client area of that size.
void LayoutAutoOrderWindow(void* window, int width, int height);
// Destroys the status window when it is open (its rectangle is kept).
void CloseAutoOrderWindow();
// The status window (an HWND), null when it is not open.
void* AutoOrderWindowHandle();
// The kind dialog 232; true for OK (the kind is stored).
bool RunRssKindDialog();
