// The main window (the frame): its class, creation with every child and
// showing it; and what the start-up, the message loop and the exit need of
// it: the single-instance search by its class, the close that asks the
// stock sheets first, and the placement kept in the settings. The window
// handles and what the commands refresh are FrameWindows_win.h's, the
// layout and the charts FrameView.cpp's and ChartSlots.h's, the window
// procedure FrameWndProc_win.cpp's.
#pragma once

#include "app/FrameWindows_win.h"

#include <windows.h>

// Creates the frame hidden with its children, menus and toolbar, its chart
// slots loaded, and makes it the main window. False (after telling the
// user what could not be made) when any of them failed: nothing is left.
bool CreateFrameWindow();
// Shows the frame: with the show command on a first start or when the
// settings hold no usable placement, else at the stored placement (a
// minimised one comes back normal); then paints it at once.
void ShowFrameWindow(int showCommand);

// After a quit whose closing was cancelled: when no main window is left,
// a new one is made and shown, so that the program never runs on without a
// window.
void EnsureFrameWindow(int showCommand);
// A failed start: destroys the frame (if any) without leaving a quit
// message behind for the caller.
void DiscardFrameWindow();
// WM_DESTROY: the contexts freed, the shared drawing objects deleted, the
// placement kept (not for a discarded frame), the quit posted.
void DestroyFrameState(HWND window);

// Tests: the part of the frame's creation (counted from 1) that is made to
// fail; 0 for none. The product never sets it.
extern int g_frameCreationFaultAt;
