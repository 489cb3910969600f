#include "chart/ValuePanel_win.h"

#include "app/FrameState.h"
#include "chart/SharedGdi_win.h"
#include "chart/TextMeasure_win.h"

// The values of the detail list are not drawn by this build yet: its area
// is an empty framed panel.
void DrawValuePanel(HDC dc)
{
    RECT area = ToRect(g_frame.detailListArea);
    if (IsRectEmpty(&area)) return;
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DrawSunkenFrame(dc, area);
}
