// The exit's saves on a disk that is full while one of them writes, for
// each position of the exit's order: the program is started on a data
// folder, its tables are changed as a run that recalculated them leaves
// them, and the main window is closed with the disk full for one file. The
// one message names exactly that file with the full disk's words and what
// it kept; then the folder is started again and what that start believes
// is checked: the recalculation is asked for whenever a table the stored
// values come from kept its former contents, and never otherwise.
#include "analysis/AdvanceDecline.h"
#include "app/ExitSaveMarks.h"
#include "app/Frame_win.h"
#include "app/MessageLoopTexts.h"
#include "app/MessageLoop_win.h"
#include "app/Recalculation.h"
#include "app/RecalculationTexts.h"
#include "app/Startup_win.h"
#include "chart/TimeBack.h"
#include "observers/PlatformTestHooks.h"
#include "observers/UiEventLog.h"
#include "platform/Cp932_win.h"
#include "platform/FileErrorsTexts.h"
#include "platform/Ui.h"
#include "stockdb/MarketCalendar.h"
#include "stockdb/PriceCache.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/SplitTable.h"
#include "stockdb/StockTable.h"
#include "stockdb/WholeFile.h"
#include "support/DataFolder.h"
#include "support/FullDisk.h"

#include "StartupFolder.h"
#include "StartupProcess_win.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace exit_save_order {

// How the message names the file whose write met the full disk.
enum class Told { KeptFile, SavedWithoutBackups };

struct Position {
    const char* name;        // the test's name for it
    const char* file;        // the file whose write meets the full disk, as its path ends
    const char* listed;      // how the message names it (null: the changed series' line)
    Told told;
    bool recalculation;      // the next start must ask for the recalculation
    bool scenariosStale;
};

// The exit's order (MessageLoop.cpp), a full disk at each of its writes.
const Position kPositions[] = {
    {"BrokerSession", "tb_access.dat", "tb_access.dat", Told::KeptFile, false, false},
    {"PrintSettings", "prsettng.dat", "prsettng.dat", Told::KeptFile, false, false},
    {"Memos", "memo.dat", "memo.dat", Told::KeptFile, false, false},
    {"MemoBackups", "BACKUP\\memo01.dat", "memo.dat", Told::SavedWithoutBackups, false, false},
    {"TrendLines", "tline.dat", "tline.dat", Told::KeptFile, false, false},
    {"TrendLineBackups", "BACKUP\\tline01.dat", "tline.dat", Told::SavedWithoutBackups, false, false},
    {"ChangedSeries", nullptr, nullptr, Told::KeptFile, true, true},
    {"StockTable", "stock.dat", "stock.dat", Told::KeptFile, true, true},
    {"Groups", "grp.dat", "grp.dat", Told::KeptFile, true, true},
    {"GroupBackups", "BACKUP\\grp01.dat", "grp.dat", Told::SavedWithoutBackups, false, false},
    {"Scenarios", "scenario.tmp", "scenario.dat", Told::KeptFile, false, true},
    {"Settings", "vlmra.dat", "vlmra.dat", Told::KeptFile, false, false},
    {"PrivateSettings", "vlmra_p2.dat", "vlmra_p2.dat", Told::KeptFile, false, false},
};

std::string Line(const char* what, const char* why)
{
    char line[512];
    snprintf(line, sizeof line, kTextExitSaveFailedLine, what, why);
    return line;
}

int CountLines(const std::string& text)
{
    const std::string start = std::string(kTextExitSaveFailedLine).substr(0, 3);   // "\n" and the bullet
    int lines = 0;
    for (size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1)) ++lines;
    return lines;
}

class ExitSaveOrderWinTest : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        ASSERT_TRUE(WriteStartupFolder(root_));
        g_platformTestHooks.specialFolders[static_cast<int>(SpecialFolder::LocalAppData)] = root_.c_str();
    }
    void TearDown() override
    {
        StopFullDisk();
        g_platformTestHooks.specialFolders[static_cast<int>(SpecialFolder::LocalAppData)] = nullptr;
        DiscardFrameWindow();
        ReleaseStartupResources();
        FreeStartupTables();
        DataFolderTest::TearDown();
    }

    bool Start() { return InitInstance(GetModuleHandleW(nullptr), "", SW_SHOWNORMAL) != 0; }

    // What the process's end would free, and a new start on the folder.
    bool StartAgain()
    {
        EndProcessState();
        ResetUiEventLog();
        return InitStockTable() && InitDailyCache() && Start();
    }

    // The state a run leaves that recalculated every value and imported the
    // newest prices: the marks cleared, one series changed in the cache,
    // the stock table's values and the newest price date moved on, and the
    // month's backup made, so that only the saves run.
    void ChangeAsARecalculatedRun()
    {
        g_settings.recalculationNeeded = 0;
        g_settings.pricesRead = 0;
        g_settings.scenarioStale = 0;
        ASSERT_GE(g_stockTable->count, 2);
        changedCode_ = g_stockTable->records[1].info.code;
        PriceSeries* series = static_cast<PriceSeries*>(calloc(1, sizeof(PriceSeries)));
        ASSERT_NE(series, nullptr);
        LoadDailySeries(changedCode_, series);
        ASSERT_GT(series->count, 0);
        series->bars[series->count - 1].volume += 1000;
        EXPECT_EQ(SaveDailySeries(changedCode_, series), 0);
        free(series);
        ASSERT_EQ(CountDirtyDailySeries(), 1);
        g_stockTable->records[1].lastBar.volume += 1000;
        priceDateAtStart_ = LastPriceDateAtStart();
        ASSERT_NE(priceDateAtStart_, 0u);
        g_settings.lastPriceDate = DateOfDayNumber(DayNumberOfDate(priceDateAtStart_) + 3);
        g_privateSettings.lastAutoBackupDate = GetTodayPacked();
    }

    std::string DayFile() const { return std::string("DAY\\") + StockCodeToText(changedCode_); }

    PackedStockCode changedCode_ = 0;
    PackedDate priceDateAtStart_ = 0;
};

class ExitSavePositionTest : public ExitSaveOrderWinTest, public ::testing::WithParamInterface<Position> {};

TEST_P(ExitSavePositionTest, TheMessageNamesTheFileAndTheNextStartBelievesWhatIsOnDisk)
{
    const Position& at = GetParam();
    ASSERT_TRUE(Start());
    ChangeAsARecalculatedRun();
    const std::string file = at.file ? at.file : DayFile();
    char seriesLine[128];
    snprintf(seriesLine, sizeof seriesLine, kTextPriceSeriesSaveFailed, 1);
    const char* listed = at.listed ? at.listed : seriesLine;
    // The file the message names, as the test reads it.
    std::string onDisk = at.listed ? at.listed : DayFile();
    for (char& c : onDisk)
        if (c == '\\') c = '/';
    const bool existed = Exists(onDisk);
    const std::vector<uint8_t> before = existed ? ReadBytes(onDisk) : std::vector<uint8_t>();
    const std::vector<uint8_t> stockBefore = ReadBytes("stock.dat");
    // A file saved while only its backups fail is there again after the exit.
    if (at.told == Told::SavedWithoutBackups) Remove(onDisk);

    ResetUiEventLog();
    FullDiskPlan plan;
    plan.name = file;
    StartFullDiskAt(&plan);
    CloseAndExit();
    StopFullDisk();
    ASSERT_GE(plan.writesRefused, 1) << "the exit writes " << file;

    // One message, naming exactly that file with the full disk's words.
    EXPECT_EQ(g_uiEventLog.messages, 1);
    EXPECT_EQ(g_uiEventLog.errorBoxes, 0) << "no box of a saver's own";
    const std::string text = g_uiEventLog.lastMessage;
    EXPECT_EQ(CountLines(text), 1) << text;
    EXPECT_NE(text.find(Line(listed, kTextFileDiskFull)), std::string::npos) << text;
    if (at.told == Told::KeptFile) {
        EXPECT_EQ(text.rfind(kTextExitSavesFailedHead, 0), 0u);
        EXPECT_NE(text.find(kTextExitSavesFailedFoot), std::string::npos) << "it says the file kept its contents";
        EXPECT_EQ(text.find(kTextExitBackupsFailedHead), std::string::npos);
        if (existed) {
            EXPECT_EQ(ReadBytes(onDisk), before) << onDisk << " kept its former contents";
        }
    } else {
        EXPECT_EQ(text, kTextExitBackupsFailedHead + Line(listed, kTextFileDiskFull));
        EXPECT_TRUE(Exists(onDisk)) << onDisk << " itself was saved";
    }
    EXPECT_EQ(text.find(kTextExitRecalculationKept) != std::string::npos, at.recalculation);
    EXPECT_FALSE(Exists(onDisk + ".~tmp"));

    // The next start.
    ASSERT_TRUE(StartAgain());
    EXPECT_EQ(g_uiEventLog.messages + g_uiEventLog.errorBoxes, 0) << g_uiEventLog.lastMessage;
    const bool settingsSaved = strcmp(file.c_str(), "vlmra.dat") != 0;
    if (settingsSaved) {
        EXPECT_EQ(g_settings.recalculationNeeded, at.recalculation ? 1 : 0);
        EXPECT_EQ(g_settings.pricesRead, at.recalculation ? 1 : 0) << "the start offers what is needed";
        EXPECT_EQ(g_settings.scenarioStale, at.scenariosStale ? 1 : 0);
        const PackedDate newest = DateOfDayNumber(DayNumberOfDate(priceDateAtStart_) + 3);
        EXPECT_EQ(g_settings.lastPriceDate, file == DayFile() ? priceDateAtStart_ : newest)
            << "a day whose prices were not written is fetched again";
    }
    // Values held as current are the values on disk.
    const bool stockSaved = ReadBytes("stock.dat") != stockBefore;
    if (settingsSaved && !stockSaved) {
        EXPECT_EQ(g_settings.recalculationNeeded, 1) << "stock.dat kept older values";
    }
    if (settingsSaved && g_settings.recalculationNeeded == 0) {
        EXPECT_TRUE(stockSaved);
    }
}

std::string PositionName(const ::testing::TestParamInfo<Position>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(EveryWriteOfTheExit, ExitSavePositionTest, ::testing::ValuesIn(kPositions), PositionName);

// A full disk during the full recalculation: the advance/decline files are
// told at once, the recalculation stays asked for, and the exit writes them
// again, naming them when the disk is still full.
TEST_F(ExitSaveOrderWinTest, RatioFilesARecalculationCouldNotWriteAreToldAndWrittenAgainAtExit)
{
    for (bool fullAtExit : {false, true}) {
        SCOPED_TRACE(fullAtExit ? "the disk still full at exit" : "room again at exit");
        if (fullAtExit) ASSERT_TRUE(StartAgain());
        else ASSERT_TRUE(Start());
        g_privateSettings.lastAutoBackupDate = GetTodayPacked();
        const std::vector<uint8_t> formerDaily = ReadBytes(kAdvanceDeclineDailyFile);
        ResetUiEventLog();
        FullDiskPlan plan;
        plan.name = kAdvanceDeclineDailyFile;
        StartFullDiskAt(&plan);
        ASSERT_TRUE(RecalculateAllAndReextract());
        if (!fullAtExit) StopFullDisk();
        EXPECT_EQ(ReadBytes(kAdvanceDeclineDailyFile), formerDaily);
        EXPECT_EQ(g_uiEventLog.messages, 1) << "told at once";
        char told[1024];
        snprintf(told, sizeof told, kTextRatioFilesNotSaved, kAdvanceDeclineDailyFile, kTextFileDiskFull);
        EXPECT_STREQ(g_uiEventLog.lastMessage, told);
        EXPECT_EQ(g_settings.recalculationNeeded, 1);

        ResetUiEventLog();
        CloseAndExit();
        StopFullDisk();
        if (fullAtExit) {
            EXPECT_EQ(g_uiEventLog.messages, 1);
            const std::string text = g_uiEventLog.lastMessage;
            EXPECT_EQ(CountLines(text), 1) << text;
            EXPECT_NE(text.find(Line(kAdvanceDeclineDailyFile, kTextFileDiskFull)), std::string::npos) << text;
            EXPECT_NE(text.find(kTextExitRecalculationKept), std::string::npos);
            EXPECT_EQ(ReadBytes(kAdvanceDeclineDailyFile), formerDaily);
        } else {
            EXPECT_EQ(g_uiEventLog.messages, 0) << g_uiEventLog.lastMessage;
            EXPECT_NE(ReadBytes(kAdvanceDeclineDailyFile), formerDaily) << "written at exit";
        }
        ASSERT_TRUE(StartAgain());
        EXPECT_EQ(g_settings.recalculationNeeded, 1) << "the next start offers the recalculation";
        EXPECT_EQ(g_settings.pricesRead, 1);
        DiscardFrameWindow();
        ReleaseStartupResources();
        FreeStartupTables();
    }
}

// A save cut short by the end of the program left its temporary file: the
// next start removes it before reading any table and says nothing; one it
// cannot remove is named once.
TEST_F(ExitSaveOrderWinTest, TheNextStartRemovesWhatACutShortSaveLeft)
{
    const std::vector<uint8_t> table = ReadBytes("stock.dat");
    std::filesystem::create_directories(FullPath("BACKUP"));
    WriteBytes("stock.dat.~tmp", std::vector<uint8_t>(table.begin(), table.begin() + table.size() / 2));
    WriteBytes("BACKUP/grp01.dat.~tmp", std::vector<uint8_t>(100, 1));
    ASSERT_TRUE(Start());
    EXPECT_FALSE(Exists("stock.dat.~tmp"));
    EXPECT_FALSE(Exists("BACKUP/grp01.dat.~tmp"));
    EXPECT_EQ(g_uiEventLog.messages + g_uiEventLog.errorBoxes, 0);
    DiscardFrameWindow();
    ReleaseStartupResources();
    FreeStartupTables();

    // Held open by another program: it stays, and the start names it.
    WriteBytes("DAY/1301.~tmp", std::vector<uint8_t>(10, 2));
    const std::wstring held = WideFromCp932(FullPath("DAY\\1301.~tmp").c_str());
    HANDLE holder = CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(StartAgain());
    CloseHandle(holder);
    EXPECT_TRUE(Exists("DAY/1301.~tmp"));
    EXPECT_EQ(g_uiEventLog.messages, 1);
    EXPECT_NE(std::string(g_uiEventLog.lastMessage).find("DAY\\1301.~tmp"), std::string::npos)
        << g_uiEventLog.lastMessage;
    EXPECT_NE(std::string(g_uiEventLog.lastMessage).find(kTextFileInUse), std::string::npos)
        << g_uiEventLog.lastMessage;
}

}  // namespace exit_save_order
