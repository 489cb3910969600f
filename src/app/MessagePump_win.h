// The bounded message pump that long operations call, the accelerators by
// window kind, and the modeless windows whose messages the pump hands over
// first. Its bodies are MessageLoop_win.cpp's.
#pragma once

#include "app/AppLimits.h"
#include "platform/PumpMessages.h"

#include <windows.h>

// One message: to the automatic-order window, the progress window or the
// extra dialog (if any) first, else through the accelerators, translated
// and dispatched.
LRESULT HandleAppMessage(MSG* message, HWND extraDialog);

// The program's message pump (installed behind PumpPendingMessages): messages for the automatic-order
// window, the progress window and the extra dialog (if any) go to them
// first; the rest through the accelerators of their window's kind, then
// translated and dispatched. A quit met on the way is posted again for the
// main loop. Returns the last handling result.
LRESULT PumpMessagesFor(HWND extraDialog, int limit = kPumpMessageLimit);

// Table 110 for a stock sheet, 112 for a simulator window, 109 for any
// other window (the frame included); the command goes to the message's
// top-level window. Nonzero when an accelerator took the message.
int TranslateAppAccelerator(HWND window, MSG* message);

// The modeless automatic-order status window, while it is open.
void SetAutoOrderWindow(HWND window);
HWND GetAutoOrderWindow();
