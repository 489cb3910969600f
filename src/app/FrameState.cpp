// The main window's one state instance and its state after creation.
#include "app/FrameState.h"

FrameState g_frame;

void ResetFrameState()
{
    FrameState& frame = g_frame;
    frame.hoverSlot = frame.hoverPane = frame.hoverBar = -1;
    frame.cursorSlot = frame.cursorPane = frame.cursorBar = -1;
    frame.cursorMarksShown = 0;
    frame.selectedSlot = 0;
    frame.selectedPane = 0;
    frame.dragMode = 0;
    frame.searchBoxShown = 0;
    frame.patternPopupIndex = 0;
    frame.exiting = false;
}
