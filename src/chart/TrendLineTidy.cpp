/*
 * Brackets a series of deletions on the live table so that they can be taken back.
 * BeginTrendLineTidy must come first; TidyDeleteOldest may then run any number of times and adds
 * up its removals, and Finish or Cancel ends the session and frees the copy.
 */
#include "chart/TrendLineTidy.h"

#include "chart/TrendLineCommands.h"
#include "chart/TrendLineNotices.h"
#include "chart/TrendLines.h"

#include <algorithm>
#include <new>

namespace {

void DropBackup(TrendLineTidySession* session)
{
    delete session->backup;
    session->backup = nullptr;
}

}  // namespace

void BeginTrendLineTidy(TrendLineTidySession* session)
{
    session->deleted = 0;
    session->backup = g_trendLines ? new (std::nothrow) TrendLineTable(*g_trendLines) : nullptr;
}

int32_t TidyDeleteOldest(TrendLineTidySession* session, int32_t n)
{
    if (!g_trendLines || n < 1) return 0;
    const int32_t before = std::clamp(g_trendLines->count, 0, kMaxTrendLines);
    DeleteOldestTrendLines(n);
    // The deletion returns nothing, so the number comes from the drop in count; asking for 50 of
    // 30 lines gives 30.
    const int32_t removed = before - g_trendLines->count;
    // Deleting every line empties the table without the save the partial
    // deletion makes: the file must not keep lines the user sees gone.
    if (n >= before && removed > 0) SaveTrendLines();
    session->deleted += removed;
    return removed;
}

bool FinishTrendLineTidy(TrendLineTidySession* session)
{
    DropBackup(session);
    return session->deleted > 0;
}

bool CancelTrendLineTidy(TrendLineTidySession* session)
{
    const bool hadDeleted = session->deleted > 0;
    if (session->backup && g_trendLines) {
        *g_trendLines = *session->backup;
        if (hadDeleted) {
            // An undo of another kind is left alone.
            if (CurrentUndoKind() == UndoKind::TrendLines) SetUndoKind(UndoKind::Nothing);
            SaveTrendLines();
            // Runs after the table is back, since it searches the restored records.
            FindRemovedNoticeLinesAgain(g_trendLines);
        }
    }
    DropBackup(session);
    return hadDeleted;
}
