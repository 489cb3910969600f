// What the start-up and the message loop ask of the main window besides
// its creation: the idle tasks, the group menus and the mouse drag state.
#pragma once

// Idle task: re-runs a drag when a modifier key changed, clears hover and
// cross-hair when the pointer has left.
void TrackMouseIdle();
// Once before the message loop, after the lists were filled: no queued
// list update and no overflow.
void ResetPendingSelections();
// Refills the group menus of the main window and the stock sheets
// (MenuState_win.cpp).
void RebuildGroupMenus();
// True while the mouse drags something in the main window or a sheet (a
// trend line, a column border, a row selection).
bool IsMouseDragActive();
