/*
 * Walks a command table and sets menu items from its state rules, asking the rule once for an id
 * and applying the answer to all its copies.
 */
#include "platform/CommandTable_win.h"

#include "platform/MenuItems_win.h"

void ApplyTableMenuStates(HWND window, HMENU menu, const CommandRow* rows, int rowCount)
{
    if (!menu) return;
    for (int i = 0; i < rowCount; ++i) {
        const CommandRow& row = rows[i];
        if (!row.state) continue;
        for (int id = row.first; id <= row.last; ++id) {
            const MenuItemState state = CommandStateFor(window, row, id);
            SetMenuEnabled(menu, id, state.enabled);
            SetMenuCheck(menu, id, state.checked);
        }
    }
}
