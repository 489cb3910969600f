// The value window: a small captioned child of the main window that lists
// the values of the bar under the pointer, dragged around inside the main
// window's client area and docked to its right and bottom edges; and the
// two switches between it and the value panel. The rows are ValueRows.h's.
#pragma once

#include "chart/ValueRows.h"

#include <windows.h>

// What the window needs of the main window, set by the program at
// start-up (the main window lies in a higher layer).
struct ValueWindowHooks {
    HWND (*mainWindow)();          // null while there is none
    ValueSources (*sources)();     // the charts, the pointer and the selection
    void (*menusChanged)();        // the menus follow the two options
    void (*layoutChanged)();       // the main window lays itself out again (the panel's column)
    void (*setCursor)(int id);     // cursor resource 236 or 237 over the window
    bool (*mainWindowClosing)();   // the main window is being destroyed
    void (*noteInput)();           // user input: the main window's last-input tick
};
void SetValueWindowHooks(const ValueWindowHooks& hooks);

// Registers the class (its name is string 158); true when registered, also
// by an earlier call.
bool RegisterValueWindowClass(HINSTANCE instance, const wchar_t* className);
// At the main window's creation: makes the window, shown when the option
// is set.
void CreateValueWindow();
// Fills the rows for the hover bar, sizes, places and shows the window at
// once (made anew when it was closed); the option becomes 1.
void ShowValueWindow();
// Command 32817: hides a visible window (option 0); otherwise switches the
// panel off and shows the window.
void ToggleValueWindow();
// Command 32888: flips the panel; a shown window is hidden when the panel
// comes on. The main window is laid out and painted at once.
void ToggleValuePanel();
// After the main window changed its size: the window kept inside it and
// on the edges it is docked to.
void PlaceValueWindow(bool dragging);
// The window, or null.
HWND ValueWindowHandle();
// True while a drag of the window is under way.
bool IsValueWindowDragging();
