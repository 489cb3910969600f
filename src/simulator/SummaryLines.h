// The summary of a result sheet: a store of at most 64 labelled lines, the
// line functions that format each figure, the two builders (all trades and
// the shown real simulator) and the clipboard text. The window that shows
// the lines is SummaryWindow_win.cpp.
//
// Every figure that is not finite (an average over no trades, a growth
// over a start capital of 0, a damaged file) reads " - ", never "nan" or an
// integer made from a NaN.
#pragma once

#include "simulator/SimSheet.h"
#include "stockdb/Codes.h"

#include <cstddef>
#include <cstdint>

struct RealSimBuffer;

constexpr int kSummaryMaxLines = 64;
constexpr size_t kSummaryTextBytes = 256;
constexpr size_t kSummaryTitleBytes = 64;

struct SummaryLine {
    uint32_t reserved0;
    char label[kSummaryTextBytes];
    uint32_t reserved1;
    char value[kSummaryTextBytes];
};

struct SummaryLines {
    SummaryLine lines[kSummaryMaxLines];
    int32_t count;
};

// Empties the store.
void BeginSummaryLines(SummaryLines* lines);

// The line functions; a line beyond the 64th is dropped. Texts longer than
// a field are cut at a character boundary of code page 932.
void AddSummaryLine(SummaryLines* lines, const char* label, const char* value);
// The number rounded and grouped: "1,235".
void AddSummaryCount(SummaryLines* lines, const char* label, double value);
// Grouped, then "円".
void AddSummaryYen(SummaryLines* lines, const char* label, double value);
// "+" when not negative, grouped, "円".
void AddSummarySignedYen(SummaryLines* lines, const char* label, double value);
// "2025/03/04".
void AddSummaryDate(SummaryLines* lines, const char* label, PackedDate date);
// "%.2f%%" and "%.4f%%".
void AddSummaryPercent(SummaryLines* lines, const char* label, double value);
void AddSummaryPercent4(SummaryLines* lines, const char* label, double value);
// "%.2f日".
void AddSummaryDays(SummaryLines* lines, const char* label, double value);
// A blank separator line.
void AddSummaryBlank(SummaryLines* lines);

// The all-trades summary of the sheet; its caption goes to title.
void FillAllTradesSummary(SummaryLines* lines, const SimSheet& sheet, char* title, size_t titleSize);
// The summary of the simulator (1..10) whose run the buffer holds.
void FillRealSimSummary(SummaryLines* lines, const SimSheet& sheet, const RealSimBuffer& buffer, int number,
                        char* title, size_t titleSize);

// "label TAB value CR LF" for every line, then a zero byte. Returns the
// bytes needed (with the zero); writes only when room holds them all.
size_t FormatSummaryClipboardText(const SummaryLines& lines, char* out, size_t room);

// The placement of a floating child (summary or asset graph) inside the
// sheet's client area of width by height.
struct FloatingPlacement {
    int32_t* rect;        // x, y, width, height
    int32_t* dock;        // keeps to the right edge, to the bottom edge
};
// Held inside the area: x >= 0, y >= 1, within the right and bottom edges;
// unless for a drag, a docked window is put against its edge; a window
// wider or higher than the area shrinks. True when anything changed.
bool ClampFloatingPlacement(FloatingPlacement placement, int width, int height, bool forDrag);
// The dock flags from where the window stands.
void UpdateFloatingDock(FloatingPlacement placement, int width, int height);
