#include "app/FrameLoopHooks.h"

// The main window is the plain frame until its charts, lists and menus are
// built: there is no pointer tracking, no list to update, no group menu to
// fill and nothing the mouse could drag.
void TrackMouseIdle() {}
void DrainListUpdateQueueIdle() {}
void ResetPendingSelections() {}
bool IsMouseDragActive() { return false; }
