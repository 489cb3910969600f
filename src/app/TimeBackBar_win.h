// What the frame's own code calls of the time-back bar.
#pragma once

#include <windows.h>

// With the frame's classes: the bar's class (string 1115).
bool RegisterTimeBackBarClass(HINSTANCE instance);
// With the frame's children: the bar made hidden, its scroll bar set when
// there are trading days, shown when the mode is on.
void CreateTimeBackBar();
// The frame was resized: a bar that left the client area, or a docked one,
// is moved back to its edge.
void PlaceTimeBackBar(bool keepDock);
// The shared fonts were made again: the bar and its children take them and
// the bar's height follows the font's.
void FitTimeBackBarToFont();
// The bar (null before it is made and after it is closed).
HWND TimeBackBarWindow();

// What the bar's controls ask of the time-back mode: a scroll step (true
// when the day changed), the recalculation button, and the bar's close.
// Installed with the frame, before the bar is made.
struct TimeBackBarActions {
    bool (*scroll)(int code, int trackPosition);
    void (*recalculate)();
    void (*closed)(bool frameClosing);
};
void SetTimeBackBarActions(const TimeBackBarActions& actions);
