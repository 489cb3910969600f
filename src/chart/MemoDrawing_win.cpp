#include "chart/MemoDrawing_win.h"

// The memo table is not kept by this build yet (Memos.cpp reads no
// memo.dat): there are no memos to draw.
void DrawMemos(HDC, const ChartSlot&, const ChartView&, int, int32_t, int32_t) {}
