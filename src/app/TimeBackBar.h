// The time-back bar (child 450 of the frame: the day's label, a scroll bar
// over the trading days and the recalculation button) and the menus that
// follow the mode. The Windows body is the window; the native body keeps a
// record of what it would show, for the tests.
#pragma once

#include <cstddef>
#include <cstdint>

// Makes the bar if needed, keeps it inside the frame, shows it at its stored
// place with the scroll bar, label and button of the present day.
void ShowTimeBackBar();
void HideTimeBackBar();
// The label, the scroll position and the button after a step.
void RefreshTimeBackBar();
// The menus' state and the frame's layout after the mode changed.
void OnTimeBackModeChanged();

// The indicators of the stocks are not those of the chosen day.
bool IsTimeBackRecalculationDue();
// "%d年 %d月 %d日" of the chosen day ("" without one).
void FormatTimeBackDateLabel(char* out, size_t size);

