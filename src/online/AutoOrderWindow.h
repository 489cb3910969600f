// The status window 1525 of the automatic orders and the link's dialogs
// (Windows body; none natively). The link and the orders below reach the
// window through the link's hooks: its showing is installed at start-up,
// the rest by the window itself for as long as it is open.
#pragma once

void ShowAutoOrderWindow();
void FillAutoOrderList();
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
