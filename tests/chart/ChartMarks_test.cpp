// The exit state of the scenarios at a bar over sequences of marks, the
// colour of a strip cell, the forecast bars and the trade highlight's
// columns and lines: numbers from records and marks outside their tables
// read nothing, and the highlight's prices are signed words.
#include "LayoutTestSupport.h"

#include "analysis/Groups.h"
#include "analysis/SignalFile.h"
#include "chart/ChartMarks.h"

#include <memory>
#include <vector>

namespace {

// Runs the exit state, strip, highlight and forecast functions against small hand-built tables and
// compares their results with fixed answers. SignalExitTest keeps its tables zeroed apart from a
// few kinds; its helpers put scenarios into them and mark codes into the chart context, and Exit
// passes both to the lookup. HighlightTest lays out a 30-bar chart first, because columns and
// lines are computed from that layout. Both fixtures run the base SetUp before anything else,
// since it allocates the context they write to.
constexpr int32_t kBar = 10;

// A signal file with entries of kinds 1 (0), 2 (1), 5 (2), 7 (3) and 3
// (4), and groups of kinds 1 (group 0), 6 (group 1) and 8 (group 2).
class SignalExitTest : public ChartTest {
protected:
    void SetUp() override
    {
        ChartTest::SetUp();
        file_ = std::make_unique<SignalSettings>();
        memset(file_.get(), 0, sizeof(SignalSettings));
        // The position in this list is the entry number that scenarios and codes refer to. For a
        // scenario of kind 1, an exit entry of kind 5 (number 2) gives the settle answer and one
        // of kind 7 (number 3) the stop-loss answer.
        const uint32_t kinds[] = {1, 2, 5, 7, 3};
        file_->entryCount = 5;
        for (int e = 0; e < 5; ++e) file_->entries[e].signalKind = kinds[e];
        own_ = std::make_unique<ScenarioTable>();
        memset(own_.get(), 0, sizeof(ScenarioTable));
        groups_ = std::make_unique<GroupTable>();
        memset(groups_.get(), 0, sizeof(GroupTable));
        groups_->groups[0].signalKind = 1;
        groups_->groups[1].signalKind = 6;
        groups_->groups[2].signalKind = 8;
    }

    // No scenario and no mark.
    void Reset()
    {
        // PluginScenario only ever raises the count, so without this a short case would still see
        // scenarios of a longer one before it. The kinds set in SetUp are left alone.
        file_->scenarioCount = 0;
        memset(&file_->scenarioTable, 0, sizeof file_->scenarioTable);
        memset(own_.get(), 0, sizeof(ScenarioTable));
        ClearScenarioMarks(ctx_.get());
    }

    // Plug-in scenario s entering on entry e, with the code at kBar.
    void PluginScenario(int s, int32_t entry, int code)
    {
        // The count has to cover the highest slot in use: slot 2 needs a count of 3. Taking the
        // maximum lets slots be filled in any order.
        file_->scenarioCount = std::max(file_->scenarioCount, s + 1);
        file_->scenarioTable.scenarios[s].valid = 1;
        file_->scenarioTable.scenarios[s].entryGroup = entry;
        SetCode(ctx_->marks.pluginCodes[s], code);
    }
    // Unlike the plug-in side, no count is kept here: the valid flag alone brings an own scenario
    // into the scan. Its entry and exit numbers index the groups, not the file's entries.
    void OwnScenario(int s, int32_t group, int code)
    {
        own_->scenarios[s].valid = 1;
        own_->scenarios[s].entryGroup = group;
        SetCode(ctx_->marks.ownCodes[s], code);
    }
    static void SetCode(ScenarioCodeBuffer* codes, int code)
    {
        // A count of 11 makes bar 10 the last one with a mark, which the bar count test relies on
        // when it asks for bar 11.
        codes->count = kBar + 1;
        // The buffer holds bytes, so a negative code is kept as its two's complement: -1 is stored
        // as 255. Codes from 0 up are exit entry or group numbers.
        codes->codes[kBar] = static_cast<uint8_t>(static_cast<int8_t>(code));
    }
    int32_t Exit(int kind, int32_t bar = kBar)
    {
        // The tables are passed explicitly, so the answer depends on this fixture's data and the
        // context's marks.
        return GetSignalExitAtBarWith(*ctx_, bar, kind, {file_.get(), own_.get(), groups_.get()});
    }

    // Supplies the plug-in side: the entries with their kinds, and the scenarios whose entryGroup
    // is an entry number.
    std::unique_ptr<SignalSettings> file_;
    std::unique_ptr<ScenarioTable> own_;
    std::unique_ptr<GroupTable> groups_;
};

// One scenario with its mark at kBar. The code is either a kMark value or the number of the entry
// or group that caused the exit.
struct MarkStep {
    bool plugin;
    int32_t entryOrGroup;
    int code;
};
struct ExitCase {
    const char* what;
    std::vector<MarkStep> marks;   // scenario s gets step s of its table
    int kind;
    int32_t state;
};

// Plug-in scenarios are scanned before own ones, each table in slot order. A rule exit replaces
// what came before, held counts only while no exit is known, and a settle or stop-loss signal ends
// the scan. So code 3 on a plug-in scenario gives the stop-loss answer although an own settle exit
// follows.
TEST_F(SignalExitTest, MarkSequencesGiveTheirState)
{
    const ExitCase cases[] = {
        {"nothing marked", {}, 1, 0},
        {"held", {{true, 0, kMarkHeld}}, 1, kMarkHeld},
        {"entry day changes nothing", {{true, 0, kMarkEntryDay}}, 1, 0},
        {"a rule exit after held", {{true, 0, kMarkHeld}, {true, 0, kMarkStopLossIntraday}}, 1, kMarkStopLossIntraday},
        {"held does not replace an exit", {{true, 0, kMarkTakeProfitNextOpen}, {true, 0, kMarkHeld}}, 1,
         kMarkTakeProfitNextOpen},
        {"the later rule exit wins", {{true, 0, kMarkExitOpenAfterDays}, {true, 0, kMarkExitCloseAfterDays}}, 1,
         kMarkExitCloseAfterDays},
        {"settle signal entry answers at once", {{true, 0, 2}, {true, 0, kMarkStopLossIntraday}}, 1, kExitBySettleSignal},
        {"stop-loss signal entry answers at once", {{true, 0, 3}, {false, 0, 1}}, 1, kExitByStopLossSignal},
        {"an exit entry of another kind is no answer", {{true, 0, 1}, {true, 0, kMarkHeld}}, 1, kMarkHeld},
        {"another kind's scenario does not count", {{true, 1, kMarkHeld}}, 1, 0},
        {"the other kind sees it", {{true, 1, kMarkHeld}}, 2, kMarkHeld},
        {"own settle group answers at once", {{false, 0, kMarkHeld}, {false, 0, 1}}, 1, kExitBySettleSignal},
        {"own stop-loss group answers at once", {{false, 0, 2}}, 1, kExitByStopLossSignal},
        {"plug-in answer before own", {{true, 0, 3}, {false, 0, 1}}, 1, kExitByStopLossSignal},
        // Numbers outside the tables read no kind.
        {"entry number past the entries in use", {{true, 7, kMarkHeld}}, 1, 0},
        {"negative entry number", {{true, -1, kMarkHeld}}, 1, 0},
        {"exit entry past the entries in use", {{true, 0, 9}, {true, 0, kMarkHeld}}, 1, kMarkHeld},
        {"exit entry far past", {{true, 0, 127}}, 1, 0},
        {"own group past the groups", {{false, 124, kMarkHeld}}, 1, 0},
        {"own exit group past the groups", {{false, 0, 125}}, 1, 0},
    };
    for (const ExitCase& c : cases) {
        Reset();
        int pluginSlot = 0, ownSlot = 0;
        for (const MarkStep& step : c.marks) {
            // Each table has its own slot counter, so a plug-in step followed by an own step fills
            // slot 0 of both tables.
            if (step.plugin) PluginScenario(pluginSlot++, step.entryOrGroup, step.code);
            else OwnScenario(ownSlot++, step.entryOrGroup, step.code);
        }
        EXPECT_EQ(Exit(c.kind), c.state) << c.what;
    }
}

// The checks build on one another: each changes one thing in the scenario left by the previous
// one, so their order matters.
TEST_F(SignalExitTest, OnlyValidScenariosBelowTheCountAndMarksThatReachTheBarCount)
{
    PluginScenario(0, 0, kMarkHeld);
    file_->scenarioTable.scenarios[0].valid = 0;
    EXPECT_EQ(Exit(1), 0);
    file_->scenarioTable.scenarios[0].valid = 1;
    file_->scenarioCount = 0;
    EXPECT_EQ(Exit(1), 0);
    file_->scenarioCount = 40;   // a count past the table reads only its 12
    EXPECT_EQ(Exit(1), kMarkHeld);
    file_->scenarioCount = 1;
    // The marks hold 11 bars, 0 to 10, so bar 11 is the first one without a mark.
    EXPECT_EQ(Exit(1, kBar + 1), 0) << "past the marks' bar count";
    EXPECT_EQ(Exit(1, -1), 0);
    // With this count the bar test alone would let kSeriesCapacity through, so the 0 expected next
    // shows that the buffer's capacity limits the read as well.
    ctx_->marks.pluginCodes[0]->count = 1 << 20;   // a count past the buffer
    EXPECT_EQ(Exit(1, kSeriesCapacity), 0);
    file_->entryCount = 99;   // entries in use past the table: none is read past it
    EXPECT_EQ(Exit(1), kMarkHeld);
}

// Held and the rule exits share one pair of colours, while the settle and stop-loss signals have a
// pair each. States with no cell to paint give -1.
TEST(SignalStripCells, RowsShowTheirKindsAndExitColours)
{
    EXPECT_EQ(StripRowKind(0), 4);
    EXPECT_EQ(StripRowKind(1), 3);
    EXPECT_EQ(StripRowKind(2), 1);
    EXPECT_EQ(StripRowKind(3), 2);
    struct Case {
        int32_t state;
        int sell, buy;
    };
    const Case cases[] = {
        {kMarkHeld, 68, 69}, {kMarkExitOpenAfterDays, 68, 69}, {kMarkTakeProfitNextOpen, 68, 69},
        {kExitBySettleSignal, 71, 70}, {kExitByStopLossSignal, 73, 72}, {0, -1, -1}, {kMarkEntryDay, -1, -1},
        {5, -1, -1},
    };
    for (const Case& c : cases) {
        // Every state is tried on all rows, so a state without a colour must give -1 on the sell
        // and the buy side alike.
        for (int row = 0; row < kStripRows; ++row)
            EXPECT_EQ(StripExitPalette(row, c.state), IsSellStripRow(row) ? c.sell : c.buy) << c.state << " row " << row;
    }
}

class HighlightTest : public ChartTest {
protected:
    void SetUp() override
    {
        ChartTest::SetUp();
        FillBars(30, 1000, 1100);
        ASSERT_EQ(Layout(ChartWithPlot(400, 300)), 0);
        // Switched on for the chart's stock, from bar 5 at 1050 to bar 20 at 1080. Both prices lie
        // within the bars' range of 1000 to 1100.
        highlight_ = {1, kChartStock, Date(5), 1050, Date(20), 1080};
    }
    PackedDate Date(int bar) { return Series().bars[bar].date; }
    TradeHighlight highlight_;
};

TEST_F(HighlightTest, ColumnsOfTheTwoDatesAndNoneForANegativePrice)
{
    EXPECT_EQ(TradeHighlightBarPalette(slot_, *ctx_, 5, highlight_), 51);
    EXPECT_EQ(TradeHighlightBarPalette(slot_, *ctx_, 20, highlight_), 50);
    EXPECT_EQ(TradeHighlightBarPalette(slot_, *ctx_, 6, highlight_), -1);
    highlight_.firstPrice = 0xffffffffu;   // -1: none
    EXPECT_EQ(TradeHighlightBarPalette(slot_, *ctx_, 5, highlight_), -1);
    // As a signed word this is -2147483648, the lowest value there is, so the test covers more
    // than the -1 marker.
    highlight_.secondPrice = 0x80000000u;  // negative as a signed word
    EXPECT_EQ(TradeHighlightBarPalette(slot_, *ctx_, 20, highlight_), -1);
    highlight_.code = kOtherStock;
    // The second price is valid again, so it can no longer be the reason for the -1 expected for
    // the other stock.
    highlight_.secondPrice = 10;
    EXPECT_EQ(TradeHighlightBarPalette(slot_, *ctx_, 20, highlight_), -1);
    highlight_.code = kChartStock;
    highlight_.on = 0;
    EXPECT_EQ(TradeHighlightBarPalette(slot_, *ctx_, 20, highlight_), -1);
}

TEST_F(HighlightTest, LinesRunBetweenTheDatesAtTheGivenPrices)
{
    const int32_t last = LastShownBar(slot_, *ctx_);
    TradeHighlightLines lines = ComputeTradeHighlightLines(slot_, *ctx_, 0, last, highlight_);
    ASSERT_TRUE(lines.shown);
    EXPECT_EQ(lines.xa, BarCentreX(ctx_->layout, last, 5));
    EXPECT_EQ(lines.xb, BarCentreX(ctx_->layout, last, 20));
    const int32_t bottom = Pane(0).plotRect.bottom;
    // Heights are measured upward from the bottom of the plot while y grows downward, so the
    // higher price 1080 gets the smaller y.
    EXPECT_EQ(lines.firstY, bottom - ValueToHeight(slot_, *ctx_, 0, 1050));
    EXPECT_EQ(lines.secondY, bottom - ValueToHeight(slot_, *ctx_, 0, 1080));
    EXPECT_LT(lines.secondY, lines.firstY);

    // Dates swapped: the earlier one still starts the line.
    std::swap(highlight_.firstDate, highlight_.secondDate);
    // Only the dates were swapped, and xa still belongs to bar 5: the ends are ordered by date,
    // not by field.
    lines = ComputeTradeHighlightLines(slot_, *ctx_, 0, last, highlight_);
    EXPECT_EQ(lines.xa, BarCentreX(ctx_->layout, last, 5));
    // One date: a pitch before it.
    highlight_.firstDate = highlight_.secondDate;
    // Both dates are now that of bar 5. The line would have no length, so its start moves one bar
    // pitch to the left.
    lines = ComputeTradeHighlightLines(slot_, *ctx_, 0, last, highlight_);
    EXPECT_EQ(lines.xb - lines.xa, ctx_->layout.barPitch);
    highlight_.firstPrice = 0xffffffffu;
    highlight_.secondPrice = 0xfffffffeu;
    // The prices read as -1 and -2, which leaves no line to draw.
    EXPECT_FALSE(ComputeTradeHighlightLines(slot_, *ctx_, 0, last, highlight_).shown);
}

// With 30 bars and 3 forecasts the range starts at 30 - 3 = 27 and ends at 29. Bar 30 is past the
// series and must not count as a forecast.
TEST_F(HighlightTest, ForecastBarsAreTheLastOnesOfAShowingSlot)
{
    ctx_->forecastBarsShown = true;
    ctx_->forecastBarCount = 3;
    EXPECT_FALSE(IsForecastBar(*ctx_, 26));
    EXPECT_TRUE(IsForecastBar(*ctx_, 27));
    EXPECT_TRUE(IsForecastBar(*ctx_, 29));
    EXPECT_FALSE(IsForecastBar(*ctx_, 30));
    ctx_->forecastBarsShown = false;
    EXPECT_FALSE(IsForecastBar(*ctx_, 29));
}

}  // namespace
