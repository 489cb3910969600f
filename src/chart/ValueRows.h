// The values of one bar of one pane as rows of a label, a value and a
// colour: the date, the prices, the pane's indicator lines, the value at
// the pointer and the stock's signals on that bar. The value window and
// the value panel both show them; this is the portable filling, the
// window and the panel are ValueWindow_win.h and ValuePanel_win.h.
#pragma once

#include "chart/ChartLayout.h"
#include "chart/TextMeasure.h"
#include "stockdb/Codes.h"
#include "stockdb/ScreenPattern.h"

#include <cstddef>
#include <cstdint>

struct ScenarioTable;
struct SignalSettings;

constexpr int kValueRowCapacity = 32;      // rows of the one table; further rows are dropped
constexpr int kValueTextBytes = 66;        // a label, a value or the date-box text, with its zero
constexpr int kValueTitleBytes = 100;      // the value window's caption
constexpr int32_t kValueWindowMinWidth = 110;   // the value window is never smaller
constexpr int32_t kValueWindowMinHeight = 60;

struct ValueRow {
    char label[kValueTextBytes];
    char value[kValueTextBytes];
    uint32_t color;   // COLORREF
};

struct ValueRows {
    int32_t count;                       // 0..32
    ValueRow rows[kValueRowCapacity];
    char dateText[kValueTextBytes];      // the panel's date box
    char title[kValueTitleBytes];        // the window's caption: the pane kind's name
    int32_t width, height;               // the window's outer size, set by the window
};
// The one table, rebuilt before every use: filling and drawing never
// interleave (user-interface thread only).
extern ValueRows g_valueRows;

// One chart of the current screen pattern as the rows read it.
struct ValueChart {
    const ChartSlot* slot;
    const ChartView* view;
    bool forecastShown;        // the slot shows forecast candles
    int32_t forecastCount;     // the forecast candles its daily series ends with
};

// What the rows read of the main window: the charts, the pointer and the
// selection, and the two scenario tables (each may be null).
struct ValueSources {
    int32_t chartCount;                          // 0..3
    ValueChart charts[kMaxChartsPerPattern];
    int32_t hoverSlot, hoverPane, hoverBar;      // -1 none
    int32_t pointerValue;                        // yen or shares (kinds 0..2), else hundredths
    int32_t selectedSlot, selectedPane;          // -1 none
    const SignalSettings* signalFile;            // the loaded plug-in signal file
    const ScenarioTable* ownScenarios;           // the user's own scenario table
};

// Rebuilds the rows for a bar of a pane. A negative slot or pane takes the
// selected slot and pane with the chart's last bar. With no usable chart
// or pane (none selected, or an index the pattern no longer has) the rows
// stay empty. forWindow: the date is row 0 and the separator and pointer
// rows follow; otherwise the date goes to the date box.
void FillValueRows(const ValueSources& sources, int slot, int pane, int bar, bool forWindow, ValueRows* rows);

// The date of a chart's bar: inside the series its own, beyond the last
// bar or before the first one stepped by trading days, weeks or months.
// 0 for a chart number the pattern does not have or an empty series.
PackedDate GetChartBarDate(const ValueSources& sources, int chart, int bar);

// The row of a scenario's mark code: the code's text with the scenario's
// name as label; 0 and codes of other signal kinds add none. False when
// the table was full.
bool AddSignalValueRow(ValueRows* rows, int code, const char* label, size_t labelBytes, uint32_t signalKind);

// The rows' content size: the widest label + value + 10, the sum of the
// taller of label and value per row; both + 8. Without the caption.
TextExtent MeasureValueRows(const ValueRows& rows, const TextMeasurer& measurer, ChartFont font);

// The narrowest value panel that shows a common wide row whole: the
// longest average label ("25日平均") beside an eight-digit value with its
// sign, measured as MeasureValueRows does.
int32_t ValuePanelMinimumWidth(const TextMeasurer& measurer, ChartFont font);

// The width the value panel needs: each pane's box is a column of labels
// and one of values, as wide as the box's widest label and widest value
// (never narrower than the common row above) with the gap and edges that
// MeasureValueRows counts, and the date box's text fits. Measured on every
// pane of every chart at its last bar, without the pointer's row: the
// width does not jump while the pointer moves, and an earlier bar's value
// wider than its box shows as "#". A slot of -1 measures every chart,
// another the boxes of that chart only.
int32_t ValuePanelWidth(const ValueSources& sources, int slot, const TextMeasurer& measurer, ChartFont font);

// The value window's position in the main window's client area. Settings
// keep x, y and the two docking flags.
struct ValueWindowPlace {
    int32_t x, y;
    int32_t width, height;
};
// Keeps the window inside the client area (x >= 0, y >= 1, right and
// bottom edges inside; a window larger than the area sits at the left
// and top). Not dragging, a window docked to the right or bottom edge is
// moved onto it. True when the position changed.
bool ClampValueWindowPlace(ValueWindowPlace* place, int32_t clientWidth, int32_t clientHeight, bool dockRight,
                           bool dockBottom, bool dragging);
// The docking flags of a position: on the right edge, on the bottom edge.
void ValueWindowDocking(const ValueWindowPlace& place, int32_t clientWidth, int32_t clientHeight, int32_t* dockRight,
                        int32_t* dockBottom);
