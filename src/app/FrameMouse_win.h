// The mouse on the main window's charts: hover and pointer shapes, the
// press that selects charts, panes, trend lines and memos and starts their
// drags, every drag step and its end, the idle re-check of the pointer and
// the XOR-drawn cursor marks (declared in CursorMarks_win.h). The
// arithmetic is MouseDrag.h's and ForecastDrag.h's; the window procedure
// (FrameWndProc_win.cpp) calls in here.
#pragma once

#include "app/FrameMouse.h"

#include <windows.h>

#include <cstdint>

// Hover and pointer shape at a client point.
void OnFrameMouseMove(int x, int y);
// The general press hit test (no link, fixed, splitter or margin button):
// keys are the MK_ flags of the message; rightButton for WM_RBUTTONDOWN.
void OnFrameLButtonDown(int x, int y, WPARAM keys, bool rightButton);
// The frame's own buttons of a left press: the splitters (drag modes 8 and
// 9) and a chart's right-margin handle (mode 11). True when one was hit.
bool PressSplitterOrMargin(int x, int y);
// One drag step for a move with the left button down (and mode 0: the
// start of a new line or a forecast candle).
void ContinueDrag(int x, int y, WPARAM keys);
// The drag's end at the release (cancelled false) or because it cannot go
// on (the capture was lost, the pointer left the pane, the button came up
// outside): a new line is then discarded, the rest ends as released.
// keys: the release's own key flags; a new line is kept when Ctrl was down
// at the release, as the release message says, whatever the thread's key
// state has caught up with.
void EndDrag(bool cancelled, WPARAM keys = 0);
// True once after an Alt press gathered a ladder's rungs: the menu key that
// the Alt's release sends is then no request for the menu bar.
bool TakeAltHeldForDrag();
// WM_MOUSEMOVE of the frame: the pane-bound modes keep the point in the
// pane, the hover follows, the drag steps with the button down; a drag
// whose button is no longer down ends.
void OnFrameMouseMoveMessage(WPARAM keys, int x, int y);
// Re-runs the hover at the pointer's position (kept in the pane in the
// pane-bound modes); nothing before the first paint or while hidden.
void RefreshCrosshair();
// A double-click on a level trend line: the position-averaging dialog for
// a rung (buy side first), else the line's value dialog; false when no
// level line lies under the point.
bool EditLineAtPoint(int x, int y);
// The memo pop-up for a memo under the point; false when there is none.
bool ShowMemoContextMenu(int x, int y);
// After a left press (the menus updated): the pane pop-up on the selected
// pane's menu button, or the stock pop-up (prepared for the chart) on the
// selected chart's title when no pane is selected and the point is not on
// the chart's margin handle. False when the point holds neither.
bool TrackPressPopup(int x, int y);

// The chart pointers: the normal one and the one with Ctrl (may be null);
// the arrow while the no-convert key is held.
void SetChartCursors(HCURSOR normal, HCURSOR withCtrl);
void UpdateChartCursor();
// WM_SETCURSOR over the frame's client area: the chart pointer set last.
bool ApplyFrameCursor();
// The no-convert key down and no mouse button down.
bool IsArrowKeyHeld();
// The frame's first WM_PAINT was done.
void NoteFramePainted();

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
