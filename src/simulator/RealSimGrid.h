// The real-simulator grid's portable part: the twelve column titles, the
// cell texts of trade rows, the texts of day rows and the status-bar
// parameter line. The window is RealSimGrid_win.cpp.
#pragma once

#include "simulator/RealSim.h"
#include "simulator/SimSheet.h"
#include "stockdb/NumberFormat.h"

#include <cstddef>
#include <cstdint>

constexpr int kRealColumns = 12;
constexpr int kRealTextColumns = 11;   // a day start's text covers columns 0..10, its buying power stands in 11
constexpr size_t kRealCellTextBytes = 320;
constexpr size_t kRealLineTextBytes = 512;

// Column title (code page 932); column 11 names the buying power of the
// account kind. Columns outside 0..11 give "".
const char* RealSimColumnTitle(int column, bool cashAccount);
// The cell of a trade row (kinds 3 to 6) and its alignment (TradeAlign);
// a column the row's kind does not list, a day row or a row outside the
// buffer stays empty.
int FormatRealSimCell(const SimSheet& sheet, const RealSimBuffer& buffer, int column, int row, char* out, size_t size);
// The text of a day row (start, end, no trade) that spans the row; ""
// for other kinds.
void FormatRealSimDayText(const SimSheet& sheet, const RealSimBuffer& buffer, int row, char* out, size_t size);
// The status-bar line of simulator index (0..9): capital, guide, account,
// fee, priority and period; then, when the buffer holds that simulator's
// run, whether it ended early at the row limit and where the graph's
// series stop.
void FormatRealSimParamLine(const SimSheet& sheet, const RealSimBuffer* buffer, int index, char* out, size_t size);

// The width a column needs for its title and the trade rows' texts as
// measure finds them, with the cell's margins. Widths follow the bytes of
// code page 932 closely, so the longest texts of the column are the ones
// measured.
int32_t RealSimColumnTextWidth(const SimSheet& sheet, const RealSimBuffer& buffer, int column,
                               MeasureTextWidth measure, void* context);
// Every column narrower than its texts widened to them (within the widths a
// column may have); true when any changed.
bool FitRealSimColumns(SimSheet* sheet, const RealSimBuffer& buffer, MeasureTextWidth measure, void* context);
