// What the portable code asks of the mouse on the main window's charts
// (FrameMouse_win.cpp; without windows there is no pointer).
#pragma once

// Idle task: re-runs a drag when a modifier key changed, clears hover and
// cross-hair when the pointer has left.
void TrackMouseIdle();
