/*
 * Creates, shows and destroys the main window and handles its messages. The window reference is
 * set after creation and cleared in WM_DESTROY, which also frees the shared GDI objects, stores
 * the placement and posts the quit message. Two flags tell the ways of closing apart:
 * s_closedForQuit marks a close that passed the sheet closer, and s_discarding keeps a failed
 * start from storing its placement. RegisterFrameClasses has to run before CreateFrameWindow,
 * which uses the same class name.
 */
#include "app/PlainFrame_win.h"

#include "app/MessageLoop.h"
#include "app/Startup.h"
#include "app/StockSheets.h"
#include "chart/SharedGdi_win.h"
#include "platform/Ui.h"
#include "stockdb/SettingsImage.h"

#include "../../resources/ResourceIds.h"

#include <cstring>

// The placement is stored as raw bytes with memcpy in both directions, so the structure and the
// settings field must have exactly this size.
static_assert(sizeof(WINDOWPLACEMENT) == kPlacementBytes);
static_assert(sizeof(SettingsImage::windowPlacement) == kPlacementBytes);

namespace {

constexpr int kTextChars = 101;

wchar_t s_className[kTextChars];
// Set while a failed start destroys the frame: nothing of it is kept.
bool s_discarding = false;
// Set when the frame's own close closed the sheets, until the loop takes it.
bool s_closedForQuit = false;

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }
HWND Frame() { return static_cast<HWND>(GetMainWindowRef()); }

// Mouse movement and key releases are left out, so moving the pointer across the window doesn't
// count as input.
bool IsUserInput(UINT message)
{
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_CHAR:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
        return true;
    default:
        return false;
    }
}

void KeepWindowPlacement(HWND window)
{
    WINDOWPLACEMENT placement = {};
    // Windows requires length to be set before the call. If the call fails, the placement stored
    // earlier stays.
    placement.length = sizeof placement;
    if (GetWindowPlacement(window, &placement)) memcpy(g_settings.windowPlacement, &placement, sizeof placement);
}

bool IsMinimisingShowCommand(UINT command)
{
    return command == SW_SHOWMINIMIZED || command == SW_MINIMIZE || command == SW_SHOWMINNOACTIVE;
}

}  // namespace

// Loaded on first use and then kept. A failed load leaves the name empty, so the next call tries
// again.
const wchar_t* FrameClassName()
{
    if (!s_className[0] && LoadStringW(Instance(), IDS_FRAME_CLASS, s_className, kTextChars) <= 0) s_className[0] = 0;
    return s_className;
}

bool RegisterFrameClasses(HINSTANCE instance)
{
    WNDCLASSEXW frameClass = {};
    frameClass.cbSize = sizeof frameClass;
    // Without this style Windows sends no WM_LBUTTONDBLCLK to the window.
    frameClass.style = CS_DBLCLKS;
    frameClass.lpfnWndProc = FrameWndProc;
    frameClass.hInstance = instance;
    frameClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_PROGRAM_LARGE));
    frameClass.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_PROGRAM_SMALL), IMAGE_ICON,
                                                       GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    frameClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    frameClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    frameClass.lpszClassName = FrameClassName();
    if (RegisterClassExW(&frameClass)) return true;
    // A class registered earlier serves as well, so repeating the registration counts as success.
    return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

bool CreateFrameWindow()
{
    wchar_t title[kTextChars];
    if (LoadStringW(Instance(), IDS_PROGRAM_TITLE, title, kTextChars) <= 0) title[0] = 0;
    HWND frame = CreateWindowExW(0, FrameClassName(), title, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, Instance(), nullptr);
    if (!frame) return false;
    // Set only once CreateWindowExW has returned, so Frame() doesn't yet give this window while
    // WM_CREATE runs.
    SetMainWindowRef(frame);
    s_closedForQuit = false;
    return true;
}

// The caller's showCommand counts only on a first start or when the stored placement can't be
// used; otherwise the stored state decides.
void ShowFrameWindow(int showCommand)
{
    HWND frame = Frame();
    if (!frame) return;
    if (g_firstStartDisplay || !IsStoredPlacementUsable(g_settings.windowPlacement)) {
        ShowWindow(frame, showCommand);
    } else {
        WINDOWPLACEMENT placement;
        memcpy(&placement, g_settings.windowPlacement, sizeof placement);
        // A window closed while minimised comes back as it was before.
        bool maximisedBefore = (placement.flags & WPF_RESTORETOMAXIMIZED) != 0;
        // The flag was read above because the next line clears it. A window minimised from full
        // screen thus returns maximised, any other minimised one at normal size.
        if (IsMinimisingShowCommand(placement.showCmd)) placement.showCmd = maximisedBefore ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
        placement.flags = 0;
        SetWindowPlacement(frame, &placement);
    }
    InvalidateRect(frame, nullptr, FALSE);
    UpdateWindow(frame);
}

HWND FrameSearchBox() { return nullptr; }

// If closeSheets returns false the window stays open. The flag is set before DestroyWindow, which
// runs the WM_DESTROY handling before it returns.
bool HandleFrameCloseRequest(HWND frame, SheetCloser closeSheets)
{
    if (!closeSheets()) return false;
    s_closedForQuit = true;
    DestroyWindow(frame);
    return true;
}

// Reading clears the flag, so one close is reported once.
bool TakeFrameClosedForQuit()
{
    bool closed = s_closedForQuit;
    s_closedForQuit = false;
    return closed;
}

void EnsureFrameWindow(int showCommand)
{
    if (Frame() && IsWindow(Frame())) return;
    if (CreateFrameWindow()) ShowFrameWindow(showCommand);
}

void DiscardFrameWindow()
{
    if (HWND frame = Frame()) {
        s_discarding = true;
        DestroyWindow(frame);
        s_discarding = false;
    }
    MSG quit;
    // Destroying the window posted a quit message; left in the queue, it would end the next
    // message loop at once.
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

LRESULT CALLBACK FrameWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        // Returning -1 makes CreateWindowExW destroy the window and return null, which
        // CreateFrameWindow reports as false.
        return CreateSharedGdiObjects() ? 0 : -1;
    case WM_CLOSE:
        HandleFrameCloseRequest(window, CloseSheetsForExit);
        // Returned even when the close was refused, since DefWindowProcW would destroy the window
        // on WM_CLOSE.
        return 0;
    case WM_DESTROY:
        DeleteSharedGdiObjects();
        if (!s_discarding) KeepWindowPlacement(window);
        if (Frame() == window) SetMainWindowRef(nullptr);
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    // The input is only noted here; the message still goes on to DefWindowProcW.
    if (IsUserInput(message)) NoteUserInput(GetTickCount());
    return DefWindowProcW(window, message, wParam, lParam);
}
