// A window's command table: one row per command id or run-time range of
// ids, with what runs, the rule of its menu items and flags its window's
// dispatch reads. The main window, the stock sheets and the result sheets
// each keep one table of these rows; a table of a window that comes in many
// serves every one of them, and its handlers and rules act on
// CommandWindow().
#pragma once

#include "platform/Ui.h"

#include <cstdint>

// What a command's menu items show, as the menu-state rule of its row says.
struct MenuItemState {
    bool enabled;
    bool checked;
};

// One row: the ids first..last (one id, or a run-time range whose offset
// the handler gets), what runs, and the rule of its menu items (null: the
// items keep what they show). The flags mean what the window's dispatch
// makes of them.
struct CommandRow {
    int first;
    int last;
    void (*run)(int id);
    MenuItemState (*state)(int id);
    uint32_t flags;
};

// The row that handles id, or null. Rows may not overlap; the first wins.
const CommandRow* FindCommandRow(const CommandRow* rows, int rowCount, int id);
// How many ids from a row's first are live: a run-time range's count of
// what its table holds, -1 for a row whose every id is live.
using LiveCommandItems = int (*)(const CommandRow& row);
// As FindCommandRow, and null for an id beyond the live ones of its row.
const CommandRow* FindLiveCommandRow(const CommandRow* rows, int rowCount, int id, LiveCommandItems liveItems);
// True when no id lies in two rows and every row has a handler and
// first <= last.
bool IsCommandTableSound(const CommandRow* rows, int rowCount);

// The window whose command runs, or whose menu items take their states from
// the rules; null outside both.
WindowRef CommandWindow();
// The row's handler for id, run as a command of window. A handler that
// pumps messages may see another window's command run meanwhile: it takes
// CommandWindow() before it does, and the window comes back after.
void RunCommandFor(WindowRef window, const CommandRow& row, int id);
// The state the row's rule gives id in window (the row has a rule).
MenuItemState CommandStateFor(WindowRef window, const CommandRow& row, int id);
