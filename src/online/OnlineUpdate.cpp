#include "online/OnlineUpdate.h"

#include "online/BrokerFiles.h"
#include "online/BrokerMaster.h"
#include "online/DataServiceCalls.h"
#include "online/HistoryFeed.h"
#include "online/HttpHelpers.h"
#include "online/OnlineHooks.h"
#include "online/OnlineLinks.h"
#include "online/OnlineUpdateTexts.h"
#include "online/PriceDownload.h"
#include "online/RealtimeFeed.h"
#include "online/RefusedRows.h"
#include "online/RequestRun.h"
#include "online/RssReceive.h"
#include "online/RunReport.h"
#include "online/RssLink.h"
#include "online/ServiceReplies.h"
#include "online/TodayPrices.h"
#include "online/ZipExtract.h"
#include "platform/Platform.h"
#include "platform/ProgressWindow.h"
#include "platform/Ui.h"
#include "stockdb/DailyFileDamage.h"
#include "stockdb/InfoTextImport.h"
#include "stockdb/PriceCache.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/ProgramVersion.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"
#include "stockdb/WholeFile.h"

#include <cstdio>
#include <cstring>

uint32_t g_onlineUpdateRunning = 0;
uint32_t g_updateReady = 0;

namespace {

constexpr int kProgramTitleStringId = 234;
constexpr int32_t kBrokerSource = 2;
constexpr int kInfoStages = 3;
constexpr uint32_t kSmallestVersionList = 11;
constexpr int kNoticeRun = 1;
constexpr size_t kPathBytes = 512;
// The maker's server answers its files with 200; a 401 page is no file.
constexpr uint32_t kStatusOk = 200;
constexpr char kPatchProgram[] = "TMPDOWN\\DEDovor.exe";

bool BrokerSelected() { return g_privateSettings.dataSource == kBrokerSource; }
bool Service2Selected() { return g_privateSettings.dataService2.selected != 0; }

void SwitchLiveFeedsOff()
{
    if (IsRssLinkOpen()) ToggleRssReceive();
    if (g_privateSettings.realtimeFeedOn) ToggleRealtimeFeed();
}

// --- Program update -----------------------------------------------------------

const char* UpdateFolderPath() { return g_onlineRunHooks.updateTestMode && g_onlineRunHooks.updateTestMode()
                                            ? "/support/onlinecheck/" : "/support/onlineupdate/"; }

void EmptyDownloadFolder()
{
    MakeDataRootCurrent();
    if (PlatformFolderExists(kDownloadFolder)) DeleteFolderTree("TMPDOWN\\", false);
    else PlatformCreateFolder(kDownloadFolder);
}

// Downloads, writes and unpacks the archive of the entry; true when the
// patch program stands in TMPDOWN afterwards.
bool FetchUpdateArchive(const ProgramUpdateEntry& entry)
{
    char path[kPathBytes], archive[kPathBytes];
    snprintf(path, sizeof path, "%sVM%02d%02d%02d.zip", UpdateFolderPath(), entry.newMajor, entry.newMinor,
             entry.newBuild);
    snprintf(archive, sizeof archive, "TMPDOWN\\VM%02d%02d%02d.zip", entry.newMajor, entry.newMinor, entry.newBuild);
    uint32_t length = 0;
    const uint8_t* bytes = g_dataServiceCalls.getLantryUrl(path, &length, false);
    AdvanceProgressStep(1);
    if (!bytes || length == 0 || WriteWholeFile(archive, bytes, length) != 0) return false;
    return ExtractZipToFolder(archive, "TMPDOWN\\", true, kUpdateUnpackLimits) == 1 && PlatformFileExists(kPatchProgram);
}

// Everything but the flush and the end of the program, which the run does.
void OfferProgramUpdate(const char* list, uint32_t length)
{
    ProgramUpdateEntry entry;
    if (length < kSmallestVersionList || !FindProgramUpdateEntry(list, length, g_programVersion, &entry)) return;
    char notes[kUpdateNotesBytes];
    const size_t kept = entry.notesLength < sizeof notes - 1 ? entry.notesLength : sizeof notes - 1;
    memcpy(notes, list + entry.notesOffset, kept);
    notes[kept] = 0;
    CloseProgressWindow();
    if (ShowUpdateNotice(notes) != kNoticeRun) return;
    EmptyDownloadFolder();
    OpenProgressWindow(nullptr, true, kProgramTitleStringId, 1);
    SetProgressStepCount(2);
    SetProgressText(kTextDownloadingUpdate);
    if (FetchUpdateArchive(entry)) {
        if (entry.hasDate) g_settings.lastPriceDate = entry.date;
        g_updateReady = 1;
    } else {
        // A half-unpacked folder must not be mistaken for an update later.
        EmptyDownloadFolder();
        if (IsProgressCancelled()) NoteRunStopped();
        else ShowMessageText(GetMainWindowRef(), kTextUpdateFailed, kProgramTitle, kMsgOk | kMsgIconExclamation);
    }
}

// Step 2 of the run: the update is ready; false when the run goes on.
bool EndForProgramUpdate()
{
    const bool closed = g_onlineRunHooks.closeAllSheets && g_onlineRunHooks.closeAllSheets() == 1;
    if (closed && FlushDailyCache() == 0) {
        if (g_onlineRunHooks.endProgram) g_onlineRunHooks.endProgram();
        return true;
    }
    g_updateReady = 0;
    ShowMessageText(GetMainWindowRef(), closed ? kTextFlushFailedUpdate : kTextSheetStayedOpen, kProgramTitle,
                    kMsgOk | kMsgIconExclamation);
    const int answer = ShowMessageText(GetMainWindowRef(), kTextContinueWithPrices, kProgramTitle,
                                       kMsgOkCancel | kMsgIconQuestion);
    return answer == kAnswerCancel;
}

// --- Stock information ---------------------------------------------------------

// A file of the maker's server into NEWDATA2026; false when it did not come.
bool FetchLantryFile(const char* path, const char* target, const char* label)
{
    uint32_t length = 0, error = 0;
    const uint8_t* body = g_dataServiceCalls.getLantry(path, &length, &error);
    if (!body || error != kStatusOk) {
        if (label) ShowLantryServerError(label, static_cast<int32_t>(error));
        return false;
    }
    return WriteWholeFile(target, body, length) == 0;
}

void EmptyNewDataFolder()
{
    MakeDataRootCurrent();
    if (PlatformFolderExists(kNewDataFolder)) DeleteFolderTree("NEWDATA2026\\", false);
    else PlatformCreateFolder(kNewDataFolder);
}

void FetchLantryInfoFiles(bool* splitArrived, bool* masterArrived)
{
    EmptyNewDataFolder();
    *splitArrived = FetchLantryFile("/support/pinfo/newken.txt", kSplitListText, kTextSplitListLabel);
    *masterArrived = FetchLantryFile("/support/pinfo/pinfo.txt", kStockMasterText, nullptr);
}

void FetchService2InfoFiles()
{
    EmptyNewDataFolder();
    uint32_t error = 0;
    if (LoginDataService2(&g_privateSettings.dataService2, &error) != 0) {
        if (g_serviceMessageText[0])
            ShowMessageText(GetMainWindowRef(), g_serviceMessageText, kTextService2CheckCaption,
                            kMsgOk | kMsgIconExclamation);
        return;
    }
    bool splitArrived = false, masterArrived = false;
    DownloadDataService2SplitList(&splitArrived);
    DownloadDataService2StockMaster(&masterArrived);
}

void ProcessNewDataFiles(bool* splitNew, bool* masterNew, bool force)
{
    ProcessDownloadedStockInfoFiles(splitNew, masterNew, force);
}

void UpdateBrokerStockInfo(bool* splitNew, bool* masterNew)
{
    BuildStockMasterFromBroker(masterNew);
    if (g_brokerLinkState.linkFailed) return;
    uint32_t length = 0, error = 0;
    const uint8_t* body = g_dataServiceCalls.getLantry("/support/pinfo/newken.txt", &length, &error);
    if (!body || error != kStatusOk) {
        ShowLantryServerError(kTextSplitListLabel, static_cast<int32_t>(error));
        return;
    }
    *splitNew = ProcessSplitListText(reinterpret_cast<char*>(const_cast<uint8_t*>(body)), length, true) == 1;
}

// --- Prices ------------------------------------------------------------------

bool AnyStockHasDailyBars()
{
    for (int i = 0; i < g_stockTable->count; ++i) {
        const StockRecord& record = g_stockTable->records[i];
        if (IsStockCodeInRange(record.info.code) && record.dailyBarCount > 0) return true;
    }
    return false;
}

// Step 7: today's prices of every stock from the broker, the recomputation
// and the groups; 1 when the table holds prices afterwards.
int32_t UpdatePricesFromBroker()
{
    if (g_privateSettings.realtimeFeedOn) ToggleRealtimeFeed();
    if (IsAutoHistoryFetchRunning()) StopAutoHistoryFetch();
    int32_t count = 0;
    FetchTodayPricesForAll(&count);
    if (g_onlineRunHooks.recomputeAfterBrokerPrices) g_onlineRunHooks.recomputeAfterBrokerPrices();
    const int32_t priced = g_stockTable && AnyStockHasDailyBars() ? 1 : 0;
    if (g_privateSettings.autoPastFetchOn) StartAutoHistoryFetch();
    return priced;
}

int32_t ReadArchivesAfterDownload(int32_t count)
{
    if (count <= 0) return 0;
    SwitchLiveFeedsOff();
    return g_onlineRunHooks.readDownloadedPriceZips ? g_onlineRunHooks.readDownloadedPriceZips() : 0;
}

// Step 5: the download, and the data-source dialog while the account is
// refused and the user confirms. False when the user cancelled.
bool DownloadPricesOfDataService(int32_t* count)
{
    for (;;) {
        const int32_t result = DownloadPriceFiles(count);
        if (result == kDownloadDone) {
            ReadArchivesAfterDownload(*count);
            return true;
        }
        if (result == kDownloadStopped) return false;
        if (result != kDownloadRefused) return true;
        if (Service2Selected())
            ShowMessageText(GetMainWindowRef(), kTextService2Refused, kTextService2CheckCaption, kMsgOk | kMsgIconStop);
        else
            ShowMessageText(GetMainWindowRef(), kTextClassicRefused, kTextClassicCheckCaption, kMsgOk | kMsgIconStop);
        if (!g_onlineRunHooks.runDataSourceDialog || g_onlineRunHooks.runDataSourceDialog() != 1) return false;
    }
}

// The head line of dialog 230: what came, or plainly that nothing did.
// pricesAlone: the stock information came, or something of the run failed,
// so that only the prices can be said to have had nothing new.
// Prices that came with rows refused as impossible are no complete update.
void FormatDoneTitle(bool pricesNew, int32_t archives, bool pricesAlone, bool rowsRefused,
                     char (&title)[kUpdateDoneTextBytes])
{
    if (pricesNew && archives > 0) snprintf(title, sizeof title, kTextDoneImported, archives);
    else if (pricesNew) snprintf(title, sizeof title, "%s", rowsRefused ? kTextDoneRowsRefused : kTextDoneTitle);
    else snprintf(title, sizeof title, "%s", pricesAlone ? kTextDoneNoPrices : kTextDoneNothing);
}

// "* new *" marks prices only when the newest price date moved on. A run
// whose price requests failed and that brought no prices ends with the
// summary of its failures alone: "no new data" is only for a server that
// said so. When only other requests failed, the title speaks of the
// prices alone, and the summary tells the rest.
void ShowRunResult(int32_t archives, bool pricesNew, bool masterNew, bool splitNew, bool priceRequestsFailed,
                   bool rowsRefused)
{
    if (!pricesNew && priceRequestsFailed) {
        g_onlineUpdateRunning = 0;
        return;
    }
    char texts[3][kUpdateDoneTextBytes], title[kUpdateDoneTextBytes];
    FormatUpdateDoneText(g_settings.lastPriceDate, pricesNew, texts[0]);
    FormatUpdateDoneText(g_settings.stockInfoDate, masterNew, texts[1]);
    FormatUpdateDoneText(g_settings.splitListDate, splitNew, texts[2]);
    FormatDoneTitle(pricesNew, archives, masterNew || splitNew || g_runReport.failures > 0, rowsRefused, title);
    g_onlineUpdateRunning = 0;
    const bool robot = g_onlineRunHooks.robotLinkScenarioExists && g_onlineRunHooks.robotLinkScenarioExists();
    ShowUpdateDone(title, texts, robot);
}

}  // namespace

bool OnlineUpdateRunning() { return g_onlineUpdateRunning != 0; }

void FormatUpdateDoneText(PackedDate date, bool changed, char (&text)[kUpdateDoneTextBytes])
{
    snprintf(text, sizeof text, "%d/%d/%d  %s", DateYear(date), DateMonth(date), DateDay(date),
             changed ? kTextNewMark : "");
}

void CheckProgramUpdate()
{
    g_updateReady = 0;
    OpenProgressWindow(nullptr, true, kProgramTitleStringId, 1);
    SetProgressStepCount(1);
    SetProgressText(kTextCheckingUpdate);
    char path[kPathBytes];
    snprintf(path, sizeof path, "%snewvers.txt", UpdateFolderPath());
    uint32_t length = 0;
    const uint8_t* list = g_dataServiceCalls.getLantryUrl(path, &length, true);
    if (list) {
        // The list is kept apart: the archive's download reuses the buffer.
        char* copy = static_cast<char*>(malloc(length + 1));
        if (copy) {
            memcpy(copy, list, length);
            copy[length] = 0;
            OfferProgramUpdate(copy, length);
            free(copy);
        }
    }
    CloseProgressWindow();
}

bool IsPatchLaunchWanted() { return g_updateReady != 0; }
void ClearPatchLaunchFlag() { g_updateReady = 0; }

void UpdateStockInfoFiles(bool* splitNew, bool* masterNew, bool force)
{
    *splitNew = *masterNew = false;
    if (BrokerSelected()) {
        UpdateBrokerStockInfo(splitNew, masterNew);
        return;
    }
    OpenProgressWindow(nullptr, true, kProgramTitleStringId, kInfoStages);
    bool splitArrived = false, masterArrived = false;
    if (Service2Selected()) {
        SetProgressText(kTextCheckingService2);
        FetchService2InfoFiles();
    } else {
        SetProgressText(kTextCheckingLantry);
        FetchLantryInfoFiles(&splitArrived, &masterArrived);
    }
    CloseProgressWindow();
    ProcessNewDataFiles(splitNew, masterNew, force);
}

void DownloadLantryStockInfoFiles(bool* splitNew, bool* masterNew)
{
    OpenProgressWindow(nullptr, true, kProgramTitleStringId, kInfoStages);
    SetProgressText(kTextCheckingLantry);
    FetchLantryInfoFiles(splitNew, masterNew);
    CloseProgressWindow();
}

namespace {

void ShowStockInfoResult(bool splitNew, bool masterNew)
{
    TellRefusedRows();
    if (g_onlineRunHooks.recalculateAllAndReextract) g_onlineRunHooks.recalculateAllAndReextract();
    char texts[3][kUpdateDoneTextBytes], title[kUpdateDoneTextBytes];
    FormatUpdateDoneText(g_settings.lastPriceDate, false, texts[0]);
    FormatUpdateDoneText(g_settings.stockInfoDate, masterNew, texts[1]);
    FormatUpdateDoneText(g_settings.splitListDate, splitNew, texts[2]);
    FormatDoneTitle(false, 0, masterNew || splitNew, false, title);
    const bool robot = g_onlineRunHooks.robotLinkScenarioExists && g_onlineRunHooks.robotLinkScenarioExists();
    ShowUpdateDone(title, texts, robot);
}

// A stock-information update whose requests failed and that brought
// nothing is told by the run's summary alone, never as "no new data".
bool FailedWithNothingNew(bool splitNew, bool masterNew)
{
    return g_runReport.failures > 0 && !splitNew && !masterNew;
}

// The past-price thread stops while the tables change under it.
template <typename Fetch>
void WithHistoryFetchPaused(Fetch fetch)
{
    const bool history = IsAutoHistoryFetchRunning();
    if (history) ShutdownAutoHistoryFetch();
    fetch();
    if (history) StartAutoHistoryFetch();
}

}  // namespace

void UpdateStockInfo(bool show)
{
    bool splitNew = false, masterNew = false;
    BeginRunReport();
    WithHistoryFetchPaused([&] { UpdateStockInfoFiles(&splitNew, &masterNew, true); });
    const bool told = RunWasStopped() || FailedWithNothingNew(splitNew, masterNew);
    EndRunReport();
    if (!show) return;   // without its own result the caller's run tells the refused rows
    if (told) TellRefusedRows();
    else ShowStockInfoResult(splitNew, masterNew);
}

void UpdateStockInfoFromLantry()
{
    bool splitNew = false, masterNew = false;
    BeginRunReport();
    WithHistoryFetchPaused([&] {
        bool splitArrived = false, masterArrived = false;
        DownloadLantryStockInfoFiles(&splitArrived, &masterArrived);
        if (IsProgressCancelled()) NoteRunStopped();
        else ProcessDownloadedStockInfoFiles(&splitNew, &masterNew, true);
    });
    const bool told = RunWasStopped() || FailedWithNothingNew(splitNew, masterNew);
    EndRunReport();
    if (told) TellRefusedRows();
    else ShowStockInfoResult(splitNew, masterNew);
}

PackedDate ThreeMonthsBack(PackedDate today)
{
    int year = DateYear(today), month = DateMonth(today) - 3;
    if (month < 1) {
        month += 12;
        --year;
    }
    return PackDate(year, month, 1);
}

PackedDate TwentyYearsBack(PackedDate today) { return PackDate(DateYear(today) - 20, DateMonth(today), 1); }

namespace {

// A reload that the user stopped before it imported anything leaves the
// newest price date as it was. mendShortFiles: the reload reaches far
// enough back to write cut or short price files whole again.
void RunOnlineUpdateFrom(PackedDate start, bool mendShortFiles)
{
    if (mendShortFiles) ReleaseShortDailyFilesForMending(0);
    BeginRunReport();
    UpdateStockInfo(false);
    const PackedDate before = g_settings.lastPriceDate;
    if (!RunWasStopped()) {
        g_settings.lastPriceDate = start;
        RunOnlineUpdate();
        if (RunWasStopped() && g_settings.lastPriceDate == start) g_settings.lastPriceDate = before;
    }
    EndRunReport();
}

}  // namespace

void UpdateFromThreeMonthsAgo() { RunOnlineUpdateFrom(ThreeMonthsBack(GetTodayPacked()), false); }

// Twenty years fetched again complete a cut or short price file.
void UpdateFromTwentyYearsAgo() { RunOnlineUpdateFrom(TwentyYearsBack(GetTodayPacked()), true); }

int32_t DownloadAndReadPrices()
{
    int32_t count = 0;
    const int32_t result = DownloadPriceFiles(&count);
    if (result == kDownloadDone) ReadArchivesAfterDownload(count);
    return result;
}

namespace {

// A stop of the user during a step ends the run after it; the flag stays
// set after the step's window has closed.
bool StoppedAfterStep()
{
    if (!IsProgressCancelled()) return false;
    NoteRunStopped();
    return true;
}

void RunOnlineUpdateSteps()
{
    MakeDataRootCurrent();
    CheckProgramUpdate();
    if (StoppedAfterStep()) return;
    if (g_updateReady && EndForProgramUpdate()) return;

    g_onlineUpdateRunning = 1;
    g_brokerLinkState.linkFailed = 0;
    const bool broker = BrokerSelected();
    if (broker && IsAutoHistoryFetchRunning()) ShutdownAutoHistoryFetch();
    bool splitNew = false, masterNew = false;
    UpdateStockInfoFiles(&splitNew, &masterNew, false);

    int32_t count = 0;
    if (StoppedAfterStep() || (broker && g_brokerLinkState.linkFailed)) {
        g_onlineUpdateRunning = 0;
        CloseProgressWindow();
        TellRefusedRows();
        return;
    }
    const PackedDate priceDateBefore = g_settings.lastPriceDate;
    const int failuresBefore = g_runReport.failures;
    if (broker) {
        count = UpdatePricesFromBroker();
        const bool refused = TellRefusedRows() > 0;
        ShowRunResult(0, count > 0, masterNew, splitNew, g_runReport.failures > failuresBefore, refused);
        return;
    }
    if (!DownloadPricesOfDataService(&count)) {
        g_onlineUpdateRunning = 0;
        TellRefusedRows();
        return;
    }
    const bool refused = TellRefusedRows() > 0;
    ShowRunResult(count, g_settings.lastPriceDate > priceDateBefore, masterNew, splitNew,
                  g_runReport.failures > failuresBefore, refused);
}

}  // namespace

void RunOnlineUpdate()
{
    BeginRunReport();
    RunOnlineUpdateSteps();
    EndRunReport();
}
