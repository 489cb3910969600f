// What the start-up and the message loop ask of the main window besides
// its creation: the idle tasks, the group menus and the mouse drag state.
#pragma once

#include "app/FrameMouse.h"
#include "app/MenuState.h"

// Once before the message loop, after the lists were filled: no queued
// list update and no overflow.
void ResetPendingSelections();
// True while the mouse drags something in the main window or a sheet (a
// trend line, a column border, a row selection).
bool IsMouseDragActive();
