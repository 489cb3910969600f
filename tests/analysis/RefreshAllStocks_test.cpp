// The refresh of all stocks over a small demo market: the same stock table
// whatever the number of workers and whether the cache is full or empty,
// the update-only mode, cancel, a second run asked for while one runs, the
// failures of contexts, scratch and threads, the back-tester's restriction,
// stocks that cannot be computed; the thread count rule; the scenario marks
// of a stock's last bar.
#include "analysis/RefreshAllStocks.h"

#include "ContextBuffer.h"
#include "observers/RefreshTestHooks.h"
#include "observers/UiEventLog.h"
#include "stockdb/DailyPriceFixture.h"

#include "platform/ProgressWindow.h"
#include "platform/Ui.h"

#include "analysis/AdvanceDecline.h"
#include "analysis/ChartContext.h"
#include "analysis/ScenarioRecord.h"
#include "analysis/IndicatorParams.h"
#include "analysis/IndicatorRestriction.h"
#include "analysis/OperandValues.h"
#include "analysis/SignalFile.h"
#include "app/Recalculation.h"
#include "demodata/DemoMarket.h"
#include "demodata/DemoReady.h"
#include "analysis/Groups.h"
#include "analysis/ComputeIndicators.h"
#include "simulator/ScenarioMarkers.h"
#include "simulator/Scenarios.h"
#include "stockdb/PeriodBars.h"
#include "stockdb/PriceCache.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/SplitTable.h"
#include "stockdb/StockTable.h"
#include "stockdb/StockTableFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// ------------------------------------------------------------ thread count

struct ThreadCountCase {
    const char* name;
    int processors;
    bool memoryKnown;
    uint64_t available;
    int expected;
};

constexpr uint64_t kMiB = uint64_t(1) << 20;
constexpr uint64_t kGiB = uint64_t(1) << 30;

TEST(RefreshThreadCount, ProcessorsLessTwoWithinOneToEightAndTwentyMiBEach)
{
    const ThreadCountCase cases[] = {
        {"4 processors, 8 GiB free", 4, true, 8 * kGiB, 2},
        {"1 processor", 1, true, 8 * kGiB, 1},
        {"2 processors", 2, true, 8 * kGiB, 1},
        {"32 processors", 32, true, 64 * kGiB, 8},
        {"60 MiB free", 32, true, 60 * kMiB, 3},
        {"79 MiB free: whole 20 MiB only", 32, true, 79 * kMiB, 3},
        {"5 MiB free: still one", 32, true, 5 * kMiB, 1},
        {"memory unknown", 12, false, 0, 8},
    };
    for (const ThreadCountCase& c : cases)
        EXPECT_EQ(RefreshThreadCount(c.processors, c.memoryKnown, c.available), c.expected) << c.name;
}

// ------------------------------------------------------------ the market

constexpr int kMarketStocks = 24;

// The table's header and its records in use (the rest is never written).
std::vector<uint8_t> TableBytes()
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(g_stockTable);
    const size_t used = offsetof(StockTable, records) + sizeof(StockRecord) * g_stockTable->count;
    return std::vector<uint8_t>(bytes, bytes + used);
}

std::vector<uint8_t> RecordBytes(const StockRecord& record)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&record);
    return std::vector<uint8_t>(bytes, bytes + sizeof(StockRecord));
}

std::vector<int32_t> RatioValues()
{
    std::vector<int32_t> values;
    for (const IntSeries* ratio : g_advanceDecline.ratio) {
        values.push_back(ratio->count);
        values.insert(values.end(), ratio->values, ratio->values + ratio->count);
    }
    return values;
}

ContextBuffer NewContext()
{
    ContextBuffer ctx(new ChartContext{});
    EXPECT_TRUE(AllocChartContextBuffers(ctx.get()));
    return ctx;
}

// Fails every allocation from the n-th on (counted across threads).
struct FailingAllocator {
    std::atomic<int> left;
    static void* Allocate(size_t bytes, void* context)
    {
        FailingAllocator* self = static_cast<FailingAllocator*>(context);
        if (self->left.fetch_sub(1) <= 0) return nullptr;
        return calloc(1, bytes);
    }
    BufferAllocator Get() { return {Allocate, this}; }
};

// Serves the first thread that asks and fails every other one.
struct FirstThreadOnlyAllocator {
    std::atomic<bool> taken{false};
    static void* Allocate(size_t bytes, void* context)
    {
        static thread_local const FirstThreadOnlyAllocator* servedBy = nullptr;
        FirstThreadOnlyAllocator* self = static_cast<FirstThreadOnlyAllocator*>(context);
        if (servedBy != self && self->taken.exchange(true)) return nullptr;
        servedBy = self;
        return calloc(1, bytes);
    }
    BufferAllocator Get() { return {Allocate, this}; }
};

// Buffers of one context: per period 2 price series and 2 x (39 + 19)
// indicator series, then 64 scenario-mark buffers.
constexpr int kContextAllocations =
    kChartPeriods * (2 + 2 * (kIntSeriesSlots + kRealSeriesSlots)) + 4 * kScenarioMarkSlots;

// The files of a folder into an existing one, file by file (the Windows
// library refuses to copy a folder over an existing one).
void CopyFiles(const fs::path& from, const fs::path& to)
{
    for (const fs::directory_entry& entry : fs::directory_iterator(from))
        if (entry.is_regular_file())
            fs::copy_file(entry.path(), to / entry.path().filename(), fs::copy_options::overwrite_existing);
}

class RefreshMarketTest : public DailyPriceTest {
protected:
    // The market is written once; each test gets a copy of its price files
    // and split list and the table as it loaded.
    static void SetUpTestSuite()
    {
        s_market = MakeTemporaryFolder("velmora-refresh") + "/market";
        const DemoMarketOptions options{.stocks = kMarketStocks, .years = 3, .seed = 11};
        s_marketWritten = WriteDemoMarket(s_market.c_str(), options);
    }
    static void TearDownTestSuite() { RemoveFolderTree(fs::path(s_market).parent_path().string()); }

    void SetUp() override
    {
        DailyPriceTest::SetUp();
        g_refreshTestHooks = RefreshTestHooks{};
        ASSERT_TRUE(s_marketWritten);
        CopyFiles(fs::path(s_market) / "DAY", FullPath("DAY"));
        CopyFiles(fs::path(s_market) / "BASEDATA", FullPath("BASEDATA"));
        ASSERT_TRUE(Exists("DAY/1001") && Exists("BASEDATA/ken.dat"));
        if (s_table.empty()) {
            fs::copy_file(fs::path(s_market) / "stock.dat", FullPath("stock.dat"));
            ASSERT_TRUE(LoadStockTable());
            s_table = TableBytes();
        }
        memcpy(g_stockTable, s_table.data(), s_table.size());
        ResetStockLookupCache();
        ASSERT_EQ(g_stockTable->count, kMarketStocks);
        LoadKenDat();
        ResetIndicatorParams();
        ClearIndicatorRestriction();
        ASSERT_EQ(InitAdvanceDecline(), 1);
        loaded_ = TableBytes();
    }

    void TearDown() override
    {
        g_refreshTestHooks = RefreshTestHooks{};
        ClearIndicatorRestriction();
        SetMainChartContext(nullptr);
        FreeAdvanceDecline();
        FreeSplitTable();
        DailyPriceTest::TearDown();
    }

    void RestoreLoadedTable() { memcpy(g_stockTable, loaded_.data(), loaded_.size()); }
    const StockRecord& LoadedRecord(int index) const
    {
        return reinterpret_cast<const StockTable*>(loaded_.data())->records[index];
    }

    void EmptyCache()
    {
        FreeDailyCache();
        ASSERT_TRUE(InitDailyCache());
    }

    // A full recomputation with the advance/decline count, as the recompute
    // command runs it.
    void FullRecompute(int threads)
    {
        g_refreshTestHooks.forcedThreadCount = threads;
        BeginAdvanceDeclineCount();
        ASSERT_TRUE(RefreshAllStocks(0));
        ASSERT_TRUE(FinishAdvanceDecline());
        const RefreshRunReport report = LastRefreshRunReport();
        EXPECT_EQ(report.threads, threads);
        EXPECT_EQ(report.stocks, kMarketStocks);
        EXPECT_EQ(report.done, kMarketStocks);
        EXPECT_EQ(report.computed, kMarketStocks);
        EXPECT_FALSE(report.cancelled);
    }

    // Indices whose record differs from the table as loaded.
    std::vector<int> ChangedRecords() const
    {
        std::vector<int> changed;
        for (int i = 0; i < kMarketStocks; ++i)
            if (RecordBytes(g_stockTable->records[i]) != RecordBytes(LoadedRecord(i))) changed.push_back(i);
        return changed;
    }

    void SetSlotValues(StockRecord& record, int slot, double value)
    {
        for (double& item : record.operandValues[slot]) item = value;
    }

    std::vector<uint8_t> loaded_;
    static std::string s_market;
    static bool s_marketWritten;
    static std::vector<uint8_t> s_table;
};

std::string RefreshMarketTest::s_market;
bool RefreshMarketTest::s_marketWritten = false;
std::vector<uint8_t> RefreshMarketTest::s_table;

TEST_F(RefreshMarketTest, SameTableWithOneTwoFourAndEightWorkersCacheEmptyOrFull)
{
    FullRecompute(1);
    const std::vector<uint8_t> table = TableBytes();
    const std::vector<int32_t> ratios = RatioValues();
    ASSERT_EQ(ChangedRecords().size(), size_t{kMarketStocks});

    for (int threads : {2, 4, 8}) {
        for (bool cacheFull : {false, true}) {
            SCOPED_TRACE(std::to_string(threads) + (cacheFull ? " workers, cache full" : " workers, cache empty"));
            RestoreLoadedTable();
            if (!cacheFull) EmptyCache();
            FullRecompute(threads);
            EXPECT_TRUE(TableBytes() == table) << "the stock table differs";
            EXPECT_TRUE(RatioValues() == ratios) << "the advance/decline ratios differ";
        }
    }
    EXPECT_EQ(CountCachedDailySeries(), kMarketStocks) << "every stock was loaded through the cache";

    // Contexts allocated buffer by buffer, as before they came from one block.
    FailingAllocator never{{INT_MAX}};
    g_refreshTestHooks.contextAllocator = never.Get();
    RestoreLoadedTable();
    FullRecompute(4);
    EXPECT_TRUE(TableBytes() == table) << "the stock table differs buffer by buffer";
    EXPECT_TRUE(RatioValues() == ratios) << "the advance/decline ratios differ buffer by buffer";
}

TEST_F(RefreshMarketTest, RecordsHoldTheirStocksCountsAndLastValues)
{
    FullRecompute(4);
    auto series = NewSeriesBuffer();
    auto adjusted = NewSeriesBuffer();
    auto period = NewSeriesBuffer();
    for (int i = 0; i < kMarketStocks; ++i) {
        const StockRecord& record = g_stockTable->records[i];
        SCOPED_TRACE(StockCodeToText(record.info.code));
        LoadDailySeries(record.info.code, series.get());
        ApplySplitAdjustment(series.get(), adjusted.get());
        EXPECT_EQ(record.dailyBarCount, series->count);
        EXPECT_EQ(record.weeklyBarCount, DailyToWeekly(adjusted.get(), period.get()));
        EXPECT_EQ(record.monthlyBarCount, DailyToMonthly(adjusted.get(), period.get()));
        EXPECT_EQ(record.operandValues[kOperandLastMonth][0], period->bars[period->count - 2].close);
        // The last bar lies after every split: adjusted and raw agree there.
        EXPECT_EQ(record.operandValues[kOperandToday][0], series->bars[series->count - 1].close);
        EXPECT_EQ(record.operandValues[kOperandToday][3], series->bars[series->count - 1].volume);
        EXPECT_EQ(record.operandValues[kOperandThisWeek][0], series->bars[series->count - 1].close);
        EXPECT_EQ(record.operandValues[kOperandThisMonth][0], series->bars[series->count - 1].close);
        for (const auto& slot : record.operandValues)
            for (double value : slot) ASSERT_TRUE(std::isfinite(value));
    }
}

// The workers compute the window kernels' series only where the operand
// values read them: the table is the one of workers computing every bar,
// with the factory periods and with random ones (long windows, periods of
// 0, 1 and beyond the series).
TEST_F(RefreshMarketTest, WorkersComputingOnlyTheBarsReadFillTheTableOfWholeSeries)
{
    std::mt19937 random(17);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        if (round > 0)
            for (IndicatorParams& params : g_settings.indicatorParams)
                for (uint16_t& entry : params.entries)
                    if (random() % 2) entry = static_cast<uint16_t>(random() % 4 == 0 ? random() % 300 : random() % 40);
        g_refreshTestHooks.wholeSeries = true;
        RestoreLoadedTable();
        FullRecompute(3);
        const std::vector<uint8_t> whole = TableBytes();
        g_refreshTestHooks.wholeSeries = false;
        RestoreLoadedTable();
        FullRecompute(3);
        EXPECT_TRUE(TableBytes() == whole) << "the stock table differs";
    }
}

// The demo folder's signal file with a scenario entering by its second
// entry (the crossing of the file's price averages), out at the open ten
// days later.
void WriteDemoSignalFileWithScenario(const fs::path& from, const std::string& to)
{
    auto file = std::make_unique<SignalSettings>();
    ASSERT_EQ(LoadSignalFile(from.string().c_str(), file.get()), kSignalFileLoaded);
    file->scenarioCount = 1;
    Scenario& s = file->scenarioTable.scenarios[0];
    BuildDefaultScenario(&s, 0);
    s.valid = 1;
    s.entryGroup = 1;
    s.exitAtOpen = 1;
    s.openDays = 10;
    ASSERT_TRUE(CheckPluginScenario(file.get(), 0, &s));
    FILE* out = fopen(to.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    fwrite(file.get(), 1, sizeof(SignalSettings), out);
    fclose(out);
}

// With the demo folder's signal file, its signal groups and its scenario
// (and then a scenario of the file too), the workers compute over every
// bar only the series those scenarios' conditions read: the table, with
// its signal entries and scenario marks, is the one of workers computing
// every bar, with the factory periods and with random ones.
TEST_F(RefreshMarketTest, WorkersComputingOnlyTheBarsReadKeepTheDemoSignalsAndScenarioMarks)
{
    ASSERT_TRUE(AllocateSignalSettings(DefaultBufferAllocator()));
    ASSERT_TRUE(AllocateGroupTables());
    BuildDefaultScenarioTable(&g_scenarioTable);
    g_ownScenarioTable = &g_scenarioTable;
    SetDemoSignalGroupsAndScenario();
    ASSERT_TRUE(g_scenarioTable.scenarios[kDemoScenario].valid);
    fs::create_directory(FullPath("PLUGIN"));
    CopyFiles(fs::path(s_market) / "PLUGIN", FullPath("PLUGIN"));
    WriteDemoSignalFileWithScenario(FullPath("PLUGIN/demo.dat"), FullPath("PLUGIN/crossing.dat"));
    std::mt19937 random(23);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const bool fileScenario = round % 2 == 1;
        snprintf(g_settings.signalFilePath, sizeof g_settings.signalFilePath, "%s",
                 fileScenario ? "PLUGIN\\crossing.dat" : "PLUGIN\\demo.dat");
        ASSERT_EQ(LoadSignalSettings(), kSignalFileLoaded);
        // Later rounds enter on an oversold RSI and leave on none of the
        // usual exits: the position a stock holds at its last bar is then
        // mostly one entered long before, so that the marks depend on the
        // RSI of every bar.
        if (round == 2) {
            g_groupTable->groups[kDemoEntryGroup].conditionCount = 1;
            g_groupTable->groups[kDemoExitGroup].conditions[0].constant = 97.0;
            Scenario& scenario = g_scenarioTable.scenarios[kDemoScenario];
            scenario.exitAtOpen = scenario.stopLoss = scenario.takeProfit = 0;
        }
        if (round >= 2)
            for (IndicatorParams& params : g_settings.indicatorParams)
                for (uint16_t& entry : params.entries)
                    if (random() % 2) entry = static_cast<uint16_t>(random() % 4 == 0 ? random() % 300 : random() % 40);
        // Only the RSI (the groups) and, with the file's scenario, the
        // price averages (its entry) are read over every bar.
        const WholeSeriesReads reads = WholeSeriesReadsOf(GetLoadedSignalSettings(), g_ownScenarioTable, g_groupTable);
        const uint32_t averages = WholeSeriesBitOfItem(kItemPriceAverage) | WholeSeriesBitOfItem(kItemPriceAverage + 1);
        EXPECT_EQ(reads.period[kPeriodDaily], WholeSeriesBitOfItem(kItemRsi) | (fileScenario ? averages : 0u));
        EXPECT_EQ(reads.period[kPeriodWeekly] | reads.period[kPeriodMonthly], 0u);

        g_refreshTestHooks.wholeSeries = true;
        RestoreLoadedTable();
        FullRecompute(3);
        const std::vector<uint8_t> whole = TableBytes();
        int entries = 0, ownMarks = 0, pluginMarks = 0;
        for (int i = 0; i < g_stockTable->count; ++i) {
            const StockRecord& record = g_stockTable->records[i];
            entries += record.signalEntryBits != 0;
            ownMarks += record.ownScenarioCodes[kDemoScenario] != 0;
            pluginMarks += record.pluginScenarioCodes[0] != 0;
        }
        EXPECT_GT(entries, 0);
        if (round >= 2) EXPECT_GT(ownMarks, 0);
        if (fileScenario) EXPECT_GT(pluginMarks, 0);
        g_refreshTestHooks.wholeSeries = false;
        RestoreLoadedTable();
        FullRecompute(3);
        EXPECT_TRUE(TableBytes() == whole) << "the stock table differs";
    }
    g_ownScenarioTable = nullptr;
    FreeGroupTables();
    FreeSignalSettings();
}

TEST_F(RefreshMarketTest, OneStockInTheMainContextMatchesTheWorkers)
{
    g_refreshTestHooks.forcedThreadCount = 3;
    ASSERT_TRUE(RefreshAllStocks(0));
    const std::vector<uint8_t> byWorkers = RecordBytes(g_stockTable->records[7]);

    RestoreLoadedTable();
    ContextBuffer main = NewContext();
    SetMainChartContext(main.get());
    RefreshOneStock(g_stockTable->records[7].info.code);
    EXPECT_TRUE(RecordBytes(g_stockTable->records[7]) == byWorkers);
    EXPECT_EQ(ChangedRecords(), std::vector<int>{7});
}

TEST_F(RefreshMarketTest, OneStockWithoutAMainContextOrUnknownDoesNothing)
{
    RefreshOneStock(g_stockTable->records[7].info.code);
    ContextBuffer main = NewContext();
    SetMainChartContext(main.get());
    RefreshOneStock(PackCode('9', '9', '9', '8'));
    EXPECT_TRUE(ChangedRecords().empty());
}

TEST_F(RefreshMarketTest, UpdateOnlyComputesTheCachedStocksAndCountsEveryOne)
{
    EmptyCache();   // the advance/decline calendar came through it
    g_refreshTestHooks.forcedThreadCount = 4;
    ASSERT_TRUE(RefreshAllStocks(1));
    RefreshRunReport report = LastRefreshRunReport();
    EXPECT_EQ(report.done, kMarketStocks);
    EXPECT_EQ(report.computed, 0);
    EXPECT_TRUE(ChangedRecords().empty());
    EXPECT_EQ(CountCachedDailySeries(), 0) << "an update-only run loads no file";

    auto series = NewSeriesBuffer();
    for (int i : {3, 10, 17}) LoadDailySeries(g_stockTable->records[i].info.code, series.get());
    ASSERT_TRUE(RefreshAllStocks(1));
    report = LastRefreshRunReport();
    EXPECT_EQ(report.done, kMarketStocks);
    EXPECT_EQ(report.computed, 3);
    EXPECT_EQ(ChangedRecords(), (std::vector<int>{3, 10, 17}));
}

TEST_F(RefreshMarketTest, CancelStopsTakingStocksAndLeavesTheRestAsTheyWere)
{
    g_refreshTestHooks.cancelAfterDone = 5;
    g_refreshTestHooks.forcedThreadCount = 1;
    ASSERT_TRUE(RefreshAllStocks(0));
    RefreshRunReport report = LastRefreshRunReport();
    EXPECT_TRUE(report.cancelled);
    EXPECT_EQ(report.done, 5);
    EXPECT_EQ(ChangedRecords(), (std::vector<int>{0, 1, 2, 3, 4}));

    // Several workers each finish the stock in hand, no more.
    RestoreLoadedTable();
    g_refreshTestHooks.forcedThreadCount = 4;
    ASSERT_TRUE(RefreshAllStocks(0));
    report = LastRefreshRunReport();
    EXPECT_TRUE(report.cancelled);
    EXPECT_GE(report.done, 5);
    EXPECT_LE(report.done, 5 + 3);
    EXPECT_EQ(static_cast<int>(ChangedRecords().size()), report.done);
    EXPECT_FALSE(IsRefreshRunning());
}

bool AlwaysCancelled() { return true; }

TEST_F(RefreshMarketTest, CancelledBeforeTheStartComputesNothingButUpdateOnlyIgnoresIt)
{
    g_refreshTestHooks.cancelQuery = AlwaysCancelled;
    g_refreshTestHooks.forcedThreadCount = 2;
    ASSERT_TRUE(RefreshAllStocks(0));
    EXPECT_TRUE(LastRefreshRunReport().cancelled);
    EXPECT_EQ(LastRefreshRunReport().done, 0);
    EXPECT_TRUE(ChangedRecords().empty());

    auto series = NewSeriesBuffer();
    for (int i = 0; i < kMarketStocks; ++i) LoadDailySeries(g_stockTable->records[i].info.code, series.get());
    ASSERT_TRUE(RefreshAllStocks(1));
    EXPECT_FALSE(LastRefreshRunReport().cancelled);
    EXPECT_EQ(LastRefreshRunReport().computed, kMarketStocks);
}

// Asked on the waiting thread while the run is active, as a message
// handler dispatched by its waiting loop would ask.
std::atomic<int> s_reentryCalls{0};
std::atomic<bool> s_reentryRefused{true};
bool RefreshAgainWhileRunning()
{
    ++s_reentryCalls;
    if (!IsRefreshRunning() || RefreshAllStocks(0)) s_reentryRefused = false;
    RefreshOneStock(g_stockTable->records[0].info.code);
    return false;
}

TEST_F(RefreshMarketTest, ASecondRunOrOneStockWhileARunIsActiveIsRefused)
{
    ContextBuffer main = NewContext();
    SetMainChartContext(main.get());
    g_refreshTestHooks.cancelQuery = RefreshAgainWhileRunning;
    g_refreshTestHooks.cancelAfterDone = 2;
    g_refreshTestHooks.forcedThreadCount = 1;
    s_reentryCalls = 0;
    s_reentryRefused = true;
    ASSERT_TRUE(RefreshAllStocks(0));
    EXPECT_GE(s_reentryCalls.load(), 1);
    EXPECT_TRUE(s_reentryRefused.load());
    EXPECT_EQ(ChangedRecords(), (std::vector<int>{0, 1})) << "record 0 only by the run";

    g_refreshTestHooks = RefreshTestHooks{};
    g_refreshTestHooks.forcedThreadCount = 2;
    EXPECT_TRUE(RefreshAllStocks(0)) << "the guard was released";
}

TEST_F(RefreshMarketTest, ContextsThatCannotBeAllocatedRunFewerWorkersOrNone)
{
    FailingAllocator none{{0}};
    g_refreshTestHooks.contextAllocator = none.Get();
    g_refreshTestHooks.forcedThreadCount = 4;
    EXPECT_FALSE(RefreshAllStocks(0));
    EXPECT_TRUE(ChangedRecords().empty());

    FailingAllocator twoContexts{{2 * kContextAllocations + 7}};
    g_refreshTestHooks.contextAllocator = twoContexts.Get();
    ASSERT_TRUE(RefreshAllStocks(0));
    EXPECT_EQ(LastRefreshRunReport().threads, 2);
    EXPECT_EQ(LastRefreshRunReport().computed, kMarketStocks);
}

TEST_F(RefreshMarketTest, WorkersThatCannotStartLeaveTheTableToTheOthers)
{
    g_refreshTestHooks.forcedThreadCount = 4;
    g_refreshTestHooks.refusedThreads = 0b0110;
    ASSERT_TRUE(RefreshAllStocks(0));
    EXPECT_EQ(LastRefreshRunReport().threads, 2);
    EXPECT_EQ(LastRefreshRunReport().computed, kMarketStocks);

    // Scratch for one worker only: the others take no stock.
    RestoreLoadedTable();
    g_refreshTestHooks.refusedThreads = 0;
    FirstThreadOnlyAllocator oneScratch;
    g_refreshTestHooks.scratchAllocator = oneScratch.Get();
    ASSERT_TRUE(RefreshAllStocks(0));
    EXPECT_EQ(LastRefreshRunReport().computed, kMarketStocks);

    // No worker at all: the wait ends at once, nothing is computed.
    RestoreLoadedTable();
    g_refreshTestHooks.scratchAllocator = {};
    g_refreshTestHooks.refusedThreads = 0b1111;
    EXPECT_FALSE(RefreshAllStocks(0));
    EXPECT_EQ(LastRefreshRunReport().done, 0);
    EXPECT_TRUE(ChangedRecords().empty());
}

TEST_F(RefreshMarketTest, EmptyTableEndsAtOnce)
{
    g_stockTable->count = 0;
    g_refreshTestHooks.forcedThreadCount = 8;
    ASSERT_TRUE(RefreshAllStocks(0));
    EXPECT_EQ(LastRefreshRunReport().stocks, 0);
    EXPECT_EQ(LastRefreshRunReport().done, 0);
}

// A series that fell below two bars says nothing new: the record keeps its
// values, counts, bits and marks; a code outside "0000".."ZZZZ" is passed by.
TEST_F(RefreshMarketTest, StockBelowTwoBarsKeepsItsValuesForeignCodeIsPassedBy)
{
    StockRecord& shrunk = g_stockTable->records[9];
    const SeriesBuffer oneBar = MakeSeries(shrunk.info.code, 1, PackDate(2026, 11, 30), 500);
    WriteDayFile(*oneBar);
    for (int slot = 0; slot < kOperandCategories; ++slot) SetSlotValues(shrunk, slot, 12.5);
    shrunk.signalEntryBits = 0x5;
    shrunk.pluginScenarioCodes[2] = 0x9e;
    shrunk.stateFlags |= kScenarioMarkFlag;
    shrunk.dailyBarCount = 300;

    StockRecord& foreign = g_stockTable->records[kMarketStocks];
    memset(&foreign, 0, sizeof foreign);
    foreign.info.code = PackCode('~', '~', '~', '~');   // sorts after "ZZZZ"
    SetSlotValues(foreign, 0, 12.5);
    g_stockTable->count = kMarketStocks + 1;
    loaded_ = TableBytes();

    g_refreshTestHooks.forcedThreadCount = 3;
    ASSERT_TRUE(RefreshAllStocks(0));
    EXPECT_EQ(LastRefreshRunReport().done, kMarketStocks + 1);
    EXPECT_TRUE(RecordBytes(shrunk) == RecordBytes(LoadedRecord(9)));
    EXPECT_TRUE(RecordBytes(foreign) == RecordBytes(LoadedRecord(kMarketStocks)));

    // One stock alone is computed even with a single bar.
    ContextBuffer main = NewContext();
    SetMainChartContext(main.get());
    RefreshOneStock(shrunk.info.code);
    EXPECT_EQ(shrunk.operandValues[kOperandToday][0], 501.0);
    EXPECT_EQ(shrunk.operandValues[kOperandYesterday][0], 0.0) << "no previous bar: all zero";
}

// The back-tester computes only the daily period: the weekly and monthly
// values, their bar counts, the signal bits and the marks stay.
TEST_F(RefreshMarketTest, RestrictionToTheDailyPeriodKeepsEverythingElse)
{
    for (int i = 0; i < kMarketStocks; ++i) {
        StockRecord& record = g_stockTable->records[i];
        for (int slot = 0; slot < kOperandCategories; ++slot) SetSlotValues(record, slot, 12.5);
        record.weeklyBarCount = 77;
        record.monthlyBarCount = 88;
        record.signalEntryBits = 0x3;
        record.ownScenarioCodes[1] = 0xff;
    }
    loaded_ = TableBytes();
    g_indicatorRestriction.on = 1;
    g_indicatorRestriction.periodFlags[kPeriodDaily] = 1;
    for (int flag = 0; flag < kNeedIndicatorFlags; ++flag) g_indicatorRestriction.mask.flags[kPeriodDaily][flag] = 1;

    g_refreshTestHooks.forcedThreadCount = 4;
    ASSERT_TRUE(RefreshAllStocks(0));
    ASSERT_EQ(LastRefreshRunReport().computed, kMarketStocks);
    for (int i = 0; i < kMarketStocks; ++i) {
        const StockRecord& record = g_stockTable->records[i];
        SCOPED_TRACE(StockCodeToText(record.info.code));
        EXPECT_NE(record.operandValues[kOperandToday][0], 12.5);
        for (int slot = kOperandThisWeek; slot < kOperandCategories; ++slot)
            for (double value : record.operandValues[slot]) ASSERT_EQ(value, 12.5);
        EXPECT_EQ(record.weeklyBarCount, 77);
        EXPECT_EQ(record.monthlyBarCount, 88);
        EXPECT_EQ(record.signalEntryBits, 0x3u);
        EXPECT_EQ(record.ownScenarioCodes[1], 0xff);
    }
}

// ------------------------------------------------------------ the full recalculation

// The offer at start-up: asked only while the mark is set; OK recomputes
// every stock, finishes the ratio and clears the marks, Cancel changes
// nothing.
TEST_F(RefreshMarketTest, TheOfferAsksOnlyWhileTheMarkIsSetAndRecomputesOnOk)
{
    g_refreshTestHooks.forcedThreadCount = 2;
    ResetUiEventLog();
    g_settings.recalculationNeeded = 0;
    AskAndRecalculateAll();
    EXPECT_EQ(g_uiEventLog.messages, 0);

    g_settings.recalculationNeeded = 1;
    g_settings.scenarioStale = 1;
    g_uiEventLog.nextAnswer = kAnswerCancel;
    AskAndRecalculateAll();
    EXPECT_EQ(g_uiEventLog.messages, 1);
    EXPECT_TRUE(ChangedRecords().empty());
    EXPECT_EQ(g_settings.recalculationNeeded, 1);

    AskAndRecalculateAll();
    EXPECT_EQ(g_uiEventLog.messages, 2);
    EXPECT_EQ(ChangedRecords().size(), size_t{kMarketStocks});
    EXPECT_EQ(g_settings.recalculationNeeded, 0);
    EXPECT_EQ(g_settings.scenarioStale, 0);
    EXPECT_FALSE(IsAdvanceDeclineCounting());
    EXPECT_TRUE(Exists(kAdvanceDeclineDailyFile));
    EXPECT_FALSE(IsProgressWindowOpen());
}

// A cancelled, refused or failed recalculation leaves the ratio files
// and the marks as they were: the next start offers it again.
TEST_F(RefreshMarketTest, ARecalculationThatDidNotCompleteKeepsTheMarks)
{
    struct Case {
        const char* name;
        int cancelAfterDone;
        uint32_t refusedThreads;
    };
    for (const Case& c : {Case{"cancelled", 3, 0}, Case{"no worker started", 0, 0b11}}) {
        SCOPED_TRACE(c.name);
        g_refreshTestHooks.forcedThreadCount = 2;
        g_refreshTestHooks.cancelAfterDone = c.cancelAfterDone;
        g_refreshTestHooks.refusedThreads = c.refusedThreads;
        g_settings.recalculationNeeded = 1;
        EXPECT_FALSE(RecalculateAllAndReextract());
        EXPECT_EQ(g_settings.recalculationNeeded, 1);
        EXPECT_FALSE(IsAdvanceDeclineCounting());
        EXPECT_FALSE(Exists(kAdvanceDeclineDailyFile));
        EXPECT_FALSE(IsProgressWindowOpen());
    }
}

// A recalculation asked for by a message that the waiting loop of a run
// dispatches is refused before it touches the running count.
std::atomic<bool> s_nestedRecalculationRan{false};
bool RecalculateWhileRunning()
{
    if (RecalculateAllAndReextract()) s_nestedRecalculationRan = true;
    return false;
}

TEST_F(RefreshMarketTest, ARecalculationWhileARunIsActiveIsRefused)
{
    g_refreshTestHooks.forcedThreadCount = 1;
    g_refreshTestHooks.cancelQuery = RecalculateWhileRunning;
    s_nestedRecalculationRan = false;
    g_settings.recalculationNeeded = 1;
    ResetUiEventLog();
    EXPECT_TRUE(RecalculateAllAndReextract());
    EXPECT_FALSE(s_nestedRecalculationRan.load());
    EXPECT_GE(g_uiEventLog.beeps, 1);
    EXPECT_EQ(g_settings.recalculationNeeded, 0);
    EXPECT_EQ(ChangedRecords().size(), size_t{kMarketStocks});
}

// ------------------------------------------------------------ a signal file in PLUGIN

// A file whose one entry every stock meets (its code above 0), which needs
// RSI 1 on the daily chart with a period of its own, and has two scenarios
// of which the first is valid.
void WritePluginFile(const std::string& path)
{
    auto file = std::make_unique<SignalSettings>();
    memset(file.get(), 0, sizeof(SignalSettings));
    file->magic = kSignalSettingsMagic;
    ResetIndicatorParamRecords(file->params);
    file->params[kPeriodDaily].entries[kParamRsi] = 5;
    file->needMask.flags[kPeriodDaily][kNeedRsi] = 1;
    file->entryCount = 1;
    file->entries[0].marketMask = 0xFFFF;
    file->entries[0].conditionCount = 1;
    file->entries[0].conditions[0] = ExtractCondition{kOperandStockCode, kCompareGreater, kOperandConstant, 0, 0.0};
    file->entries[0].signalKind = 1;
    file->operandStride = 91;
    file->scenarioCount = 2;
    file->scenarioTable.header = kScenarioTableHeader;
    file->scenarioTable.scenarios[0].valid = 1;
    FILE* out = fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    fwrite(file.get(), 1, sizeof(SignalSettings), out);
    fclose(out);
}

TEST_F(RefreshMarketTest, AFileInPluginDrivesTheSecondSetTheEntriesAndTheScenarioSources)
{
    ASSERT_TRUE(AllocateSignalSettings(DefaultBufferAllocator()));
    fs::create_directory(FullPath("PLUGIN"));
    WritePluginFile(FullPath("PLUGIN/signals.dat"));
    InitSignalSettings();
    ASSERT_NE(GetLoadedSignalSettings(), nullptr);

    FullRecompute(2);
    for (int i = 0; i < g_stockTable->count; ++i)
        if (g_stockTable->records[i].dailyBarCount >= 2) { EXPECT_EQ(g_stockTable->records[i].signalEntryBits, 1u) << i; }
    const ScenarioMarkSources sources = CurrentScenarioMarkSources();
    EXPECT_EQ(sources.pluginScenarios, 2);
    EXPECT_EQ(sources.pluginValid[0], 1);
    EXPECT_EQ(sources.pluginValid[1], 0);

    // The second set of one stock: RSI 1 with the file's period, differing
    // from the user's.
    ContextBuffer ctx = NewContext();
    SetMainChartContext(ctx.get());
    RefreshOneStock(g_stockTable->records[kMarketStocks - 1].info.code);
    const IntSeries* second = ctx->periods[kPeriodDaily].intSeries2[kIntRsi];
    const IntSeries* first = ctx->periods[kPeriodDaily].intSeries[kIntRsi];
    ASSERT_GT(second->count, 20);
    EXPECT_NE(memcmp(second->values, first->values, sizeof(int32_t) * second->count), 0);
    SetMainChartContext(nullptr);
    FreeSignalSettings();
}

// A plug-in scenario that the file's own entries make usable: a buy on
// entry 0 (every stock, every bar), out at the open three days later.
void MakePluginScenarioUsable(const std::string& path)
{
    auto file = std::make_unique<SignalSettings>();
    FILE* in = fopen(path.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    ASSERT_EQ(fread(file.get(), 1, sizeof(SignalSettings), in), sizeof(SignalSettings));
    fclose(in);
    Scenario& s = file->scenarioTable.scenarios[0];
    s.entryGroup = 0;
    s.entryMultiGroup = s.takeProfitSignalGroup = s.takeProfitSignalMultiGroup = -1;
    s.lossCutSignalGroup = s.lossCutSignalMultiGroup = -1;
    s.exitAtOpen = 1;
    s.openDays = 3;
    FILE* out = fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    fwrite(file.get(), 1, sizeof(SignalSettings), out);
    fclose(out);
}

// The workers read the block: a load asked for meanwhile (by a command the
// waiting loop dispatched) first waits until every worker has ended.
std::atomic<int> s_loadsDuringRun{0};
std::atomic<int> s_loadsNotLoaded{0};
std::atomic<int> s_loadsBeforeTheWorkersEnded{0};
bool LoadSignalFileWhileRunning()
{
    ++s_loadsDuringRun;
    if (LoadSignalSettings() != kSignalFileLoaded) ++s_loadsNotLoaded;
    if (!WaitForRefreshWorkers(0)) ++s_loadsBeforeTheWorkersEnded;
    return false;
}

TEST_F(RefreshMarketTest, ASignalFileLoadWaitsForTheWorkersOfARunWithValidScenarios)
{
    ASSERT_TRUE(AllocateSignalSettings(DefaultBufferAllocator()));
    fs::create_directory(FullPath("PLUGIN"));
    WritePluginFile(FullPath("PLUGIN/signals.dat"));
    MakePluginScenarioUsable(FullPath("PLUGIN/signals.dat"));
    snprintf(g_settings.signalFilePath, sizeof g_settings.signalFilePath, "PLUGIN\\signals.dat");
    ASSERT_EQ(LoadSignalSettings(), kSignalFileLoaded);
    g_refreshTestHooks.forcedThreadCount = 4;
    g_refreshTestHooks.cancelQuery = LoadSignalFileWhileRunning;
    s_loadsDuringRun = s_loadsNotLoaded = s_loadsBeforeTheWorkersEnded = 0;
    ASSERT_TRUE(RefreshAllStocks(0));
    EXPECT_GE(s_loadsDuringRun.load(), 1);
    EXPECT_EQ(s_loadsNotLoaded.load(), 0);
    EXPECT_EQ(s_loadsBeforeTheWorkersEnded.load(), 0);
    EXPECT_EQ(LastRefreshRunReport().done, kMarketStocks);
    // Every stock with bars holds the entry at its last bar.
    for (int i = 0; i < g_stockTable->count; ++i) {
        const StockRecord& record = g_stockTable->records[i];
        if (record.dailyBarCount < 2 || record.info.market == 6) continue;
        EXPECT_EQ(record.pluginScenarioCodes[0], static_cast<uint8_t>(kMarkEntryDay)) << i;
        EXPECT_TRUE(record.stateFlags & kScenarioMarkFlag) << i;
    }
    FreeSignalSettings();
}

// A job whose first stock holds its worker until the calling thread's
// waiting step lets it go and waits for the workers: the value the worker
// wrote last is seen, and no worker runs any more.
struct HeldJob {
    std::atomic<bool> released{false};
    std::atomic<bool> waited{false};
    std::atomic<int> steps{0};
    int written = 0;   // by the worker of stock 0, read by the waiting step without a lock
    int seen = -1;
};

bool HeldWork(int index, ChartContext*, void* user)
{
    HeldJob* job = static_cast<HeldJob*>(user);
    if (index != 0) return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!job->released && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    job->written = 42;
    return true;
}

bool ReleaseAndWait(void* user)
{
    HeldJob* job = static_cast<HeldJob*>(user);
    ++job->steps;
    if (job->waited) return false;
    job->released = true;
    job->waited = WaitForRefreshWorkers(10000);
    if (job->waited) job->seen = job->written;
    return false;
}

TEST_F(RefreshMarketTest, WaitingForTheWorkersEndsWhenTheLastOneHasEnded)
{
    EXPECT_TRUE(WaitForRefreshWorkers(0)) << "no run: at once";
    HeldJob job;
    const StockPoolJob pool = {3, HeldWork, ReleaseAndWait, &job};
    ASSERT_EQ(RunStockPool(pool), 3);
    EXPECT_GE(job.steps.load(), 1);
    EXPECT_TRUE(job.waited.load());
    EXPECT_EQ(job.seen, 42);
    EXPECT_TRUE(WaitForRefreshWorkers(0));
}

// ------------------------------------------------------------ scenario marks

class SignalMarksTest : public DailyPriceTest {
protected:
    void SetUp() override
    {
        DailyPriceTest::SetUp();
        FillStockTable({"1301", "1332", "2914", "6758", "7203"});
        ctx_ = NewContext();
        ctx_->periods[kPeriodDaily].adjusted->count = kBars;
        file_ = std::make_unique<SignalSettings>();
        memset(file_.get(), 0, sizeof(SignalSettings));
        memset(&ownTable_, 0, sizeof ownTable_);
    }

    // Bar `last` of scenario s: its code, and a date to go with it.
    void Mark(bool plugin, int s, uint8_t code)
    {
        ScenarioMarks& marks = ctx_->marks;
        (plugin ? marks.pluginCodes : marks.ownCodes)[s]->codes[kBars - 1] = code;
        (plugin ? marks.pluginValues : marks.ownValues)[s]->values[kBars - 1] = PackDate(2026, 3, s + 1);
    }

    static void SetValid(ScenarioTable& table, int s) { table.scenarios[s].valid = 1; }
    void SetPluginValid(int s) { SetValid(file_->scenarioTable, s); }
    void SetPluginCount(int32_t count) { file_->scenarioCount = count; }

    StockRecord& Record() { return RecordOf("7203"); }
    void Update()
    {
        UpdateSignalMarksWith(PackCode('7', '2', '0', '3'), ctx_.get(), ScenarioMarkSourcesOf(file_.get(), &ownTable_));
    }

    static constexpr int kBars = 40;
    ContextBuffer ctx_;
    std::unique_ptr<SignalSettings> file_;
    ScenarioTable ownTable_;
};

TEST_F(SignalMarksTest, ValidScenariosBelowTheCountCopyTheLastBar)
{
    SetPluginCount(3);
    SetPluginValid(0);
    SetPluginValid(2);
    SetPluginValid(5);                 // beyond the count
    Mark(true, 0, 0x9e);
    Mark(true, 1, 0x9d);               // not valid
    Mark(true, 2, 0);
    Mark(true, 5, 0xfb);
    Record().pluginScenarioCodes[1] = 7;
    Record().pluginScenarioDates[1] = 1234;
    Update();

    const StockRecord& record = Record();
    EXPECT_EQ(record.pluginScenarioCodes[0], 0x9e);
    EXPECT_EQ(record.pluginScenarioDates[0], static_cast<int32_t>(PackDate(2026, 3, 1)));
    EXPECT_EQ(record.pluginScenarioCodes[1], 0) << "codes are cleared";
    EXPECT_EQ(record.pluginScenarioDates[1], 1234) << "dates stay";
    EXPECT_EQ(record.pluginScenarioDates[2], static_cast<int32_t>(PackDate(2026, 3, 3)));
    EXPECT_EQ(record.pluginScenarioCodes[5], 0);
    EXPECT_NE(record.stateFlags & kScenarioMarkFlag, 0u);
}

TEST_F(SignalMarksTest, NoPluginScenariosLeaveTheirCodesClearedOwnMarksStillCount)
{
    SetPluginCount(0);
    SetPluginValid(0);
    Mark(true, 0, 0x9e);
    SetValid(ownTable_, 4);
    Mark(false, 4, 0xfe);
    Record().pluginScenarioCodes[0] = 9;
    Update();

    const StockRecord& record = Record();
    for (uint8_t code : record.pluginScenarioCodes) EXPECT_EQ(code, 0);
    EXPECT_EQ(record.ownScenarioCodes[4], 0xfe);
    EXPECT_EQ(record.ownScenarioDates[4], static_cast<int32_t>(PackDate(2026, 3, 5)));
    EXPECT_NE(record.stateFlags & kScenarioMarkFlag, 0u);

    // Without a mark on the last bar the flag goes.
    Mark(false, 4, 0);
    Update();
    EXPECT_EQ(Record().stateFlags & kScenarioMarkFlag, 0u);
}

TEST_F(SignalMarksTest, NoDailyBarOnlyClears)
{
    SetValid(ownTable_, 0);
    Mark(false, 0, 0x9e);
    Record().ownScenarioCodes[0] = 3;
    Record().ownScenarioDates[0] = 99;
    Record().stateFlags |= kScenarioMarkFlag;
    ctx_->periods[kPeriodDaily].adjusted->count = 0;
    Update();
    EXPECT_EQ(Record().ownScenarioCodes[0], 0);
    EXPECT_EQ(Record().ownScenarioDates[0], 99);
    EXPECT_EQ(Record().stateFlags & kScenarioMarkFlag, 0u);
}

}  // namespace
