// A command table's rules shown in a menu.
#pragma once

#include "platform/CommandTable.h"

#include <windows.h>

// Each item of every ruled row's ids in the menu and its sub-menus, every
// copy of an id alike, enabled or greyed and checked or cleared as the rule
// gives it for window.
void ApplyTableMenuStates(HWND window, HMENU menu, const CommandRow* rows, int rowCount);
