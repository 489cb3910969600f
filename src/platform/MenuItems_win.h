// Menu items by command id wherever they stand: a command that appears in
// two menus (or twice in one) shows one state, enabled, greyed or checked,
// in every copy.
#pragma once

#include <windows.h>

// The action on every item of the id in the menu and its submenus, by
// position.
using MenuItemAction = void (*)(HMENU menu, UINT position, bool on);
void ApplyToEveryItemOf(HMENU menu, int id, MenuItemAction action, bool on);
// Enables or greys, checks or clears every item of the id; nothing when the
// menu has none.
void SetMenuEnabled(HMENU menu, int id, bool on);
void SetMenuCheck(HMENU menu, int id, bool on);
// Deletes the items from position on, by position.
void DeleteMenuItemsFrom(HMENU menu, int position);
