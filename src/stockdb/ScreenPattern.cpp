/*
 * Builds default screen patterns and checks or repairs stored ones. One shape test for a slot
 * serves both the yes-or-no checks and the fault report, so they agree on what is usable. A slot's
 * group is kept out of that test, because a bad group can be mended alone while a bad shape costs
 * the whole slot. Repair relies on the defaults passing the same test.
 */
#include "stockdb/ScreenPattern.h"

#include "stockdb/Limits.h"
#include "stockdb/ScreenPatternTexts.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t kDefaultBarWidth = 5;
constexpr int16_t kDefaultRightMargin = 32;

void InitDefaultSlot(ChartSlot* slot)
{
    memset(slot, 0, sizeof *slot);
    slot->code = PackCode('1', '0', '0', '1');
    slot->period = 0;
    slot->scrollPos = -1;
    slot->barWidth = kDefaultBarWidth;
    slot->paneCount = 3;
    slot->paneKinds[0] = kPaneCandles;
    slot->paneKinds[1] = kPaneVolume;
    slot->paneKinds[2] = kPaneRsi;
    slot->paneOptions[0] = 3;   // the first two moving averages
    slot->paneOptions[1] = 1;
    slot->paneOptions[2] = 1;
    slot->group = 0;
    slot->rightMargin = kDefaultRightMargin;
}

PatternFault FindSlotShapeFault(const ChartSlot& slot)
{
    if (slot.period < 0 || slot.period > 2) return PatternFault::Period;
    // Only odd widths pass: 5 is accepted, 6 is refused.
    if (slot.barWidth < 1 || slot.barWidth > kMaxBarWidth || slot.barWidth % 2 == 0) return PatternFault::BarWidth;
    // The count must be bounded before the loop below uses it as its limit for indexing paneKinds.
    if (slot.paneCount < 1 || slot.paneCount > kMaxPanesPerChart) return PatternFault::PaneCount;
    for (int pane = 0; pane < slot.paneCount; ++pane)
        if (slot.paneKinds[pane] < 0 || slot.paneKinds[pane] >= kPaneKindCount) return PatternFault::PaneKind;
    return PatternFault::None;
}

bool IsSlotValid(const ChartSlot& slot) { return FindSlotShapeFault(slot) == PatternFault::None; }

bool IsGroupInRange(int16_t group) { return group >= 0 && group < kGroupCount; }

}  // namespace

void InitDefaultScreenPattern(ScreenPattern* pattern, int index)
{
    memset(pattern, 0, sizeof *pattern);
    pattern->chartCount = 1;
    // The index counts from 0 and the number in the name from 1, so index 0 is passed as 1.
    snprintf(pattern->name, sizeof pattern->name, kTextDefaultPatternName, index + 1);
    for (ChartSlot& slot : pattern->slots) InitDefaultSlot(&slot);
}

void InitDefaultScreenPatterns(ScreenPattern patterns[12])
{
    for (int index = 0; index < 12; ++index) InitDefaultScreenPattern(&patterns[index], index);
}

bool IsScreenPatternValid(const ScreenPattern& pattern)
{
    if (pattern.chartCount < 1 || pattern.chartCount > kMaxChartsPerPattern) return false;
    for (int chart = 0; chart < pattern.chartCount; ++chart)
        if (!IsSlotValid(pattern.slots[chart])) return false;
    return true;
}

bool RepairScreenPattern(ScreenPattern* pattern, int index)
{
    // A name that fills its last byte has no end; it loses that byte, which counts as a change.
    bool changed = pattern->name[kPatternNameBytes - 1] != 0;
    pattern->name[kPatternNameBytes - 1] = 0;
    // With chartCount 2, a bad slot 0 or 1 resets the whole pattern, name included, while a bad
    // slot 2 is replaced alone below.
    if (!IsScreenPatternValid(*pattern)) {
        InitDefaultScreenPattern(pattern, index);
        return true;
    }
    for (int chart = pattern->chartCount; chart < kMaxChartsPerPattern; ++chart) {
        if (IsSlotValid(pattern->slots[chart])) continue;
        InitDefaultSlot(&pattern->slots[chart]);
        changed = true;
    }
    // The group of a slot's list indexes the group table.
    for (ChartSlot& slot : pattern->slots) {
        if (IsGroupInRange(slot.group)) continue;
        slot.group = 0;
        changed = true;
    }
    return changed;
}

PatternFault FindChartSlotFault(const ChartSlot& slot)
{
    // The shape comes first, so a slot with both a bad period and a bad group reports Period.
    const PatternFault fault = FindSlotShapeFault(slot);
    if (fault != PatternFault::None) return fault;
    return IsGroupInRange(slot.group) ? PatternFault::None : PatternFault::Group;
}

int16_t DefaultPaneHeight(int kind)
{
    if (kind == kPaneCandles || kind == kPaneIchimoku) return 100;
    if (kind == kPaneVolume) return 30;
    return 40;
}
