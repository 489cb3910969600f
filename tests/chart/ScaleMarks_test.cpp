// Scale labels and grid lines: the price grid's steps, overlap rule, 30 %
// rule and 50-label limit; the every-tick grid; the evenly spaced indicator
// and volume scales; level lines.
#include "LayoutTestSupport.h"

#include "chart/Scales.h"
#include "chart/ScalesTexts.h"

#include <string>
#include <vector>

namespace {

void Collect(const ScaleMark& mark, void* context) { static_cast<std::vector<ScaleMark>*>(context)->push_back(mark); }

class ScaleMarksTest : public ChartTest {
protected:
    void SetUp() override
    {
        ChartTest::SetUp();
        FillBars(30, 1000, 1100);
    }

    // One pane: its scale {0, top, 60, bottom}, its plot {60, top, 800,
    // bottom}, and a linear range from minValue at the bottom row.
    void SetPane(int kind, int32_t top, int32_t bottom, int32_t minValue, int32_t maxValue)
    {
        slot_.paneKinds[0] = kind;
        PaneGeometry& pane = ctx_->layout.panes[0];
        pane.paneRect = {0, top, 800, bottom};
        pane.scaleRect = {0, top, 60, bottom};
        pane.plotRect = {60, top, 800, bottom};
        pane.minValue = minValue;
        pane.maxValue = maxValue;
        pane.valuePerPixel = (static_cast<double>(maxValue) - minValue) / (bottom - top);
    }

    ScaleMarkSink Sink() { return ScaleMarkSink{Collect, &marks_}; }

    std::vector<std::string> Labels() const
    {
        std::vector<std::string> labels;
        for (const ScaleMark& mark : marks_) {
            if (mark.hasLabel) labels.push_back(mark.label);
        }
        return labels;
    }

    // No two labels touch and every label lies inside the scale rectangle.
    void ExpectLabelsApartAndInside() const
    {
        const ChartRect& scale = ctx_->layout.panes[0].scaleRect;
        for (size_t i = 0; i < marks_.size(); ++i) {
            if (!marks_[i].hasLabel) continue;
            const ChartRect& a = marks_[i].labelRect;
            EXPECT_GE(a.top, scale.top);
            EXPECT_LE(a.bottom, scale.bottom);
            for (size_t j = 0; j < i; ++j) {
                if (!marks_[j].hasLabel) continue;
                const ChartRect& b = marks_[j].labelRect;
                EXPECT_FALSE(a.bottom >= b.top && a.top <= b.bottom) << marks_[i].label << " / " << marks_[j].label;
            }
        }
    }

    std::vector<ScaleMark> marks_;
};

TEST_F(ScaleMarksTest, PriceGridPlacesCoarseLabelsFirstAndSkipsTouchingOnes)
{
    SetPane(kPaneCandles, 100, 160, 1000, 1300);   // 5 yen a pixel, 60 pixels
    ComputePriceGridMarks(slot_, *ctx_, 0, FakeMeasurer(), Sink());
    // 1000 sits on the bottom row and is pushed up inside the scale; 1300
    // is pushed down. 1050 and the rest would touch a label already there.
    EXPECT_EQ(Labels(), (std::vector<std::string>{"1,000", "1,100", "1,200", "1,300"}));
    ASSERT_EQ(marks_.size(), 4u);
    EXPECT_EQ(marks_[0].y, 160);
    EXPECT_EQ(marks_[0].labelRect.top, 147);
    EXPECT_EQ(marks_[0].labelRect.bottom, 159);
    EXPECT_EQ(marks_[0].labelRect.left, 0);
    EXPECT_EQ(marks_[0].labelRect.right, 56);
    EXPECT_EQ(marks_[3].labelRect.top, 101);
    for (const ScaleMark& mark : marks_) {
        EXPECT_TRUE(mark.hasLine);
        EXPECT_EQ(mark.lineLeft, 60);
        EXPECT_EQ(mark.lineRight, 798);
    }
    ExpectLabelsApartAndInside();
}

TEST_F(ScaleMarksTest, PriceGridStopsRefiningOnceLabelsFillThirtyPercent)
{
    // 0..800 over 240 pixels: steps 500 and 100 give 9 labels 30 pixels
    // apart (108 of 240 pixels, 45 %), so the 50-yen step is never tried
    // although a label such as 150 would fit between.
    SetPane(kPaneCandles, 100, 340, 0, 800);
    ComputePriceGridMarks(slot_, *ctx_, 0, FakeMeasurer(), Sink());
    EXPECT_EQ(Labels(), (std::vector<std::string>{"0", "500", "100", "200", "300", "400", "600", "700", "800"}));
    ExpectLabelsApartAndInside();
}

TEST_F(ScaleMarksTest, PriceGridNeverDrawsAFiftyFirstLabel)
{
    SetPane(kPaneCandles, 0, 10000, 0, 100000);   // 10 yen a pixel: labels never fill 30 %
    ComputePriceGridMarks(slot_, *ctx_, 0, FakeMeasurer(), Sink());
    EXPECT_EQ(marks_.size(), 50u);
    ExpectLabelsApartAndInside();
}

TEST_F(ScaleMarksTest, PriceGridFollowsTheLogScale)
{
    SetPane(kPaneCandles, 100, 400, 100, 10000);
    slot_.paneOptions[0] = kOptionLogScale;
    PaneGeometry& pane = ctx_->layout.panes[0];
    pane.logMin = 2;
    pane.logMax = 4;
    pane.logPerPixel = 2.0 / 300;
    ComputePriceGridMarks(slot_, *ctx_, 0, FakeMeasurer(), Sink());
    ASSERT_FALSE(marks_.empty());
    EXPECT_STREQ(marks_[0].label, "100");   // the first step starts below the range: its minimum
    EXPECT_EQ(marks_[0].y, 400);
    bool thousandFound = false;
    for (const ScaleMark& mark : marks_) {
        if (std::string(mark.label) != "1,000") continue;
        thousandFound = true;
        EXPECT_NEAR(mark.y, 250, 1);   // halfway up in log units
    }
    EXPECT_TRUE(thousandFound);
    ExpectLabelsApartAndInside();
}

TEST_F(ScaleMarksTest, TickGridLinesEveryTickAndLabelsUpwardWithoutOverlap)
{
    SetPane(kPaneCandles, 100, 340, 2990, 3020);   // 8 pixels a yen
    ComputeTickGridMarks(slot_, 0, *ctx_, 0, FakeMeasurer(), Sink());
    std::vector<int32_t> lineRows;
    for (const ScaleMark& mark : marks_) {
        if (mark.hasLine) lineRows.push_back(mark.y);
    }
    // 2990..2999 a yen apart, then 3000, 3005, ... 3020 (tick 5).
    std::vector<int32_t> expected;
    for (int32_t v = 2990; v < 3000; ++v) expected.push_back(340 - (v - 2990) * 8);
    for (int32_t v = 3000; v <= 3020; v += 5) expected.push_back(340 - (v - 2990) * 8);
    EXPECT_EQ(lineRows, expected);
    ASSERT_TRUE(marks_[0].hasLabel);
    EXPECT_STREQ(marks_[0].label, "2,990");
    int32_t previousTop = INT32_MAX;
    for (const ScaleMark& mark : marks_) {
        if (!mark.hasLabel) continue;
        EXPECT_LE(mark.labelRect.bottom, previousTop);
        previousTop = mark.labelRect.top;
    }
}

TEST_F(ScaleMarksTest, TickGridStartsAtTheFirstTickAndSkipsRowsAlreadyLined)
{
    SetPane(kPaneCandles, 100, 130, 3001, 6000);   // 100 yen a pixel
    ComputeTickGridMarks(slot_, 0, *ctx_, 0, FakeMeasurer(), Sink());
    ASSERT_FALSE(marks_.empty());
    EXPECT_STREQ(marks_[0].label, "3,005");   // 3001 rounded up to the tick of 5
    int lines = 0;
    for (size_t i = 0; i < marks_.size(); ++i) {
        if (!marks_[i].hasLine) continue;
        ++lines;
        for (size_t j = 0; j < i; ++j) EXPECT_FALSE(marks_[j].hasLine && marks_[j].y == marks_[i].y);
    }
    EXPECT_LE(lines, 31);
}

TEST_F(ScaleMarksTest, TheReferenceIndexHasATickGridOfTen)
{
    slot_.code = kReferenceIndexCode;
    SetPane(kPaneCandles, 100, 400, 12345, 12400);
    ComputeTickGridMarks(slot_, -1, *ctx_, 0, FakeMeasurer(), Sink());
    int lines = 0;
    for (const ScaleMark& mark : marks_) lines += mark.hasLine ? 1 : 0;
    EXPECT_EQ(lines, 7);   // 12340, 12350, ... 12400
    EXPECT_STREQ(marks_[0].label, "12,340");
    EXPECT_TRUE(HasTickGrid(-1, kReferenceIndexCode));
    EXPECT_TRUE(HasTickGrid(0, kChartStock));   // trading unit 100
    SetStock(0, kChartStock, 1, 0);
    EXPECT_FALSE(HasTickGrid(0, kChartStock));
    EXPECT_FALSE(HasTickGrid(-1, kChartStock));
}

TEST_F(ScaleMarksTest, IndicatorScaleSpacesLabelsEvenly)
{
    SetPane(kPaneMacd, 100, 300, -12500, 12500);   // 125 hundredths a pixel
    ComputePaneScaleMarks(slot_, *ctx_, 0, 5, 100, 12, FakeMeasurer(), Sink());
    ASSERT_EQ(marks_.size(), 5u);
    const int32_t rows[5] = {300, 250, 200, 150, 100};
    const char* labels[5] = {"-125.00", "-62.50", "0.00", "62.50", "125.00"};
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(marks_[k].y, rows[k]);
        EXPECT_STREQ(marks_[k].label, labels[k]);
        EXPECT_EQ(marks_[k].hasLine, k >= 1 && k <= 3);
        if (marks_[k].hasLine) {
            EXPECT_EQ(marks_[k].lineLeft, 57);
            EXPECT_EQ(marks_[k].lineRight, 798);
        }
    }
    // Pushed inside by 2 pixels at both ends.
    EXPECT_EQ(marks_[0].labelRect.bottom, 298);
    EXPECT_EQ(marks_[4].labelRect.top, 102);
}

TEST_F(ScaleMarksTest, LowIndicatorPanesLabelEveryOtherRow)
{
    SetPane(kPaneRsi, 100, 170, 0, 10000);   // 70 / 5 = 14, below the title height 16
    ComputePaneScaleMarks(slot_, *ctx_, 0, 5, 100, 12, FakeMeasurer(), Sink());
    ASSERT_EQ(marks_.size(), 5u);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(marks_[k].hasLabel, k % 2 == 0) << k;
    marks_.clear();
    ComputePaneScaleMarks(slot_, *ctx_, 0, 2, 100, 12, FakeMeasurer(), Sink());
    ASSERT_EQ(marks_.size(), 2u);
    EXPECT_TRUE(marks_[0].hasLabel && marks_[1].hasLabel);
    EXPECT_FALSE(marks_[0].hasLine || marks_[1].hasLine);
    marks_.clear();
    ComputePaneScaleMarks(slot_, *ctx_, 0, 1, 100, 12, FakeMeasurer(), Sink());
    EXPECT_TRUE(marks_.empty());
}

// Fourteen panes leave each a few text lines or less: a label that would
// touch another or stick out of the scale is left out, never drawn over.
TEST_F(ScaleMarksTest, LabelsOfLowPanesNeverOverlapOrStickOut)
{
    struct Case {
        int kind;
        int32_t height;
        int labelCount;
    };
    const Case cases[] = {{kPaneRsi, 40, 5}, {kPaneRsi, 25, 3}, {kPaneMacd, 13, 2}, {kPaneMacd, 8, 2},
                          {kPaneVolume, 40, 0}, {kPaneVolume, 20, 0}, {kPaneVolume, 8, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.height);
        marks_.clear();
        SetPane(c.kind, 100, 100 + c.height, 0, 10000);
        if (c.kind == kPaneVolume) ComputeVolumeScaleMarks(slot_, *ctx_, 0, FakeMeasurer(), Sink());
        else ComputePaneScaleMarks(slot_, *ctx_, 0, c.labelCount, 100, 12, FakeMeasurer(), Sink());
        EXPECT_FALSE(marks_.empty()) << "the lines stay";
        ExpectLabelsApartAndInside();
    }
}

// A low stochastics pane: its level lines at 85, 70, 30 and 15 all run,
// but a level's label that would touch the label above it is left out.
TEST_F(ScaleMarksTest, LevelLabelsOfALowPaneKeepApartFromTheScaleAndEachOther)
{
    const int32_t levels[] = {8500, 7000, 3000, 1500};
    SetPane(kPaneStochastics, 100, 140, 0, 10000);
    ComputeIndicatorScaleMarks(slot_, *ctx_, 0, 0, levels, 4, 100, 12, FakeMeasurer(), Sink());
    ASSERT_EQ(marks_.size(), 4u);
    for (const ScaleMark& mark : marks_) EXPECT_TRUE(mark.hasLine);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"85.00", "30.00"}));
    ExpectLabelsApartAndInside();
    // With an even scale of three labels, the levels come after it.
    marks_.clear();
    SetPane(kPaneStochastics, 100, 160, 0, 10000);
    ComputeIndicatorScaleMarks(slot_, *ctx_, 0, 3, levels, 4, 100, 12, FakeMeasurer(), Sink());
    EXPECT_EQ(marks_.size(), 7u);
    ExpectLabelsApartAndInside();
}

// A busy stock's monthly volumes are kept in thousands: the labels still
// read shares.
TEST_F(ScaleMarksTest, VolumeLabelsReadSharesWhateverTheSeriesUnit)
{
    slot_.period = kPeriodMonthly;
    ctx_->periods[kPeriodMonthly].volumeUnit = 1000;
    SetPane(kPaneVolume, 100, 400, 0, 5000000);   // 5,000,000 thousand shares at the top
    ComputeVolumeScaleMarks(slot_, *ctx_, 0, FakeMeasurer(), Sink());
    ASSERT_EQ(marks_.size(), 11u);
    EXPECT_EQ(std::string(marks_[1].label), std::string("5") + kTextHundredMillions);
    EXPECT_EQ(std::string(marks_[10].label), std::string("50") + kTextHundredMillions);
}

TEST(FormatScaleValueTest, HundredthsRoundHalfAwayFromZero)
{
    struct Case {
        double value;
        int divisor;
        const char* text;
    };
    const Case cases[] = {
        {-50, 100, "-0.50"},        {-0.5, 100, "-0.01"},     {0.4, 100, "0.00"},
        {12345.5, 100, "123.46"},   {-12345.5, 100, "-123.46"}, {1234, 10, "123"},
        {-1239, 10, "-123"},        {7, 1, "7"},
    };
    for (const Case& c : cases) {
        char text[kScaleLabelBytes];
        FormatScaleValue(c.value, c.divisor, text);
        EXPECT_STREQ(text, c.text) << c.value;
    }
}

TEST_F(ScaleMarksTest, LevelLinesCarryTheirValue)
{
    SetPane(kPaneStochastics, 100, 300, 0, 10000);   // 50 hundredths a pixel
    const ScaleMark mark = ComputeLevelLineMark(slot_, *ctx_, 0, 1500, 100, FakeMeasurer());
    EXPECT_EQ(mark.y, 270);
    EXPECT_STREQ(mark.label, "15.00");
    EXPECT_TRUE(mark.hasLine);
    EXPECT_EQ(mark.lineLeft, 57);
    EXPECT_EQ(mark.lineRight, 798);
    EXPECT_EQ(mark.labelRect.top, 264);
    EXPECT_EQ(mark.labelRect.bottom, 276);
}

TEST_F(ScaleMarksTest, VolumeScaleLabelCountFollowsThePaneHeight)
{
    struct Case {
        int32_t height;
        size_t labels;
    };
    // Text height 12: a tenth of the plot above 24, 8, 4 pixels.
    const Case cases[] = {{250, 11}, {249, 5}, {90, 5}, {89, 3}, {50, 3}, {49, 2}, {1, 2}};
    for (const Case& c : cases) {
        marks_.clear();
        SetPane(kPaneVolume, 100, 100 + c.height, 0, 1000);
        ComputeVolumeScaleMarks(slot_, *ctx_, 0, FakeMeasurer(), Sink());
        EXPECT_EQ(marks_.size(), c.labels) << c.height;
    }
}

TEST_F(ScaleMarksTest, VolumeLabelsShortenToFitTheScale)
{
    SetPane(kPaneVolume, 100, 400, 0, 5000000);   // 11 labels 500,000 shares apart
    ComputeVolumeScaleMarks(slot_, *ctx_, 0, FakeMeasurer(), Sink());
    ASSERT_EQ(marks_.size(), 11u);
    // The scale is 60 wide: labels up to 54 pixels, 6 bytes of 8 pixels.
    // "5,000千" is 7 bytes: every label counts millions, and one that would
    // repeat the label below it keeps only its grid line.
    EXPECT_STREQ(marks_[0].label, "0");
    EXPECT_FALSE(marks_[1].hasLabel);
    EXPECT_EQ(std::string(marks_[2].label), std::string("1") + kTextMillions);
    EXPECT_FALSE(marks_[3].hasLabel);
    EXPECT_EQ(std::string(marks_[10].label), std::string("5") + kTextMillions);
    EXPECT_EQ(marks_[1].y, 370);
    EXPECT_TRUE(marks_[1].hasLine && !marks_[0].hasLine && !marks_[10].hasLine);
}

// An index's daily volumes are kept in thousands: the labels read shares,
// and all in the one unit the widest of them needs, not the whole shares
// of the narrower ones beside the thousands of the widest.
TEST_F(ScaleMarksTest, AnIndexsVolumeLabelsReadSharesInOneUnit)
{
    SetStock(0, kChartStock, 6, 0);
    SetPane(kPaneVolume, 100, 400, 0, 15000);   // 15,000 thousand shares at the top
    ctx_->layout.panes[0].scaleRect.right = 80;  // labels of up to 9 bytes
    ComputeVolumeScaleMarks(slot_, *ctx_, 0, FakeMeasurer(), Sink());
    ASSERT_EQ(marks_.size(), 11u);
    EXPECT_STREQ(marks_[0].label, "0");
    for (int k = 1; k <= 10; ++k) {
        // 1,500 .. 15,000 thousands; 7,500,000 in the middle would fit whole.
        const int thousands = k * 1500;
        char expected[32];
        snprintf(expected, sizeof expected, "%d,%03d%s", thousands / 1000, thousands % 1000, kTextThousands);
        EXPECT_EQ(std::string(marks_[k].label), std::string(expected)) << k;
    }
}

}  // namespace
