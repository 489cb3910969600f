// The mouse on the main window's charts as the window procedure
// (FrameWndProc_win.cpp) sees it: the move message, the double-click's
// line dialog, the press pop-ups and the idle re-check of the pointer,
// over the hover (FrameHover_win.h), the drags (FrameDrags_win.h), the
// drag's memory (FrameDragState_win.h) and the pointer shapes
// (FramePointer_win.h). The XOR-drawn cursor marks are CursorMarks_win.h's.
#pragma once

#include "app/FrameDragState_win.h"
#include "app/FrameDrags_win.h"
#include "app/FrameHover_win.h"
#include "app/FrameMouse.h"
#include "app/FramePointer_win.h"

#include <windows.h>

// WM_MOUSEMOVE of the frame: the pane-bound modes keep the point in the
// pane, the hover follows, the drag steps with the button down; a drag
// whose button is no longer down ends.
void OnFrameMouseMoveMessage(WPARAM keys, int x, int y);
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
