// What the start-up leaves for the windows of the whole run: the instance,
// the show command, the resources loaded once and the grey brushes.
#include "app/StartupState_win.h"

#include "chart/UiWords.h"
#include "platform/Cp932_win.h"
#include "platform/ProgressWindow_win.h"

#include "../../resources/ResourceIds.h"

#include <iterator>

HINSTANCE g_instance = nullptr;
int g_showCommand = SW_SHOWNORMAL;
HBRUSH g_lightGreyBrushes[kGreyLevels];
HBRUSH g_darkGreyBrushes[kGreyLevels];

namespace {

constexpr int kResourceTextChars = 101;   // titles and class names of at most 100 characters

constexpr int kAcceleratorIds[] = {IDA_MAIN_WINDOW, IDA_STOCK_SHEET, IDA_SPARE, IDA_SIMULATOR};
constexpr int kBitmapIds[] = {253, 255, 285, 287, 169, 283, 301, 302};
// The last slot stays empty: a cursor that a later window sets itself.
constexpr int kCursorIds[] = {IDC_CURSOR_HAND_OPEN, IDC_CURSOR_HAND_GRAB, 239, 240, 238, IDC_CURSOR_COLUMN_BORDER,
                              271, IDC_CURSOR_COLUMN_HEADER, IDC_CURSOR_COLUMN_HEADER_CTRL, 0};

HACCEL s_accelerators[std::size(kAcceleratorIds)];
HBITMAP s_bitmaps[std::size(kBitmapIds)];
HCURSOR s_cursors[std::size(kCursorIds)];
wchar_t s_programTitle[kResourceTextChars];
wchar_t s_valueWindowClass[kResourceTextChars];
wchar_t s_timeBackBarClass[kResourceTextChars];


void LoadWideString(int id, wchar_t* out, int chars)
{
    if (LoadStringW(g_instance, id, out, chars) <= 0) out[0] = 0;
}

bool LoadCp932String(int id, char* out, int size, void*)
{
    wchar_t text[512];
    if (LoadStringW(g_instance, id, text, 512) <= 0) return false;
    return WideToCp932(text, out, size);
}

// The picture control takes its bitmap's size; the dialog follows it and
// stays centred on the screen.
void FitDialogToPicture(HWND dialog)
{
    HWND picture = GetDlgItem(dialog, IDC_SPLASH_PICTURE);
    RECT pictureRect;
    if (!picture || !GetWindowRect(picture, &pictureRect)) return;
    RECT frame = {0, 0, pictureRect.right - pictureRect.left, pictureRect.bottom - pictureRect.top};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
    int width = frame.right - frame.left, height = frame.bottom - frame.top;
    int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    SetWindowPos(dialog, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(picture, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void LoadStartupResources(HINSTANCE instance)
{
    g_instance = instance;
    for (size_t i = 0; i < std::size(kAcceleratorIds); ++i)
        if (!s_accelerators[i]) s_accelerators[i] = LoadAcceleratorsW(g_instance, MAKEINTRESOURCEW(kAcceleratorIds[i]));
    LoadWideString(IDS_VALUE_WINDOW_CLASS, s_valueWindowClass, kResourceTextChars);
    LoadWideString(IDS_TIMEBACK_BAR_CLASS, s_timeBackBarClass, kResourceTextChars);
    FillUiWordTable(LoadCp932String, nullptr);
    // DIB sections, not device bitmaps: the frame selects each button's
    // bitmap into a memory DC on every paint, and a device bitmap makes GDI
    // (under Wine) ask the display for its colour depth each time, a round
    // trip to the server of a fifth of a millisecond. Blitted, both give
    // the same pixels.
    for (size_t i = 0; i < std::size(kBitmapIds); ++i)
        if (!s_bitmaps[i])
            s_bitmaps[i] = static_cast<HBITMAP>(
                LoadImageW(g_instance, MAKEINTRESOURCEW(kBitmapIds[i]), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    for (size_t i = 0; i < std::size(kCursorIds); ++i)
        if (!s_cursors[i] && kCursorIds[i]) s_cursors[i] = LoadCursorW(g_instance, MAKEINTRESOURCEW(kCursorIds[i]));
}

void LoadProgramTitle() { LoadWideString(IDS_PROGRAM_TITLE, s_programTitle, kResourceTextChars); }

INT_PTR CALLBACK VersionDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        HideDialogItem(dialog, IDC_SPLASH_LABEL);
        FitDialogToPicture(dialog);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

HACCEL GetAcceleratorTable(int id)
{
    for (size_t i = 0; i < std::size(kAcceleratorIds); ++i)
        if (kAcceleratorIds[i] == id) return s_accelerators[i];
    return nullptr;
}

HBITMAP GetProgramBitmap(int id)
{
    for (size_t i = 0; i < std::size(kBitmapIds); ++i)
        if (kBitmapIds[i] == id) return s_bitmaps[i];
    return nullptr;
}

HCURSOR GetProgramCursor(int id)
{
    for (size_t i = 0; i < std::size(kCursorIds); ++i)
        if (id && kCursorIds[i] == id) return s_cursors[i];
    return nullptr;
}

const wchar_t* GetProgramTitle() { return s_programTitle; }
const wchar_t* GetValueWindowClassName() { return s_valueWindowClass; }
const wchar_t* GetTimeBackBarClassName() { return s_timeBackBarClass; }

void DeleteGreyBrushTables()
{
    for (int i = 0; i < kGreyLevels; ++i) {
        if (g_lightGreyBrushes[i]) DeleteObject(g_lightGreyBrushes[i]);
        if (g_darkGreyBrushes[i]) DeleteObject(g_darkGreyBrushes[i]);
        g_lightGreyBrushes[i] = g_darkGreyBrushes[i] = nullptr;
    }
}

void ReleaseLoadedResources()
{
    for (HACCEL& table : s_accelerators) {
        if (table) DestroyAcceleratorTable(table);
        table = nullptr;
    }
    for (HBITMAP& bitmap : s_bitmaps) {
        if (bitmap) DeleteObject(bitmap);
        bitmap = nullptr;
    }
    // Cursors loaded from resources are shared and never destroyed.
    for (HCURSOR& cursor : s_cursors) cursor = nullptr;
}
