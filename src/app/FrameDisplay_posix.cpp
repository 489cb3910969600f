// Native body of the frame's display: there are no windows, so the frame
// exists only as a record of what it would show. Charts are measured as if
// every byte were 8 pixels wide and every line 12 pixels high.
#include "app/ChartSlots.h"
#include "app/FrameDisplay_posix.h"
#include "app/FrameGroups.h"
#include "stockdb/SettingsImage.h"

// Every call lands in one global record of counters and per-slot arrays, which a test resets,
// drives through the frame's code and then reads. Slot calls outside 0 to kChartSlots - 1 change
// nothing, and a refill takes its group and stock from the slot as it stands at that moment. The
// cursor-mark flag is the exception: it lives in g_frame, shared with the rest of the frame.
FrameDisplayLog g_frameDisplayLog;

namespace {

constexpr int32_t kRecordedCharWidth = 8;
constexpr int32_t kRecordedLineHeight = 12;

TextExtent RecordedMeasure(ChartFont, const char*, int32_t length, void*)
{
    // The width follows from the length alone, so layouts come out the same on every machine: 5
    // bytes measure 40 by 12.
    return TextExtent{length * kRecordedCharWidth, kRecordedLineHeight};
}
int32_t RecordedLineHeight(ChartFont, void*) { return kRecordedLineHeight; }

bool IsSlot(int slot) { return slot >= 0 && slot < kChartSlots; }

}  // namespace

void ResetFrameDisplayLog()
{
    g_frameDisplayLog = FrameDisplayLog{};
    // Zero would mean that the first row is selected, so after the clearing each slot is set to
    // -1, none.
    for (int& row : g_frameDisplayLog.selectedRows) row = -1;
}

FrameMetrics FrameDisplayMetrics() { return FrameMetrics{28, 20, 16, 32}; }

ChartLayoutSettings FrameDisplayLayoutSettings()
{
    return DefaultChartLayoutSettings(TextMeasurer{RecordedMeasure, RecordedLineHeight, nullptr});
}

void FrameDisplaySetScrollBar(int, const ChartScrollInfo&) {}

void FrameDisplayHideSlotControls(int slot)
{
    if (IsSlot(slot)) g_frameDisplayLog.controlsShown[slot] = false;
}

void FrameDisplayPlaceGroupControls(int slot)
{
    if (IsSlot(slot)) g_frameDisplayLog.controlsShown[slot] = true;
}

void FrameDisplayRefillGroupControls(int slot)
{
    if (!IsSlot(slot)) return;
    const ChartSlot& chart = CurrentSlot(slot);
    ++g_frameDisplayLog.refills[slot];
    g_frameDisplayLog.listRows[slot] = FrameGroupMemberCount(chart.group);
    const int row = FrameGroupRowOf(chart.group, chart.code);
    // A stock found in the group selects its row. One that is not found leaves the negative row,
    // no selection, while a chart with code 0 falls back to row 0.
    g_frameDisplayLog.selectedRows[slot] = row >= 0 || chart.code != 0 ? row : 0;
}

int FrameDisplayListSelection(int slot) { return IsSlot(slot) ? g_frameDisplayLog.selectedRows[slot] : -1; }

void FrameDisplaySelectListRow(int slot, int row)
{
    if (IsSlot(slot)) g_frameDisplayLog.selectedRows[slot] = row;
}

void FrameDisplayInvalidate(const ChartRect&) { ++g_frameDisplayLog.invalidations; }
void FrameDisplayInvalidateAll() { ++g_frameDisplayLog.invalidations; }
void FrameDisplayPaintNow() { ++g_frameDisplayLog.paints; }
void FrameDisplaySetTitle() { ++g_frameDisplayLog.titles; }
void FrameDisplayEraseCursorMarks() { g_frame.cursorMarksShown = 0; }
void FrameDisplayDrawCursorMarks()
{
    // Counted on each call, even when the marks are already shown, so a repeated drawing can be
    // seen in the record.
    ++g_frameDisplayLog.cursorMarkDrawings;
    g_frame.cursorMarksShown = 1;
}
void FrameDisplayRefreshCrosshair() {}
void FrameDisplayRefreshValueWindow() { ++g_frameDisplayLog.valueWindowRefreshes; }
bool FrameDisplayAnyGroupComboDropped() { return g_frameDisplayLog.groupComboDropped; }
void FrameDisplayRedrawSheetsForStock(PackedStockCode) { ++g_frameDisplayLog.sheetRedraws; }
