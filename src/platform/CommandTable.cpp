/*
 * Finds the row of a command id by a linear search over id ranges and calls its handler or state
 * rule with the command window set. That window is one shared variable, set for the length of the
 * call by a scope object, so the callbacks learn their window without a parameter. Calls may nest,
 * and each scope puts back what it found.
 */
#include "platform/CommandTable.h"

namespace {

WindowRef s_commandWindow = nullptr;

// Names window as the command window until it ends; the enclosing one then
// comes back.
class CommandWindowScope {
public:
    explicit CommandWindowScope(WindowRef window) : previous_(s_commandWindow) { s_commandWindow = window; }
    ~CommandWindowScope() { s_commandWindow = previous_; }
    CommandWindowScope(const CommandWindowScope&) = delete;
    CommandWindowScope& operator=(const CommandWindowScope&) = delete;

private:
    WindowRef previous_;
};

}  // namespace

const CommandRow* FindCommandRow(const CommandRow* rows, int rowCount, int id)
{
    for (int i = 0; i < rowCount; ++i)
        if (id >= rows[i].first && id <= rows[i].last) return &rows[i];
    return nullptr;
}

const CommandRow* FindLiveCommandRow(const CommandRow* rows, int rowCount, int id, LiveCommandItems liveItems)
{
    const CommandRow* row = FindCommandRow(rows, rowCount, id);
    if (!row) return nullptr;
    const int live = liveItems(*row);
    // A negative count lets the whole row through. With first 100 and live 3, ids 100 to 102 give
    // the row and 103 gives null.
    return live >= 0 && id - row->first >= live ? nullptr : row;
}

bool IsCommandTableSound(const CommandRow* rows, int rowCount)
{
    for (int i = 0; i < rowCount; ++i) {
        if (!rows[i].run || rows[i].first > rows[i].last) return false;
        // Two ranges overlap when each starts no later than the other ends: 10..20 and 20..25
        // share id 20.
        for (int j = i + 1; j < rowCount; ++j)
            if (rows[i].first <= rows[j].last && rows[j].first <= rows[i].last) return false;
    }
    return true;
}

WindowRef CommandWindow() { return s_commandWindow; }

void RunCommandFor(WindowRef window, const CommandRow& row, int id)
{
    CommandWindowScope scope(window);
    row.run(id);
}

MenuItemState CommandStateFor(WindowRef window, const CommandRow& row, int id)
{
    CommandWindowScope scope(window);
    return row.state(id);
}
