// What the portable code asks of the menus' state (MenuState_win.cpp;
// without windows there are no menus).
#pragma once

// Refills the group menus of the main window and the stock sheets
//.
void RebuildGroupMenus();
