#include "app/FrameLoopHooks.h"

// The main window is the plain frame until its charts, lists and menus are
// built: there is no pointer tracking, no group menu to fill and nothing
// the mouse could drag. (The list-update queue is app/RealtimeQuotes.)
void TrackMouseIdle() {}
void ResetPendingSelections() {}
bool IsMouseDragActive() { return false; }
