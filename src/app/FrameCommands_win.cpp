#include "app/FrameCommands_win.h"

#include "app/ChartSlots.h"
#include "app/FrameCommands.h"
#include "app/FrameWindowTexts.h"
#include "app/Frame_win.h"
#include "app/MemoCommands_win.h"
#include "app/PatternCommands.h"
#include "app/ScreenPatternFile_win.h"
#include "app/StockLists_win.h"
#include "app/TimeBackMode.h"
#include "chart/ValueWindow_win.h"
#include "platform/Cp932_win.h"
#include "stockdb/SettingsImage.h"

#include <cstdio>

namespace {

struct WindowSize {
    int command;
    int width;
    int height;
};
constexpr WindowSize kWindowSizes[] = {
    {kCommandSize1600, 1920, 1080}, {kCommandSize1024, 1600, 1200}, {kCommandSize800, 1280, 720}};

struct DisplaySwitch {
    int command;
    void (*toggle)();
};
constexpr DisplaySwitch kDisplaySwitches[] = {
    {kCommandGroupList, ToggleGroupList},         {kCommandGuideLines, ToggleGuideLines},
    {kCommandSplitAdjusted, ToggleSplitAdjusted}, {kCommandWeekSeparators, ToggleWeekSeparators},
    {kCommandTickGrid, ToggleTickGrid},           {kCommandFullLineRange, ToggleFullLineRange},
    {kCommandShortNames, ToggleShortNames},       {kCommandAverageLines, ToggleAverageLines},
    {kCommandAverageValues, ToggleAverageValues}, {kCommandExitProfit, ToggleExitProfit},
    {kCommandValueWindow, ToggleValueWindow},     {kCommandValuePanel, ToggleValuePanel},
};

// The memo commands; Delete and Ctrl+X remove the selected memos (the
// trend lines' half of them belongs to the trend-line commands).
constexpr DisplaySwitch kMemoCommands[] = {
    {kCommandNewMemo, NewMemoCommand},
    {kCommandEditMemo, EditSelectedMemoCommand},
    {kCommandMemoArrow, ToggleMemoArrowCommand},
    {kCommandMemoDefaultSize, MemoDefaultSizeCommand},
    {kCommandMemoFirstPreset, MemoPreset1Command},
    {kCommandMemoFirstPreset + 1, MemoPreset2Command},
    {kCommandMemoFirstPreset + 2, MemoPreset3Command},
    {kCommandMemoFont, ChooseMemoFontCommand},
    {kCommandMemoFontReset, ResetMemoFontCommand},
    {kCommandDelete, DeleteSelectedMemosAndRedraw},
    {kCommandCut, DeleteSelectedMemosAndRedraw},
    {kCommandUndo, UndoMemoDeletionAndRedraw},
};

// The wait cursor while the charts of another pattern are loaded.
void SwitchPatternWaiting(int index, int force)
{
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    SwitchScreenPattern(index, force);
    SetCursor(previous ? previous : LoadCursorW(nullptr, IDC_ARROW));
}

// The wait cursor while the tables are saved or read back.
void ToggleTimeBackWaiting()
{
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    ToggleTimeBackMode();
    SetCursor(previous ? previous : LoadCursorW(nullptr, IDC_ARROW));
}

bool RunCommand(int id)
{
    if (id >= kCommandFirstPattern && id <= kCommandLastPattern) {
        SwitchPatternWaiting(id - kCommandFirstPattern, 0);
        return true;
    }
    if (id >= kCommandFirstPatternCopy && id <= kCommandLastPatternCopy) {
        CopyScreenPattern(id - kCommandFirstPatternCopy);
        return true;
    }
    if (id == kCommandEraseForecast) {
        // Escape is an accelerator: in the search box it closes the box.
        if (g_frame.searchBoxShown) {
            HideSearchBox();
        } else {
            EraseForecastCandle();
        }
        return true;
    }
    if (id == kCommandTimeBack) {
        ToggleTimeBackWaiting();
        return true;
    }
    if (id == kCommandSavePatterns) {
        SaveScreenPatternFile();
        return true;
    }
    if (id == kCommandLoadPatterns) {
        LoadScreenPatternFile();
        return true;
    }
    for (const WindowSize& size : kWindowSizes) {
        if (size.command != id) continue;
        ResizeFrame(size.width, size.height);
        return true;
    }
    for (const DisplaySwitch& entry : kDisplaySwitches) {
        if (entry.command != id) continue;
        entry.toggle();
        return true;
    }
    for (const DisplaySwitch& entry : kMemoCommands) {
        if (entry.command != id) continue;
        entry.toggle();
        return true;
    }
    return false;
}

void SetPopupItemText(HMENU popup, int command, const char* text)
{
    ModifyMenuW(popup, command, MF_BYCOMMAND | MF_STRING, command, WideFromCp932(text).c_str());
}

}  // namespace

int OnFrameCommand(HWND, int id)
{
    if (!RunCommand(id)) return 0;
    UpdateMenus();
    return 1;
}

void TrackPatternPopup(int index, POINT screenPoint)
{
    HMENU popup = g_frameWindows.patternPopup;
    if (!popup || index < 0 || index >= kScreenPatterns) return;
    g_frame.patternPopupIndex = index;
    char name[kPatternNameBytes], other[kPatternNameBytes], text[160];
    snprintf(name, sizeof name, "%s", g_settings.screenPatterns[index].name);
    snprintf(text, sizeof text, kTextPatternRenameItem, name);
    SetPopupItemText(popup, kCommandRenamePattern, text);
    // Renaming is not part of the program yet.
    EnableMenuItem(popup, kCommandRenamePattern, MF_BYCOMMAND | MF_GRAYED);
    for (int target = 0; target < kScreenPatterns; ++target) {
        snprintf(other, sizeof other, "%s", g_settings.screenPatterns[target].name);
        snprintf(text, sizeof text, kTextPatternCopyItem, name, other);
        SetPopupItemText(popup, kCommandFirstPatternCopy + target, text);
        EnableMenuItem(popup, kCommandFirstPatternCopy + target, MF_BYCOMMAND | (target == index ? MF_GRAYED : MF_ENABLED));
    }
    TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screenPoint.x, screenPoint.y, 0, g_frameWindows.frame, nullptr);
}
