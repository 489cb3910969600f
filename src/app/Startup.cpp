#include "app/Startup.h"

#include "analysis/AdvanceDecline.h"
#include "analysis/GroupFile.h"
#include "analysis/SignalFile.h"
#include "analysis/TablesInStep.h"
#include "app/ChartSlots.h"
#include "app/DataCommands.h"
#include "app/DataSourceDialog.h"
#include "app/ExitSaveMarks.h"
#include "app/StartupTexts.h"
#include "chart/Memos.h"
#include "chart/TimeBack.h"
#include "chart/TrendLines.h"
#include "online/BrokerFiles.h"
#include "online/BrokerStop.h"
#include "online/HttpHelpers.h"
#include "online/OnlineLinks.h"
#include "online/OnlineUpdate.h"
#include "online/RefusedRows.h"
#include "platform/Platform.h"
#include "platform/Ui.h"
#include "simulator/Scenarios.h"
#include "stockdb/BackupRun.h"
#include "stockdb/CsvText.h"
#include "stockdb/DailyFile.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/SeriesBlockPool.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/SplitTable.h"
#include "stockdb/StockTable.h"
#include "stockdb/StockTableFile.h"
#include "stockdb/UnfinishedWrites.h"
#include "stockdb/WholeFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kSettingsFileName[] = "vlmra.dat";
constexpr char kSplitFile[] = "BASEDATA\\ken.dat";
constexpr char kMasterFile[] = "BASEDATA\\stockinf.dat";
constexpr char kMainIndexFile[] = "DAY\\1001";
constexpr char kDayFolder[] = "DAY";
constexpr char kBackupFolder[] = "BACKUP";
constexpr char kRobotFolder[] = "VM2ROBOT";
// The option byte of each remembered ladder-order set that every start
// clears: the routing, so that an order never goes out by a route the user
// picked in an earlier session without seeing it again.
constexpr int kLadderRoutingByte = 2;

// Case-insensitive for ASCII letters only; the second byte of a double-byte
// character is compared as it is, since it may look like a letter.
bool SameFolder(const char* a, const char* b)
{
    size_t lengthA = strlen(a), lengthB = strlen(b);
    while (lengthA > 1 && a[lengthA - 1] == '\\') --lengthA;
    while (lengthB > 1 && b[lengthB - 1] == '\\') --lengthB;
    if (lengthA != lengthB) return false;
    for (size_t i = 0; i < lengthA; ++i) {
        unsigned char ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
        if (IsLeadByte932(ca) && i + 1 < lengthA) {
            if (ca != cb || a[i + 1] != b[i + 1]) return false;
            ++i;
            continue;
        }
        if (ca < 0x80) ca = static_cast<unsigned char>(tolower(ca));
        if (cb < 0x80) cb = static_cast<unsigned char>(tolower(cb));
        if (ca != cb) return false;
    }
    return true;
}

bool FolderHoldsSettings(const char* folder)
{
    char path[kMaxPathBytes * 4];
    return JoinPath(path, sizeof path, folder, kSettingsFileName) && PlatformFileExists(path);
}

void CreateFolderQuietly(const char* path)
{
    // An existing folder is no error.
    PlatformCreateFolder(path);
}

// The date of the newest bar in DAY\1001 (0 when it holds none): the date
// of the prices the folder holds, as the reload after a restore takes it.
PackedDate NewestMainIndexDateOnDisk()
{
    PriceSeries* series = static_cast<PriceSeries*>(calloc(1, sizeof(PriceSeries)));
    if (!series) return 0;
    ReadDailyFile(kReferenceIndexCode, series);
    const PackedDate newest = NewestBarDate(series);
    free(series);
    return newest;
}

}  // namespace

// ---------------------------------------------------------------------------

bool ChooseDataRoot(const char* programFolder, const char* currentFolder, char* out, size_t size)
{
    const char* chosen = programFolder;
    if (!FolderHoldsSettings(programFolder) && currentFolder && currentFolder[0] &&
        !SameFolder(programFolder, currentFolder) && FolderHoldsSettings(currentFolder))
        chosen = currentFolder;
    if (strlen(chosen) >= size) return false;
    snprintf(out, size, "%s", chosen);
    return true;
}

DataFolderState InspectDataFolder()
{
    MakeDataRootCurrent();
    if (!PlatformFileExists(kSplitFile) || !PlatformFileExists(kMasterFile)) return DataFolderState::BaseFilesMissing;
    bool firstStart = false;
    if (!PlatformFileExists(kMainIndexFile)) {
        CreateFolderQuietly(kDayFolder);
        firstStart = true;
    }
    if (g_settings.lastPriceDate == 0) firstStart = true;
    CreateFolderQuietly(kBackupFolder);
    CreateFolderQuietly(kRobotFolder);
    return firstStart ? DataFolderState::FirstStart : DataFolderState::Usable;
}

PackedDate FirstStartPriceDate(PackedDate today) { return PackDate(DateYear(today) - 20, 1, 1); }

bool RunFirstStart()
{
    g_startFlags.autoUpdate = 0;
    // A close of the main window during any step ends the start there.
    if (!RunDataSourceDialog() || g_mainWindowClosed) return false;

    bool splitNew = false, masterNew = false;
    UpdateStockInfoFiles(&splitNew, &masterNew, false);
    if (g_mainWindowClosed) return false;
    // Prices already in the folder keep their date: a download starts
    // after them, and vlmra.dat never claims older prices than it holds.
    const PackedDate onDisk = NewestMainIndexDateOnDisk();
    g_settings.lastPriceDate = onDisk ? onDisk : FirstStartPriceDate(GetTodayPacked());
    SaveSettings();
    SavePrivateSettings();

    if (ReadPricesFromOldBackup() == 0) ReloadStockMasterAndLastDate();
    if (g_privateSettings.dataSource != kBrokerDataSource) {
        for (int call = 0; call < kMaxFirstStartDownloads && !g_mainWindowClosed; ++call)
            if (DownloadAndReadPrices() <= 0) break;
    }
    if (g_mainWindowClosed) return false;
    TellRefusedRows();

    ScreenPattern& pattern = g_settings.screenPatterns[g_settings.currentPattern];
    pattern.slots[0].scrollPos = -1;
    LoadAllChartSlots();
    g_firstStartDisplay = true;
    return true;
}

// ---------------------------------------------------------------------------

StartupFailure LoadTablesForStartup()
{
    // What a save that was cut short left beside its file, before any
    // table is read.
    RemoveUnfinishedWritesForStartup();
    LoadSettings();
    NoteSettingsAsLoaded();
    MakeDataRootCurrent();
    LoadPrivateSettings();
    g_privateSettings.autoOrderSwitch = 0;
    g_settings.buyLadderOptions[kLadderRoutingByte] = 0;
    g_settings.shortLadderOptions[kLadderRoutingByte] = 0;

    LoadBrokerAccessFile();
    LoadBrokerStopTime();

    InitSignalSettings();
    if (!LoadStockTable()) return StartupFailure::StockTableMemory;
    // The price cache's blocks for every stock come into memory on their own
    // thread while the rest loads and the splash shows, instead of fresh
    // pages cleared while the first refresh runs.
    if (g_stockTable) PrepareSeriesBlocksInBackground(g_stockTable->count);
    ClearServicePassText();
    if (!LoadTrendLines()) return StartupFailure::TrendLineMemory;
    if (!LoadMemoFile()) return StartupFailure::BufferMemory;
    LoadKenDat();
    if (!InitGroups()) return StartupFailure::GroupTableMemory;
    BringTablesInStep();
    LoadScenarios();
    SetTrendLineFullRange(true);

    if (!AllocReferenceSeries()) return StartupFailure::ReferenceMemory;
    if (IsTimeBackModeOn()) LoadReferenceSeries();
    if (!InitAdvanceDecline()) return StartupFailure::AdvanceDecline;
    return StartupFailure::None;
}

void ReportStartupFailure(StartupFailure failure)
{
    const char* what = nullptr;
    switch (failure) {
    case StartupFailure::None: return;
    case StartupFailure::MainWindow: what = kTextMemoryMainWindow; break;
    case StartupFailure::CacheMemory: what = kTextMemoryPriceCache; break;
    case StartupFailure::DownloadMemory: what = kTextMemoryDownload; break;
    case StartupFailure::BufferMemory: what = kTextMemoryBuffers; break;
    case StartupFailure::StockTableMemory: what = kTextMemoryStockTable; break;
    case StartupFailure::GroupTableMemory: what = kTextMemoryGroupTable; break;
    case StartupFailure::TrendLineMemory: what = kTextMemoryTrendLines; break;
    case StartupFailure::ReferenceMemory: what = kTextMemoryReference; break;
    case StartupFailure::AdvanceDecline: what = kTextMemoryAdvanceDecline; break;
    }
    char text[512];
    snprintf(text, sizeof text, kTextStartupMemory, what);
    ShowMessageText(nullptr, text, kProgramTitle, kMsgOk | kMsgIconStop);
}

// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------

void WaitOutSplashMinimum(std::chrono::steady_clock::time_point shownAt)
{
    int64_t slept = 0;
    for (;;) {
        auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - shownAt);
        if (std::max<int64_t>(elapsed.count(), slept) >= kSplashMinimumMs) return;
        PlatformSleep(kSplashSleepStepMs);
        slept += kSplashSleepStepMs;
    }
}
