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
#include "stockdb/SettingsImage.h"
#include "stockdb/SplitTable.h"
#include "stockdb/StockTable.h"
#include "stockdb/UnfinishedWrites.h"
#include "stockdb/WholeFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

StartFlags g_startFlags;
bool g_mainWindowClosed = false;
SpecialStockCodes g_specialCodes;
PriceSeries* g_workSeries[kWorkSeriesCount];
RealSeries* g_shadingBands[kShadingBands];
double g_smoothingWeights[kShadingBands][kShadingBands];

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

PackedStockCode PackNumber(const char* format, int number)
{
    char text[12] = {};
    snprintf(text, sizeof text, format, number);
    return TextToStockCode(text);
}

void* ZeroedBlock(size_t bytes, void*) { return calloc(1, bytes); }

}  // namespace

// ---------------------------------------------------------------------------

void ParseStartWords(const char* commandLine)
{
    g_startFlags = StartFlags{};
    if (!commandLine || !commandLine[0]) return;
    if (strcmp(commandLine, "AUTO_UPDATE") == 0) g_startFlags.autoUpdate = 1;
    else if (strcmp(commandLine, "AUTO_UPDATE_TEST") == 0) g_startFlags.testList = 1;
}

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

void PackSpecialStockCodes()
{
    static constexpr const char* kTexts[kSpecialCodeCount] = {
        "1001", "1002", "1003", "1004", "1050", "1051", "109Z", "0101", "0201", "I010", "I011",
        "0000", "0010", "0106", "0107", "0000", "ZZZZ", "101", "151", "178", "179",
    };
    for (int i = 0; i < kSpecialCodeCount; ++i) {
        char text[5] = {};
        memcpy(text, kTexts[i], strlen(kTexts[i]));
        g_specialCodes.codes[i] = TextToStockCode(text);
    }
    for (int k = 0; k < kSectorCount; ++k) {
        g_specialCodes.sectorIndexCodes[k] = PackNumber("%04d", 1051 + k);
        g_specialCodes.sectorNumberCodes[k] = PackNumber("%d", 321 + k);
    }
}

// ---------------------------------------------------------------------------

BufferAllocator g_startupBufferAllocator;

bool AllocateStartupBuffers()
{
    if (g_startupBufferAllocator.allocate) return AllocateStartupBuffersWith(g_startupBufferAllocator);
    return AllocateStartupBuffersWith(BufferAllocator{ZeroedBlock, nullptr});
}

bool AllocateStartupBuffersWith(BufferAllocator allocator)
{
    bool made = AllocateSignalSettings(allocator) && AllocKernelScratchWith(allocator);
    for (PriceSeries*& series : g_workSeries) {
        if (!made) break;
        if (!series) series = static_cast<PriceSeries*>(allocator.allocate(sizeof(PriceSeries), allocator.context));
        made = series != nullptr;
    }
    for (RealSeries*& band : g_shadingBands) {
        if (!made) break;
        if (!band) band = static_cast<RealSeries*>(allocator.allocate(sizeof(RealSeries), allocator.context));
        made = band != nullptr;
    }
    if (!made) FreeStartupBuffers();
    return made;
}

void FreeStartupBuffers()
{
    FreeSignalSettings();
    FreeKernelScratch();
    for (PriceSeries*& series : g_workSeries) {
        free(series);
        series = nullptr;
    }
    for (RealSeries*& band : g_shadingBands) {
        free(band);
        band = nullptr;
    }
}

void FillSmoothingWeights()
{
    for (auto& row : g_smoothingWeights) std::fill(std::begin(row), std::end(row), 0.0);
    for (int n = 1; n < kShadingBands; ++n)
        for (int k = 1; k <= n; ++k)
            g_smoothingWeights[n][k - 1] = (1.0 - cos(k * 6.283185308 / (n + 1))) / (n + 1);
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

bool IsStoredPlacementUsable(const uint8_t (&placement)[kPlacementBytes])
{
    struct StoredPlacement {
        uint32_t length, flags, showCommand;
        int32_t minX, minY, maxX, maxY;
        int32_t left, top, right, bottom;
    } record;
    static_assert(sizeof record == kPlacementBytes);
    memcpy(&record, placement, sizeof record);
    constexpr uint32_t kLastShowCommand = 11;
    return record.length == kPlacementBytes && record.showCommand >= 1 && record.showCommand <= kLastShowCommand &&
           record.right > record.left && record.bottom > record.top;
}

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
