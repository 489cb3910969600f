// The chart draws the strokes of a colour in batches (wicks, bodies,
// volume bars, the cloud, parabolic marks, ticks), dotted lines as pattern
// fills and lines partly with the clip lifted. Each is checked here, pixel
// for pixel under GDI, against the drawing it replaces: one GDI call per
// bar and stroke, as the chart drew them before (MoveToEx and LineTo with
// the candles' geometric pen, FillRect and FrameRect, a Polygon per piece
// of cloud, an Arc per mark, lines of a dotted pen, one clipped Polyline).
#include "LayoutTestSupport.h"

#include "analysis/ChartContext.h"
#include "chart/ChartDrawSupport_win.h"
#include "chart/IndicatorPanes_win.h"
#include "chart/PanePlot.h"
#include "chart/Palette.h"
#include "chart/PricePane_win.h"
#include "fixtures/PixelCanvas_win.h"
#include "stockdb/SettingsImage.h"

#include <algorithm>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include <windows.h>

namespace {

// Coordinates in the tests are scaled from these sizes, so random strokes can run past each edge.
// CountDrawn and CountDifferences walk all 1200 * 420 = 504000 pixels.
constexpr int kCanvasWidth = 1200, kCanvasHeight = 420;
// Pixels that nothing draws on keep this colour, which is how CountDrawn tells a stroke from bare
// canvas. A stroke in the same colour would go uncounted.
constexpr COLORREF kCanvasColor = Rgb(1, 2, 3);

// Palette entries the chart draws these strokes in.
constexpr int kBackground = 0, kRising = 2, kFalling = 3, kVolume = 4, kCloudUp = 18, kCloudDown = 67;
// The per-bar drawings pass these indexes to TestPaletteColor, the function SetUp fills
// g_settings.palette from, so both sides of a comparison get equal colours.
constexpr int kParabolicSell = 62, kParabolicBuy = 63;

// Two canvases: one for the drawing under test, one for the per-bar drawing.
class BatchedDrawingTest : public ChartTest {
protected:
    // The settings are copied before the palette is replaced. A failed ASSERT_TRUE ends SetUp
    // early, yet GoogleTest still runs TearDown, which then puts back the copy made here.
    void SetUp() override
    {
        ChartTest::SetUp();
        savedSettings_ = g_settings;
        g_settings.thickChartLines = 0;
        for (int entry = 0; entry < kPaletteFormatEntry; ++entry) g_settings.palette[entry] = TestPaletteColor(entry);
        ASSERT_TRUE(CreatePixelCanvas(kCanvasWidth, kCanvasHeight, kCanvasColor, &batched_));
        ASSERT_TRUE(CreatePixelCanvas(kCanvasWidth, kCanvasHeight, kCanvasColor, &perBar_));
    }

    // Undoes SetUp in reverse, with g_settings restored before the base fixture is torn down, so
    // later tests do not inherit the test palette.
    void TearDown() override
    {
        FreePixelCanvas(&batched_);
        FreePixelCanvas(&perBar_);
        g_settings = savedSettings_;
        ChartTest::TearDown();
    }

    // A random walk of count bars: rising, falling and doji candles, gaps,
    // volumes from none to large, Ichimoku spans that cross and touch, and
    // a parabolic SAR that changes sides.
    void FillMarket(int count, uint32_t seed)
    {
        // The standard fixes the sequence of mt19937, and plain remainders are used instead of
        // library distributions, whose results may differ between implementations. One seed
        // therefore gives the same market on each run.
        std::mt19937 random(seed);
        // Gives a whole number from -spread to spread: step(10) takes a remainder of 0 to 20 and
        // subtracts 10. The cast comes before the subtraction because the generator's values are
        // unsigned and would wrap instead of going negative.
        auto step = [&](int spread) { return static_cast<int32_t>(random() % (2 * spread + 1)) - spread; };
        // These are starting values. The loop below overwrites the prices, volumes, spans, SAR and
        // side of bars 0 to count - 1.
        FillBars(count, 1000, 1100);
        FillReal(kRealIchimokuSpan1, count, 1050);
        FillReal(kRealIchimokuSpan2, count, 1050);
        FillReal(kRealParabolicSar, count, 1050);
        SetIntSeries(kIntParabolicPosition, count, 0);
        PriceSeries& series = Series();
        RealSeries* span1 = ctx_->periods[kPeriodDaily].realSeries[kRealIchimokuSpan1];
        RealSeries* span2 = ctx_->periods[kPeriodDaily].realSeries[kRealIchimokuSpan2];
        RealSeries* sar = ctx_->periods[kPeriodDaily].realSeries[kRealParabolicSar];
        IntSeries* side = ctx_->periods[kPeriodDaily].intSeries[kIntParabolicPosition];
        int32_t close = 1000;
        int32_t offset1 = 20, offset2 = -20;   // the spans around the prices
        for (int bar = 0; bar < count; ++bar) {
            // Opens up to 10 away from the previous close, which makes the gaps. The floor of 100
            // keeps prices positive for the logarithmic case: the lowest low is 100 - 24 = 76, the
            // lowest SAR 71 and the lowest span 40.
            const int32_t open = std::max(100, close + step(10));
            close = random() % 7 == 0 ? open : std::max(100, open + step(30));   // now and then a doji
            DailyBar& b = series.bars[bar];
            b.open = open;
            b.close = close;
            b.high = std::max(open, close) + static_cast<int32_t>(random() % 25);
            b.low = std::max(1, std::min(open, close) - static_cast<int32_t>(random() % 25));
            b.volume = random() % 9 == 0 ? 0 : static_cast<int32_t>(random() % 2000000);
            // Each offset walks by itself, at most 8 per bar and never more than 60 from the
            // close. The spans cross when offset1 drops below offset2, so the cloud changes colour
            // along the chart.
            offset1 = std::clamp(offset1 + step(8), -60, 60);
            offset2 = std::clamp(offset2 + step(8), -60, 60);
            span1->values[bar] = close + offset1;
            span2->values[bar] = random() % 15 == 0 ? close + offset1 : close + offset2;   // now and then they touch
            const bool above = random() % 2 == 0;
            // The side is drawn afresh for each bar, so runs are short and both mark colours turn
            // up. Side 1 puts the mark 5 above the high, side 0 puts it 5 below the low.
            side->values[bar] = above ? 1 : 0;
            sar->values[bar] = above ? b.high + 5 : b.low - 5;
        }
    }

    // DrawBoth does not clear, so strokes add up until this is called. A test that counts one kind
    // of stroke has to call it first, or earlier pixels would be counted too.
    void Clear()
    {
        FillPixelCanvas(batched_, kCanvasColor);
        FillPixelCanvas(perBar_, kCanvasColor);
    }

    // Draws on each canvas within the clip rectangle, the DC's state
    // restored after.
    void DrawBoth(const ChartRect& clip, const std::function<void(HDC)>& batched,
                  const std::function<void(HDC)>& perBar)
    {
        for (auto [dc, draw] : {std::pair{batched_.dc, batched}, std::pair{perBar_.dc, perBar}}) {
            // Restoring the DC also takes out pens that a callback selected and left there. GDI
            // does not delete a pen while it is selected, and the tests' OwnedPen objects outlive
            // this call but not the canvases.
            const int saved = SaveDC(dc);
            IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
            draw(dc);
            RestoreDC(dc, saved);
        }
        // GDI may hold calls back in a queue of its own. The counters read the pixels straight
        // from memory, so the queue has to be emptied first.
        GdiFlush();
    }

    // Compares the whole canvas, not just the clip rectangle, so a stroke that escapes the clip on
    // one side also counts as a difference.
    int CountDifferences() const
    {
        int count = 0;
        for (int k = 0; k < kCanvasWidth * kCanvasHeight; ++k) count += batched_.pixels[k] != perBar_.pixels[k];
        return count;
    }

    // Pixels that differ from the canvas colour (pixel 0, 0 lies outside
    // every clip rectangle of these tests).
    int CountDrawn() const
    {
        // Guards against an empty pass: two blank canvases have no differences. The reference is a
        // stored pixel and not kCanvasColor, so no conversion between COLORREF and the canvas's
        // pixel format is needed.
        int count = 0;
        for (int k = 0; k < kCanvasWidth * kCanvasHeight; ++k) count += batched_.pixels[k] != perBar_.pixels[0] ? 1 : 0;
        return count;
    }

    // The chart test reads First and Last after Layout, once bar width and scroll position are set
    // in slot_.
    int32_t First() const { return FirstShownBar(slot_, *ctx_); }
    int32_t Last() const { return LastShownBar(slot_, *ctx_); }

    SettingsImage savedSettings_;
    PixelCanvas batched_ = {};
    PixelCanvas perBar_ = {};
};

// --- The per-bar drawings the batches replace ------------------------------

void DrawCandlesPerBar(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first, int32_t last)
{
    const int width = ctx.layout.lineWidth;
    // Flat caps keep a wick within its two end points. Round or square caps would lengthen it by
    // half the pen width at each end.
    const DWORD style = PS_ENDCAP_FLAT | PS_INSIDEFRAME;
    OwnedPen risingPen(CreateGeometricPen(width, TestPaletteColor(kRising), style));
    OwnedPen fallingPen(CreateGeometricPen(width, TestPaletteColor(kFalling), style));
    OwnedBrush risingBrush(TestPaletteColor(kRising)), fallingBrush(TestPaletteColor(kFalling));
    OwnedBrush hollow(TestPaletteColor(kBackground));
    // Declared after the pens and brushes and so destroyed before them: the DC has its former pen
    // back by the time the two pens are deleted.
    SavedDc saved(dc);
    const BarWalk walk = WalkBars(first, last, DisplayedBarCount(slot, ctx));
    // Walks from the highest bar index down to the lowest. Where neighbouring candles overlap, the
    // one with the lower index is drawn later and stays on top, so the batched drawing has to keep
    // that result.
    for (int32_t bar = walk.from; bar >= walk.to; --bar) {
        const CandleShape candle = CandleAt(slot, ctx, pane, last, bar);
        SelectObject(dc, candle.rising ? risingPen.pen : fallingPen.pen);
        // The wick runs behind the body and must come first, since the body then covers its middle
        // part. LineTo leaves out the end point, so the pixel at wickBottom is not set.
        MoveToEx(dc, candle.x, candle.wickTop, nullptr);
        LineTo(dc, candle.x, candle.wickBottom);
        const RECT body = ToRect(candle.body);
        if (candle.rising) {
            // A rising body is filled with the background, which hides the wick inside it, and
            // framed afterwards. In the other order the fill would erase the frame. FrameRect's
            // border is one unit wide whatever the pen width.
            FillRect(dc, &body, hollow.brush);
            FrameRect(dc, &body, risingBrush.brush);
        } else {
            FillRect(dc, &body, fallingBrush.brush);
        }
    }
}

// Carries the DC and drawing objects through the sink's void pointer, as the callback captures
// nothing. Both arrays are indexed by span1Above, so their order must match that flag.
struct QuadPainter {
    HDC dc;
    HBRUSH brushes[2];   // span 1 below, above
    HPEN pens[2];
};

void DrawCloudPerPiece(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first, int32_t last)
{
    OwnedBrush up(TestPaletteColor(kCloudUp)), down(TestPaletteColor(kCloudDown));
    // The pens have the colours of the fills. Polygon outlines each piece with the current pen, so
    // the edges belong to the cloud and neighbouring pieces meet without a line of another colour.
    OwnedPen upPen(PS_SOLID, 1, TestPaletteColor(kCloudUp)), downPen(PS_SOLID, 1, TestPaletteColor(kCloudDown));
    SavedDc saved(dc);
    // The test clips the cloud to the whole chart rectangle only, so the limit to the pane's plot
    // is set here. DrawCandlesPerBar has no such step and relies on the caller's clip.
    IntersectClipRect(dc, ctx.layout.panes[pane].plotRect.left, ctx.layout.panes[pane].plotRect.top,
                      ctx.layout.panes[pane].plotRect.right, ctx.layout.panes[pane].plotRect.bottom);
    SetPolyFillMode(dc, ALTERNATE);
    QuadPainter painter = {dc, {down.brush, up.brush}, {downPen.pen, upPen.pen}};
    ComputeCloudQuads(slot, ctx, pane, first, last, CloudQuadSink{[](const CloudQuad& quad, void* context) {
                                                                      const QuadPainter& p = *static_cast<QuadPainter*>(context);
                                                                      SelectObject(p.dc, p.brushes[quad.span1Above]);
                                                                      SelectObject(p.dc, p.pens[quad.span1Above]);
                                                                      // The cast holds only while ChartPoint has the
                                                                      // layout of POINT: two 32-bit integers, x before y.
                                                                      Polygon(p.dc, reinterpret_cast<const POINT*>(quad.corners), 4);
                                                                  },
                                                                  &painter});
}

struct MarkPainter {
    HDC dc;
    // Indexed by sellSide, 0 for buy and 1 for sell. The initialiser in DrawMarksPerMark has to
    // keep this order.
    HPEN pens[2];   // buy side, sell side
};

void DrawMarksPerMark(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first, int32_t last)
{
    OwnedPen sell(PS_SOLID, 1, TestPaletteColor(kParabolicSell)), buy(PS_SOLID, 1, TestPaletteColor(kParabolicBuy));
    SavedDc saved(dc);
    const ChartRect& plot = ctx.layout.panes[pane].plotRect;
    IntersectClipRect(dc, plot.left, plot.top, plot.right, plot.bottom);
    MarkPainter painter = {dc, {buy.pen, sell.pen}};
    ComputeParabolicMarks(slot, ctx, pane, first, last,
                          ParabolicMarkSink{[](const ParabolicMark& mark, void* context) {
                                                const MarkPainter& p = *static_cast<MarkPainter*>(context);
                                                SelectObject(p.dc, p.pens[mark.sellSide]);
                                                const ChartRect& box = mark.box;
                                                // Arc gets the same start and end point, the middle
                                                // of the box's right edge, and then draws the
                                                // complete ellipse. For a box from 10 to 17 the
                                                // middle is 10 + 7 / 2 = 13. Unlike Ellipse, Arc
                                                // fills nothing, so candles show through the mark.
                                                const int middle = box.top + (box.bottom - box.top) / 2;
                                                Arc(p.dc, box.left, box.top, box.right, box.bottom, box.right, middle,
                                                    box.right, middle);
                                            },
                                            &painter});
}

void DrawVolumeBarsPerBar(HDC dc, const ChartSlot& slot, const ChartView& ctx, int pane, int32_t first, int32_t last)
{
    // FillRect takes the brush as an argument, so nothing is selected into the DC and its state
    // needs no saving here.
    OwnedBrush bars(TestPaletteColor(kVolume));
    const BarWalk walk = WalkBars(first, last, DisplayedBarCount(slot, ctx));
    for (int32_t bar = walk.from; bar >= walk.to; --bar) {
        const RECT rect = ToRect(VolumeBarAt(slot, ctx, pane, last, bar));
        FillRect(dc, &rect, bars.brush);
    }
}

// --- Charts ----------------------------------------------------------------

struct ChartCase {
    const char* id;
    int bars;
    int32_t barWidth;
    int32_t plotWidth;
    // Copied unchanged to slot_.scrollPos: 250 and 320 in two cases, -1 in the others.
    int32_t scroll;
    bool logScale;
};

// The widths cover bars with hardly any room for a body up to wide ones. Both cases of width 1 use
// seed 8, so the 600 bars of the last case equal the first 600 of the 900-bar case.
const ChartCase kChartCases[] = {
    {"narrowest bars, more than a batch", 900, 1, 1100, -1, false},
    {"three pixels", 400, 3, 1100, -1, false},
    {"five pixels, scrolled back", 400, 5, 1100, 250, false},
    {"seven pixels, logarithmic", 300, 7, 1100, -1, true},
    {"widest bars", 120, 19, 1100, -1, false},
    {"narrower than the bars in view", 600, 1, 500, 320, false},
};

TEST_F(BatchedDrawingTest, CandlesVolumeBarsCloudAndMarksMatchTheirPerBarDrawing)
{
    for (const ChartCase& c : kChartCases) {
        SCOPED_TRACE(c.id);
        FillMarket(c.bars, 7 + c.barWidth);
        slot_.barWidth = c.barWidth;
        slot_.scrollPos = c.scroll;
        slot_.paneCount = 2;
        slot_.paneKinds[1] = kPaneVolume;
        slot_.paneOptions[0] = (c.logScale ? kOptionLogScale : 0) | kOptionParabolic | (1u << 7);
        // Layout must follow the slot settings and precede First, Last and Pane, which depend on
        // its result.
        ASSERT_EQ(Layout(ChartWithPlot(c.plotWidth, 360)), 0);
        const int32_t first = First(), last = Last();
        // An empty range would draw nothing on either canvas and compare equal. With at least two
        // bars, last - first is a least count of 1 or more.
        ASSERT_LT(first, last);
        const ChartRect& price = Pane(0).plotRect;
        struct Stroke {
            const char* what;
            ChartRect clip;
            std::function<void(HDC)> batched, perBar;
            // A low bound on the pixels drawn, not an exact count. A view with last - first = 99
            // asks for 99 pixels of candles but 99 / 4 = 24 of parabolic marks.
            int leastDrawn;
        };
        // The lambdas capture by reference, so they are good for this pass of the loop only, while
        // first, last and the layout stay as they are.
        const Stroke strokes[] = {
            {"candles", price, [&](HDC dc) { DrawCandles(dc, slot_, *ctx_, 0, first, last); },
             [&](HDC dc) { DrawCandlesPerBar(dc, slot_, *ctx_, 0, first, last); }, last - first},
            {"volume bars", Pane(1).plotRect, [&](HDC dc) { DrawVolumeBars(dc, slot_, *ctx_, 1, first, last); },
             [&](HDC dc) { DrawVolumeBarsPerBar(dc, slot_, *ctx_, 1, first, last); }, last - first},
            {"cloud", ctx_->layout.chartRect,
             [&](HDC dc) { DrawIchimokuCloud(dc, slot_, *ctx_, 0, first, last, kCloudUp, kCloudDown); },
             [&](HDC dc) { DrawCloudPerPiece(dc, slot_, *ctx_, 0, first, last); }, last - first},
            {"parabolic marks", ctx_->layout.chartRect, [&](HDC dc) { DrawParabolic(dc, slot_, *ctx_, 0, first, last); },
             [&](HDC dc) { DrawMarksPerMark(dc, slot_, *ctx_, 0, first, last); }, (last - first) / 4},
        };
        for (const Stroke& stroke : strokes) {
            SCOPED_TRACE(stroke.what);
            Clear();
            DrawBoth(stroke.clip, stroke.batched, stroke.perBar);
            EXPECT_GE(CountDrawn(), stroke.leastDrawn);
            EXPECT_EQ(CountDifferences(), 0);
        }
        // All of them over each other, in the price pane's order.
        Clear();
        // Overlaps make the order visible. A batch still holding strokes when its function
        // returns, or a DC state left changed for the next drawing, would alter pixels here
        // although each stroke matched alone.
        DrawBoth(
            ctx_->layout.chartRect,
            [&](HDC dc) {
                DrawIchimokuCloud(dc, slot_, *ctx_, 0, first, last, kCloudUp, kCloudDown);
                DrawCandles(dc, slot_, *ctx_, 0, first, last);
                DrawParabolic(dc, slot_, *ctx_, 0, first, last);
            },
            [&](HDC dc) {
                DrawCloudPerPiece(dc, slot_, *ctx_, 0, first, last);
                DrawCandlesPerBar(dc, slot_, *ctx_, 0, first, last);
                DrawMarksPerMark(dc, slot_, *ctx_, 0, first, last);
            });
        EXPECT_EQ(CountDifferences(), 0);
    }
}

// --- The batches themselves ------------------------------------------------

TEST_F(BatchedDrawingTest, SegmentBatchesSetThePixelsOfLineTo)
{
    std::mt19937 random(11);
    // Runs from -40 to size + 39, for the width -40 to 1239, so segments begin and end outside the
    // canvas as well as outside the clip.
    auto coordinate = [&](int size) { return static_cast<int32_t>(random() % (size + 80)) - 40; };
    // Several full batches and a part: wicks (up or down, of no length),
    // ticks along rows, and slanted segments.
    std::vector<std::pair<ChartPoint, ChartPoint>> segments;
    // The 7 segments past the last full batch reach the canvas through the final FlushSegments.
    // The three full batches have to be drawn by AddSegment itself, as the test flushes just once.
    for (int k = 0; k < 3 * kBatchCapacity + 7; ++k) {
        // Braces evaluate their elements from left to right, so x takes its random number before y
        // with any compiler. Function arguments would not promise that order.
        const ChartPoint from = {coordinate(kCanvasWidth), coordinate(kCanvasHeight)};
        switch (k % 4) {
        // Direction matters because LineTo omits the end point: from row 10 up to row 5 it sets
        // rows 10 to 6, from 5 down to 10 rows 5 to 9. A batch that sorted the ends would shift
        // the line by one pixel.
        case 0: segments.push_back({from, {from.x, coordinate(kCanvasHeight)}}); break;
        case 1: segments.push_back({from, {coordinate(kCanvasWidth), from.y}}); break;
        // A segment of no length sets no pixel with LineTo, so the batch must not leave a dot for
        // it.
        case 2: segments.push_back({from, from}); break;
        default: segments.push_back({from, {coordinate(kCanvasWidth), coordinate(kCanvasHeight)}}); break;
        }
    }
    const ChartRect clip = {30, 20, kCanvasWidth - 30, kCanvasHeight - 20};
    OwnedPen pen(PS_SOLID, 1, TestPaletteColor(5));
    DrawBoth(
        clip,
        [&](HDC dc) {
            SegmentBatch batch;
            StartSegmentBatch(&batch, dc, pen.pen);
            for (const auto& [from, to] : segments) AddSegment(&batch, from, to);
            FlushSegments(&batch);
        },
        [&](HDC dc) {
            SelectObject(dc, pen.pen);
            for (const auto& [from, to] : segments) {
                MoveToEx(dc, from.x, from.y, nullptr);
                LineTo(dc, to.x, to.y);
            }
        });
    EXPECT_GT(CountDrawn(), 10000);
    EXPECT_EQ(CountDifferences(), 0);
}

// Wicks take a cosmetic pen where the candles had a one-pixel geometric one.
TEST_F(BatchedDrawingTest, AOnePixelLinePenDrawsRowsAndColumnsAsTheGeometricPenDid)
{
    std::mt19937 random(13);
    auto coordinate = [&](int size) { return static_cast<int32_t>(random() % (size + 80)) - 40; };
    const DWORD style = PS_ENDCAP_FLAT | PS_INSIDEFRAME;
    OwnedPen linePen(CreateLinePen(1, TestPaletteColor(5), style));
    OwnedPen geometric(CreateGeometricPen(1, TestPaletteColor(5), style));
    std::vector<std::pair<ChartPoint, ChartPoint>> segments;
    for (int k = 0; k < 600; ++k) {
        const ChartPoint from = {coordinate(kCanvasWidth), coordinate(kCanvasHeight)};
        // Rows, columns and points in turn. Slanted segments are left out, since the two kinds of
        // pen are held equal for straight rows and columns only.
        segments.push_back({from, k % 3 == 0   ? ChartPoint{coordinate(kCanvasWidth), from.y}
                                  : k % 3 == 1 ? ChartPoint{from.x, coordinate(kCanvasHeight)}
                                               : from});
    }
    // DrawBoth is not needed, as the same calls run on both canvases and just the pen differs.
    // Clipping, restoring the DC and flushing are therefore repeated here by hand.
    for (auto [canvas, pen] : {std::pair{&batched_, linePen.pen}, std::pair{&perBar_, geometric.pen}}) {
        const int saved = SaveDC(canvas->dc);
        IntersectClipRect(canvas->dc, 30, 20, kCanvasWidth - 30, kCanvasHeight - 20);
        SelectObject(canvas->dc, pen);
        for (const auto& [from, to] : segments) {
            MoveToEx(canvas->dc, from.x, from.y, nullptr);
            LineTo(canvas->dc, to.x, to.y);
        }
        RestoreDC(canvas->dc, saved);
    }
    GdiFlush();
    EXPECT_GT(CountDrawn(), 10000);
    EXPECT_EQ(CountDifferences(), 0);
}

TEST_F(BatchedDrawingTest, RectBatchesFillAsFillRectDoes)
{
    std::mt19937 random(12);
    auto coordinate = [&](int size) { return static_cast<int32_t>(random() % (size + 40)) - 20; };
    std::vector<ChartRect> rects;
    for (int k = 0; k < kBatchCapacity + 100; ++k) {
        const int32_t left = coordinate(kCanvasWidth), top = coordinate(kCanvasHeight);
        // Some empty or upside down: FillRect's PatBlt decides what they fill.
        rects.push_back(ChartRect{left, top, left + static_cast<int32_t>(random() % 30) - 3,
                                  top + static_cast<int32_t>(random() % 60) - 3});
    }
    OwnedBrush brush(TestPaletteColor(9));
    DrawBoth(
        ChartRect{10, 10, kCanvasWidth - 10, kCanvasHeight - 10},
        [&](HDC dc) {
            RectBatch batch;
            StartRectBatch(&batch, dc, brush.brush);
            // More rectangles than kBatchCapacity are added without a flush between them, so
            // AddRect has to empty a full batch. FlushRects draws the remainder.
            for (const ChartRect& rect : rects) AddRect(&batch, rect);
            FlushRects(&batch);
        },
        [&](HDC dc) {
            for (const ChartRect& rect : rects) {
                const RECT area = ToRect(rect);
                FillRect(dc, &area, brush.brush);
            }
        });
    EXPECT_GT(CountDrawn(), 10000);
    EXPECT_EQ(CountDifferences(), 0);
}

// Lines in and across the clip rectangle, drawn in pieces with the clip
// lifted inside it, set the pixels of one Polyline; so do thick lines,
// which stay clipped.
TEST_F(BatchedDrawingTest, PolylinesDrawnInPiecesSetThePixelsOfOnePolyline)
{
    // Seeded once, before the loop over widths, so the thick lines follow other paths than the
    // thin ones.
    std::mt19937 random(17);
    const ChartRect clip = {100, 60, 1000, 360};
    for (int width : {1, 2}) {
        SCOPED_TRACE(width);
        OwnedPen pen(PS_SOLID, width, TestPaletteColor(20));
        Clear();
        // All 40 lines pile up on the canvases and are compared once after the loop, so a failure
        // does not tell which line caused it.
        for (int line = 0; line < 40; ++line) {
            // Zigzags that start left of the clip, leave it at the top or
            // the bottom now and then, or stay inside.
            std::vector<ChartPoint> points;
            int32_t y = 70 + static_cast<int32_t>(random() % 280);
            // Every third line starts at 110 and has its y held to 61 to 358, which keeps its
            // points inside the clip. The others start at 96, four pixels left of it.
            for (int32_t x = line % 3 == 0 ? 110 : 96; x < 990; x += 3) {
                // Lines with remainder 2 jump by up to 120 a step and so cross the top and bottom
                // of the clip often. The rest move by at most 12.
                const int32_t spread = line % 3 == 2 ? 120 : 12;
                y = std::clamp(y + static_cast<int32_t>(random() % (2 * spread + 1)) - spread, 0, kCanvasHeight);
                points.push_back(ChartPoint{x, line % 3 == 0 ? std::clamp(y, 61, 358) : y});
            }
            DrawBoth(
                clip,
                [&](HDC dc) {
                    SelectObject(dc, pen.pen);
                    // The pen is selected by the caller and the width passed separately. One
                    // Polyline omits just its very last point, so pieces must join without a
                    // missing pixel where one ends and the next begins.
                    DrawPolyline(dc, points.data(), static_cast<int>(points.size()), width);
                },
                [&](HDC dc) {
                    SelectObject(dc, pen.pen);
                    Polyline(dc, reinterpret_cast<const POINT*>(points.data()), static_cast<int>(points.size()));
                });
        }
        EXPECT_GT(CountDrawn(), 10000);
        EXPECT_EQ(CountDifferences(), 0);
        // Nothing outside the clip.
        int outside = 0;
        // Looks at the batched canvas directly, because drawing with the clip lifted is what could
        // put pixels beyond it.
        for (int y = 0; y < kCanvasHeight; ++y)
            for (int x = 0; x < kCanvasWidth; ++x)
                if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom)
                    outside += batched_.pixels[y * kCanvasWidth + x] != perBar_.pixels[0];
        EXPECT_EQ(outside, 0);
    }
}

// Every length up to a few periods, both ways, from every phase of the
// pattern, starting inside, outside and across the clip; in plain colours
// (the pattern fill) and with a palette index among them (a dotted pen).
TEST_F(BatchedDrawingTest, DottedRowsAndColumnsSetThePixelsOfADottedPenOverAnOpaqueBackground)
{
    struct Line {
        bool row;
        // For a row, at is the y and from and to are x positions; for a column it is the reverse.
        // As with LineTo, from is drawn, to is not, and to may lie before from.
        int32_t at, from, to;
    };
    std::vector<Line> lines;
    for (int32_t length = -20; length <= 20; ++length) {
        // A pen's dots begin anew at each line's first point, while a pattern brush is anchored to
        // the DC's brush origin. The fill has to make up for the start position, hence the varied
        // offsets.
        for (int32_t start : {-7, -2, 0, 3, 8, 13, 14, 15, 101}) {
            const int32_t n = static_cast<int32_t>(lines.size());
            // Each length gets its own stretch of 28 pixels: length -20 starts at x = start,
            // length 20 at 1120 + start. With start 101 that is 1221, past the canvas.
            const int32_t x = 28 * (length + 20) + start;   // rows from -7 to past the right edge
            // Two lines are added per pass, so n is even here. Rows then step by 4 from 12 to 388
            // and columns by 6 from 12 to 1146 before they repeat, which stays inside the clip.
            lines.push_back(Line{true, 12 + n % 190 * 2, x, x + length});
            lines.push_back(Line{false, 12 + n % 380 * 3, start + 12, start + 12 + length});
        }
    }
    lines.push_back(Line{true, 300, 40, kCanvasWidth - 40});    // a grid line across a pane
    lines.push_back(Line{false, 700, 12, kCanvasHeight - 12});  // a separator down the plot column
    const struct {
        const char* id;
        COLORREF dots, gaps;
    } colors[] = {{"plain colours", TestPaletteColor(1), TestPaletteColor(0)},
                  {"a palette index", PALETTEINDEX(3), TestPaletteColor(0)}};
    for (const auto& c : colors) {
        SCOPED_TRACE(c.id);
        const DottedLine rows(c.dots, c.gaps, DottedLineAxis::kRow), columns(c.dots, c.gaps, DottedLineAxis::kColumn);
        // The pattern exists for plain colours only, those with a zero top byte. PALETTEINDEX(3)
        // is 0x01000003, which shifts down to 1, so no pattern is expected and the dotted pen is
        // used.
        EXPECT_EQ(rows.pattern != nullptr, (c.dots >> 24) == 0);
        // The width has to stay 1, as CreatePen gives a solid line for dotted styles of greater
        // width.
        OwnedPen dotted(PS_DOT, 1, c.dots);
        Clear();
        DrawBoth(
            ChartRect{10, 10, kCanvasWidth - 10, kCanvasHeight - 10},
            [&](HDC dc) {
                // Rows and columns cross and the gaps are painted too, so both callbacks go
                // through the lines in the same order. The position comes last for DrawDottedRow
                // but first for DrawDottedColumn.
                for (const Line& line : lines) {
                    if (line.row) DrawDottedRow(dc, rows, line.from, line.to, line.at);
                    else DrawDottedColumn(dc, columns, line.at, line.from, line.to);
                }
            },
            [&](HDC dc) {
                SelectObject(dc, dotted.pen);
                // In opaque mode the pen paints its gaps in the background colour. In transparent
                // mode they would keep what lies beneath, and a fill that paints both colours
                // could not match.
                SetBkMode(dc, OPAQUE);
                SetBkColor(dc, c.gaps);
                for (const Line& line : lines) {
                    MoveToEx(dc, line.row ? line.from : line.at, line.row ? line.at : line.from, nullptr);
                    LineTo(dc, line.row ? line.to : line.at, line.row ? line.at : line.to);
                }
            });
        EXPECT_GT(CountDrawn(), 5000);
        EXPECT_EQ(CountDifferences(), 0);
    }
}

}  // namespace
