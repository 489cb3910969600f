// The bounded message pump of long operations and the accelerators by
// window kind.
#include "app/MessagePump_win.h"

#include "app/StartupState_win.h"
#include "app/StockSheets.h"
#include "platform/ProgressWindow_win.h"
#include "simulator/SimulatorWindows.h"

#include "../../resources/ResourceIds.h"

namespace {

HWND s_autoOrderWindow = nullptr;

bool TakenByDialog(HWND dialog, MSG* message)
{
    // IsWindow covers a handle kept after its window was destroyed. IsDialogMessageW translates
    // and dispatches what it takes, so such a message must not be dispatched again.
    return dialog && IsWindow(dialog) && IsDialogMessageW(dialog, message);
}

}  // namespace

LRESULT HandleAppMessage(MSG* message, HWND extraDialog)
{
    if (TakenByDialog(s_autoOrderWindow, message) || TakenByDialog(GetProgressWindowHandle(), message) ||
        TakenByDialog(extraDialog, message))
        return 1;
    if (TranslateAppAccelerator(message->hwnd, message)) return 1;
    TranslateMessage(message);
    return DispatchMessageW(message);
}

LRESULT PumpMessagesFor(HWND extraDialog, int limit)
{
    LRESULT result = 0;
    MSG message;
    // The limit lets a long operation get back to work even when messages keep arriving.
    for (int handled = 0; handled < limit; ++handled) {
        if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) break;
        if (message.message == WM_QUIT) {
            // PM_REMOVE has already taken the quit off the queue, so without posting it again the
            // main loop would never see it. The pump stops here, or it would fetch the same quit
            // once more.
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        result = HandleAppMessage(&message, extraDialog);
    }
    return result;
}

int TranslateAppAccelerator(HWND window, MSG* message)
{
    // Messages posted to the thread carry no window and so have no accelerator table.
    if (!window) return 0;
    HWND root = GetAncestor(window, GA_ROOT);
    if (!root) return 0;
    // A result sheet's find box keeps its keys: Del and Ctrl+C there edit the
    // typed text, never the trades.
    wchar_t className[16] = {};
    if (IsSimulatorWindow(root) && GetClassNameW(window, className, 16) && _wcsicmp(className, L"Edit") == 0) return 0;
    int tableId = IsSheetWindow(root) ? IDA_STOCK_SHEET : IsSimulatorWindow(root) ? IDA_SIMULATOR : IDA_MAIN_WINDOW;
    HACCEL table = GetAcceleratorTable(tableId);
    // The command goes to the root window rather than the focused child; without a table, 0 leaves
    // the message to normal dispatch.
    return table ? TranslateAcceleratorW(root, table, message) : 0;
}

void SetAutoOrderWindow(HWND window) { s_autoOrderWindow = window; }
HWND GetAutoOrderWindow() { return s_autoOrderWindow; }
