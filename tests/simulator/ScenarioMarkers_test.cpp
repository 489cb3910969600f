// The scenario marks on hand-worked bars: every code of an own and of a
// plug-in scenario, a signal on the last bar, consecutive signals, a stock
// of market 6; plug-in scenarios that the file's own entries refuse; the
// bounds of the buffers; every mark of random scenarios against the former
// replay; and the marks' exits against the engine's trades.
#include "EngineFixture.h"

#include "analysis/ComputeIndicators.h"
#include "analysis/ConditionsAtBar.h"
#include "analysis/ExtractConditions.h"
#include "analysis/GroupExtraction.h"
#include "analysis/GroupSignals.h"
#include "analysis/OperandValues.h"
#include "stockdb/SettingsImage.h"
#include "analysis/SignalFile.h"
#include "chart/PriceScale.h"
#include "simulator/ScenarioMarkers.h"
#include "stockdb/StockTable.h"

#include "../analysis/ContextBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// The price of each bar without an edit. With the default 5 and 10 percent a buy at 1,000 has its
// stop at 950 and its take at 1,100; a sell has them at 1,050 and 900. The edited highs and lows
// below are chosen to pass these levels.
constexpr int32_t kFlat = 1000;
constexpr int kBars = 100;
const char* const kStock = "1301";
const char* const kIndexStock = "1302";   // market 6

struct BarEdit {
    int bar;
    int32_t open, high, low, close, volume;
};
// The volume of 2,000,000 is what makes the entry signals hold; the prices stay flat so that the
// bar itself touches no level.
BarEdit Signal(int bar) { return {bar, kFlat, kFlat, kFlat, kFlat, 2000000}; }
BarEdit Quiet(int bar) { return {bar, kFlat, kFlat, kFlat, kFlat, 400}; }   // the exit signals hold
BarEdit Prices(int bar, int32_t open, int32_t high, int32_t low, int32_t close)
{
    // The volume of 1,000 lies between the two signal limits, so a price edit sets off neither an
    // entry nor an exit signal.
    return {bar, open, high, low, close, 1000};
}

// The bars the case expects marked; every other bar must be 0.
using Codes = std::map<int, int>;

// Signal entries of the plug-in file: a buy, a sell, the buy's exit and loss-cut.
constexpr int kEntryBuy = 0;
constexpr int kEntrySell = 1;
constexpr int kEntryTake = 2;
constexpr int kEntryLoss = 3;

class ScenarioMarkTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        FillStockTable({kStock, kIndexStock, "1303", "1304", "1305"});
        // The market can be set only once the table is filled, because the record is found by its
        // code.
        g_stockTable->records[FindStockIndex(Code(kIndexStock))].info.market = 6;
        ASSERT_TRUE(AllocKernelScratch());
        ASSERT_TRUE(AllocChartContextBuffers(ctx_.get()));
        BuildDefaultScenarioTable(&own_);
        file_ = std::make_unique<SignalSettings>();
        memset(file_.get(), 0, sizeof(SignalSettings));
        file_->magic = kSignalSettingsMagic;
        file_->operandStride = kOperandItems;
        // Entries 0 to 3 are in use. The tests of damaged files take 4 as the first number beyond
        // them.
        file_->entryCount = 4;
        // The take and the loss-cut entry have the same condition. Which of them ends a holding
        // therefore depends on the exit that the scenario switches on.
        SetEntry(kEntryBuy, kSignalShortBuy, VolumeAtLeast(kSignalVolume));
        SetEntry(kEntrySell, kSignalShortSell, VolumeAtLeast(kSignalVolume));
        SetEntry(kEntryTake, kSignalBuyExit, VolumeAtMost(500));
        SetEntry(kEntryLoss, kSignalBuyLossCut, VolumeAtMost(500));
        BuildDefaultScenarioTable(&file_->scenarioTable);
    }
    void TearDown() override
    {
        FreeKernelScratch();
        EngineTest::TearDown();
    }

    void SetEntry(int e, int kind, const ExtractCondition& condition)
    {
        SignalEntry& entry = file_->entries[e];
        // All market bits are set, so the mask of an entry keeps no listed market out.
        entry.marketMask = 0xFFFF;
        entry.signalKind = static_cast<uint32_t>(kind);
        // Sets the entry up with a single condition. A test that wants a second one must raise the
        // count after this call, as the random test does.
        entry.conditionCount = 1;
        entry.conditions[0] = condition;
    }

    // Flat bars with the edits, in the context as a chart holds them.
    void LoadBars(const std::vector<BarEdit>& edits, const char* code = kStock, int bars = kBars)
    {
        SeriesBuffer series = NewSeriesBuffer();
        series->code = Code(code);
        series->count = bars;
        // The bars without an edit have a volume of 1,000, above the 500 of the exit signals and
        // below the entry signal, so nothing happens on them.
        for (int i = 0; i < bars; ++i) series->bars[i] = {WeekdayDate(i), kFlat, kFlat, kFlat, kFlat, 1000};
        // An edit replaces the whole bar. The date is rebuilt from the bar number, so the dates
        // stay in rising order.
        for (const BarEdit& e : edits) series->bars[e.bar] = {WeekdayDate(e.bar), e.open, e.high, e.low, e.close, e.volume};
        LoadSeries(*series);
    }
    void LoadSeries(const PriceSeries& series)
    {
        // The same bars go into the raw and the adjusted series, as for a stock without price
        // adjustments.
        memcpy(ctx_->periods[kPeriodDaily].raw, &series, sizeof(PriceSeries));
        memcpy(ctx_->periods[kPeriodDaily].adjusted, &series, sizeof(PriceSeries));
        // The longer periods are emptied, or bars of a series loaded earlier would stay in the
        // context.
        for (int p = kPeriodWeekly; p < kChartPeriods; ++p) ctx_->periods[p].adjusted->count = 0;
        IndicatorInputs inputs = CurrentIndicatorInputs();
        // The marks are left out of the indicator run, so that Mark alone writes them, from the
        // scenarios of this fixture.
        inputs.skipScenarioMarks = true;
        ASSERT_TRUE(ComputeIndicatorsWith(series.code, ctx_.get(), inputs));
    }

    // The series must be loaded first, since the replay reads the bars and indicators of the
    // context. The plug-in file and the own scenarios are passed in; the groups of the own ones
    // are those of g_groupTable.
    void Mark(const char* code = kStock)
    {
        ComputeScenarioMarkersWith(Code(code), ctx_.get(), {file_.get(), &own_});
    }

    static void ExpectCodes(const ScenarioCodeBuffer* buffer, const Codes& expected, const std::string& what)
    {
        // The loop runs over the room of the buffer and not over its count, so a code written past
        // the end of the series fails as well.
        for (int bar = 0; bar < kSeriesCapacity; ++bar) {
            const auto found = expected.find(bar);
            // Buffers hold single bytes, so the expected code goes through MarkByte before it is
            // compared.
            const int want = found == expected.end() ? 0 : MarkByte(found->second);
            ASSERT_EQ(buffer->codes[bar], want) << what << ", bar " << bar;
        }
    }

    ContextBuffer ctx_{new ChartContext()};
    ScenarioTable own_;
    std::unique_ptr<SignalSettings> file_;
};

// ------------------------------------------------------------ the codes

struct MarkCase {
    const char* name;
    // A null pointer leaves the scenario at its defaults, with the stop and the take acting within
    // the day.
    void (*scenario)(Scenario&) = nullptr;
    std::vector<BarEdit> edits = {};
    Codes codes = {};
    bool sell = false;
};

// Takes away the two price rules, so that a case about days cannot end early at a level.
void NoStopNoTake(Scenario& s) { s.stopLoss = s.takeProfit = 0; }

// The marks of a single holding: Held(50, 53, x) gives the entry mark at 50, held at 51 and 52,
// and x at 53. If the exit is the bar after the signal, the loop adds no held bar.
Codes Held(int signal, int exitBar, int exitCode)
{
    Codes codes = {{signal, kMarkEntryDay}};
    for (int k = signal + 1; k < exitBar; ++k) codes[k] = kMarkHeld;
    codes[exitBar] = exitCode;
    return codes;
}

// Own scenarios name groups, plug-in scenarios the file's entries: the
// codes are the same but for a signal exit's number.
struct SignalNumbers {
    // An exit by signal is marked with the number of that signal, so the expected codes depend on
    // which of the two sets is used.
    int buy, sell, take, loss;
};
constexpr SignalNumbers kGroups = {kBuyEntryGroup, kSellEntryGroup, kTakeGroup, kLossGroup};
constexpr SignalNumbers kEntries = {kEntryBuy, kEntrySell, kEntryTake, kEntryLoss};

// Gives the same cases for groups and for plug-in entries; n supplies the numbers where a signal
// exit appears in the expected codes.
std::vector<MarkCase> MarkCases(const SignalNumbers& n)
{
    // A signal at bar 50 is entered at the open of bar 51, which counts as day 0. Three days at
    // the open therefore end at 51 + 3 = 54. In the case of the stop at the next open, the low of
    // bar 51 does not lead to an exit at 52, where one day is held; the low of bar 53 leads to the
    // exit at 54.
    return {
        {.name = "a stop within the day (0xfd)",
         .edits = {Signal(50), Prices(53, 1000, 1000, 940, 960)},
         .codes = Held(50, 53, kMarkStopLossIntraday)},
        {.name = "a stop within the day on the bar after the signal",
         .edits = {Signal(50), Prices(51, 1000, 1000, 940, 960)},
         .codes = Held(50, 51, kMarkStopLossIntraday)},
        {.name = "a stop at the next open (0xfc) waits for days held 2",
         .scenario = [](Scenario& s) { s.stopLossNextOpen = 1; },
         .edits = {Signal(50), Prices(51, 1000, 1000, 940, 1000), Prices(53, 1000, 1000, 940, 1000)},
         .codes = Held(50, 54, kMarkStopLossNextOpen)},
        {.name = "a take within the day (0xfb)",
         .edits = {Signal(50), Prices(52, 1000, 1150, 1000, 1100)},
         .codes = Held(50, 52, kMarkTakeProfitIntraday)},
        {.name = "a take at the next open (0xfa)",
         .scenario = [](Scenario& s) { s.takeProfitNextOpen = 1; },
         .edits = {Signal(50), Prices(52, 1000, 1150, 1000, 1100)},
         .codes = Held(50, 53, kMarkTakeProfitNextOpen)},
        {.name = "days at the open (0xff)",
         .scenario = [](Scenario& s) { NoStopNoTake(s); s.exitAtOpen = 1; s.openDays = 3; },
         .edits = {Signal(50)},
         .codes = Held(50, 54, kMarkExitOpenAfterDays)},
        {.name = "days at the close (0xfe)",
         .scenario = [](Scenario& s) { NoStopNoTake(s); s.exitAtClose = 1; s.closeDays = 2; },
         .edits = {Signal(50)},
         .codes = Held(50, 53, kMarkExitCloseAfterDays)},
        {.name = "the take-profit signal: its number",
         .scenario = [](Scenario& s) { s.takeProfitSignalExit = 1; },
         .edits = {Signal(50), Quiet(53)},
         .codes = Held(50, 53, n.take)},
        {.name = "the loss-cut signal: its number",
         .scenario = [](Scenario& s) { s.lossCutSignalExit = 1; },
         .edits = {Signal(50), Quiet(53)},
         .codes = Held(50, 53, n.loss)},
        {.name = "a signal exit comes before a stop on the same bar",
         .scenario = [](Scenario& s) { s.takeProfitSignalExit = 1; },
         .edits = {Signal(50), {53, 1000, 1000, 900, 950, 400}},
         .codes = Held(50, 53, n.take)},
        {.name = "a signal on the last bar marks that bar alone",
         .edits = {Signal(kBars - 1)},
         .codes = {{kBars - 1, kMarkEntryDay}}},
        {.name = "a holding at the last bar ends held",
         .scenario = [](Scenario& s) { NoStopNoTake(s); s.exitAtOpen = 1; s.openDays = 100; },
         .edits = {Signal(95)},
         .codes = {{95, kMarkEntryDay}, {96, kMarkHeld}, {97, kMarkHeld}, {98, kMarkHeld}, {99, kMarkHeld}}},
        {.name = "consecutive signals: the second holding writes over the first",
         .scenario = [](Scenario& s) { NoStopNoTake(s); s.exitAtOpen = 1; s.openDays = 3; },
         .edits = {Signal(50), Signal(51)},
         .codes = {{50, kMarkEntryDay}, {51, kMarkEntryDay}, {52, kMarkHeld}, {53, kMarkHeld}, {54, kMarkHeld},
                   {55, kMarkExitOpenAfterDays}}},
        {.name = "a sell's stop above the entry",
         .edits = {Signal(50), Prices(53, 1000, 1060, 1000, 1040)},
         .codes = Held(50, 53, kMarkStopLossIntraday),
         .sell = true},
        {.name = "a sell's take below the entry",
         .edits = {Signal(50), Prices(52, 1000, 1000, 890, 900)},
         .codes = Held(50, 52, kMarkTakeProfitIntraday),
         .sell = true},
    };
}

TEST_F(ScenarioMarkTest, EveryCodeOfOwnAndPluginScenarios)
{
    for (const bool plugin : {false, true}) {
        const SignalNumbers numbers = plugin ? kEntries : kGroups;
        for (const MarkCase& c : MarkCases(numbers)) {
            SCOPED_TRACE(std::string(plugin ? "plug-in: " : "own: ") + c.name);
            // The slots differ between the two sets, so marks written into the wrong set would
            // appear in a buffer expected to be empty.
            const int slot = plugin ? 1 : 3;
            BuildDefaultScenarioTable(&own_);
            BuildDefaultScenarioTable(&file_->scenarioTable);
            // A count of 2 takes in slot 1; a count of 0 leaves the file without scenarios while
            // the own ones are tested.
            file_->scenarioCount = plugin ? 2 : 0;
            Scenario& s = plugin ? file_->scenarioTable.scenarios[slot] : own_.scenarios[slot];
            s.entryGroup = c.sell ? numbers.sell : numbers.buy;
            // Both exit signals are named in each case but take effect only if the case switches
            // them on.
            s.takeProfitSignalGroup = numbers.take;
            s.lossCutSignalGroup = numbers.loss;
            if (c.scenario) c.scenario(s);
            // The stored flag must be set by hand, since a scenario with a clear flag is not
            // replayed.
            s.valid = 1;
            LoadBars(c.edits);
            Mark();
            const ScenarioMarks& marks = ctx_->marks;
            const ScenarioCodeBuffer* codes = plugin ? marks.pluginCodes[slot] : marks.ownCodes[slot];
            // The count is the number of bars of the series, not the number of marks.
            EXPECT_EQ(codes->count, kBars);
            ExpectCodes(codes, c.codes, c.name);
            // The other slots hold nothing.
            for (int other = 0; other < kScenarioMarkSlots; ++other) {
                // The two conditions pass over the one buffer under test and nothing more; the
                // same slot of the other set is still checked.
                if (other != slot || !plugin) {
                    EXPECT_EQ(marks.pluginCodes[other]->count, 0) << other;
                }
                if (other != slot || plugin) {
                    EXPECT_EQ(marks.ownCodes[other]->count, 0) << other;
                }
            }
        }
    }
}

TEST_F(ScenarioMarkTest, HoldingsCarryTheDateOfTheirSignalBar)
{
    Scenario& s = own_.scenarios[0];
    s.entryGroup = kBuyEntryGroup;
    NoStopNoTake(s);
    s.exitAtOpen = 1;
    s.openDays = 3;
    s.valid = 1;
    // The first holding would run from 50 to 54 and the second from 51 to 55. The later one writes
    // over the shared bars, so bar 50 alone keeps the date of the first signal.
    LoadBars({Signal(50), Signal(51)});
    Mark();
    const IntSeries* dates = ctx_->marks.ownValues[0];
    EXPECT_EQ(dates->values[50], static_cast<int32_t>(WeekdayDate(50)));
    for (int bar = 51; bar <= 55; ++bar) EXPECT_EQ(dates->values[bar], static_cast<int32_t>(WeekdayDate(51))) << bar;
}

TEST_F(ScenarioMarkTest, AStockOfMarketSixGetsCountsButNoCode)
{
    own_.scenarios[0].entryGroup = kBuyEntryGroup;
    own_.scenarios[0].valid = 1;
    LoadBars({Signal(50)}, kIndexStock);
    Mark(kIndexStock);
    // The scenario is valid, so its buffer gets the full count; the codes stay 0 because the
    // market of the stock keeps it out. An invalid scenario differs in that its count is 0.
    EXPECT_EQ(ctx_->marks.ownCodes[0]->count, kBars);
    ExpectCodes(ctx_->marks.ownCodes[0], {}, "market 6");
    // A stock outside the table: the same.
    LoadBars({Signal(50)}, "9999");
    Mark("9999");
    EXPECT_EQ(ctx_->marks.ownCodes[0]->count, kBars);
    ExpectCodes(ctx_->marks.ownCodes[0], {}, "no such stock");
}

TEST_F(ScenarioMarkTest, AScenarioMadeInvalidByAGroupChangeShowsNothing)
{
    own_.scenarios[0].entryGroup = kBuyEntryGroup;
    own_.scenarios[0].valid = 1;
    LoadBars({Signal(50)});
    // The first run shows that the scenario does mark the bar, so the empty result after the
    // change comes from the change.
    Mark();
    ASSERT_EQ(ctx_->marks.ownCodes[0]->codes[50], MarkByte(kMarkEntryDay));
    // The group turns into an exit signal; the stored flag still says valid.
    g_groupTable->groups[kBuyEntryGroup].signalKind = kSignalBuyExit;
    // No revalidation happens in between, so the call itself must check the scenario against the
    // groups as they now stand.
    Mark();
    EXPECT_EQ(ctx_->marks.ownCodes[0]->count, 0);
    ExpectCodes(ctx_->marks.ownCodes[0], {}, "invalid");
    // A scenario whose stored flag is clear is not replayed either.
    g_groupTable->groups[kBuyEntryGroup].signalKind = kSignalShortBuy;
    // The group is in order again here, which leaves the cleared flag as the one reason for the
    // empty buffer.
    own_.scenarios[0].valid = 0;
    Mark();
    EXPECT_EQ(ctx_->marks.ownCodes[0]->count, 0);
}

// ------------------------------------------------------------ untrusted files

struct PluginFault {
    const char* name;
    // Damages one thing in a file whose scenario 0 was replayed just before, so the refusal can be
    // put down to that one thing.
    void (*spoil)(SignalSettings&);
};

// The cases cover the counts of the file, numbers past the used entries and past the table,
// entries of the wrong kind, and the stored flag. The number 4 is the closest wrong one, as the
// file has the entries 0 to 3.
const PluginFault kPluginFaults[] = {
    {"a scenario count above 12", [](SignalSettings& f) { f.scenarioCount = 13; }},
    {"a negative scenario count", [](SignalSettings& f) { f.scenarioCount = -1; }},
    {"an entry beyond the file's entries", [](SignalSettings& f) { f.scenarioTable.scenarios[0].entryGroup = 4; }},
    {"an entry beyond the table of entries", [](SignalSettings& f) { f.scenarioTable.scenarios[0].entryGroup = 200; }},
    {"an entry count above 12", [](SignalSettings& f) { f.entryCount = 40; }},
    {"a take-profit exit beyond the entries",
     [](SignalSettings& f) {
         // The exit is switched on along with its number, so the refused number is one that the
         // scenario would use.
         f.scenarioTable.scenarios[0].takeProfitSignalExit = 1;
         f.scenarioTable.scenarios[0].takeProfitSignalGroup = 7;
     }},
    {"a loss-cut exit of the wrong kind",
     [](SignalSettings& f) {
         // Entry 2 exists but is a take-profit signal, so the kind is at fault here and not the
         // range.
         f.scenarioTable.scenarios[0].lossCutSignalExit = 1;
         f.scenarioTable.scenarios[0].lossCutSignalGroup = kEntryTake;
     }},
    {"an entry that is an exit signal", [](SignalSettings& f) { f.scenarioTable.scenarios[0].entryGroup = kEntryTake; }},
    {"a stored valid flag of 0", [](SignalSettings& f) { f.scenarioTable.scenarios[0].valid = 0; }},
};

TEST_F(ScenarioMarkTest, PluginScenariosAreCheckedAgainstTheFilesOwnEntries)
{
    for (const PluginFault& fault : kPluginFaults) {
        SCOPED_TRACE(fault.name);
        // The file is repaired before each case, as the case before has changed counts, flags or
        // scenario fields.
        BuildDefaultScenarioTable(&file_->scenarioTable);
        file_->entryCount = 4;
        file_->scenarioCount = 1;
        Scenario& s = file_->scenarioTable.scenarios[0];
        s.entryGroup = kEntryBuy;
        s.valid = 1;
        LoadBars({Signal(50), Quiet(53)});
        Mark();
        // The undamaged file must give marks first; without this check a file refused for some
        // other reason would pass each case.
        ASSERT_EQ(ctx_->marks.pluginCodes[0]->count, kBars);
        fault.spoil(*file_);
        Mark();
        // Each slot is looked at, since a wrong count could let slots beyond the first be
        // replayed.
        for (int slot = 0; slot < kScenarioMarkSlots; ++slot) EXPECT_EQ(ctx_->marks.pluginCodes[slot]->count, 0) << slot;
        ExpectCodes(ctx_->marks.pluginCodes[0], {}, fault.name);
        Scenario checked;
        // The check taken alone must give the same verdict as the replay that relies on it.
        EXPECT_FALSE(CheckPluginScenario(file_.get(), 0, &checked));
    }
}

// ------------------------------------------------------------ bounds

TEST_F(ScenarioMarkTest, CountsNeverPassTheBuffersOrTheSeries)
{
    own_.scenarios[0].entryGroup = kBuyEntryGroup;
    own_.scenarios[0].valid = 1;
    LoadBars({Signal(50)});
    // A series whose count lies beyond its room.
    ctx_->periods[kPeriodDaily].adjusted->count = kSeriesCapacity + 900;
    Mark();
    // The count is held to the room of the buffer, although the series claims 900 bars more.
    EXPECT_EQ(ctx_->marks.ownCodes[0]->count, kSeriesCapacity);
    // A code buffer left with a count beyond its room by an older stock:
    // the replay reads only the series' bars.
    LoadBars({Signal(5)}, kStock, 10);
    ScenarioCodeBuffer* codes = ctx_->marks.ownCodes[0];
    IntSeries* dates = ctx_->marks.ownValues[0];
    // This part calls the replay directly, so the test clears the codes itself; the high count is
    // left in on purpose.
    memset(codes->codes, 0, sizeof codes->codes);
    codes->count = kSeriesCapacity + 900;
    Scenario checked;
    // The replay takes the copy filled by the check, not the scenario of the table.
    ASSERT_TRUE(CheckOwnScenario(&own_, g_groupTable, 0, &checked));
    ReplayScenarioOnStock(Code(kStock), ctx_.get(), true, checked, codes, dates);
    // With ten bars the signal at 5 finds no exit, so bars 6 to 9 are held, the last one included.
    // Any code past bar 9 would fail the comparison.
    ExpectCodes(codes, Held(5, 9, kMarkHeld), "ten bars");
}

TEST_F(ScenarioMarkTest, AContextWithoutBuffersIsLeftAlone)
{
    ContextBuffer bare{new ChartContext()};
    // A context holds pointers and counts only, so its bytes are all that it is.
    static_assert(std::is_trivially_copyable_v<ChartContext>);
    // A copy of the bytes is compared afterwards, which catches a write to any field, counts
    // included.
    std::vector<unsigned char> before(sizeof(ChartContext));
    memcpy(before.data(), bare.get(), sizeof(ChartContext));
    ComputeScenarioMarkersWith(Code(kStock), bare.get(), {file_.get(), &own_});
    EXPECT_EQ(memcmp(before.data(), bare.get(), sizeof(ChartContext)), 0) << "the bare context was written";
    EXPECT_FALSE(HasChartContextBuffers(bare.get()));
    // A null context must be accepted too; the call has no result to check and passes by
    // returning.
    ComputeScenarioMarkersWith(Code(kStock), nullptr, {file_.get(), &own_});
}

// ------------------------------------------------------------ against the former replay

// The replay as it was first written: each signal asked bar by bar, each
// holding followed with every exit rule at every bar, the levels' distance
// from the double sum. Fills the codes and dates of count bars.
class FormerReplay {
public:
    // A null file stands for the own scenarios, whose numbers are groups. The object keeps
    // pointers and fixes its size by the series, so the context must stay unchanged until the
    // replays are done.
    FormerReplay(PackedStockCode code, const ChartContext* ctx, const SignalSettings* file)
        : code_(code), ctx_(ctx), file_(file)
    {
        const int count = ctx->periods[kPeriodDaily].adjusted->count;
        weeks_.resize(static_cast<size_t>(count));
        months_.resize(static_cast<size_t>(count));
        // The weekly and monthly bar of each day are looked up once here, as SignalAt needs them
        // for each signal that it asks about a bar.
        for (int bar = 0; bar < count; ++bar) FindWeekAndMonthBars(ctx, bar, &weeks_[bar], &months_[bar]);
    }

    // The caller must pass cleared arrays: bars without a mark are not written, and a stock or
    // entry that is refused returns before anything is.
    void Replay(const Scenario& s, int count, uint8_t* codes, int32_t* dates) const
    {
        const int index = FindStockIndex(code_);
        // EntryMask gives 0 for a number out of range, so a bad entry number leaves here as well,
        // before the tables are read with it.
        if (index < 0 || !(GetMarketFlag(g_stockTable->records[index].info.market) & EntryMask(s.entryGroup))) return;
        SignalSourceInfo entry = {};
        const bool known = file_ ? QuerySignalFileEntry(s.entryGroup, file_, &entry)
                                 : QueryGroupSignal(s.entryGroup, g_groupTable, &entry);
        const bool buy = entry.signalKind == kSignalShortBuy || entry.signalKind == kSignalLongBuy;
        const bool sell = entry.signalKind == kSignalShortSell || entry.signalKind == kSignalLongSell;
        if (!known || (!buy && !sell)) return;
        const DailyBar* bars = ctx_->periods[kPeriodDaily].adjusted->bars;
        // The search goes on inside a holding, so a later signal starts a new one that writes over
        // the marks of the earlier.
        for (int i = 0; i < count; ++i) {
            if (!SignalAt(s.entryGroup, i)) continue;
            codes[i] = MarkByte(kMarkEntryDay);
            dates[i] = static_cast<int32_t>(bars[i].date);
            // A signal on the last bar has no next open to enter at, so its bar is the only one
            // marked.
            if (i == count - 1) return;
            const int32_t entryPrice = bars[i + 1].open;
            // The distances are widened to 64 bits, so adding them to the price cannot overflow
            // before Saturated cuts the sum to 32 bits.
            const int64_t sd = Distance(s.stopLossPercent, entryPrice), td = Distance(s.takeProfitPercent, entryPrice);
            // Both levels of a buy are rounded down and both of a sell up. A buy at 1,000 with 5
            // percent has a distance of 50 and its stop at 950 before the rounding.
            const int32_t stop = buy ? RoundPriceDownToTick(index, Saturated(entryPrice - sd))
                                     : RoundPriceUpToTick(index, Saturated(entryPrice + sd));
            const int32_t take = buy ? RoundPriceDownToTick(index, Saturated(entryPrice + td))
                                     : RoundPriceUpToTick(index, Saturated(entryPrice - td));
            for (int k = i + 1; k < count; ++k) {
                // The last argument is the number of days held, which is 0 on the entry bar i + 1.
                const int mark = ExitMark(s, buy, stop, take, bars, k, k - (i + 1));
                codes[k] = MarkByte(mark);
                dates[k] = dates[i];
                // The exit bar has been written by now. Leaving the inner loop ends this holding,
                // and the outer loop goes on from bar i + 1.
                if (mark != kMarkHeld) break;
            }
        }
    }

private:
    static int32_t Saturated(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }
    static int32_t Distance(int32_t percent, int32_t price)
    {
        // Adding a half before the cut to an integer rounds half up for values that are not
        // negative: 3 percent of 1,050 is 31.5 and gives 32.
        return Saturated(static_cast<int64_t>(static_cast<double>(percent) * price / 100.0 + 0.5));
    }
    uint16_t EntryMask(int n) const
    {
        if (file_) return n >= 0 && n < file_->entryCount ? file_->entries[n].marketMask : 0;
        return n >= 0 && n < kGroupCount ? g_groupTable->groups[n].marketMask : 0;
    }
    bool SignalAt(int n, int bar) const
    {
        // The result starts as false, so a question that writes no answer counts as no signal.
        bool holds = false;
        StockMeetsSignalsAtBar(file_, &n, 1, code_, ctx_, bar, weeks_[bar], months_[bar], &holds);
        return holds;
    }
    // The first rule that holds gives the mark, so the order matters on bars where several do: the
    // two signals, then the stop, the take, the days at the open and the days at the close.
    int ExitMark(const Scenario& s, bool buy, int32_t stop, int32_t take, const DailyBar* bars, int k, int days) const
    {
        // A price equal to the level counts as touched. For a sell the sides are swapped, with the
        // stop above the entry and the take below it.
        const auto stopTouched = [&](const DailyBar& bar) { return buy ? bar.low <= stop : bar.high >= stop; };
        const auto takeTouched = [&](const DailyBar& bar) { return buy ? bar.high >= take : bar.low <= take; };
        if (s.takeProfitSignalExit && SignalAt(s.takeProfitSignalGroup, k)) return s.takeProfitSignalGroup;
        if (s.lossCutSignalExit && SignalAt(s.lossCutSignalGroup, k)) return s.lossCutSignalGroup;
        if (s.stopLoss) {
            if (!s.stopLossNextOpen && stopTouched(bars[k])) return kMarkStopLossIntraday;
            // An exit at the next open looks at the bar before. The days must exceed 1, so a touch
            // on the entry bar does not count, and the mark goes on bar k, where the exit takes
            // place.
            if (s.stopLossNextOpen && days > 1 && stopTouched(bars[k - 1])) return kMarkStopLossNextOpen;
        }
        if (s.takeProfit) {
            if (!s.takeProfitNextOpen && takeTouched(bars[k])) return kMarkTakeProfitIntraday;
            if (s.takeProfitNextOpen && days > 1 && takeTouched(bars[k - 1])) return kMarkTakeProfitNextOpen;
        }
        // The comparison is not for equality, so a setting of -1 behaves like 0 and exits on the
        // entry bar.
        if (s.exitAtOpen && days >= s.openDays) return kMarkExitOpenAfterDays;
        if (s.exitAtClose && days >= s.closeDays) return kMarkExitCloseAfterDays;
        return kMarkHeld;
    }

    PackedStockCode code_;
    const ChartContext* ctx_;
    const SignalSettings* file_;
    std::vector<int> weeks_, months_;
};

// Random walks through the tick steps of 3,000 and 5,000 yen, signals of
// every kind on the RSI, the close change and the close against an average
// (of the bar and of the one before), and random scenarios of every exit
// rule, many of them overlapping their holdings: every code and date of
// every plug-in and own scenario equals the former replay's.
TEST_F(ScenarioMarkTest, EveryMarkEqualsTheFormerReplay)
{
    ResetIndicatorParamRecords(file_->params);
    // Every indicator of the plug-in set is requested, because the random conditions may ask for
    // any of the items below.
    for (auto& period : file_->needMask.flags)
        for (uint32_t& flag : period) flag = 1;
    // The order is relied on further down: 0 and 1 are buys, 2 and 3 sells, 4 and 5 their exits, 6
    // and 7 their loss-cuts.
    const int kinds[] = {kSignalShortBuy, kSignalLongBuy, kSignalShortSell, kSignalLongSell,
                         kSignalBuyExit,  kSignalSellExit, kSignalBuyLossCut, kSignalSellLossCut};
    constexpr int kFirstGroup = 30;
    std::mt19937 random(77);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Draws inside braces are evaluated from left to right, so the fixed seed leads to the same
    // conditions on each run.
    auto randomCondition = [&] {
        switch (pick(4)) {
        case 0: return ExtractCondition{kItemRsi, static_cast<int16_t>(pick(2) ? kCompareLess : kCompareGreater),
                                        kOperandConstant, 0, 20.0 + pick(60)};
        case 1: return ExtractCondition{kItemCloseChange, static_cast<int16_t>(pick(2) ? kCompareLess : kCompareGreater),
                                        kOperandConstant, 0, pick(7) - 3.0};
        case 2: return ExtractCondition{kItemClose, static_cast<int16_t>(pick(2) ? kCompareGreater : kCompareLessEqual),
                                        static_cast<int16_t>(kItemPriceAverage + pick(3)), 0, 0.0};
        default: return ExtractCondition{kOperandItems + kItemClose, kCompareGreater, kItemClose, 0, 0.0};
        }
    };
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        SeriesBuffer series = NewSeriesBuffer();
        series->code = Code(kStock);
        int32_t close = 2800 + pick(400);
        for (int i = 0; i < 1500; ++i) {
            const int32_t open = close;
            // A step is between -3 and +3 percent of the price, and the clamp keeps the walk
            // between 500 and 9,000 so that the lows stay above 0.
            close = std::clamp<int32_t>(open + open * (pick(61) - 30) / 1000, 500, 9000);
            const int32_t high = std::max(open, close) + pick(40), low = std::min(open, close) - pick(40);
            series->bars[series->count++] = {WeekdayDate(i), open, high, low, close, 1000 + pick(5000)};
        }
        LoadSeries(*series);
        const IndicatorInputs inputs = {g_settings.indicatorParams, nullptr, file_->params, &file_->needMask};
        // LoadSeries has already computed the indicators, but with the current inputs. This second
        // run adds the parameters of the file, which the conditions of the plug-in entries read.
        ASSERT_TRUE(ComputeIndicatorsWith(series->code, ctx_.get(), inputs));
        file_->entryCount = kMaxSignalEntries;
        for (int k = 0; k < kMaxSignalEntries; ++k) {
            // The twelve entries go once through the eight kinds and then repeat the first four,
            // so the numbers 8 to 11 are entry signals again.
            const int kind = kinds[k % 8];
            std::vector<ExtractCondition> conditions(1 + static_cast<size_t>(pick(2)));
            for (ExtractCondition& condition : conditions) condition = randomCondition();
            // The group and the entry get the same conditions, so both sets have comparable
            // signals.
            SetGroup(kFirstGroup + k, kind, conditions);
            SetEntry(k, kind, conditions[0]);
            // SetEntry has set the count to 1, so the second condition is added after it.
            file_->entries[k].conditionCount = static_cast<int16_t>(conditions.size());
            if (conditions.size() > 1) file_->entries[k].conditions[1] = conditions[1];
        }
        // The argument first is the number of the first signal: 30 for the groups and 0 for the
        // entries of the file.
        auto randomScenario = [&](int slot, int first) {
            Scenario s;
            BuildDefaultScenario(&s, slot);
            const bool buy = pick(2);
            // A buy picks from first plus 0, 1, 8 or 9 and a sell from first plus 2, 3, 10 or 11,
            // so the kind always fits the side and the highest is the last of the twelve.
            s.entryGroup = first + (buy ? 0 : 2) + pick(2) + (pick(3) == 0 ? 8 : 0);
            s.takeProfitSignalExit = pick(2);
            // The exits are drawn to match the side, since a scenario with an exit of another kind
            // would be refused and not compared.
            s.takeProfitSignalGroup = first + (buy ? 4 : 5);
            s.lossCutSignalExit = pick(2);
            s.lossCutSignalGroup = first + (buy ? 6 : 7);
            s.stopLoss = pick(3) != 0;
            s.stopLossPercent = 1 + pick(15);
            s.stopLossNextOpen = pick(2);
            s.takeProfit = pick(3) != 0;
            s.takeProfitPercent = 1 + pick(25);
            s.takeProfitNextOpen = pick(2);
            s.exitAtOpen = pick(2);
            // The days run from -1 to 38, which takes in the values below 1 at the edge of the
            // rule as well as long holdings.
            s.openDays = pick(40) - 1;
            s.exitAtClose = pick(3) == 0;
            s.closeDays = pick(40) - 1;
            s.valid = 1;
            return s;
        };
        file_->scenarioCount = kMaxSignalScenarios;
        for (int slot = 0; slot < kScenarioMarkSlots; ++slot) {
            own_.scenarios[slot] = randomScenario(slot, kFirstGroup);
            // The table of the file is filled only as far as its highest scenario count; the own
            // set uses every mark slot.
            if (slot < kMaxSignalScenarios) file_->scenarioTable.scenarios[slot] = randomScenario(slot, 0);
        }
        ComputeScenarioMarkersWith(Code(kStock), ctx_.get(), {file_.get(), &own_});
        const int count = series->count;
        int usable = 0, entries = 0;
        for (int own = 0; own < 2; ++own) {
            // Built after the indicators and the marks of this round, as it reads the weeks,
            // months and bars of the context as they are now.
            const FormerReplay former(Code(kStock), ctx_.get(), own ? nullptr : file_.get());
            for (int slot = 0; slot < kScenarioMarkSlots; ++slot) {
                Scenario checked;
                const bool ok = own ? CheckOwnScenario(&own_, g_groupTable, slot, &checked)
                                    : CheckPluginScenario(file_.get(), slot, &checked);
                // Refused scenarios are passed over here; the count of usable ones makes sure that
                // enough remain.
                if (!ok) continue;
                ++usable;
                // Fresh vectors are zeroed, which the former replay needs, because it leaves bars
                // without a mark untouched.
                std::vector<uint8_t> codes(kSeriesCapacity);
                std::vector<int32_t> dates(kSeriesCapacity);
                former.Replay(checked, count, codes.data(), dates.data());
                const ScenarioCodeBuffer* marked = own ? ctx_->marks.ownCodes[slot] : ctx_->marks.pluginCodes[slot];
                const IntSeries* values = own ? ctx_->marks.ownValues[slot] : ctx_->marks.pluginValues[slot];
                for (int bar = 0; bar < count; ++bar) {
                    // Counts the entry marks, so that the check at the end can tell whether there
                    // was anything to compare.
                    entries += codes[bar] == MarkByte(kMarkEntryDay);
                    ASSERT_EQ(marked->codes[bar], codes[bar]) << (own ? "own " : "plug-in ") << slot << " bar " << bar;
                    ASSERT_EQ(values->values[bar], dates[bar]) << (own ? "own " : "plug-in ") << slot << " bar " << bar;
                }
            }
        }
        // Guards against an empty comparison: more than 10 scenarios must have been replayed, with
        // more than 5 entry marks each on average.
        EXPECT_GT(usable, 10);
        EXPECT_GT(entries, usable * 5) << "the signals hold now and then";
    }
}

// ------------------------------------------------------------ against the engine

// Where the tick does not round the levels (prices below 3,000 yen), a
// holding's exit bar and kind are the engine's trade's: a rule exit's
// reason is the mark's code.
TEST_F(ScenarioMarkTest, ExitBarsMatchTheEnginesTrades)
{
    struct Variant {
        const char* name;
        void (*scenario)(Scenario&);
    };
    const Variant variants[] = {
        {"stops and takes within the day", [](Scenario&) {}},
        {"at the next open",
         [](Scenario& s) {
             s.stopLossNextOpen = 1;
             s.takeProfitNextOpen = 1;
         }},
        {"days at the open", [](Scenario& s) { s.exitAtOpen = 1; s.openDays = 6; }},
        {"days at the close", [](Scenario& s) { s.exitAtClose = 1; s.closeDays = 4; }},
    };
    // A walk of prices between 700 and 1,400 yen with signals 25 bars apart.
    SeriesBuffer series = NewSeriesBuffer();
    series->code = Code(kStock);
    // A small generator with a fixed seed. Its unsigned arithmetic wraps by definition, so the
    // walk is the same on every platform.
    uint32_t seed = 12345;
    int32_t close = 1000;
    for (int i = 0; i < 400; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int32_t open = close;
        // A step is between -30 and +30 yen, and the clamp keeps the close below 3,000 yen, where
        // the levels need no rounding.
        close = std::clamp<int32_t>(open + static_cast<int32_t>((seed >> 16) % 61) - 30, 700, 1400);
        const int32_t high = std::max(open, close) + static_cast<int32_t>((seed >> 8) % 20);
        const int32_t low = std::min(open, close) - static_cast<int32_t>((seed >> 4) % 20);
        // The bars 10, 35, 60 and so on carry a signal, which makes 16 in the 400 bars.
        const int32_t volume = i % 25 == 10 ? 2000000 : 1000;
        series->bars[series->count++] = {WeekdayDate(i), open, high, low, close, volume};
    }
    // The engine gets its prices from this file while the marks use the context that LoadSeries
    // fills; both come from the same series.
    WriteDayFile(*series);
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        Scenario scenario = BaseScenario();
        // Levels 3 and 4 percent away are within reach of a few steps of the walk.
        scenario.stopLossPercent = 3;
        scenario.takeProfitPercent = 4;
        v.scenario(scenario);
        const SheetBuffer sheet = Run(scenario, BaseSettings(), 1);
        // With no trades the loop below would check nothing, so a minimum is asked for.
        ASSERT_GT(sheet->tradeCount, 5);
        own_.scenarios[0] = scenario;
        own_.scenarios[0].valid = 1;
        LoadSeries(*series);
        Mark();
        const ScenarioCodeBuffer* codes = ctx_->marks.ownCodes[0];
        ASSERT_EQ(codes->count, series->count);
        for (int t = 0; t < sheet->tradeCount; ++t) {
            const TradeRecord& trade = sheet->trades[t];
            // The trade gives its exit as a date, so the bar is searched by date; a date that is
            // not found ends at the count and fails the ASSERT below.
            int exitBar = 0;
            while (exitBar < series->count && series->bars[exitBar].date != trade.exitDate) ++exitBar;
            ASSERT_LT(exitBar, series->count);
            // A trade closed because the data ended has met no exit rule, so its last bar is
            // marked as held. For the other trades the reason is the code.
            const int expected = trade.exitReason == kExitEndOfData ? int{kMarkHeld} : int{trade.exitReason};
            EXPECT_EQ(codes->codes[exitBar], MarkByte(expected)) << "trade " << t << " exits at bar " << exitBar;
            // The date of a mark is that of the signal bar. With an exit at bar 15 after 4 days
            // held the entry was bar 11 and the signal bar 10, which is 15 - 1 - 4.
            EXPECT_EQ(ctx_->marks.ownValues[0]->values[exitBar], static_cast<int32_t>(series->bars[exitBar - 1 - trade.daysHeld].date));
        }
    }
}

}  // namespace
