// The seam between the progress window's state (portable) and its display:
// the Windows body shows the dialog, the native body only records what it
// was told, so that the stage and step arithmetic and the flags are tested
// without a window system. Only ProgressWindow.cpp calls these.
#pragma once

#include "platform/Ui.h"

enum class ProgressLine { Upper, Lower };

// Creates the window when none exists (hidden, owned by owner); false when
// it could not be created.
bool ProgressDisplayCreate(WindowRef owner);
// The caption: the string of the id, or the program's title for 0.
void ProgressDisplaySetTitle(int titleStringId);
void ProgressDisplaySetText(ProgressLine line, const char* text);
void ProgressDisplayShowLine(ProgressLine line, bool shown);
void ProgressDisplayShowButton(int id, bool shown);
void ProgressDisplayEnableButton(int id, bool enabled);
// Range 0..kProgressBarEnd, step 1, position 0.
void ProgressDisplayResetBar();
void ProgressDisplaySetPosition(int position);
// Remembers the focus, disables the program's other top-level windows and
// shows the window.
void ProgressDisplayBegin();
// Re-enables the windows, gives the focus back and destroys the window.
// Returns true when the window was the foreground window.
bool ProgressDisplayEnd();
// After the end, when the window was in front: the focus goes to the main
// window's search box when it is shown, otherwise to the owner.
void ProgressDisplayFocusAfterEnd(WindowRef owner);
void ProgressDisplayDisableOwnWindows();
void ProgressDisplayEnableOwnWindows();
// Handles waiting messages (the bounded pump of the message loop).
void ProgressDisplayPump();
