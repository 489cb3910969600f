/*
 * Ties each listed notice window to its line by an index and a copy of the fields that identify
 * the line. The live entries are the first count ones of a fixed array, in no lasting order.
 * Removals pass through MoveNoticeLines and a table put back through FindRemovedNoticeLinesAgain,
 * while ResolveNoticeLine checks an index before use and rewrites a stale one. The entries point
 * into memory the notice windows own, so a window must leave the list before that memory is freed.
 */
#include "chart/TrendLineNotices.h"

#include <algorithm>

NoticeList g_noticeList = {};

namespace {

// Rungs, selection and pen are not compared, so changing them keeps the notice on its line,
// whereas moving an end makes it another line.
bool IsSameLine(const NoticeLine& line, const TrendLineRecord& record)
{
    return record.code == line.code && record.date1 == line.date1 && record.date2 == line.date2 &&
           record.value1 == line.value1 && record.value2 == line.value2 && record.paneKind == line.paneKind &&
           record.period == line.period;
}

int32_t LiveCount(const TrendLineTable& table) { return std::clamp(table.count, 0, kMaxTrendLines); }

}  // namespace

NoticeLine MakeNoticeLine(const TrendLineTable& table, int32_t lineIndex)
{
    NoticeLine line = {};
    line.lineIndex = -1;
    if (lineIndex < 0 || lineIndex >= LiveCount(table)) return line;
    const TrendLineRecord& record = table.records[lineIndex];
    line = NoticeLine{lineIndex, record.code, record.date1, record.date2, record.value1, record.value2,
                      record.paneKind, record.period};
    return line;
}

int32_t ResolveNoticeLine(const TrendLineTable* table, NoticeLine* line)
{
    if (!table || line->lineIndex < 0) return line->lineIndex = -1;
    const int32_t count = LiveCount(*table);
    // The remembered index is tried first, because among identical lines the search below would
    // return the first twin instead.
    if (line->lineIndex < count && IsSameLine(*line, table->records[line->lineIndex])) return line->lineIndex;
    line->lineIndex = -1;
    for (int32_t i = 0; i < count; ++i)
        if (IsSameLine(*line, table->records[i])) return line->lineIndex = i;
    return -1;
}

bool AddOpenNotice(WindowRef window, NoticeLine* line)
{
    if (g_noticeList.count >= kMaxOpenNotices) return false;
    g_noticeList.notices[g_noticeList.count++] = OpenNotice{window, line};
    return true;
}

void RemoveOpenNotice(WindowRef window)
{
    for (int32_t k = 0; k < g_noticeList.count; ++k) {
        if (g_noticeList.notices[k].window != window) continue;
        // The last entry takes the place of the closed one.
        g_noticeList.notices[k] = g_noticeList.notices[--g_noticeList.count];
        return;
    }
}

WindowRef FindNoticeOfLine(const TrendLineTable* table, int32_t lineIndex)
{
    if (lineIndex < 0) return nullptr;
    for (int32_t k = 0; k < g_noticeList.count; ++k) {
        const OpenNotice& notice = g_noticeList.notices[k];
        // Resolving may also correct the index kept in the notice.
        if (ResolveNoticeLine(table, notice.line) == lineIndex) return notice.window;
    }
    return nullptr;
}

void MoveNoticeLines(const int32_t* newIndex, int32_t entries)
{
    for (int32_t k = 0; k < g_noticeList.count; ++k) {
        NoticeLine* line = g_noticeList.notices[k].line;
        // An index past the map has no new place, so the notice lets go of its line.
        if (line->lineIndex >= 0) line->lineIndex = line->lineIndex < entries ? newIndex[line->lineIndex] : -1;
    }
}

void FindRemovedNoticeLinesAgain(const TrendLineTable* table)
{
    if (!table) return;
    const int32_t count = LiveCount(*table);
    for (int32_t k = 0; k < g_noticeList.count; ++k) {
        NoticeLine* line = g_noticeList.notices[k].line;
        if (line->lineIndex >= 0) continue;
        for (int32_t i = 0; i < count && line->lineIndex < 0; ++i)
            if (IsSameLine(*line, table->records[i])) line->lineIndex = i;
    }
}

void ResetNoticeList() { g_noticeList = NoticeList{}; }
