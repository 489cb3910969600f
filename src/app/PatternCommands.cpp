/*
 * Switches, copies and redraws screen patterns, the sets of charts shown together.
 * SwitchScreenPattern is the main path: it saves a chart of the pattern being left, changes the
 * current index, puts the saved stock into the new pattern, then loads, lays out, aligns and
 * repaints. CopyScreenPattern ends in the same path with force set. The toggles flip a setting and
 * redo only as much of that work as the setting affects.
 */
#include "app/PatternCommands.h"

#include "analysis/ComputeIndicators.h"
#include "app/ChartLinks.h"
#include "app/ChartSlots.h"
#include "app/FrameDisplay.h"
#include "app/FrameView.h"
#include "app/PatternCommandsTexts.h"
#include "chart/TrendLines.h"
#include "stockdb/SettingsImage.h"

#include <cstdio>

// Filled by unforced switches and kept afterwards, so a forced switch applies the last saved chart
// again.
CarriedChart g_carriedChart;

namespace {

// The chart of the pattern left whose stock the next pattern takes: the
// first one not fixed, else the selected one, else none.
const ChartSlot* ChartToCarry()
{
    const ScreenPattern& left = CurrentScreenPattern();
    for (int slot = 0; slot < CurrentChartCount(); ++slot)
        if (!left.slots[slot].stockFixed) return &left.slots[slot];
    return IsShownSlot(g_frame.selectedSlot) ? &left.slots[g_frame.selectedSlot] : nullptr;
}

// The first chart that isn't fixed decides which stock is replaced. If the free charts show A, A
// and B, both A charts take the carried stock and B stays. With every chart fixed nothing changes,
// the selection included.
void CarryInto(ScreenPattern* pattern, int count)
{
    int first = -1;
    for (int slot = 0; slot < count && first < 0; ++slot)
        if (!pattern->slots[slot].stockFixed) first = slot;
    if (first < 0) return;
    g_frame.selectedSlot = first;
    // Copied before the loop, which overwrites the code in this very slot; comparing with the slot
    // itself would miss the other charts of the same stock.
    const PackedStockCode shown = pattern->slots[first].code;
    const ChartSlot& carried = g_carriedChart.carried;
    for (int slot = 0; slot < count; ++slot) {
        ChartSlot& chart = pattern->slots[slot];
        if (chart.stockFixed || chart.code != shown) continue;
        chart.code = carried.code;
        chart.group = carried.group;
        // A scroll position counts bars, so it means the same place only in a chart of the same
        // period.
        chart.scrollPos = chart.period == carried.period ? carried.scrollPos : -1;
    }
}

// The pair 0 and 1 is handled before the pair 1 and 2, so that a chain of three links works from a
// second chart that is already aligned. The layout runs again only if something was aligned.
void AlignLinkedPairs()
{
    const ScreenPattern& pattern = CurrentScreenPattern();
    const int count = CurrentChartCount();
    bool aligned = false;
    if (count >= 2 && pattern.slots[0].scrollLinkNext) {
        AlignChartScroll(1, 0);
        aligned = true;
    }
    if (count == 3 && pattern.slots[1].scrollLinkNext) {
        AlignChartScroll(2, 1);
        aligned = true;
    }
    if (aligned) LayoutFrame();
}

void RepaintFrame()
{
    FrameDisplayInvalidateAll();
    FrameDisplayPaintNow();
}

void RelayOutAndRepaint()
{
    LayoutFrame();
    RepaintFrame();
}

// A template, so it takes flag fields of different types. Any nonzero value counts as on and
// becomes 0.
template <typename Flag>
void Flip(Flag* flag)
{
    *flag = *flag ? 0 : 1;
}

// A switch that only changes what the charts draw.
template <typename Flag>
void FlipAndRepaintCharts(Flag* flag)
{
    Flip(flag);
    FrameDisplayInvalidate(g_frame.chartArea);
    FrameDisplayPaintNow();
}

}  // namespace

void SwitchScreenPattern(int index, int force)
{
    if (index < 0 || index >= kScreenPatterns) return;
    if (!force && index == g_settings.currentPattern) return;
    if (!force) {
        // Must come before the index changes, because the returned pointer leads into the pattern
        // that is current at that moment. The chart is copied at once.
        if (const ChartSlot* chart = ChartToCarry()) {
            g_carriedChart.carried = *chart;
            g_carriedChart.carryValid = 1;
        }
    }
    g_settings.currentPattern = index;
    g_frame.selectedSlot = 0;
    g_frame.selectedPane = 0;
    for (ForecastState& forecast : g_forecast) forecast = ForecastState{};
    // Runs before the loading loop, so that the charts are loaded with the carried stock rather
    // than their old one.
    if (g_carriedChart.carryValid) CarryInto(&CurrentScreenPattern(), CurrentChartCount());
    for (int slot = 0; slot < CurrentChartCount(); ++slot) {
        LoadChartSlot(slot, 1);
        FrameDisplayRefillGroupControls(slot);
    }
    LayoutFrame();
    AlignLinkedPairs();
    // Pane 0 was selected above, but a chart without panes has none to select.
    if (g_frame.selectedPane >= CurrentSlot(g_frame.selectedSlot).paneCount) {
        g_frame.selectedPane = -1;
        g_frame.cursorBar = -1;
    }
    RepaintFrame();
    FrameDisplaySetTitle();
}

void CopyScreenPattern(int target)
{
    if (target < 0 || target >= kScreenPatterns) return;
    const int source = g_frame.patternPopupIndex;
    if (source < 0 || source >= kScreenPatterns) return;
    ScreenPattern& to = g_settings.screenPatterns[target];
    const ScreenPattern& from = g_settings.screenPatterns[source];
    // Copying a pattern onto itself changes nothing, yet the switch below still runs.
    if (&to != &from) {
        to.chartCount = from.chartCount;
        for (int slot = 0; slot < kMaxChartsPerPattern; ++slot) to.slots[slot] = from.slots[slot];
    }
    // Forced because target may be the current pattern already, and an unforced call would then
    // return without showing the copy.
    SwitchScreenPattern(target, 1);
}

// Charts without buffers are skipped. The frame is only invalidated here, without the immediate
// paint the switches ask for.
void RecomputeAllChartIndicators()
{
    for (int slot = 0; slot < CurrentChartCount(); ++slot)
        if (HasChartContextBuffers(SlotView(slot))) ComputeIndicators(CurrentSlot(slot).code, SlotView(slot));
    RedrawAllCharts();
    FrameDisplayInvalidateAll();
}

void ToggleGroupList()
{
    Flip(&g_settings.groupListShown);
    RelayOutAndRepaint();
}

void ToggleGuideLines()
{
    // The cursor bar is reset while the old setting still applies; the crosshair is refreshed
    // after the flip.
    SetCursorBar(-1, -1, -1, 0, 0, 0, true);
    Flip(&g_settings.guideLineShown);
    FrameDisplayRefreshCrosshair();
}

void ToggleSplitAdjusted()
{
    Flip(&g_settings.splitAdjusted);
    // The loading must follow the flip, so that the series are read under the new setting.
    LoadAllChartSlots();
    RelayOutAndRepaint();
}

// This switch is kept by the trend line code and reached through its functions, not as a field of
// g_settings.
void ToggleFullLineRange()
{
    SetTrendLineFullRange(!IsTrendLineFullRange());
    RelayOutAndRepaint();
}

void ToggleShortNames()
{
    Flip(&g_settings.showShortNames);
    RepaintFrame();
}

void ToggleWeekSeparators() { FlipAndRepaintCharts(&g_settings.weekSeparators); }
void ToggleTickGrid() { FlipAndRepaintCharts(&g_settings.gridAtEveryTick); }
void ToggleAverageLines() { FlipAndRepaintCharts(&g_settings.ladderAverageShown); }
void ToggleAverageValues() { FlipAndRepaintCharts(&g_settings.ladderValuesShown); }
void ToggleExitProfit() { FlipAndRepaintCharts(&g_settings.exitProfitShown); }

