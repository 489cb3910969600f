// A window's command table: a row per command id or run-time range with
// its handler, the rule of its menu items and its flags, and the lookup.
#pragma once

#include <cstdint>

// What a command's menu items show, as the menu-state rule of its row says.
struct MenuItemState {
    bool enabled;
    bool checked;
};

// The flags of a row of the dispatch table.
enum CommandFlags : uint32_t {
    kCommandWaits = 1u << 0,           // the wait cursor while it runs
    kCommandNotInTimeBack = 1u << 1,   // does nothing while time-back mode is on
    kCommandLong = 1u << 3,            // pumps messages: no second long command meanwhile
};

// One row: the ids first..last (one id, or a run-time range whose offset
// the handler gets), what runs, and the rule of its menu items (null: the
// item stays enabled and unchecked).
struct CommandRow {
    int first;
    int last;
    void (*run)(int id);
    MenuItemState (*state)(int id);
    uint32_t flags;
};

// The row that handles id, or null. Rows may not overlap; the first wins.
const CommandRow* FindCommandRow(const CommandRow* rows, int rowCount, int id);
// True when no id lies in two rows and every row has a handler and
// first <= last.
bool IsCommandTableSound(const CommandRow* rows, int rowCount);
