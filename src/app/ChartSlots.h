// The charts of the current screen pattern as the main window holds them:
// one chart view per chart slot (and the main context beside them), each
// slot's forecast candles and the loading of a slot's stock. The links
// between the charts are in ChartLinks.h, the frame's layout and redrawing
// in FrameView.h; what must reach the windows goes through FrameDisplay.h.
#pragma once

#include "app/AppLimits.h"
#include "app/FrameState.h"
#include "chart/ChartLayout.h"
#include "stockdb/Codes.h"
#include "stockdb/ScreenPattern.h"

#include <cstdint>

// --- Contexts and the current pattern ---------------------------------------

// The three slot contexts, then the main context that RefreshOneStock uses;
// false when a buffer could not be allocated (none is then held).
bool AllocChartSlotContexts();
void FreeChartSlotContexts();
// Slot 0..2; null for any other index.
ChartView* SlotView(int slot);
// The slot whose context it is, -1 for any other context.
int SlotOfView(const ChartView* ctx);
// Whether the chart slot showing the view shows forecast bars; never for a
// view that belongs to no chart slot (a picture copy).
bool SlotShowsForecastBars(const ChartView& ctx);

ScreenPattern& CurrentScreenPattern();
// The current pattern's chart count within 1..3.
int CurrentChartCount();
ChartSlot& CurrentSlot(int slot);
bool IsShownSlot(int slot);

// --- Forecast candles ---------------------------------------------------------

// Forecast candles are daily bars appended after the last real bar of a
// chart's series, to try out a price; never written to a price file.
enum ForecastMode : int32_t {
    kForecastNone = 0,
    kForecastPlacing = 1,   // a drag places one
    kForecastShown = 2,     // they stand at the end of the daily series
    kForecastCarried = 3,   // the first one is carried over a time-back step
};
struct ForecastState {
    int32_t forecastMode;
    int32_t forecastCount;   // bars at the end of the adjusted daily series that are forecast candles
    int32_t forecastLast;    // index of the candle added last
};
extern ForecastState g_forecast[kChartSlots];

// --- Loading ------------------------------------------------------------------

// Reloads one chart of the current pattern: its daily series (an unknown
// code becomes the main index), the forecast candles kept unless discarded,
// split adjustment when it is shown, weekly and monthly series, indicators,
// and a scroll position of -1 resolved to the newest bar.
void LoadChartSlot(int slot, int discardForecast);
void LoadAllChartSlots();
// The scroll position that shows the newest bar with the right margin:
// the bars of the slot's period plus rightMargin / barPitch; 0 while the
// chart has no layout (barPitch 0).
int32_t GetChartScrollRange(int slot);

