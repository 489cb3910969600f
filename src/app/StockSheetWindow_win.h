// The stock sheet windows: each shows one StockSheet as a grid with a
// header row, the code and name columns fixed at the left and the value
// columns scrolled in pixels, rows scrolled one at a time; selection by
// mouse and keys, column widths dragged, an in-cell box that finds a row
// by code or name, dropped files and double-clicks to the main window's
// chart. The window procedure (StockSheetWindow_win.cpp) sits over the
// sheets' commands, which open the windows and run their menus
// (StockSheetCommands_win.h), and over the windows' state and list
// (SheetWindowState_win.h); this header gathers what a caller of the
// sheets uses.
#pragma once

#include "app/SheetWindowState_win.h"
#include "app/StockSheetCommands_win.h"
#include "app/StockSheetWindow.h"
