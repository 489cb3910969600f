// The frame's layout and redrawing: every chart rectangle and child placed
// from the settings, each chart laid out before it is invalidated.
#include "app/FrameView.h"

#include "app/ChartScroll.h"
#include "app/ChartSlots.h"
#include "app/FrameDisplay.h"
#include "app/FrameLayout.h"
#include "app/FrameState.h"
#include "app/FrameValues.h"
#include "app/MouseDrag.h"
#include "chart/PriceScale.h"
#include "chart/ValueRows.h"
#include "stockdb/SettingsImage.h"

#include <algorithm>

namespace {

// A stock list shows a group only while the groups are shown, the chart
// holds its series, and it is not a follower of a stock link (a linked run
// of charts shares the controls of its first chart).
void PlaceGroupListControls(int slot)
{
    if (!g_settings.groupListShown || !HasChartContextBuffers(SlotView(slot))) return;
    if (FollowsStockLink(CurrentScreenPattern(), slot)) return;
    FrameDisplayPlaceGroupControls(slot);
}

// The detail list keeps the width the user gave it, but never less than
// its value panel needs to show the rows of every pane whole in the font in
// use, up to the widest a drag of its splitter allows. A slot of -1 asks
// for every chart, another for that chart's boxes.
int32_t DetailListWidth(int slot = -1)
{
    const ChartLayoutSettings settings = FrameDisplayLayoutSettings();
    const int32_t needed = ValuePanelWidth(FrameValueSources(), slot, settings.measurer, kChartCaptionFont);
    return std::max(g_settings.detailListWidth, std::min(needed, DetailListWidthAt(0, g_frame.clientWidth)));
}

FrameLayoutInput CurrentLayoutInput()
{
    const FrameMetrics metrics = FrameDisplayMetrics();
    FrameLayoutInput input;
    input.clientWidth = g_frame.clientWidth;
    input.clientHeight = g_frame.clientHeight;
    input.toolbarHeight = metrics.toolbarHeight;
    input.statusHeight = metrics.statusHeight;
    input.uiFontSize = ProgramFontSize();
    input.showGroupList = g_settings.groupListShown != 0;
    input.groupListWidth = g_settings.groupListWidth;
    input.showDetailList = g_settings.detailListShown != 0;
    input.detailListWidth = DetailListWidth();
    input.pattern = &CurrentScreenPattern();
    input.paneHeights = g_settings.paneHeights;
    return input;
}

// The detail list's column beside the chart, one box per pane.
void PlaceDetailColumn(int slot, const FrameAreas& areas, int32_t detailListWidth)
{
    ChartView* ctx = SlotView(slot);
    ChartSlotView& view = g_frame.slots[slot];
    ctx->valuePanelBar = -10000;
    view.detailColumnRect = DetailColumnRect(areas.detailListSplitter, detailListWidth, ctx->layout);
    ctx->dateBox = {view.detailColumnRect.left, view.chartRect.top, view.detailColumnRect.right,
                    view.detailColumnRect.top};
    for (PaneGeometry& pane : ctx->layout.panes)
        pane.valuePanelBox = {view.detailColumnRect.left, pane.paneRect.top, view.detailColumnRect.right,
                              pane.paneRect.bottom};
}

}  // namespace

void LayoutFrame()
{
    for (int slot = 0; slot < kChartSlots; ++slot) FrameDisplayHideSlotControls(slot);
    const FrameLayoutInput input = CurrentLayoutInput();
    FrameAreas areas;
    ComputeFrameAreas(input, &areas);
    g_frame.chartArea = areas.chartArea;
    g_frame.groupListSplitter = areas.groupListSplitter;
    g_frame.detailListSplitter = areas.detailListSplitter;
    g_frame.detailListArea = areas.detailListArea;
    const ChartLayoutSettings settings = FrameDisplayLayoutSettings();
    for (int slot = 0; slot < kChartSlots; ++slot) {
        ChartSlotView& view = g_frame.slots[slot];
        view.chartRect = slot < areas.chartCount ? areas.chartRects[slot] : ChartRect{};
        view.scrollSet = false;
        if (slot >= areas.chartCount || !HasChartContextBuffers(SlotView(slot))) continue;
        ChartView* ctx = SlotView(slot);
        PrepareChartLayout(view.chartRect, CurrentSlot(slot), ctx, settings);
        ChartButtonRects(ctx->layout, view.linkCapRects, &view.fixButtonRect);
    }
    for (int slot = 0; slot < areas.chartCount; ++slot) UpdateChartScrollBar(slot);
    for (int slot = 0; slot < areas.chartCount; ++slot) {
        ChartSlotView& view = g_frame.slots[slot];
        ComputeGroupListRects(input, areas, slot, &view.groupListRect, &view.comboRect, &view.listRect);
        PlaceGroupListControls(slot);
    }
    for (int slot = 0; slot < areas.chartCount; ++slot)
        if (HasChartContextBuffers(SlotView(slot))) PlaceDetailColumn(slot, areas, input.detailListWidth);
    g_frame.detailListWidth = input.detailListWidth;
}

void RedrawChart(int slot)
{
    if (!IsShownSlot(slot) || !HasChartContextBuffers(SlotView(slot))) return;
    // Another stock or pane may need a wider value panel: the frame is laid
    // out again for it (a narrower need waits for the next layout).
    if (g_settings.detailListShown && DetailListWidth(slot) > g_frame.detailListWidth) {
        LayoutFrame();
        FrameDisplayInvalidateAll();
        return;
    }
    const ChartSlotView& view = g_frame.slots[slot];
    PrepareChartLayout(view.chartRect, CurrentSlot(slot), SlotView(slot), FrameDisplayLayoutSettings());
    FrameDisplayInvalidate(view.chartRect);
    if (g_settings.detailListShown) FrameDisplayInvalidate(g_frame.detailListArea);
}

void RedrawAllCharts()
{
    for (int slot = 0; slot < CurrentChartCount(); ++slot) RedrawChart(slot);
}

void FindChartAtPoint(int32_t x, int32_t y, int* slot, int* pane)
{
    *slot = *pane = -1;
    for (int chart = 0; chart < CurrentChartCount(); ++chart) {
        if (!IsPointInRect(g_frame.slots[chart].chartRect, x, y)) continue;
        *slot = chart;
        const ChartView* ctx = SlotView(chart);
        if (!HasChartContextBuffers(ctx)) return;
        for (int index = 0; index < LayoutPaneCount(CurrentSlot(chart)); ++index)
            if (IsPointInRect(ctx->layout.panes[index].paneRect, x, y)) *pane = index;
        return;
    }
}
