// Whole sessions over data folders with one damaged file each, from the
// start to the exit, as a user meets them: the one message each fault gets
// (recorded through the UI seam), the date in the chart's title, the
// recalculation that a rebuilt stock table asks for, and that every good
// file is left byte for byte as it was.
#include "app/ChartSlots.h"
#include "app/FrameState.h"
#include "app/MessageLoop.h"
#include "app/PatternCommands.h"
#include "app/RecalculationTexts.h"
#include "app/Startup.h"
#include "app/StartupTexts.h"
#include "chart/ChartTitle.h"
#include "chart/ChartTitleTexts.h"
#include "chart/UiWords.h"
#include "observers/PlatformTestHooks.h"
#include "observers/UiEventLog.h"
#include "stockdb/DailyFileDamage.h"
#include "stockdb/DailyFileDamageTexts.h"
#include "stockdb/DailyPriceFixture.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/SplitTableTexts.h"
#include "stockdb/StockTableFile.h"
#include "stockdb/StockTableTexts.h"

#include "StartupFolder.h"

#include "analysis/GroupFile.h"
#include "analysis/GroupExtraction.h"
#include "analysis/GroupFileTexts.h"
#include "analysis/OperandValues.h"
#include "analysis/TablesInStepTexts.h"
#include "stockdb/DamagedTableFileTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {


// The clock of every session: it names a damaged stock.dat's kept copy.
constexpr LocalTime kSessionClock = {2026, 12, 15, 18, 0, 0, 2};
constexpr char kKeptStockFile[] = "stock_damaged_20261215_180000.dat";
constexpr uint32_t kSessionTick = 100000;
// The stock of the first chart, and the bars its damaged file keeps whole.
constexpr int kChartStockRecord = 6;
constexpr int kWholeBars = 300;

// What the user was shown at each step of a session.
struct SessionStep {
    int messages;
    int errorBoxes;
    std::string lastMessage;
};

struct Session {
    SessionStep load;        // the tables loaded, up to the check of the folder (and a first start)
    SessionStep offer;       // the steps before the message loop: the recalculation offer
    SessionStep idle;        // the first idle passes of the loop
    std::string title;       // the first chart's title
    PackedDate titleDate;    // the newest bar that chart loaded
};

SessionStep TakeStep()
{
    SessionStep step = {g_uiEventLog.messages, g_uiEventLog.errorBoxes, g_uiEventLog.lastMessage};
    ResetUiEventLog();
    return step;
}

class DamagedFolderTest : public DailyPriceTest {
protected:
    void SetUp() override
    {
        DailyPriceTest::SetUp();
        g_platformTestHooks.clock = kSessionClock;
        g_platformTestHooks.clockOverride = true;
        ASSERT_TRUE(WriteStartupFolder(root_));
        // The folder as the program leaves it after a first session: every
        // file of its own written, the first chart showing an ordinary stock.
        ASSERT_TRUE(LoadStockTable());
        chartStock_ = g_stockTable->records[kChartStockRecord].info.code;
        RunSession(false, [this] { CurrentSlot(0).code = chartStock_; });
        ASSERT_EQ(CurrentSlot(0).code, chartStock_);
        good_ = Files();
    }
    void TearDown() override
    {
        EndProcess();
        DailyPriceTest::TearDown();
    }

    FolderFiles Files() const { return FilesUnder(root_); }

    // What a process leaves behind: nothing of it survives into the next.
    void EndProcess()
    {
        FreeChartSlotContexts();
        FreeStartupTables();
        FreeGroupTables();
        FreeStockTable();
        FreeDailyCache();
    }

    // One run of the program: start, the first chart shown, the steps
    // before the loop (answering the recalculation offer with accept), two
    // idle passes, then the exit's saves. beforeExit runs just before them.
    template <typename BeforeExit = void (*)()>
    Session RunSession(bool accept, BeforeExit beforeExit = [] {})
    {
        EndProcess();
        ForgetDamagedDailyFiles();
        g_mainWindowClosed = false;
        memset(&g_settings, 0, sizeof g_settings);
        EXPECT_TRUE(InitDailyCache());
        g_frame = FrameState{};
        ResetFrameState();
        for (ForecastState& forecast : g_forecast) forecast = ForecastState{};
        g_carriedChart = CarriedChart{};
        EXPECT_TRUE(AllocChartSlotContexts());
        ResetUiEventLog();

        Session session;
        EXPECT_EQ(LoadTablesForStartup(), StartupFailure::None);
        const DataFolderState state = InspectDataFolder();
        EXPECT_NE(state, DataFolderState::BaseFilesMissing);
        if (state == DataFolderState::FirstStart) EXPECT_TRUE(RunFirstStart());
        else LoadAllChartSlots();
        session.load = TakeStep();

        g_uiEventLog.nextAnswer = accept ? kAnswerOk : kAnswerCancel;
        RunStepsBeforeLoop(kSessionTick);
        session.offer = TakeStep();
        RunIdlePass(kSessionTick + 1);
        LoadAllChartSlots();   // a chart loaded again: its file is not told again
        RunIdlePass(kSessionTick + 2);
        session.idle = TakeStep();

        char title[kChartTitleBytes];
        session.titleDate = SlotView(0)->newestLoadedDate;
        FormatChartTitle(CurrentSlot(0), FindStockIndex(CurrentSlot(0).code), false, session.titleDate, g_uiWords,
                         title);
        session.title = title;
        beforeExit();
        EXPECT_EQ(SaveTablesForExit(), 0);
        return session;
    }

    // The chart stock's file, damaged: the header count as given, kWholeBars
    // whole bars, and cutBytes of the next one behind them.
    std::vector<uint8_t> DamageChartFile(int32_t headerCount, size_t cutBytes)
    {
        const std::string path = DayPath(chartStock_);
        std::vector<uint8_t> bytes = ReadBytes(path);
        bytes.resize(static_cast<size_t>(SeriesFileBytes(kWholeBars)) + cutBytes);
        memcpy(bytes.data() + 4, &headerCount, 4);
        WriteBytes(path, bytes);
        return bytes;
    }

    PackedDate ChartFileDateOfBar(int bar) const
    {
        return ReadDayFileBytes(chartStock_)->bars[bar].date;
    }

    std::string DamageMessage(const char* faultLine) const
    {
        char code[5];
        StockCodeToBuffer(chartStock_, code);
        char fileLine[256];
        snprintf(fileLine, sizeof fileLine, kTextDamagedFileLine, code, code, GetStockNameByCode(chartStock_));
        return std::string(kTextDamagedFilesHead) + "\n\n" + fileLine + faultLine + "\n\n" + kTextDamagedFileFoot +
               kTextDamagedFilesMend;
    }

    static std::string DateText(PackedDate date)
    {
        char text[32];
        snprintf(text, sizeof text, " %d/%d/%d ", DateYear(date), DateMonth(date), DateDay(date));
        return text;
    }

    // Every file as before, but for those named.
    void ExpectUnchangedBut(const FolderFiles& before, const std::vector<std::string>& changed) const
    {
        const FolderFiles after = Files();
        for (const auto& [name, bytes] : before) {
            if (std::find(changed.begin(), changed.end(), name) != changed.end()) continue;
            auto found = after.find(name);
            ASSERT_NE(found, after.end()) << name << " is gone";
            EXPECT_TRUE(found->second == bytes) << name << " changed";
        }
        for (const auto& [name, bytes] : after)
            EXPECT_TRUE(before.count(name) || std::find(changed.begin(), changed.end(), name) != changed.end())
                << name << " was added";
    }

    PackedStockCode chartStock_ = 0;
    FolderFiles good_;
};

// The settled folder itself: a session shows nothing and changes nothing,
// so that every change below is the damage's.
TEST_F(DamagedFolderTest, AGoodFolderIsShownAndLeftAsItWas)
{
    const Session session = RunSession(false);
    EXPECT_EQ(session.load.messages + session.offer.messages + session.idle.messages, 0);
    EXPECT_EQ(session.titleDate, NewestBarDate(ReadDayFileBytes(chartStock_).get()));
    ExpectUnchangedBut(good_, {});
}

struct DayFileCase {
    const char* name;
    int32_t headerCount;
    size_t cutBytes;       // of the bar after the whole ones
    int barsLoaded;
};

// A price file that holds fewer bars than its header counts, or that ends
// inside a bar: the chart shows the whole bars it has and its title their
// newest date; the user is told once which file of which stock is damaged
// and what was used; nothing is written anywhere.
TEST_F(DamagedFolderTest, ADamagedPriceFileIsToldOnceAndTheTitleShowsWhatWasLoaded)
{
    const DayFileCase cases[] = {
        {"header count 6000", 6000, 0, 0},
        {"header count beyond the bars", 490, 0, kWholeBars},
        {"cut in the middle of a bar", 490, 10, kWholeBars},
    };
    for (const DayFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(DayPath(chartStock_), good_.at(DayPath(chartStock_)));
        const std::vector<uint8_t> damaged = DamageChartFile(c.headerCount, c.cutBytes);
        const FolderFiles before = Files();
        const PackedDate lastKept = c.barsLoaded ? ChartFileDateOfBar(c.barsLoaded - 1) : 0;

        const Session session = RunSession(false);
        EXPECT_EQ(session.load.messages + session.load.errorBoxes, 0) << "nothing is shown by the reader";
        EXPECT_EQ(session.offer.messages, 0);
        EXPECT_EQ(session.idle.messages, 1);
        EXPECT_EQ(session.idle.errorBoxes, 0);
        char faultLine[512];
        if (c.headerCount > kMaxDailyBars)
            snprintf(faultLine, sizeof faultLine, kTextDamageCountBeyondCapacity, c.headerCount, kMaxDailyBars);
        else if (c.cutBytes)
            snprintf(faultLine, sizeof faultLine, kTextDamageCutShort, kWholeBars, DateYear(lastKept),
                     DateMonth(lastKept), DateDay(lastKept));
        else
            snprintf(faultLine, sizeof faultLine, kTextDamageCountBeyondBars, c.headerCount, kWholeBars,
                     DateYear(lastKept), DateMonth(lastKept), DateDay(lastKept));
        EXPECT_EQ(session.idle.lastMessage, DamageMessage(faultLine));

        EXPECT_EQ(SlotView(0)->periods[kPeriodDaily].raw->count, c.barsLoaded);
        EXPECT_EQ(session.titleDate, lastKept);
        const StockRecord& record = g_stockTable->records[FindStockIndex(chartStock_)];
        ASSERT_NE(record.lastBarDate, lastKept) << "the record claims more than the file holds";
        if (c.barsLoaded) {
            EXPECT_NE(session.title.find(DateText(lastKept)), std::string::npos) << session.title;
            EXPECT_EQ(session.title.find(DateText(record.lastBarDate)), std::string::npos) << session.title;
        } else {
            const std::string noPrices = kTextTitleNoPricesFormat;
            const std::string tail = noPrices.substr(noPrices.rfind("%d") + 2);
            ASSERT_GE(session.title.size(), tail.size());
            EXPECT_EQ(session.title.substr(session.title.size() - tail.size()), tail)
                << "no bars: the title says so, with no date";
        }
        EXPECT_EQ(ReadBytes(DayPath(chartStock_)), damaged);
        ExpectUnchangedBut(before, {});
    }
}

struct StockFileCase {
    const char* name;
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> NoiseBytes(size_t size)
{
    std::vector<uint8_t> bytes(size);
    uint32_t seed = 20261215;
    for (uint8_t& byte : bytes) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(seed >> 16);
    }
    return bytes;
}

// The bytes of the settings image but for the two marks a rebuilt table
// sets: the recalculation mark and the scenario-stale mark.
std::vector<uint8_t> WithoutRecalculationMarks(std::vector<uint8_t> settings)
{
    for (size_t offset : {offsetof(SettingsImage, recalculationNeeded), offsetof(SettingsImage, scenarioStale)})
        for (size_t i = 0; i < 2 && offset + i < settings.size(); ++i) settings[offset + i] = 0;
    if (settings.size() > offsetof(SettingsImage, recalculationNeeded) + 3)
        settings[offsetof(SettingsImage, recalculationNeeded) + 2] = settings[offsetof(SettingsImage, recalculationNeeded) + 3] = 0;
    return settings;
}

// A stock.dat that is truncated, random or empty: the table is rebuilt from
// the stock master, the damaged file kept aside under the name the one
// message gives, and the recalculation offered. Declined, the title still
// shows the date of the bars the chart loaded, never a zero date, and the
// mark stays for the next refresh; no other file changes.
TEST_F(DamagedFolderTest, ADamagedStockFileIsKeptAsideAndTheRecalculationOffered)
{
    const std::vector<uint8_t> good = good_.at("stock.dat");
    const StockFileCase cases[] = {
        {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + 8 + 4776 * 5 + 100)},
        {"random bytes", NoiseBytes(good.size())},
        {"empty", {}},
    };
    char rebuilt[1024];
    snprintf(rebuilt, sizeof rebuilt, kTextStockFileRebuilt, kKeptStockFile);
    for (const StockFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        Remove(kKeptStockFile);
        WriteBytes("stock.dat", c.bytes);
        const FolderFiles before = Files();

        const Session session = RunSession(false);
        EXPECT_EQ(session.load.messages, 1);
        EXPECT_EQ(session.load.errorBoxes, 0) << "one fault, one message";
        EXPECT_EQ(session.load.lastMessage, std::string(rebuilt));
        EXPECT_EQ(session.offer.messages, 1);
        EXPECT_EQ(session.offer.lastMessage, std::string(kTextRecalculationNeeded));
        EXPECT_EQ(session.idle.messages, 0);
        EXPECT_EQ(g_settings.recalculationNeeded, 1);

        const PackedDate onDisk = NewestBarDate(ReadDayFileBytes(chartStock_).get());
        EXPECT_EQ(session.titleDate, onDisk);
        EXPECT_NE(session.title.find(DateText(onDisk)), std::string::npos) << session.title;
        EXPECT_EQ(session.title.find(" 0/0/0 "), std::string::npos) << session.title;
        EXPECT_EQ(session.title.find(" 00:00:00 "), std::string::npos) << session.title;

        EXPECT_TRUE(ReadBytes(kKeptStockFile) == c.bytes) << "the damaged file, kept as it was";
        EXPECT_EQ(ReadBytes("stock.dat").size(), sizeof(StockTable));
        EXPECT_EQ(WithoutRecalculationMarks(ReadBytes("vlmra.dat")), WithoutRecalculationMarks(before.at("vlmra.dat")));
        ExpectUnchangedBut(before, {"stock.dat", "vlmra.dat", kKeptStockFile});
    }
}

// Accepted, the recalculation fills every record's newest bar and bar
// count from its file, and the exit saves them.
TEST_F(DamagedFolderTest, TheAcceptedRecalculationFillsTheRebuiltRecords)
{
    WriteBytes("stock.dat", std::vector<uint8_t>(1000, 0x7e));
    const Session session = RunSession(true);
    EXPECT_EQ(session.offer.lastMessage, std::string(kTextRecalculationNeeded));
    EXPECT_EQ(g_settings.recalculationNeeded, 0);
    const std::vector<uint8_t> saved = ReadBytes("stock.dat");
    ASSERT_EQ(saved.size(), sizeof(StockTable));
    const StockTable* table = reinterpret_cast<const StockTable*>(saved.data());
    ASSERT_EQ(table->count, 12);
    for (int i = 0; i < table->count; ++i) {
        const StockRecord& record = table->records[i];
        SeriesBuffer file = ReadDayFileBytes(record.info.code);
        SCOPED_TRACE(StockCodeToText(record.info.code));
        EXPECT_EQ(record.lastBarDate, NewestBarDate(file.get()));
        EXPECT_EQ(record.dailyBarCount, file->count);
        EXPECT_EQ(record.staleMark, kLastBarFinished);
        EXPECT_EQ(record.lastBar.close, file->bars[file->count - 1].close);
    }
}

// An empty vlmra.dat beside prices: a first start, whose download reaches
// no server here and says so; the date saved is that of the newest bar of
// DAY\1001, never one twenty years back. Only vlmra.dat changes.
TEST_F(DamagedFolderTest, AnEmptySettingsFileBesidePricesKeepsTheirDate)
{
    WriteBytes("vlmra.dat", std::vector<uint8_t>());
    const FolderFiles before = Files();
    const PackedDate onDisk = NewestBarDate(ReadDayFileBytes(kReferenceIndexCode).get());
    ASSERT_GT(onDisk, PackDate(2026, 1, 1));

    const Session session = RunSession(false);
    EXPECT_GE(session.load.messages, 1);
    EXPECT_EQ(session.offer.messages + session.idle.messages, 0);
    EXPECT_EQ(g_settings.lastPriceDate, onDisk);
    memset(&g_settings, 0, sizeof g_settings);
    LoadSettings();
    EXPECT_EQ(g_settings.lastPriceDate, onDisk) << "vlmra.dat holds the date of the prices on disk";
    ExpectUnchangedBut(before, {"vlmra.dat"});
}

// A damaged ken.dat: its one message, no error box after it; the session
// goes on without split adjustment and ken.dat is left as it was.
// A price file of no bytes at all is a stock without prices yet: nothing
// to tell.
TEST_F(DamagedFolderTest, AnEmptyPriceFileIsAStockWithoutPricesAndNoDamage)
{
    WriteBytes(DayPath(chartStock_), std::vector<uint8_t>{});
    const FolderFiles before = Files();
    const Session session = RunSession(false);
    EXPECT_EQ(session.load.messages + session.offer.messages + session.idle.messages, 0);
    EXPECT_EQ(session.load.errorBoxes + session.offer.errorBoxes + session.idle.errorBoxes, 0);
    EXPECT_EQ(session.titleDate, 0u);
    EXPECT_FALSE(IsDailyFileNotedDamaged(chartStock_));
}

// A grp.dat cut in the middle: kept aside under a dated name, the groups
// taken from the newest backup, and the user told once which file and where.
TEST_F(DamagedFolderTest, ACutGroupFileIsKeptAsideAndTheNewestBackupTakesItsPlace)
{
    constexpr char kKept[] = "grp_damaged_20261215_180000.dat";
    const std::vector<uint8_t>& whole = good_.at("grp.dat");
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
    WriteBytes("grp.dat", cut);
    const FolderFiles before = Files();
    const Session session = RunSession(false);
    EXPECT_EQ(session.load.messages, 1);
    EXPECT_EQ(session.load.errorBoxes, 0);
    char head[512], tail[512];
    snprintf(head, sizeof head, kTextGroupsFromBackup, 1);
    snprintf(tail, sizeof tail, kTextDamagedFileKept, kKept);
    EXPECT_EQ(session.load.lastMessage, std::string(head) + tail);
    EXPECT_EQ(session.offer.messages + session.idle.messages, 0);
    EXPECT_EQ(ReadBytes(kKept), cut) << "the cut file is kept as it was";
    EXPECT_EQ(ReadBytes("grp.dat"), good_.at("BACKUP/grp01.dat"));
    ExpectUnchangedBut(before, {"grp.dat", kKept});
}

// A program stopped after saving stock.dat with the values of a refresh
// and before saving grp.dat: the rankings built from the older values are
// out of their order. The next start sorts them as a clean sort does, asks
// for the recalculation and says so once, then offers it; the exit saves
// the repaired groups, and the start after it finds all in step.
TEST_F(DamagedFolderTest, AStopBetweenTheStockAndGroupSavesIsRepairedAtTheNextStart)
{
    LoadSettings();
    g_settings.recalculationNeeded = 0;
    g_settings.scenarioStale = 0;
    ASSERT_EQ(SaveSettings(), 0);
    std::vector<uint8_t> stocks = ReadBytes("stock.dat");
    ASSERT_EQ(stocks.size(), sizeof(StockTable));
    StockTable* table = reinterpret_cast<StockTable*>(stocks.data());
    for (int i = 0; i < table->count; ++i)
        for (int item : {kItemCloseChange, kItemVolume, kItemTradingValue, kItemDeviation})
            table->records[i].operandValues[0][item] = (i * 7 + item) % table->count - 5.5;
    WriteBytes("stock.dat", stocks);

    const Session stopped = RunSession(false);
    ASSERT_EQ(stopped.load.messages, 1);
    EXPECT_EQ(stopped.load.lastMessage.rfind(kTextTablesOutOfStep, 0), 0u) << "the step's own message";
    EXPECT_EQ(stopped.offer.messages, 1);
    EXPECT_EQ(stopped.offer.lastMessage, std::string(kTextRecalculationNeeded));
    EXPECT_EQ(g_settings.recalculationNeeded, 1) << "declined, the mark stays";
    auto clean = std::make_unique<GroupTable>();
    memcpy(clean.get(), g_groupTable, sizeof(GroupTable));
    for (int g = 0; g < kGroupCount; ++g)
        if (clean->groups[g].automatic) SortGroup(clean.get(), g);
    EXPECT_EQ(memcmp(clean.get(), g_groupTable, sizeof(GroupTable)), 0);
    for (int g = kFirstRankingGroup; g < kFirstMonitorGroup; ++g) EXPECT_GT(g_groupTable->groups[g].memberCount, 2) << g;

    const Session next = RunSession(false);
    EXPECT_EQ(next.load.messages + next.offer.messages + next.idle.messages, 0);
}

TEST_F(DamagedFolderTest, ADamagedSplitFileGetsOneMessage)
{
    WriteBytes("BASEDATA/ken.dat", std::vector<uint8_t>(good_.at("BASEDATA/ken.dat").begin(),
                                                        good_.at("BASEDATA/ken.dat").begin() + 14));
    const FolderFiles before = Files();
    const Session session = RunSession(false);
    EXPECT_EQ(session.load.messages, 1);
    EXPECT_EQ(session.load.errorBoxes, 0);
    EXPECT_EQ(session.load.lastMessage, std::string(kTextSplitFileUnreadable) + "\n" + kTextSplitFileDamaged);
    EXPECT_EQ(session.offer.messages + session.idle.messages, 0);
    ExpectUnchangedBut(before, {});
}

}  // namespace
