// Memos on a laid-out chart: the hit test's parts, which memos a pane
// takes, the range widening, a new memo's place and the re-anchoring, with
// values at the ends of their ranges and panes without height.
#include "LayoutTestSupport.h"

#include "chart/MemoGeometry.h"

#include <climits>
#include <vector>

namespace {

class MemoGeometryTest : public ChartTest {
protected:
    // 100 daily bars; bar b is centred at x = 794 - (99 - b) * 7, and value
    // v lies on row 1400 - v (1 per pixel from 1000 at row 400).
    void SetUp() override
    {
        ChartTest::SetUp();
        FillBars(100, 1000, 1100);
        ASSERT_EQ(Layout(ChartRect{0, 0, 800, 440}), 0);
        PaneGeometry& pane = ctx_->layout.panes[0];
        pane.plotRect = {60, 100, 800, 400};
        pane.minValue = 1000;
        pane.maxValue = 1300;
        pane.valuePerPixel = 1.0;
        table_ = AllocateMemoTable(0);
        ASSERT_NE(table_, nullptr);
    }
    void TearDown() override
    {
        FreeMemoTable(table_);
        ChartTest::TearDown();
    }

    PackedDate BarDate(int bar) { return GetBarDate(slot_, *ctx_, bar); }
    static int32_t X(int bar) { return 794 - (99 - bar) * 7; }
    static int32_t Y(int32_t value) { return 1400 - value; }

    // A memo at bar and value whose box (w x h) lies dx, dy from the anchor.
    MemoRecord& Add(int bar, int32_t value, int32_t dx, int32_t dy, bool arrow, int32_t w = 40, int32_t h = 20)
    {
        MemoTable* grown = AllocateMemoTable(table_->count + 1);
        memcpy(grown, table_, static_cast<size_t>(MemoFileBytes(table_->count)));
        FreeMemoTable(table_);
        table_ = grown;
        MemoRecord& memo = MemoRecords(table_)[table_->count++];
        memo = MemoRecord{};
        memo.code = kChartStock;
        memo.anchorDate = BarDate(bar);
        memo.anchorValue = value;
        memo.boxOffsetX = dx;
        memo.boxOffsetY = dy;
        memo.box = MemoBox{0, 0, w, h};
        memo.arrowHidden = arrow ? 0 : 1;
        return memo;
    }

    int32_t Hit(int32_t x, int32_t y, int* part)
    {
        *part = -9;
        return HitTestMemo(table_, slot_, *ctx_, 0, x, y, part);
    }

    MemoTable* table_ = nullptr;
};

TEST_F(MemoGeometryTest, TheHitTestNamesTheAnchorTheBoxAndTheArrow)
{
    // Anchor (444, 200); box 40 x 20 at (504, 250); the arrow runs from the
    // box's corner (504, 250) up and left to the anchor.
    Add(49, 1200, 60, 50, true);
    // An upright arrow: anchor (535, 300), box below from (515, 340).
    Add(62, 1100, -20, 40, true);
    // Hidden arrow: its box is the only part.
    Add(80, 1250, 10, 10, false);
    struct Case {
        const char* id;
        int32_t x, y;
        int32_t index;
        int part;
    };
    const Case cases[] = {
        {"on the anchor", X(49), Y(1200), 0, kMemoPartAnchor},
        {"7 pixels off the anchor", X(49) + 7, Y(1200) - 7, 0, kMemoPartAnchor},
        {"in the box", 520, 260, 0, kMemoPartBox},
        {"the box's right edge is outside", 544, 260, -1, -1},
        {"on the sloped arrow", 474, 225, 0, kMemoPartArrowOrHiddenBox},
        {"beside the sloped arrow", 474, 245, -1, -1},
        {"beside the upright arrow", X(62) + 8, 320, 1, kMemoPartArrowOrHiddenBox},
        {"too far from the upright arrow", X(62) + 9, 320, -1, -1},
        {"a hidden arrow's box", X(80) + 12, Y(1250) + 12, 2, kMemoPartArrowOrHiddenBox},
        {"a hidden arrow's anchor", X(80), Y(1250), -1, -1},
    };
    for (const Case& c : cases) {
        int part;
        EXPECT_EQ(Hit(c.x, c.y, &part), c.index) << c.id;
        if (c.index >= 0) {
            EXPECT_EQ(part, c.part) << c.id;
        }
    }
}

TEST_F(MemoGeometryTest, SelectedMemosAreHitFirstAndOtherChartsNever)
{
    Add(50, 1200, 0, 0, false);
    Add(50, 1200, 0, 0, false);
    Add(50, 1200, 0, 0, false).code = kOtherStock;
    Add(50, 1200, 0, 0, false).period = kPeriodWeekly;
    Add(50, 1200, 0, 0, false).paneKind = kPaneVolume;
    int part;
    EXPECT_EQ(Hit(X(50) + 5, Y(1200) + 5, &part), 0);
    MemoRecords(table_)[1].selected = 1;
    EXPECT_EQ(Hit(X(50) + 5, Y(1200) + 5, &part), 1);
    MemoRecords(table_)[1].selected = 0;
    MemoRecords(table_)[0].code = kOtherStock;
    MemoRecords(table_)[1].paneKind = kPaneIchimoku;   // candles and Ichimoku share
    EXPECT_EQ(Hit(X(50) + 5, Y(1200) + 5, &part), 1);
}

TEST_F(MemoGeometryTest, TheRangeWidensByEveryMemoInTheWidenedSpan)
{
    const int32_t last = LastShownBar(slot_, *ctx_), first = FirstRawShownBar(slot_, *ctx_);
    // Box from 30 rows above the anchor, 20 high: its top is value 1730 for
    // an anchor at 1700, its bottom 1710.
    Add(99, 1700, 0, -30, true);
    Add(99, 500, 0, 10, true);   // box below: bottom value 500 - 30
    Add(99, 9000, 0, 0, true).code = kOtherStock;
    int32_t low = 1000, high = 1100;
    const int stockIndex = FindStockIndex(kChartStock);
    ExtendPaneRangeForMemosIn(table_, slot_, stockIndex, *ctx_, 0, first, last, &low, &high);
    EXPECT_EQ(high, 1731);
    EXPECT_EQ(low, 469);
}

TEST_F(MemoGeometryTest, AMemoAViewWidthLeftStillCounts)
{
    // Only the last 20 bars are shown; the memo's anchor lies 20 bars
    // before the first of them, the widened span's first date.
    slot_.barWidth = 5;
    ctx_->layout.visibleBarCount = 17;
    const int32_t last = 99, first = last - 17 - 3;
    Add(2 * first - last, 1700, 0, 0, true, 40, 0);
    Add(2 * first - last - 1, 5000, 0, 0, true, 40, 0);   // one bar further: out
    int32_t low = 1000, high = 1100;
    ExtendPaneRangeForMemosIn(table_, slot_, FindStockIndex(kChartStock), *ctx_, 0, first, last, &low, &high);
    EXPECT_EQ(high, 1701);
}

TEST_F(MemoGeometryTest, ValuesAtTheEndsOfTheirRangeNeverOverflow)
{
    Add(99, INT32_MAX, INT32_MIN, INT32_MIN, true, INT32_MAX, INT32_MAX);
    Add(99, INT32_MIN, INT32_MAX, INT32_MAX, true, 0, INT32_MIN);
    int32_t low = 0, high = 0;
    ExtendPaneRangeForMemosIn(table_, slot_, FindStockIndex(kChartStock), *ctx_, 0, INT32_MIN, INT32_MAX, &low, &high);
    EXPECT_EQ(high, INT32_MAX);
    EXPECT_EQ(low, INT32_MIN);
    int part;
    Hit(INT32_MAX, INT32_MIN, &part);
    Hit(0, 0, &part);
    const ChartRect box = MemoBoxAt(MemoRecords(table_)[0], INT32_MIN, INT32_MIN);
    EXPECT_EQ(box.left, INT32_MIN);
    MemoRecord memo = MemoRecords(table_)[1];
    ReanchorMemo(&memo, slot_, *ctx_, 0);
}

TEST_F(MemoGeometryTest, APaneWithoutHeightOrRangeDividesByNothing)
{
    PaneGeometry& pane = ctx_->layout.panes[0];
    pane.plotRect.bottom = pane.plotRect.top;
    pane.minValue = pane.maxValue = 1000;
    pane.valuePerPixel = 0;
    Add(90, 1000, 5, 5, true);
    int32_t low = 1000, high = 1000;
    ExtendPaneRangeForMemosIn(table_, slot_, FindStockIndex(kChartStock), *ctx_, 0, 70, 99, &low, &high);
    EXPECT_LE(low, 999);
    EXPECT_GE(high, 1001);
    MemoRecord memo = MemoRecords(table_)[0];
    memo.box = MemoBox{500, 100, 560, 100};
    EXPECT_TRUE(ReanchorMemo(&memo, slot_, *ctx_, 0));
    EXPECT_EQ(memo.boxOffsetY, kReanchorGap);
}

TEST_F(MemoGeometryTest, ANewMemoGoesToTheCrosshairOrTheMiddle)
{
    const int32_t last = LastShownBar(slot_, *ctx_);
    const int32_t inView = ctx_->layout.visibleBarCount;
    struct Case {
        const char* id;
        MemoCrosshair crosshair;
        int32_t bar;
        int32_t value;
    };
    const Case cases[] = {
        {"no cross-hair", {false, 90, 1200}, last - inView / 2, 1150},
        {"cross-hair in view", {true, 90, 1200}, 90, 1200},
        {"cross-hair above the range", {true, 90, 1301}, last - inView / 2, 1150},
        {"cross-hair right of the shown bars", {true, last + 1, 1200}, last - inView / 2, 1150},
    };
    for (const Case& c : cases) {
        MemoRecord memo;
        PlaceNewMemo(slot_, *ctx_, 0, c.crosshair, *table_, 14, 0, "new", &memo);
        EXPECT_EQ(memo.anchorDate, BarDate(c.bar)) << c.id;
        EXPECT_EQ(memo.anchorValue, c.value) << c.id;
        EXPECT_EQ(memo.boxOffsetX, 16) << c.id;
        EXPECT_EQ(memo.box.bottom, 18) << c.id;
        EXPECT_EQ(memo.arrowHidden, 1) << c.id;
        EXPECT_EQ(memo.size[2], 24) << c.id;
        EXPECT_STREQ(memo.text, "new") << c.id;
    }
}

TEST_F(MemoGeometryTest, ReanchoringKeepsTheBoxAndPointsAboveIt)
{
    MemoRecord memo = Add(40, 1200, 0, 0, false);
    memo.box = MemoBox{X(60) - 20, Y(1150), X(60) + 20, Y(1150) + 30};
    ASSERT_TRUE(ReanchorMemo(&memo, slot_, *ctx_, 0));
    EXPECT_EQ(memo.anchorDate, BarDate(60));
    EXPECT_EQ(memo.anchorValue, 1150 + kReanchorGap);
    EXPECT_EQ(memo.boxOffsetX, -20);
    EXPECT_EQ(memo.boxOffsetY, kReanchorGap);
    memo.code = kOtherStock;
    EXPECT_FALSE(ReanchorMemo(&memo, slot_, *ctx_, 0));
}

}  // namespace
