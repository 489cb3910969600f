/*
 * Computes the main window's rectangles and control states from plain inputs, without touching a
 * window. ComputeFrameAreas comes first: it cuts the bars and lists off the client area and stacks
 * the charts in the rest. ComputeGroupListRects needs its chart rectangles, and DetailColumnRect
 * its splitter together with a finished chart layout. The functions for buttons and the search box
 * also work on a finished chart layout. Sizes that follow the UI font go through ScaledByFont, so
 * that the parts stay in proportion.
 */
#include "app/FrameLayout.h"

#include "app/ChartSlots.h"
#include "app/FrameCommands.h"
#include "app/PatternCommandsTexts.h"

#include <algorithm>
#include <cstdio>

namespace {

// 4 pixels above and below each chart's title row and date axis.
constexpr int32_t kChartEdgeRoom = 4;

// A kind outside the table weighs nothing, and a stored height is forced into 0..kMaxPaneHeight,
// so no weight is negative.
int32_t PaneWeight(const int16_t* paneHeights, int kind)
{
    if (kind < 0 || kind >= kPaneKindHeightSlots) return 0;
    return std::clamp<int32_t>(paneHeights[kind], 0, kMaxPaneHeight);
}

int64_t ChartWeight(const ChartSlot& slot, const int16_t* paneHeights)
{
    int64_t weight = 0;
    for (int pane = 0; pane < LayoutPaneCount(slot); ++pane) weight += PaneWeight(paneHeights, slot.paneKinds[pane]);
    return weight;
}

}  // namespace

// Both divisions cut off, so their order counts: k = 16 at font size 11 gives 176, then 29, then
// 14; at size 12 it gives 192, 32, 16.
int32_t ScaledByFont(int32_t k, int32_t uiFontSize) { return k * uiFontSize / 6 / 2; }

void ComputeFrameAreas(const FrameLayoutInput& input, FrameAreas* out)
{
    *out = FrameAreas{};
    // One pixel stays free at the left and right edges.
    const ChartRect client = {1, 0, input.clientWidth - 1, input.clientHeight};
    ChartRect area = client;
    area.top += input.toolbarHeight;
    if (input.showGroupList) {
        out->groupListSplitter = {input.groupListWidth, area.top, input.groupListWidth + kSplitterWidth, area.bottom};
        area.left = input.groupListWidth + kSplitterWidth;
    }
    if (input.showDetailList) {
        // With a client width of 1000 and a list width of 200, x is 799: the splitter covers 795
        // to 799, the charts end at 795, and detailListArea runs from 795 to 999, splitter
        // included.
        const int32_t x = area.right - input.detailListWidth;
        area.right = x - kSplitterWidth;
        out->detailListSplitter = {x - kSplitterWidth, area.top, x, area.bottom};
        out->detailListArea = {x - kSplitterWidth, area.top, client.right, area.bottom};
    }
    // Taken off only now: the splitters and the detail list above reach the client's bottom, while
    // the charts end above the status bar.
    area.bottom -= input.statusHeight;
    out->chartArea = area;

    const ScreenPattern& pattern = *input.pattern;
    const int count = std::clamp(pattern.chartCount, 1, kMaxChartsPerPattern);
    out->chartCount = count;
    const int32_t unit = ScaledByFont(16, input.uiFontSize);
    // The height left for panes once every chart has its fixed room. Two charts with unit 16 in an
    // area 880 high need 2 * 2 * (4 + 16) = 80, which leaves 800.
    const int64_t share = static_cast<int64_t>(area.bottom) - area.top - 2 * count * (kChartEdgeRoom + unit);
    int64_t weights[kChartSlots] = {}, total = 0;
    for (int chart = 0; chart < count; ++chart) total += weights[chart] = ChartWeight(pattern.slots[chart], input.paneHeights);
    // Without any pane weight the charts share the height equally; this also keeps the division
    // below from dividing by zero.
    if (total == 0) {
        for (int chart = 0; chart < count; ++chart) weights[chart] = 1;
        total = count;
    }
    int32_t top = area.top;
    for (int chart = 0; chart < count; ++chart) {
        // The last chart takes what remains, rounding losses included, so the stack ends exactly
        // at the area's bottom. With a share of 800, unit 16 and weights 100 and 300, the first
        // chart gets 200 + 40 = 240 and the second the other 640.
        const int32_t bottom = chart == count - 1
                                   ? area.bottom
                                   : top + static_cast<int32_t>(weights[chart] * share / total) + 2 * (kChartEdgeRoom + unit);
        out->chartRects[chart] = {area.left, top, area.right, bottom};
        top = bottom;
    }
}

bool FollowsStockLink(const ScreenPattern& pattern, int slot)
{
    // The link flag sits on the upper chart of a pair, so slot 0 can never follow.
    return slot > 0 && slot < kMaxChartsPerPattern && pattern.slots[slot - 1].stockLinkNext != 0;
}

void ComputeGroupListRects(const FrameLayoutInput& input, const FrameAreas& areas, int slot, ChartRect* groupList,
                           ChartRect* combo, ChartRect* list)
{
    const ScreenPattern& pattern = *input.pattern;
    // Walks down while each chart is linked to the next: if only slot 0 has the flag, a call for
    // slot 0 ends at the bottom of chart 1.
    int last = slot;
    while (last + 1 < areas.chartCount && pattern.slots[last].stockLinkNext) ++last;
    *groupList = {1, areas.chartRects[slot].top, input.groupListWidth, areas.chartRects[last].bottom};
    const int32_t split = groupList->top + ScaledByFont(20, input.uiFontSize);
    *combo = *groupList;
    combo->bottom = split;
    *list = *groupList;
    list->top = split;
}

ChartRect DetailColumnRect(const ChartRect& detailListSplitter, int32_t detailListWidth, const ChartLayout& layout)
{
    return ChartRect{detailListSplitter.right, layout.plotColumnRect.top, detailListSplitter.right + detailListWidth,
                     layout.plotColumnRect.bottom};
}

void ChartButtonRects(const ChartLayout& layout, ChartRect (&caps)[kLinkCapCount], ChartRect* fixButton)
{
    caps[kScrollCapTop] = layout.cornerHeadRect;
    caps[kScrollCapBottom] = layout.cornerFootRect;
    caps[kStockCapTop] = layout.scaleHeadRect;
    caps[kStockCapBottom] = layout.scaleFootRect;
    *fixButton = layout.titleLeftRect;
}

ChartRect PaneMenuButton(const PaneGeometry& pane)
{
    if (!pane.caption[0]) return ChartRect{};
    const ChartRect& box = pane.captionRect;
    return ChartRect{box.left - 3, box.top - 1, box.right + 3, box.bottom + 1};
}

ChartRect UnionRect(const ChartRect& a, const ChartRect& b)
{
    // An empty rectangle's coordinates must not enter the minimum and maximum, or they could
    // stretch the union to a place nothing occupies.
    if (IsEmptyRect(a)) return b;
    if (IsEmptyRect(b)) return a;
    return ChartRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                     std::max(a.bottom, b.bottom)};
}

ChartRect SearchBoxRect(const ChartLayout& layout, int32_t uiFontSize, int32_t searchFontHeight)
{
    const ChartRect& plot = layout.plotColumnRect;
    const int32_t x = (plot.left + plot.right) / 2, y = (plot.top + plot.bottom) / 2;
    // At font size 9 the half width is 1152 / 6 / 2 = 96; a text height of 21 gives a half height
    // of 12.
    const int32_t halfWidth = ScaledByFont(128, uiFontSize), halfHeight = searchFontHeight / 2 + 2;
    const ChartRect& chart = layout.chartRect;
    return ChartRect{std::max(x - halfWidth, chart.left), std::max(y - halfHeight, chart.top),
                     std::min(x + halfWidth, chart.right), std::min(y + halfHeight, chart.bottom)};
}

ToolbarButtonState ToolbarStateOf(int command, const ScreenPattern& pattern, int currentPattern, int selectedSlot,
                                  bool timeBack)
{
    const bool chartSelected = selectedSlot >= 0 && selectedSlot < pattern.chartCount;
    if (command >= ID_PATTERN_FIRST && command <= ID_PATTERN_LAST)
        return {true, command - ID_PATTERN_FIRST == currentPattern};
    if (command == ID_FILE_DOWNLOAD_PRICES) return {!timeBack, false};
    if (command == ID_CHART_ADD) return {pattern.chartCount < kMaxChartsPerPattern, false};
    // The last chart of a pattern cannot be deleted, so a second one must exist.
    if (command == ID_CHART_DELETE) return {chartSelected && pattern.chartCount >= 2, false};
    const int kind = PaneKindOfCommand(command);
    // A command without a pane kind is left enabled and unchecked.
    if (kind < 0) return {true, false};
    bool shown = false;
    if (chartSelected) {
        const ChartSlot& slot = pattern.slots[selectedSlot];
        // A chart may be left without panes: the pane kind left in slot 0 is none.
        const int panes = std::clamp(slot.paneCount, 0, kMaxPanesPerChart);
        for (int pane = 0; pane < panes; ++pane) shown = shown || slot.paneKinds[pane] == kind;
    }
    // Volume ratio and advance/decline are never disabled.
    const bool alwaysEnabled = kind == kPaneVolumeRatio || kind == kPaneAdvanceDecline;
    return {alwaysEnabled || chartSelected, shown};
}

void StatusBarPartEdges(int32_t u, int32_t textWidth, int32_t clientWidth, bool pastFetchRunning, int32_t (&edges)[4])
{
    edges[0] = 0;
    edges[2] = pastFetchRunning ? clientWidth - 3 * u : clientWidth;
    // The first text part is at least u wide and never passes the next edge. With u = 80, text 200
    // and client 1000 the edges are 0, 216, 760, 1000 during a past fetch; otherwise the third is
    // 1000 and the last part has no width.
    edges[1] = std::min(std::max(u, textWidth + 16), edges[2]);
    edges[3] = clientWidth;
}

void FormatFrameTitle(char* out, size_t size)
{
    char name[kPatternNameBytes];
    // Both calls cut an overlong text and still terminate it.
    snprintf(name, sizeof name, "%s", CurrentScreenPattern().name);
    snprintf(out, size, kTextFrameTitle, name);
}
