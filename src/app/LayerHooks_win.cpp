#include "app/LayerHooks.h"

#include "app/Frame_win.h"
#include "app/MessageLoop_win.h"
#include "app/StockSheets.h"
#include "platform/ProgressWindow_win.h"
#include "platform/PumpMessages.h"
#include "simulator/SimulatorWindows.h"

namespace {

// The frame, the stock sheets and the simulator windows: the windows that
// an open progress window disables.
bool IsOwnTopLevelWindow(HWND window)
{
    if (!window) return false;
    wchar_t className[64];
    if (!GetClassNameW(window, className, 64)) return false;
    return wcscmp(className, FrameClassName()) == 0 || IsSheetWindow(window) || IsSimulatorWindow(window);
}

void PumpProgramMessages() { PumpMessagesFor(nullptr); }

}  // namespace

void InstallWindowHooks()
{
    SetMessagePump(PumpProgramMessages);
    SetProgressWindowHooks({IsOwnTopLevelWindow, FrameSearchBox});
}
