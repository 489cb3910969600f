// Time-back mode on a demo market: entering saves the real tables and
// refuses when it cannot, stepping cuts every chart at the chosen day,
// leaving brings the real tables back however the files were found, and no
// price file, stock.dat or grp.dat changes on the way. The bar is the
// native body's record.
#include "analysis/AdvanceDecline.h"
#include "analysis/GroupExtraction.h"
#include "analysis/GroupFile.h"
#include "analysis/Groups.h"
#include "app/ChartSlots.h"
#include "app/FrameDisplay.h"
#include "app/FrameDisplay_posix.h"
#include "app/FrameView.h"
#include "app/TimeBackBar.h"
#include "app/TimeBackBar_posix.h"
#include "app/TimeBackMode.h"
#include "chart/PriceScale.h"
#include "chart/TimeBack.h"
#include "demodata/DemoMarket.h"
#include "observers/UiEventLog.h"
#include "online/HistoryFeed.h"
#include "online/OnlineLinks.h"
#include "platform/Ui.h"
#include "stockdb/PriceCache.h"
#include "stockdb/SaveOutcome.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/SplitTable.h"
#include "stockdb/StockTable.h"
#include "stockdb/StockTableFile.h"
#include "support/DataFolder.h"
#include "../stockdb/SettingsFileFaults.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kUserGroup = kFirstUserGroup;

class TimeBackModeTest : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        // The demo files must be in the folder before any table is loaded. The summary keeps the
        // last trading day and the number of stocks for later comparison.
        ASSERT_TRUE(WriteDemoMarket(root_.c_str(), DemoMarketOptions{.stocks = 10, .years = 2}, &summary_));
        ASSERT_TRUE(LoadStockTable());
        LoadKenDat();
        InitDefaultScreenSettings(&g_settings);
        ASSERT_TRUE(InitGroups());
        ASSERT_EQ(InitAdvanceDecline(), 1);
        ASSERT_TRUE(AllocReferenceSeries());
        // The frame, forecasts and logs are globals that outlive a test, so they are put back to
        // their initial state before the charts are loaded.
        g_frame = FrameState{};
        ResetFrameState();
        g_frame.clientWidth = 1200;
        g_frame.clientHeight = 900;
        for (ForecastState& forecast : g_forecast) forecast = ForecastState{};
        ResetFrameDisplayLog();
        g_timeBackBarLog = TimeBackBarLog{};
        ASSERT_TRUE(AllocChartSlotContexts());
        ShowCharts({Stock(0), Stock(1), Stock(2)});
        ResetUiEventLog();
    }
    void TearDown() override
    {
        FreeChartSlotContexts();
        FreeReferenceSeries();
        FreeAdvanceDecline();
        FreeGroupTables();
        FreeSplitTable();
        DataFolderTest::TearDown();
    }

    // Skips the first four records, so Stock(0) is records[4], the record some tests address
    // directly.
    static PackedStockCode Stock(int n) { return g_stockTable->records[4 + n].info.code; }
    // Gives the series a chart draws, which in time-back mode ends at the chosen day even though
    // the price file goes on.
    static const PriceSeries* Shown(int slot) { return DisplayedSeries(CurrentSlot(slot), *SlotView(slot)); }
    static PackedDate LastShownDate(int slot) { return Shown(slot)->bars[Shown(slot)->count - 1].date; }
    // A time-back position is an index into the bars of the main index: 0 is its first trading day
    // and ReferenceBarCount() - 1 its last.
    static PackedDate DayAt(int position) { return g_referenceSeries->bars[position].date; }

    // Fills the slots of the current screen pattern in the order given, then loads and lays them
    // out; the chart count has to be set before the loading.
    void ShowCharts(std::initializer_list<PackedStockCode> codes)
    {
        ScreenPattern& pattern = CurrentScreenPattern();
        pattern.chartCount = static_cast<int32_t>(codes.size());
        int slot = 0;
        for (PackedStockCode code : codes) pattern.slots[slot++].code = code;
        LoadAllChartSlots();
        LayoutFrame();
    }

    // Every file whose bytes time-back must never change.
    std::map<std::string, std::vector<uint8_t>> ProtectedFiles() const
    {
        // Keyed by file name, so comparing two of these maps also notices a price file that
        // appeared or vanished, not just changed bytes.
        std::map<std::string, std::vector<uint8_t>> files;
        for (const auto& entry : std::filesystem::directory_iterator(FullPath("DAY")))
            files["DAY\\" + entry.path().filename().string()] = ReadBytes("DAY\\" + entry.path().filename().string());
        for (const char* name : {"stock.dat", "grp.dat"}) files[name] = ReadBytes(name);
        return files;
    }

    // A failed ASSERT in here ends this helper and not the calling test, which goes on with its
    // own checks.
    void EnterAndCheck()
    {
        ASSERT_TRUE(EnterTimeBackMode());
        ASSERT_TRUE(IsTimeBackModeOn());
    }

    DemoMarketSummary summary_ = {};
};

TEST_F(TimeBackModeTest, EnteringSavesBothTablesAndShowsTheLastDay)
{
    // With both files gone, finding them at full size afterwards proves that entering wrote them,
    // even though nothing had changed.
    Remove("stock.dat");
    Remove("grp.dat");
    // The entry day is noted when no recalculation is due at that moment; with the flag set it
    // would stay 0.
    g_settings.recalculationNeeded = 0;
    EnterAndCheck();
    EXPECT_EQ(ReadBytes("stock.dat").size(), sizeof(StockTable));
    EXPECT_EQ(ReadBytes("grp.dat").size(), sizeof(GroupTable));
    EXPECT_EQ(g_settings.timeBackPosition, ReferenceBarCount() - 1);
    EXPECT_EQ(GetTimeBackDate(), summary_.lastDate);
    EXPECT_EQ(g_settings.timeBackEntryDate, summary_.lastDate);
    EXPECT_TRUE(g_timeBackBarLog.shown);
    EXPECT_FALSE(g_timeBackBarLog.buttonEnabled);
    char expected[64];
    // Month and day are written without leading zeros.
    snprintf(expected, sizeof expected, "%d\x94\x4e %d\x8c\x8e %d\x93\xfa", DateYear(summary_.lastDate),
             DateMonth(summary_.lastDate), DateDay(summary_.lastDate));
    EXPECT_STREQ(g_timeBackBarLog.label, expected);
    for (int i = 0; i < g_stockTable->count; ++i) EXPECT_EQ(g_stockTable->records[i].staleMark, kLastBarFinished);
}

TEST_F(TimeBackModeTest, EnteringIsRefusedWithoutBarsOfTheMainIndex)
{
    const std::vector<uint8_t> stockDat = ReadBytes("stock.dat");
    // Without the main index there are no trading days to step through.
    Remove("DAY\\1001");
    // A leftover position must not survive the refusal, since -1 is what marks the mode as off.
    g_settings.timeBackPosition = 7;
    EXPECT_FALSE(EnterTimeBackMode());
    EXPECT_FALSE(IsTimeBackModeOn());
    EXPECT_EQ(g_settings.timeBackPosition, -1);
    EXPECT_EQ(GetTimeBackDate(), 0u);
    EXPECT_EQ(g_uiEventLog.messages, 1);
    EXPECT_FALSE(g_timeBackBarLog.shown);
    // The refusal comes without touching the saved table.
    EXPECT_EQ(ReadBytes("stock.dat"), stockDat);
    EXPECT_FALSE(ScrollTimeBack(kTimeBackLineLeft, 0));
}

TEST_F(TimeBackModeTest, AFailedForcedSaveIsReportedAndTheModeStaysOff)
{
    // Either table failing is enough to refuse the mode. The log is reset in each round so that
    // exactly one message is counted per file.
    for (const char* file : {"stock.dat", "grp.dat"}) {
        SCOPED_TRACE(file);
        ResetUiEventLog();
        SettingsFaultPlan plan = {file, FileOperation::Replace, kErrorAccessDenied};
        StartFileFault(&plan);
        EXPECT_FALSE(EnterTimeBackMode());
        StopFileFault();
        EXPECT_FALSE(IsTimeBackModeOn());
        EXPECT_EQ(g_uiEventLog.lastErrorCode, kErrorAccessDenied);
        EXPECT_EQ(g_uiEventLog.messages, 1);
        EXPECT_FALSE(g_timeBackBarLog.shown);
    }
}

// A back-test brings both tables to their files first; a failed write
// stops it, since reading the older file back at the end would discard
// what changed since.
TEST_F(TimeBackModeTest, ABacktestStartsOnlyWhenBothTablesReachedTheirFiles)
{
    for (const char* file : {"stock.dat", "grp.dat"}) {
        SCOPED_TRACE(file);
        ResetUiEventLog();
        // The fault hits the step that replaces the old file, so the old bytes must still be there
        // afterwards.
        const std::vector<uint8_t> before = ReadBytes(file);
        SettingsFaultPlan plan = {file, FileOperation::Replace, kErrorAccessDenied};
        StartFileFault(&plan);
        EXPECT_FALSE(BringTablesToFilesForBacktest());
        StopFileFault();
        EXPECT_EQ(g_uiEventLog.lastErrorCode, kErrorAccessDenied);
        EXPECT_EQ(g_uiEventLog.messages, 1);
        EXPECT_EQ(ReadBytes(file), before);
        EXPECT_FALSE(IsTimeBackModeOn());
    }
}

TEST_F(TimeBackModeTest, TheTablesReadBackAfterABacktestAreTheSavedOnes)
{
    Remove("DAY\\1001");   // a daily back-test needs no trading days of the main index
    g_settings.recalculationNeeded = 1;
    ASSERT_TRUE(BringTablesToFilesForBacktest());
    EXPECT_EQ(ReadBytes("stock.dat").size(), sizeof(StockTable));
    const PackedDate saved = g_stockTable->records[4].lastBarDate;
    // Changes both tables in memory only, so reading them back from the files has something to
    // undo in each.
    g_stockTable->records[4].lastBarDate = 0x12345;   // what a run may leave in the records
    snprintf(g_groupTable->groups[kUserGroup].name, kGroupNameBytes, "run");
    ReadTablesBackAfterBacktest();
    EXPECT_EQ(g_stockTable->records[4].lastBarDate, saved);
    EXPECT_STRNE(g_groupTable->groups[kUserGroup].name, "run");
    EXPECT_EQ(g_settings.recalculationNeeded, 1) << "the flags of the start";
    EXPECT_FALSE(IsTimeBackModeOn());
    EXPECT_FALSE(g_timeBackBarLog.shown);
}

struct StepCase {
    const char* id;
    int start;        // position before, from the first bar (>= 0) or the last (< 0: last + 1 + start)
    int code;
    int track;
    int expected;     // the same way
    bool changed;
};

// A page is 20 trading days: from the last bar (-1) it leads to -21. Moves past either end stop at
// the end, and a step that cannot move counts as unchanged, as does a scroll code that is none of
// the known ones.
const StepCase kStepCases[] = {
    {"one back", -1, kTimeBackLineLeft, 0, -2, true},
    {"forward at the last bar", -1, kTimeBackLineRight, 0, -1, false},
    {"back at the first bar", 0, kTimeBackLineLeft, 0, 0, false},
    {"page back", -1, kTimeBackPageLeft, 0, -21, true},
    {"page back near the start stops at the first bar", 5, kTimeBackPageLeft, 0, 0, true},
    {"page forward near the end stops at the last bar", -3, kTimeBackPageRight, 0, -1, true},
    {"thumb", -1, kTimeBackThumbTrack, 10, 10, true},
    {"thumb past the end", 3, kTimeBackThumbTrack, 99999, -1, true},
    {"other code", 3, 8, 0, 3, false},
};

TEST_F(TimeBackModeTest, StepsMoveWithinTheTradingDays)
{
    EnterAndCheck();
    const int count = ReferenceBarCount();
    // Turns a table entry into a position: with 500 bars, -1 becomes 499 and -21 becomes 479.
    auto at = [&](int position) { return position >= 0 ? position : count + position; };
    for (const StepCase& c : kStepCases) {
        SCOPED_TRACE(c.id);
        // Set directly, without a refresh of the bar, so the refreshes counted below come from the
        // scroll alone.
        g_settings.timeBackPosition = at(c.start);
        const int refreshes = g_timeBackBarLog.refreshes;
        EXPECT_EQ(ScrollTimeBack(c.code, c.track), c.changed);
        EXPECT_EQ(g_settings.timeBackPosition, at(c.expected));
        // A step that changes nothing must not refresh the bar.
        EXPECT_EQ(g_timeBackBarLog.refreshes, refreshes + (c.changed ? 1 : 0));
    }
}

TEST_F(TimeBackModeTest, EveryChartAndRecordIsCutAtTheChosenDay)
{
    EnterAndCheck();
    for (int n = 0; n < 5; ++n) StepTimeBackBackward();
    ScrollTimeBack(kTimeBackPageLeft, 0);
    // Five single steps and one page of 20 make 25 days back from the last position, count - 1,
    // which gives count - 26.
    const int position = ReferenceBarCount() - 26;
    ASSERT_EQ(g_settings.timeBackPosition, position);
    for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(LastShownDate(slot), DayAt(position)) << slot;
    // The cut reaches every stock of the table, not just the three on the charts.
    for (int i = 0; i < g_stockTable->count; ++i) EXPECT_EQ(g_stockTable->records[i].lastBarDate, DayAt(position));
}

TEST_F(TimeBackModeTest, TheButtonIsEnabledExactlyWhileARecalculationIsDue)
{
    g_settings.recalculationNeeded = 0;
    EnterAndCheck();
    StepTimeBackBackward();
    EXPECT_TRUE(g_timeBackBarLog.buttonEnabled);
    // The records were up to date on the entry day, so returning to it makes the recalculation
    // unnecessary again.
    StepTimeBackForward();
    EXPECT_FALSE(g_timeBackBarLog.buttonEnabled) << "back on the entry day";
    LeaveTimeBackMode();

    g_settings.recalculationNeeded = 1;
    EnterAndCheck();
    // A recalculation was already due on entering, so no day counts as up to date. The entry date
    // stays 0, and stepping back and forth leaves the button enabled.
    EXPECT_EQ(g_settings.timeBackEntryDate, 0u);
    EXPECT_TRUE(g_timeBackBarLog.buttonEnabled);
    StepTimeBackBackward();
    StepTimeBackForward();
    EXPECT_TRUE(g_timeBackBarLog.buttonEnabled);
}

TEST_F(TimeBackModeTest, NoPriceFileOrRealTableChangesFromEnteringToLeaving)
{
    // Forced saves bring both files level with memory first; otherwise the save on entering could
    // itself change them after the snapshot.
    ASSERT_EQ(SaveStockTable(true), 0);
    ASSERT_EQ(SaveGroups(true), 0);
    const auto before = ProtectedFiles();
    // Kept apart from the protected files because it is compared earlier, right after the
    // recalculation.
    const std::vector<uint8_t> adr = ReadBytes("adr_d.dat");
    EnterAndCheck();
    EXPECT_TRUE(IsAutoHistoryFetchPaused()) << "the past-price fetch stores what it loads";
    for (int n = 0; n < 30; ++n) StepTimeBackBackward();
    // A cut series stored back would cut its file: refused.
    auto series = std::make_unique<PriceSeries>();
    // Loading in time-back mode yields the series cut at the chosen day, which is why saving it
    // must fail.
    LoadDailySeries(Stock(0), series.get());
    EXPECT_EQ(SaveDailySeries(Stock(0), series.get()), kErrorWriteProtect);
    // A group change of the past day and the exit's saves reach only the
    // time-back files.
    ASSERT_TRUE(AddStockToGroup(Stock(3), kUserGroup));
    EXPECT_EQ(SaveStockTable(false), 0);
    EXPECT_EQ(SaveGroups(false), 0);
    EXPECT_TRUE(Exists("stocktb.dat"));
    EXPECT_TRUE(Exists("grptb.dat"));
    RecalculateForTimeBackDay();
    EXPECT_EQ(ReadBytes("adr_d.dat"), adr) << "the ratios of a past day stay in memory";
    LeaveTimeBackMode();
    EXPECT_FALSE(IsTimeBackModeOn());
    EXPECT_FALSE(IsAutoHistoryFetchPaused());
    EXPECT_TRUE(ProtectedFiles() == before);
    // The membership is kept twice, in the group's list and as a bit of the stock's record, so
    // both tables must have come back from their real files.
    EXPECT_EQ(IndexOfStockInGroup(g_groupTable, kUserGroup, Stock(3)), -1);
    EXPECT_FALSE(HasMembershipBit(FindStockIndex(Stock(3)), kUserGroup));
    // The charts show every bar again.
    auto full = std::make_unique<PriceSeries>();
    LoadDailySeries(Stock(0), full.get());
    EXPECT_EQ(LastShownDate(0), full->bars[full->count - 1].date);
}

TEST_F(TimeBackModeTest, LeavingRestoresTheMarksOfTheEntry)
{
    g_settings.recalculationNeeded = 0;
    g_settings.scenarioStale = 0;
    EnterAndCheck();
    StepTimeBackBackward();
    // Stepping to another day sets the flag; leaving must put back the value from before the
    // entry, or a recalculation would seem due for the real tables.
    EXPECT_EQ(g_settings.recalculationNeeded, 1);
    LeaveTimeBackMode();
    EXPECT_EQ(g_settings.recalculationNeeded, 0);
    EXPECT_EQ(g_settings.scenarioStale, 0);
    EXPECT_FALSE(g_timeBackBarLog.shown);
}

TEST_F(TimeBackModeTest, ADamagedStockDatIsRebuiltFromTheMasterOnLeaving)
{
    EnterAndCheck();
    StepTimeBackBackward();
    std::vector<uint8_t> bytes = ReadBytes("stock.dat");
    // A code no lookup could find: the image is refused whole.
    memset(&bytes[offsetof(StockTable, records) + sizeof(StockRecord) * 2], 0x01, 4);
    WriteBytes("stock.dat", bytes);
    LeaveTimeBackMode();
    EXPECT_EQ(g_stockTable->count, summary_.stocks);
    // Both flags were not saved values but follow from the rebuild: records made anew from the
    // master have yet to be calculated.
    EXPECT_EQ(g_settings.recalculationNeeded, 1);
    EXPECT_EQ(g_settings.scenarioStale, 1);
    EXPECT_TRUE(g_stockTableRebuilt);
    for (int i = 0; i < g_stockTable->count; ++i) EXPECT_TRUE(IsStockCodeInRange(g_stockTable->records[i].info.code));
}

TEST_F(TimeBackModeTest, WithoutStockDatAndMasterTheTableOfTheDayStaysButNeverReachesStockDat)
{
    EnterAndCheck();
    const int count = g_stockTable->count;
    Remove("stock.dat");
    // With the master gone as well, neither the saved table nor a rebuild is available.
    Remove("BASEDATA\\stockinf.dat");
    LeaveTimeBackMode();
    EXPECT_EQ(g_stockTable->count, count) << "never an empty table";
    // The table in memory still holds a past day, so saving it as stock.dat would pass that day
    // off as the present one.
    EXPECT_NE(SaveStockTable(false), 0);
    EXPECT_FALSE(Exists("stock.dat"));
}

TEST_F(TimeBackModeTest, AFailedGrpDatFallsBackToItsBackupsOrKeepsTheDayOffTheFile)
{
    ASSERT_TRUE(AddStockToGroup(Stock(1), kUserGroup));
    EnterAndCheck();   // grp.dat and BACKUP\grp01.dat hold the member
    ASSERT_TRUE(AddStockToGroup(Stock(2), kUserGroup));
    // Five bytes cannot be a group table, so leaving has to turn to a backup. That one holds
    // Stock(1), added before the entry, but not Stock(2), added during the mode.
    WriteBytes("grp.dat", "short", 5);
    LeaveTimeBackMode();
    EXPECT_GE(IndexOfStockInGroup(g_groupTable, kUserGroup, Stock(1)), 0);
    EXPECT_EQ(IndexOfStockInGroup(g_groupTable, kUserGroup, Stock(2)), -1);

    // The second round removes the backups too, so the groups in memory are all that is left: they
    // stay, with one message, and are kept from being written to grp.dat.
    EnterAndCheck();
    ASSERT_TRUE(AddStockToGroup(Stock(2), kUserGroup));
    const std::vector<uint8_t> grp = ReadBytes("grp.dat");
    Remove("grp.dat");
    for (const char* backup : {"BACKUP\\grp01.dat", "BACKUP\\grp02.dat", "BACKUP\\grp03.dat"}) Remove(backup);
    ResetUiEventLog();
    LeaveTimeBackMode();
    EXPECT_EQ(g_uiEventLog.messages, 1);
    EXPECT_GE(IndexOfStockInGroup(g_groupTable, kUserGroup, Stock(2)), 0) << "the groups in memory stay";
    EXPECT_TRUE(HasMembershipBit(FindStockIndex(Stock(2)), kUserGroup));
    EXPECT_EQ(SaveGroups(false), kNothingSaved);
    EXPECT_FALSE(Exists("grp.dat"));
}

TEST_F(TimeBackModeTest, TheReferenceSeriesCountComesFromTheBytes)
{
    std::vector<uint8_t> bytes = ReadBytes("DAY\\1001");
    // The number of whole bars that fit behind the header, which must win over the count the
    // header claims.
    const int bars = static_cast<int>((bytes.size() - kPriceSeriesHeaderBytes) / sizeof(DailyBar));
    struct {
        const char* id;
        int32_t header;
        size_t keep;
        int expected;
    } cases[] = {
        {"header claims more", 5000, bytes.size(), bars},
        {"header claims none", 0, bytes.size(), bars},
        {"negative header", -3, bytes.size(), bars},
        {"cut inside a bar", bars, bytes.size() - 5, bars - 1},
        {"header only", bars, kPriceSeriesHeaderBytes, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // With five bytes missing, the last bar is incomplete and is not counted, which leaves
        // bars - 1.
        std::vector<uint8_t> file(bytes.begin(), bytes.begin() + static_cast<long>(c.keep));
        // The bar count sits at byte 4 of the header.
        memcpy(&file[4], &c.header, 4);
        WriteBytes("DAY\\1001", file);
        // Far past the end, so loading has to pull the position back to the last bar. With no bars
        // at all, that gives -1, the value of the mode being off.
        g_settings.timeBackPosition = 99999;
        LoadReferenceSeries();
        EXPECT_EQ(ReferenceBarCount(), c.expected);
        EXPECT_EQ(g_settings.timeBackPosition, c.expected - 1);
    }
}

TEST_F(TimeBackModeTest, AnUnreadableGrptbDatAtStartUpBringsBackStockDat)
{
    EnterAndCheck();
    PackedDate real;
    // Takes the date from the file's bytes, at the same record the test later reads in memory, so
    // it does not depend on the loading code.
    memcpy(&real, &ReadBytes("stock.dat")[offsetof(StockTable, records) + sizeof(StockRecord) * 4 + offsetof(StockRecord, lastBarDate)], 4);
    StepTimeBackBackward();
    // If the two days were equal, the last check could not tell which of the two files the table
    // came from.
    ASSERT_NE(DayAt(ReferenceBarCount() - 2), real);
    ASSERT_EQ(SaveStockTable(false), 0);   // stocktb.dat: the past day's dates
    WriteBytes("grptb.dat", "short", 5);
    // Stands in for the end of the program: the groups are gone from memory, while the settings
    // still say that the mode is on.
    FreeGroupTables();
    // The next start: the table of the day is read, then the groups fail.
    ASSERT_TRUE(LoadStockTable());
    // With the mode still on, the stock table is read from stocktb.dat and so carries the past
    // day.
    ASSERT_EQ(g_stockTable->records[4].lastBarDate, DayAt(ReferenceBarCount() - 2));
    // The failed group file ends the mode, and the stock table already loaded must be exchanged
    // too; otherwise past dates would stand beside the real groups.
    ASSERT_TRUE(InitGroups());
    EXPECT_FALSE(IsTimeBackModeOn());
    EXPECT_EQ(g_stockTable->records[4].lastBarDate, real) << "stock.dat's own table";
}

}  // namespace
