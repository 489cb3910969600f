// Windows known by their class name: a window class is how the program
// tells its own kinds of top-level window apart, on the thread that made
// them.
#pragma once

#include <windows.h>

// Whether the window is one of the class; false for none.
bool IsWindowOfClass(HWND window, const wchar_t* className);
// The top-level windows of the class on this thread, at most room of them,
// in the system's order; the count written.
int ListThreadWindowsOfClass(const wchar_t* className, HWND* out, int room);
