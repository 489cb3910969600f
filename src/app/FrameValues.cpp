/*
 * Collects the charts, pointer, selection and scenario sources into one structure, built anew on
 * each call and holding pointers to the live slots, not copies.
 */
#include "app/FrameValues.h"

#include "analysis/ScenarioRecord.h"
#include "analysis/SignalFile.h"
#include "app/ChartSlots.h"
#include "app/FrameState.h"

ValueSources FrameValueSources()
{
    // Zeroed first, so chart entries past chartCount stay empty.
    ValueSources sources = {};
    sources.chartCount = CurrentChartCount();
    for (int slot = 0; slot < sources.chartCount; ++slot) {
        ChartView* view = SlotView(slot);
        // The view may be null, so it is tested before SlotShowsForecastBars dereferences it.
        sources.charts[slot] = ValueChart{&CurrentSlot(slot), view, view && SlotShowsForecastBars(*view),
                                          g_forecast[slot].forecastCount};
    }
    sources.hoverSlot = g_frame.hoverSlot;
    sources.hoverPane = g_frame.hoverPane;
    sources.hoverBar = g_frame.hoverBar;
    sources.pointerValue = g_frame.cursorValue;
    sources.selectedSlot = g_frame.selectedSlot;
    sources.selectedPane = g_frame.selectedPane;
    sources.signalFile = GetLoadedSignalSettings();
    sources.ownScenarios = g_ownScenarioTable;
    return sources;
}

PackedDate GetFrameChartBarDate(int chart, int bar) { return GetChartBarDate(FrameValueSources(), chart, bar); }
