// The drags on the main window's charts: the press that selects charts,
// panes, trend lines and memos and starts their drags, the frame's
// splitters and margin handles, every drag step and its end. The
// arithmetic is MouseDrag.h's and ForecastDrag.h's.
#pragma once

#include <windows.h>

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
