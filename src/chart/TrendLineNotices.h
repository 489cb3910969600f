// The open notice windows of the watch lines and the line each one tells
// about. A notice remembers its line by index and by what the line is (stock,
// ends, pane, period): a deletion moves the index along, and whatever else
// changed the table (an undo, a reload) is caught when the notice looks its
// line up again, so that a notice never acts on another line.
#pragma once

#include "analysis/TrendLineTable.h"
#include "platform/Ui.h"

#include <cstdint>

constexpr int kMaxOpenNotices = 300;

struct NoticeLine {
    int32_t lineIndex;           // -1 once the line is gone
    PackedStockCode code;
    PackedDate date1, date2;
    int32_t value1, value2;
    int32_t paneKind, period;
};

struct OpenNotice {
    WindowRef window;
    NoticeLine* line;            // owned by the notice window
};

struct NoticeList {
    int32_t count;
    OpenNotice notices[kMaxOpenNotices];
    int32_t left, top;           // where the next notice opens; 0/0 until the first one
};
extern NoticeList g_noticeList;

NoticeLine MakeNoticeLine(const TrendLineTable& table, int32_t lineIndex);
// The line's index in the table as it is now: the same index while the line
// there is still the one the notice was made for, else the first line that
// is, else -1 (and the notice lets go of it for good).
int32_t ResolveNoticeLine(const TrendLineTable* table, NoticeLine* line);

// False when the list is full: the window then opens unlisted.
bool AddOpenNotice(WindowRef window, NoticeLine* line);
void RemoveOpenNotice(WindowRef window);
// The listed notice of a line, or null.
WindowRef FindNoticeOfLine(const TrendLineTable* table, int32_t lineIndex);
// After a removal: newIndex[old] is each line's new index, -1 when removed.
void MoveNoticeLines(const int32_t* newIndex, int32_t entries);
// After the table was put back as it was before a removal: every notice
// whose line was removed finds it again (the first line that is it).
void FindRemovedNoticeLinesAgain(const TrendLineTable* table);
void ResetNoticeList();
