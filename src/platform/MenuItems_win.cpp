/*
 * Applies a change to each menu item with a given id, descending into submenus, and deletes the
 * tail of a menu.
 */
#include "platform/MenuItems_win.h"

void ApplyToEveryItemOf(HMENU menu, int id, MenuItemAction action, bool on)
{
    if (!menu) return;
    // The count is read once, so an action must not add or remove items.
    for (int position = 0, count = GetMenuItemCount(menu); position < count; ++position) {
        if (HMENU sub = GetSubMenu(menu, position)) ApplyToEveryItemOf(sub, id, action, on);
        else if (GetMenuItemID(menu, position) == static_cast<UINT>(id)) action(menu, static_cast<UINT>(position), on);
    }
}

namespace {

void EnableItemAt(HMENU menu, UINT position, bool on)
{
    // By position, the call reaches exactly this copy of the id.
    EnableMenuItem(menu, position, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
}

void CheckItemAt(HMENU menu, UINT position, bool on)
{
    CheckMenuItem(menu, position, MF_BYPOSITION | (on ? MF_CHECKED : MF_UNCHECKED));
}

}  // namespace

void SetMenuEnabled(HMENU menu, int id, bool on) { ApplyToEveryItemOf(menu, id, EnableItemAt, on); }

void SetMenuCheck(HMENU menu, int id, bool on) { ApplyToEveryItemOf(menu, id, CheckItemAt, on); }

void DeleteMenuItemsFrom(HMENU menu, int position)
{
    if (!menu || position < 0) return;
    // Later items move up after a deletion, so the same position is deleted again: 5 items from
    // position 2 take three rounds.
    for (int count = GetMenuItemCount(menu); count > position; --count) DeleteMenu(menu, static_cast<UINT>(position), MF_BYPOSITION);
}
