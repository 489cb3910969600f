/*
 * Gives the code that applies settings packages its way back to the frame.
 * InstallSettingsApplyHooks registers functions that show the settings image, rebuild the groups,
 * redraw the charts and lay out the frame. They work from g_settings and the current chart slots,
 * so new values must be there before a hook is called.
 */
#include "app/SettingsPackageCommand_win.h"

#include "app/ChartLinks.h"
#include "app/ChartSlots.h"
#include "app/DialogChecks.h"
#include "app/FrameFonts_win.h"
#include "app/FrameView.h"
#include "app/FrameWindows_win.h"
#include "app/MenuState_win.h"
#include "app/PatternCommands.h"
#include "app/Recalculation.h"
#include "app/StockLists_win.h"
#include "online/SettingsApply.h"
#include "online/SettingsPackages_win.h"
#include "stockdb/Codes.h"
#include "stockdb/SettingsImage.h"

namespace {

// Both ends of the range count as inside. The fallback is returned unchecked.
int32_t WithinRange(int32_t value, const FontSizeRange& range, int32_t fallback)
{
    return value >= range.min && value <= range.max ? value : fallback;
}

// Pattern 0 with the main index in the top chart, and the image's fonts;
// a size the font dialog could not set falls back to its default.
void ShowSettingsImage()
{
    SwitchScreenPattern(0, 1);
    SetChartStock(0, kReferenceIndexCode);
    SelectStockInListWindows(0, kReferenceIndexCode);
    const int32_t uiSize = WithinRange(g_settings.programFontSize, kFontSizeRanges[0], kDefaultProgramFontSize);
    // The memo text falls back to the program size just settled, so that one must be worked out
    // first.
    const int32_t textSize = WithinRange(g_settings.memoTextSize, kFontSizeRanges[1], uiSize);
    const int32_t spacing = WithinRange(g_settings.memoLineSpacing, kFontSizeRanges[2], 0);
    ApplyFontSizes(uiSize, textSize, spacing, 1);
}

void ShowGroups()
{
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    RebuildGroupMenus();
    const int shown = CurrentChartCount();
    // Hidden slots get their group combo filled too, but member lists are filled for the shown
    // charts alone. A slot's windows may be missing.
    for (int slot = 0; slot < kChartSlots; ++slot) {
        if (g_frameWindows.groupCombos[slot]) FillGroupNameCombo(g_frameWindows.groupCombos[slot], CurrentSlot(slot).group);
        if (slot < shown && g_frameWindows.stockLists[slot])
            FillGroupMemberList(CurrentSlot(slot).group, g_frameWindows.stockLists[slot], CurrentSlot(slot).code);
    }
    // Comes before the redraw so that the charts show recalculated values; they are redrawn even
    // if it was cancelled.
    RecalculateAllAndReextract();
    RedrawAllCharts();
    SetCursor(previous);
}

void RefreshFrame()
{
    // The layout comes first, so the repaint forced below uses the new positions.
    LayoutFrame();
    if (g_frameWindows.frame) {
        InvalidateRect(g_frameWindows.frame, nullptr, TRUE);
        UpdateWindow(g_frameWindows.frame);
    }
    UpdateMenus();
}

}  // namespace

void DownloadSettingsPackagesCommand(int) { OpenSettingsDownloadWindow(); }

void InstallSettingsApplyHooks()
{
    SettingsApplyHooks hooks = {};
    hooks.showSettingsImage = ShowSettingsImage;
    hooks.showGroups = ShowGroups;
    hooks.redrawAllCharts = RedrawAllCharts;
    hooks.refreshFrame = RefreshFrame;
    SetSettingsApplyHooks(hooks);
}
