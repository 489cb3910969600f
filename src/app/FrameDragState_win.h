// What a drag on the main window's charts remembers of its press, the
// drag mode it announces, and the small questions the hover, the drags and
// the idle check share: live lines and memos, a pane's kind, windows over
// the frame, the cursor bar cleared, the point kept in the dragged pane.
#pragma once

#include "app/ForecastDrag.h"
#include "app/MouseDrag.h"
#include "chart/ChartView.h"
#include "chart/Memos.h"
#include "chart/TrendLines.h"

#include <windows.h>

#include <cstdint>

// Everything a drag remembers of its press. Lines and memos are held by
// index: a dialog run inside the press may delete lines, and the memo
// block may move when it grows.
struct MouseDragMemory {
    int32_t pressX, pressY;
    int32_t pressBar, pressValue;       // under the press point
    int32_t dragSlot, dragPane;         // where the drag runs
    int32_t dragLine;                   // -1 none
    TrendLineRecord lineAtPress;
    int32_t lineBar1, lineBar2;
    MovedLines moved;                   // the other selected lines that move with it
    bool altGroupMove;
    MovedLines rungs;                   // with Alt, the other rungs of its side
    int32_t dragMemo;                   // -1 none
    int32_t memoPart;
    MemoRecord memoAtPress;
    int32_t memoAnchorBar;
    int32_t marginSlot, marginPressX, marginAtPress;
    ForecastDrag forecast;
    bool pressedInFrame;                // a left press in the frame that is not released yet
    bool lastShift;
    bool painted;
    bool ending;
};
extern MouseDragMemory g_mouseDrag;

// Alt held a ladder's rungs together for a press: its release must not open
// the menu bar. Cleared when the menu key is swallowed, or at idle once Alt
// is up without it.
extern bool g_altHeldForDrag;

// The frame's drag mode, and the trend line drawing's view of it.
void SetMouseDragMode(int32_t mode);
bool IsLiveTrendLine(int32_t index);
bool IsLiveMemo(int32_t index);
// The pane's kind, candles for one out of range.
int MousePaneKindAt(int slot, int pane);
// A visible window's area in the frame's client coordinates.
bool WindowAreaInFrame(HWND window, bool clientOnly, ChartRect* out);
bool IsPointOverWindow(HWND window, int x, int y);
// No hovered chart and no cursor bar.
void ClearCursorBar();
void EraseCursorMarksForDrag();
// The point kept inside the selected pane's plot (modes 5..7).
void ClampIntoSelectedPane(int* x, int* y);
// The chart's right-margin handle, empty for an unusable chart.
ChartRect RightMarginHandleOf(int slot);

// The frame's first WM_PAINT was done.
void NoteFramePainted();
// True once after an Alt press gathered a ladder's rungs: the menu key that
// the Alt's release sends is then no request for the menu bar.
bool TakeAltHeldForDrag();

// What a drag is doing, for the tests.
struct MouseDragView {
    int32_t dragMode;
    int32_t dragLine;
    int32_t dragMemo;
    int32_t memoPart;
    int32_t movedLines;      // tracked selected lines besides the pressed one
    bool altGroupMove;
    int32_t movedRungs;      // with Alt, the other rungs of the pressed rung's side
    bool newLineMode;
};
MouseDragView CurrentMouseDrag();
