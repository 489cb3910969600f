// The date axis: where separators go on daily, weekly and monthly charts,
// and where the labels of the periods between them are placed.
#include "LayoutTestSupport.h"

#include "chart/DateAxis.h"
#include "chart/DrawTestTexts.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Computes the date axis of a laid-out chart and compares its separators and labels with positions
// worked out from the bars' dates. Each test fills bars and lays out the chart before calling
// Compute, which takes the shown span from that layout and collects the separators through a
// callback. Separators and labels both arrive from the newest bar to the oldest, so index 0 is the
// rightmost. The fake measurer's fixed width per byte lets label positions be checked to the
// pixel.
class DateAxisTest : public ChartTest {
protected:
    // The separators keep the order in which the callback delivered them, and the tests index them
    // by it.
    struct Axis {
        std::vector<DateSeparator> separators;
        DateLabels labels;
    };

    Axis Compute(bool weekSeparators)
    {
        Axis axis;
        ComputeDateAxis(slot_, *ctx_, FirstShownBar(slot_, *ctx_), LastShownBar(slot_, *ctx_), weekSeparators,
                        DateAxisWords{kTestYearWord}, settings_.measurer,
                        DateSeparatorSink{[](const DateSeparator& separator, void* out) {
                                              // The lambda captures nothing, so the vector to fill
                                              // reaches it through the untyped pointer given
                                              // beside it.
                                              static_cast<std::vector<DateSeparator>*>(out)->push_back(separator);
                                          },
                                          &axis.separators},
                        &axis.labels);
        return axis;
    }

    PackedDate DateOf(int bar, int period = kPeriodDaily) { return Series(period).bars[bar].date; }

    // The first bar of the month after the one of the given bar.
    int NextMonthStart(int bar, int period = kPeriodDaily)
    {
        // Works from any bar of a month, not just its first. Bars of a later month must have been
        // filled, because the loop stops only when the month changes.
        const int month = DateMonth(DateOf(bar, period));
        while (DateMonth(DateOf(bar, period)) == month) ++bar;
        return bar;
    }

    int32_t SeparatorAt(int32_t bar) { return SeparatorX(ctx_->layout, LastShownBar(slot_, *ctx_), bar); }

    // Returns null when no label has exactly this text. The pointer leads into the given labels
    // and is valid only as long as they are.
    static const DateLabel* FindLabel(const DateLabels& labels, const char* text)
    {
        for (int k = 0; k < labels.count; ++k) {
            if (strcmp(labels.labels[k].text, text) == 0) return &labels.labels[k];
        }
        return nullptr;
    }

    // Counts bytes, not characters, as the fake measurer does, so a label with multibyte
    // characters still matches: "2024/1" is 6 bytes and 48 pixels wide.
    static int32_t Width(const char* text) { return static_cast<int32_t>(strlen(text)) * kFakeCharWidth; }
};

TEST_F(DateAxisTest, PartOfOneMonthHasNoSeparatorAndOneCentredLabel)
{
    FillBars(10, 1000, 1100);
    ASSERT_EQ(Layout(ChartWithPlot(700, 300)), 0);
    const Axis axis = Compute(false);
    EXPECT_TRUE(axis.separators.empty());
    ASSERT_EQ(axis.labels.count, 1);
    const DateLabel& label = axis.labels.labels[0];
    EXPECT_STREQ(label.text, "2024/1");
    const ChartRect& dateAxis = ctx_->layout.dateAxisRect;
    // Half of the space left over by the 48-pixel text goes on each side. The axis edges are the
    // limits here because no separator divides it.
    EXPECT_EQ(label.rect.left, (dateAxis.left + dateAxis.right - Width("2024/1")) / 2);
    EXPECT_EQ(label.rect.top, dateAxis.top);
    EXPECT_EQ(label.rect.bottom, dateAxis.top + kFakeLineHeight);
}

TEST_F(DateAxisTest, WeekSeparatorsFollowFallingWeekdaysAcrossHolidays)
{
    FillBars(11, 1000, 1100);
    ASSERT_EQ(Layout(ChartWithPlot(700, 300)), 0);
    // Monday the 8th is a holiday: the week starts on Tuesday the 9th.
    ASSERT_EQ(DateOf(1), PackDate(2024, 1, 5));
    // The case depends on the holiday calendar. Friday to Tuesday is still a fall in the weekday
    // number, so bar 2 starts a week although it is no Monday.
    ASSERT_EQ(DateOf(2), PackDate(2024, 1, 9));
    ASSERT_EQ(DateOf(6), PackDate(2024, 1, 15));
    EXPECT_TRUE(Compute(false).separators.empty());
    const Axis axis = Compute(true);
    ASSERT_EQ(axis.separators.size(), 2u);
    // The newest week comes first: bar 6 is Monday the 15th.
    EXPECT_EQ(axis.separators[0].bar, 6);
    EXPECT_EQ(axis.separators[1].bar, 2);
    EXPECT_EQ(axis.separators[1].kind, kMinorDateSeparator);
    // Bar 2 of a chart ending at bar 10 lies 10 - 2 + 1 = 9 pitches left of the right edge, less 2
    // pixels, which puts the line on the left side of its bar.
    EXPECT_EQ(axis.separators[1].x, ctx_->layout.plotColumnRect.right - 2 - (10 - 2 + 1) * ctx_->layout.barPitch);
    EXPECT_EQ(axis.labels.count, 1);   // minor separators get no labels
}

TEST_F(DateAxisTest, WeeklyChartsMarkMonthsLightlyAndLabelEachYear)
{
    slot_.period = kPeriodWeekly;
    // Seventy weeks from January 2024 reach into spring 2025, so exactly one new year falls inside
    // the chart.
    FillBars(70, 1000, 1100, kPeriodWeekly);
    ASSERT_EQ(Layout(ChartWithPlot(700, 300)), 0);
    const Axis axis = Compute(false);
    int majors = 0, yearBar = -1;
    for (const DateSeparator& separator : axis.separators) {
        // Reading the bar before is possible because a separator marks a change from it, so it
        // cannot stand at bar 0.
        const PackedDate date = DateOf(separator.bar, kPeriodWeekly), previous = DateOf(separator.bar - 1, kPeriodWeekly);
        ASSERT_NE(DateMonth(date), DateMonth(previous)) << separator.bar;
        const bool newYear = DateYear(date) != DateYear(previous);
        EXPECT_EQ(separator.kind, newYear ? kMajorDateSeparator : kMinorDateSeparator) << separator.bar;
        if (newYear) {
            ++majors;
            yearBar = separator.bar;
        }
    }
    EXPECT_EQ(majors, 1);
    EXPECT_GE(axis.separators.size(), 15u);   // every month of 2024 and 2025 in view

    // One year separator: the new year is labelled to its right, the old one
    // to its left, each centred in its part of the axis.
    ASSERT_EQ(axis.labels.count, 2);
    // The loop above left the bar of the single new year here. Its separator splits the axis into
    // the two parts checked below.
    const int32_t s = SeparatorAt(yearBar);
    const ChartRect& dateAxis = ctx_->layout.dateAxisRect;
    EXPECT_STREQ(axis.labels.labels[0].text, kLabelYear2025);
    // The right part runs from one pixel after the separator to one pixel before the axis edge,
    // and the label is centred between these.
    EXPECT_EQ(axis.labels.labels[0].rect.left, (s + 1 + dateAxis.right - 1 - Width(kLabelYear2025)) / 2);
    EXPECT_STREQ(axis.labels.labels[1].text, kLabelYear2024);
    EXPECT_EQ(axis.labels.labels[1].rect.left, (dateAxis.left + 1 + s - 1 - Width(kLabelYear2024)) / 2);
}

TEST_F(DateAxisTest, MonthLabelsSitBetweenSeparatorsAndTheLeadingMonthOnlyWhenEnoughOfItShows)
{
    FillBars(200, 1000, 1100);
    // From January the first step reaches February and the second March, so the distance from
    // March to April is the number of bars in March.
    const int march = NextMonthStart(NextMonthStart(0));
    const int april = NextMonthStart(march);
    struct Case {
        const char* id;
        int leadingBars;   // February bars in view before March
        bool leadingLabel;
    };
    // The leading part must be at least 70 % as long as March.
    const Case cases[] = {
        {"long leading part", (april - march) * 7 / 10 + 1, true},
        {"short leading part", (april - march) * 7 / 10 - 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The plot of 700 pixels holds 100 bars, so this scroll position puts the wanted February
        // bar at the left edge. The assertion on FirstShownBar confirms it before anything depends
        // on it.
        slot_.scrollPos = march - c.leadingBars + 100;   // 100 bars in view: first = scroll - 100
        ASSERT_EQ(Layout(ChartWithPlot(700, 300)), 0);
        ASSERT_EQ(FirstShownBar(slot_, *ctx_), march - c.leadingBars);
        const Axis axis = Compute(false);
        ASSERT_GE(axis.separators.size(), 3u);
        const DateSeparator& leftmost = axis.separators.back();
        ASSERT_EQ(leftmost.bar, march);
        // March is labelled centred between its separator and April's.
        const DateLabel* marchLabel = FindLabel(axis.labels, "2024/3");
        ASSERT_NE(marchLabel, nullptr);
        // The last separator is March's, the leftmost, so the one before it in the list is
        // April's.
        const int32_t aprilX = axis.separators[axis.separators.size() - 2].x;
        EXPECT_EQ(marchLabel->rect.left, (aprilX + leftmost.x - Width("2024/3")) / 2);
        const DateLabel* february = FindLabel(axis.labels, "2024/2");
        EXPECT_EQ(february != nullptr, c.leadingLabel);
        if (february) {
            const int32_t left = ctx_->layout.dateAxisRect.left;
            // The leading part has no separator on its left, so the edge of the axis takes that
            // place.
            EXPECT_EQ(february->rect.left, (left + leftmost.x - 1 - Width("2024/2")) / 2);
        }
    }
}

// Needs neither bars nor a layout, since the answer comes from the slot's period and the kind of
// its first pane. Both must fit: a daily volume pane and a weekly candle pane each keep their
// ticks.
TEST_F(DateAxisTest, TopTicksGiveWayToTheSignalStripOfDailyPricePanes)
{
    struct Case {
        int period;
        int firstPaneKind;
        bool skips;
    };
    const Case cases[] = {{kPeriodDaily, kPaneCandles, true},   {kPeriodDaily, kPaneIchimoku, true},
                          {kPeriodDaily, kPaneVolume, false},   {kPeriodWeekly, kPaneCandles, false},
                          {kPeriodMonthly, kPaneIchimoku, false}};
    for (const Case& c : cases) {
        slot_.period = c.period;
        slot_.paneKinds[0] = c.firstPaneKind;
        EXPECT_EQ(DateAxisSkipsTopTicks(slot_), c.skips) << c.period << " " << c.firstPaneKind;
    }
}

}  // namespace
