#include "app/FrameLoopHooks.h"

#include "app/FrameState.h"
#include "app/RealtimeQuotes.h"

// The pointer tracking is FrameMouse_win.cpp's, the list-update queue
// app/RealtimeQuotes'. The lists were filled whole just before the loop
// starts: nothing queued until then is left to redo.
void ResetPendingSelections()
{
    g_listUpdateQueue.count = 0;
    g_listUpdateQueue.overflow = 0;
}
// The chart drags and the stock sheets' drags share the frame's drag mode.
bool IsMouseDragActive() { return g_frame.dragMode != 0; }
