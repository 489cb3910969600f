#include "app/Startup_win.h"

#include "analysis/IndicatorRestriction.h"
#include "app/DataFolderLock_win.h"
#include "app/FrameWndProc_win.h"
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


namespace {

constexpr int kTextChars = 101;   // titles and class names of at most 100 characters
constexpr int kPathChars = MAX_PATH * 2;

HWND s_splash = nullptr;
std::chrono::steady_clock::time_point s_splashShownAt;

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
    LoadProgramTitle();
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

// ---------------------------------------------------------------------------

void ReleaseStartupResources()
{
    DestroySplashAtOnce();
    DeleteGreyBrushTables();
    DeleteNamedColorBrushes();
    ReleaseLoadedResources();
    FreeStartupBuffers();
    FreeDownloadBuffers();
}
