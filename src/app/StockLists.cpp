/*
 * Carries a row chosen in one chart's stock list over to that chart and its stock-linked
 * neighbours. A slot's stockLinkNext ties it to the slot below, so both selection functions work
 * outward from the chosen slot and stop at the first missing link. Rows are positions within the
 * slot's frame group.
 */
#include "app/StockLists.h"

#include "app/ChartLinks.h"
#include "app/ChartSlots.h"
#include "app/FrameDisplay.h"
#include "app/FrameGroups.h"
#include "platform/Ui.h"
#include "stockdb/StockTable.h"

namespace {

// The last chart has nothing below it, so its own flag is ignored.
bool StockLinkedBelow(int slot) { return slot + 1 < CurrentChartCount() && CurrentSlot(slot).stockLinkNext; }

}  // namespace

void ShowListSelection(int slot, int row)
{
    if (!IsShownSlot(slot)) return;
    const int group = CurrentSlot(slot).group;
    if (row < 0 || row >= FrameGroupMemberCount(group)) return;
    const PackedStockCode code = FrameGroupMember(group, row);
    if (!ShowStockInChartSlot(slot, code)) return;
    for (int above = slot - 1; above >= 0 && StockLinkedBelow(above); --above) {
        ShowStockInChartSlot(above, code);
        FrameDisplaySelectListRow(above, row);
    }
    for (int below = slot + 1; below < CurrentChartCount() && StockLinkedBelow(below - 1); ++below) {
        ShowStockInChartSlot(below, code);
        FrameDisplaySelectListRow(below, row);
    }
    g_frame.selectedSlot = slot;
}

// Recurses one slot at a time, and a neighbour's call keeps only its own direction, so it never
// turns back. Each list moves from its own row; one that would leave its group's members stays put
// and ends the walk on that side.
void MoveStockListSelection(int slot, int delta, bool followUp, bool followDown)
{
    if (!IsShownSlot(slot)) return;
    const int group = CurrentSlot(slot).group;
    const int row = FrameDisplayListSelection(slot) + delta;
    if (row < 0 || row >= FrameGroupMemberCount(group)) return;
    FrameDisplaySelectListRow(slot, row);
    ShowStockInChartSlot(slot, FrameGroupMember(group, row));
    if (followUp && slot >= 1 && StockLinkedBelow(slot - 1)) MoveStockListSelection(slot - 1, delta, true, false);
    if (followDown && StockLinkedBelow(slot)) MoveStockListSelection(slot + 1, delta, false, true);
    FrameDisplayPaintNow();
}

void OnGroupComboChanged(int slot, int group)
{
    if (!IsShownSlot(slot)) return;
    CurrentSlot(slot).group = static_cast<int16_t>(group);
    FrameDisplayRefillGroupControls(slot);
    SyncLinkedCharts(slot);
}

void RefreshChartGroupLists()
{
    for (int slot = 0; slot < CurrentChartCount(); ++slot) {
        FrameDisplayRefillGroupControls(slot);
        SyncLinkedCharts(slot);
    }
}
