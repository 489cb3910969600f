// The frame's fonts: the UI, chart-text and line-spacing sizes applied to
// every child, the layout and the bars.
#include "app/FrameFonts_win.h"

#include "app/FrameView.h"
#include "app/FrameWindows_win.h"
#include "app/StockLists_win.h"
#include "app/TimeBackBar_win.h"
#include "chart/SharedGdi_win.h"
#include "stockdb/SettingsImage.h"

#include <commctrl.h>

// The order matters: the controls and the list DC give up the old fonts, the shared objects are
// rebuilt and measured, and only then do the new font, the row heights and the layout go out.
void ApplyFontSizes(int uiSize, int chartTextSize, int lineSpacing, int force)
{
    // A negative size does not count as a change, nor does one equal to the stored setting.
    const bool changes = (uiSize >= 0 && uiSize != g_settings.programFontSize) ||
                         (chartTextSize >= 0 && chartTextSize != g_settings.memoTextSize) ||
                         (lineSpacing >= 0 && lineSpacing != g_settings.memoLineSpacing);
    if (!changes && !force) return;
    if (uiSize >= 0) g_settings.programFontSize = uiSize;
    if (chartTextSize >= 0) g_settings.memoTextSize = static_cast<uint16_t>(chartTextSize);
    if (lineSpacing >= 0) g_settings.memoLineSpacing = static_cast<uint16_t>(lineSpacing);
    FrameWindows& w = g_frameWindows;
    // The children let go of the fonts before they are deleted.
    for (int slot = 0; slot < kChartSlots; ++slot) {
        if (w.groupCombos[slot]) SendMessageW(w.groupCombos[slot], WM_SETFONT, 0, FALSE);
        if (w.stockLists[slot]) SendMessageW(w.stockLists[slot], WM_SETFONT, 0, FALSE);
    }
    // GDI does not delete a font that is still selected into a DC, so a stock font stands in until
    // the new UI font exists.
    if (w.listItemDc) SelectObject(w.listItemDc, GetStockObject(SYSTEM_FONT));
    DestroySearchBox();
    CreateSharedGdiObjects();
    if (w.frame) MeasureSharedFonts(w.frame);
    // The first of two layouts: this one uses the new metrics, the second follows the changed row
    // heights and the refitted time-back bar.
    LayoutFrame();
    if (w.listItemDc) SelectObject(w.listItemDc, g_sharedGdi.uiFont);
    CreateSearchBox();
    const int itemHeight = g_sharedGdi.uiMetrics.tmHeight;
    for (int slot = 0; slot < kChartSlots; ++slot) {
        if (!w.groupCombos[slot] || !w.stockLists[slot]) continue;
        SendMessageW(w.groupCombos[slot], WM_SETFONT, reinterpret_cast<WPARAM>(g_sharedGdi.uiFont), FALSE);
        SendMessageW(w.stockLists[slot], WM_SETFONT, reinterpret_cast<WPARAM>(g_sharedGdi.uiFont), FALSE);
        // Index -1 sets the height of the combo's closed field, index 0 that of its drop-down
        // rows.
        SendMessageW(w.groupCombos[slot], CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), itemHeight);
        SendMessageW(w.groupCombos[slot], CB_SETITEMHEIGHT, 0, itemHeight);
        SendMessageW(w.stockLists[slot], LB_SETITEMHEIGHT, 0, itemHeight);
    }
    FitTimeBackBarToFont();
    LayoutFrame();
    // A status bar works out its own size on WM_SIZE, so zeros suffice; its parts are divided
    // afterwards.
    if (w.statusBar) SendMessageW(w.statusBar, WM_SIZE, 0, 0);
    LayoutStatusBarParts();
    if (w.frame) {
        InvalidateRect(w.frame, nullptr, FALSE);
        UpdateWindow(w.frame);
    }
}
