#include "app/FrameLoopHooks.h"

#include "app/FrameState.h"

// The main window is the plain frame until its lists and menus are built:
// there is no group menu to fill. The pointer tracking is FrameMouse_win.cpp's,
// the list-update queue app/RealtimeQuotes'.
void ResetPendingSelections() {}
// The chart drags and the stock sheets' drags share the frame's drag mode.
bool IsMouseDragActive() { return g_frame.dragMode != 0; }
