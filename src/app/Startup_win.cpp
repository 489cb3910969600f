#include "app/Startup_win.h"

#include "analysis/IndicatorRestriction.h"
#include "app/DataFolderLock_win.h"
#include "app/Frame_win.h"
#include "app/LayerHooks.h"
#include "app/MessagePump_win.h"
#include "app/StockSheets.h"
#include "chart/ChartHighlights_win.h"
#include "chart/Memos.h"
#include "chart/PaletteDialog_win.h"
#include "chart/PrintSettings.h"
#include "chart/UiWords.h"
#include "chart/VolumeShading.h"
#include "online/BrokerCredentials.h"
#include "online/OnlineLinks.h"
#include "online/OnlineUpdate.h"
#include "online/Version_win.h"
#include "platform/Cp932_win.h"
#include "platform/ProgressWindow.h"
#include "platform/ProgressWindow_win.h"
#include "simulator/SimulatorWindows.h"
#include "stockdb/FileDialogs_win.h"
#include "stockdb/PriceCache.h"
#include "stockdb/ProgramVersion.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/WholeFile.h"

#include "../../resources/ResourceIds.h"

#include <iterator>
#include <string>

HINSTANCE g_instance = nullptr;
int g_showCommand = SW_SHOWNORMAL;
HBRUSH g_lightGreyBrushes[kGreyLevels];
HBRUSH g_darkGreyBrushes[kGreyLevels];

namespace {

constexpr int kTextChars = 101;   // titles and class names of at most 100 characters
constexpr int kPathChars = MAX_PATH * 2;

constexpr int kAcceleratorIds[] = {IDA_MAIN_WINDOW, IDA_STOCK_SHEET, IDA_SPARE, IDA_SIMULATOR};
constexpr int kBitmapIds[] = {253, 255, 285, 287, 169, 283, 301, 302};
// The last slot stays empty: a cursor that a later window sets itself.
constexpr int kCursorIds[] = {IDC_CURSOR_HAND_OPEN, IDC_CURSOR_HAND_GRAB, 239, 240, 238, IDC_CURSOR_COLUMN_BORDER,
                              271, IDC_CURSOR_COLUMN_HEADER, IDC_CURSOR_COLUMN_HEADER_CTRL, 0};

HACCEL s_accelerators[std::size(kAcceleratorIds)];
HBITMAP s_bitmaps[std::size(kBitmapIds)];
HCURSOR s_cursors[std::size(kCursorIds)];
wchar_t s_programTitle[kTextChars];
wchar_t s_valueWindowClass[kTextChars];
wchar_t s_timeBackBarClass[kTextChars];

HWND s_splash = nullptr;
std::chrono::steady_clock::time_point s_splashShownAt;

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

// Another instance's main window comes to the front; this one then ends.
bool RaiseRunningInstance()
{
    HWND running = FindWindowW(FrameClassName(), nullptr);
    if (!running) return false;
    BringWindowForward(running);
    return true;
}

// The program's folder: the module path up to its last backslash.
std::string ProgramFolder()
{
    wchar_t path[kPathChars];
    DWORD length = GetModuleFileNameW(nullptr, path, kPathChars);
    if (length == 0 || length >= kPathChars) return std::string();
    if (wchar_t* last = wcsrchr(path, L'\\')) *last = 0;
    return Cp932FromWide(path);
}

std::string CurrentFolder()
{
    wchar_t path[kPathChars];
    DWORD length = GetCurrentDirectoryW(kPathChars, path);
    return length == 0 || length >= kPathChars ? std::string() : Cp932FromWide(path);
}

void SetDataRootFromFolders()
{
    std::string program = ProgramFolder(), current = CurrentFolder();
    char root[kMaxPathBytes * 4];
    if (ChooseDataRoot(program.c_str(), current.c_str(), root, sizeof root)) SetDataRoot(root);
    else SetDataRoot(program.c_str());
}

}  // namespace

void LoadStartupResources(HINSTANCE instance)
{
    g_instance = instance;
    for (size_t i = 0; i < std::size(kAcceleratorIds); ++i)
        if (!s_accelerators[i]) s_accelerators[i] = LoadAcceleratorsW(g_instance, MAKEINTRESOURCEW(kAcceleratorIds[i]));
    LoadWideString(IDS_VALUE_WINDOW_CLASS, s_valueWindowClass, kTextChars);
    LoadWideString(IDS_TIMEBACK_BAR_CLASS, s_timeBackBarClass, kTextChars);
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

namespace {

// The chart's shading works in the buffers, weights and brushes made here.
void HandShadingBuffersToChart()
{
    static_assert(kShadingBands == kShadingPriceBands && kGreyLevels == kShadingLevels);
    ShadingStorage storage = {};
    for (int band = 0; band < kShadingBands; ++band) storage.bands[band] = g_shadingBands[band]->values;
    storage.weights = g_smoothingWeights;
    SetShadingStorage(&storage);
    SetShadingBrushes(g_lightGreyBrushes, g_darkGreyBrushes);
}

bool CreateGreyBrushTables()
{
    for (int i = 0; i < kGreyLevels; ++i) {
        int light = LightGreyLevel(i), dark = DarkGreyLevel(i);
        if (!g_lightGreyBrushes[i]) g_lightGreyBrushes[i] = CreateSolidBrush(RGB(light, light, light));
        if (!g_darkGreyBrushes[i]) g_darkGreyBrushes[i] = CreateSolidBrush(RGB(dark, dark, dark));
        if (!g_lightGreyBrushes[i] || !g_darkGreyBrushes[i]) return false;
    }
    return true;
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

void DestroySplashAtOnce()
{
    if (s_splash) DestroyWindow(s_splash);
    s_splash = nullptr;
}

// Nothing has been saved or changed: the program ends after telling why.
BOOL FailStartup(StartupFailure failure)
{
    DestroySplashAtOnce();
    ReportStartupFailure(failure);
    DiscardFrameWindow();
    return FALSE;
}

}  // namespace

// ---------------------------------------------------------------------------

BOOL InitInstance(HINSTANCE instance, const char* commandLine, int showCommand)
{
    // 1. A clean slate and the start words.
    g_instance = instance;
    InstallLayerHooks();
    SetMainWindowRef(nullptr);
    SetAutoOrderWindow(nullptr);
    ClearIndicatorRestriction();
    ParseStartWords(commandLine);

    // 2. Only one instance runs.
    LoadWideString(IDS_PROGRAM_TITLE, s_programTitle, kTextChars);
    if (RaiseRunningInstance()) return FALSE;

    // 3.
    g_showCommand = showCommand;
    ClearPatchLaunchFlag();
    g_programVersion = GetOwnFileVersion();

    // 4. Every file access from here on is relative to the data root.
    SetDataRootFromFolders();
    // One copy per data folder, before any table is read: the main window
    // looked for above does not exist while another copy still starts.
    if (!TakeDataFolderLock()) return FALSE;

    // 5, 6.
    LoadStartupResources(instance);
    PackSpecialStockCodes();

    // 7.
    ShowSplashWindow();
    ResetProgressState();
    if (!InitDailyCache()) return FailStartup(StartupFailure::CacheMemory);
    if (!AllocateDownloadBuffers()) return FailStartup(StartupFailure::DownloadMemory);

    // 8.
    if (!AllocateStartupBuffers() || !CreateGreyBrushTables()) return FailStartup(StartupFailure::BufferMemory);
    FillSmoothingWeights();
    HandShadingBuffersToChart();

    // 9.
    ClearMemoUndo();
    LoadPrintSettings();
    RegisterColorCellClass(instance);
    CreateNamedColorBrushes();

    // 10 to 14: every table.
    StartupFailure failure = LoadTablesForStartup();
    if (failure != StartupFailure::None) return FailStartup(failure);

    // 15.
    RegisterFrameClasses(instance);
    if (!CreateFrameWindow()) return FailStartup(StartupFailure::MainWindow);

    // 16.
    CloseSplashWindow();
    RegisterSheetClass();
    RegisterSimulatorClasses();

    // 17.
    if (!CheckDataFolders()) {
        DiscardFrameWindow();
        return FALSE;
    }

    // Raw credential files the user dropped since the last run replace the
    // protected store now, not at the first login of the day; only once the
    // data folder is known good, as the search makes its key folder there.
    RefreshBrokerCredentials();

    // 18.
    ShowFrameWindow(g_showCommand);
    return TRUE;
}

int CheckDataFolders()
{
    switch (InspectDataFolder()) {
    case DataFolderState::BaseFilesMissing:
        ShowResourceMessageBox(GetMainWindowRef(), IDS_NOTICE_CAPTION, IDS_BASE_FILES_MISSING, MB_OK);
        return 0;
    case DataFolderState::FirstStart:
        return RunFirstStart() ? 1 : 0;
    case DataFolderState::Usable:
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------

void ShowSplashWindow()
{
    if (!s_splash) s_splash = CreateDialogParamW(g_instance, MAKEINTRESOURCEW(IDD_SPLASH), nullptr, VersionDlgProc, 0);
    if (s_splash) {
        ShowWindow(s_splash, SW_SHOW);
        UpdateWindow(s_splash);
        PumpMessagesFor(s_splash);
    }
    s_splashShownAt = std::chrono::steady_clock::now();
}

void CloseSplashWindow()
{
    if (!s_splash) return;
    WaitOutSplashMinimum(s_splashShownAt);
    DestroySplashAtOnce();
}

HWND GetSplashWindow() { return s_splash; }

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

// ---------------------------------------------------------------------------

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

void ReleaseStartupResources()
{
    DestroySplashAtOnce();
    DeleteGreyBrushTables();
    DeleteNamedColorBrushes();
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
    FreeStartupBuffers();
    FreeDownloadBuffers();
}
