/*
 * Finds the row for a command id by scanning in order, and checks tables.
 */
#include "app/CommandTable.h"

const CommandRow* FindCommandRow(const CommandRow* rows, int rowCount, int id)
{
    for (int i = 0; i < rowCount; ++i)
        if (id >= rows[i].first && id <= rows[i].last) return &rows[i];
    return nullptr;
}

bool IsCommandTableSound(const CommandRow* rows, int rowCount)
{
    for (int i = 0; i < rowCount; ++i) {
        if (!rows[i].run || rows[i].first > rows[i].last) return false;
        // Ranges overlap when each starts no later than the other ends: 10..20 and 20..25 share
        // 20.
        for (int j = i + 1; j < rowCount; ++j)
            if (rows[i].first <= rows[j].last && rows[j].first <= rows[i].last) return false;
    }
    return true;
}
