// The scroll position and scroll bar of each chart of the main window.
#include "app/ChartScroll.h"

#include "app/ChartSlots.h"
#include "app/FrameDisplay.h"
#include "chart/PriceScale.h"

#include <algorithm>

namespace {

// Scroll bars add this many bar places beyond the margin.
constexpr int32_t kScrollBeyondMargin = 36;

bool HasScrolledSeries(int slot) { return IsShownSlot(slot) && HasChartContextBuffers(SlotView(slot)); }

}  // namespace

// The upper bound is never allowed below min, because std::clamp is undefined when its bounds are
// reversed.
int32_t ClampScrollPosition(const ChartScrollInfo& info, int32_t pos)
{
    const int32_t highest = std::max(info.min, info.max - std::max(info.page - 1, 0));
    return std::clamp(pos, info.min, highest);
}

ChartScrollInfo ComputeChartScrollInfo(const ChartSlot& slot, const ChartView& ctx)
{
    const int32_t visible = std::max(ctx.layout.visibleBarCount, 0);
    const int32_t count = DisplayedBarCount(slot, ctx);
    // A margin smaller than one bar pitch counts as no bars, and a pitch of 0 must not reach the
    // division.
    const int32_t marginBars = ctx.layout.barPitch > 0 ? slot.rightMargin / ctx.layout.barPitch : 0;
    ChartScrollInfo info;
    info.min = visible / 10;
    info.page = visible;
    // The page added here is taken off again by the clamp, so 200 bars, 4 margin bars and 50
    // visible give max 290 and a highest position of 241.
    info.max = count + marginBars + kScrollBeyondMargin + visible;
    info.pos = slot.scrollPos < 0 ? count : slot.scrollPos;
    return info;
}

// The result may lie outside the range and still needs clamping. A page of 50 moves by 50 / 12 + 1
// = 5 bars.
int32_t NextScrollPosition(int code, const ChartScrollInfo& info, int32_t trackPos)
{
    switch (code) {
    case kScrollLineLeft: return info.pos - 1;
    case kScrollLineRight: return info.pos + 1;
    case kScrollPageLeft: return info.pos - info.page / 12 - 1;
    case kScrollPageRight: return info.pos + 1 + info.page / 12;
    case kScrollThumbTrack: return trackPos;
    default: return info.pos;
    }
}

void UpdateChartScrollBar(int slot)
{
    if (!HasScrolledSeries(slot)) return;
    ChartSlot& chart = CurrentSlot(slot);
    ChartView* ctx = SlotView(slot);
    ChartSlotView& view = g_frame.slots[slot];
    PrepareChartLayout(view.chartRect, chart, ctx, FrameDisplayLayoutSettings());
    ChartScrollInfo info = ComputeChartScrollInfo(chart, *ctx);
    info.pos = ClampScrollPosition(info, info.pos);
    view.scroll = info;
    view.scrollSet = true;
    // A stored -1 ends here: min is never negative, so the slot now holds a fixed position.
    chart.scrollPos = info.pos;
    FrameDisplaySetScrollBar(slot, info);
    FrameDisplayRefreshCrosshair();
}
