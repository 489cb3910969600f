#include "chart/ValuePanel_win.h"

#include "chart/SharedGdi_win.h"
#include "chart/TextMeasure_win.h"

// The values of the detail list are not drawn by this build yet: its area
// is an empty framed panel.
void DrawValuePanel(HDC dc, const ChartRect& panel)
{
    RECT area = ToRect(panel);
    if (IsRectEmpty(&area)) return;
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DrawSunkenFrame(dc, area);
}
