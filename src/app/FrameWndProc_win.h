// The frame's window procedure and the classes of the frame's windows.
#pragma once

#include <windows.h>

// Registers the frame class (icons 107 and 108, menu 241). True when it is
// registered, also by an earlier call.
bool RegisterFrameClasses(HINSTANCE instance);
LRESULT CALLBACK FrameWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
