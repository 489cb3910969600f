// The asset graph of a result sheet (class "ZO2002TSIMHGRAFWINCLASS"): the
// shown simulator's total assets and, for a margin account, its cash, day
// by day, with their extremes marked.
#pragma once

#include <windows.h>

struct RealSimBuffer;
struct SimSheet;

// The colours of the two lines, which their check boxes' texts take too.
constexpr COLORREF kValuationColour = RGB(255, 0, 0);
constexpr COLORREF kCashColour = RGB(0, 0, 255);

bool RegisterAssetGraphClass();
// The sheet's graph window, created hidden.
HWND CreateAssetGraphWindow(HWND sheetWindow);
// Sheet command 33068 while hidden, and a simulator view chosen while the
// shown flag is set: created when missing, kept inside the sheet, shown.
void ShowAssetGraphWindow(HWND sheetWindow);
void RepaintAssetGraph(HWND graphWindow);
// Paints the graph of the buffer into dc over a client area of width by
// height; boxes tell which lines are ticked. The window's paint and the
// benchmark use it.
void DrawAssetGraph(HDC dc, int width, int height, const SimSheet& sheet, const RealSimBuffer& buffer, bool valuation, bool cash,
                    int boxesBottom);
