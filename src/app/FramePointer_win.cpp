/*
 * Chooses the chart pointer from a stored pair and the keys held, and calls SetCursor on a change.
 * SetChartCursors stores the pair and chooses at once, and UpdateChartCursor chooses again from
 * the same pair. ApplyFrameCursor repeats the last choice, or returns false before there is one.
 */
#include "app/FramePointer_win.h"

#include "app/FrameWindows_win.h"
#include "app/StartupState_win.h"
#include "platform/Ui.h"

namespace {

HCURSOR s_normalCursor = nullptr, s_ctrlCursor = nullptr, s_setCursor = nullptr;

bool KeyDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

}  // namespace

HCURSOR ChartArrowCursor() { return LoadCursorW(nullptr, IDC_ARROW); }
HCURSOR ChartCrossCursor() { return LoadCursorW(nullptr, IDC_CROSS); }
HCURSOR ChartProgramCursor(int id)
{
    HCURSOR cursor = GetProgramCursor(id);
    return cursor ? cursor : ChartArrowCursor();
}

bool IsArrowKeyHeld() { return KeyDown(VK_NONCONVERT) && !IsLeftButtonDown() && !IsRightButtonDown(); }

void SetChartCursors(HCURSOR normal, HCURSOR withCtrl)
{
    s_normalCursor = normal;
    s_ctrlCursor = withCtrl;
    UpdateChartCursor();
}

void UpdateChartCursor()
{
    // The held no-convert key wins over Ctrl; without a Ctrl pointer the normal one stays.
    HCURSOR wanted = IsArrowKeyHeld() ? ChartArrowCursor() : (s_ctrlCursor && IsCtrlDown() ? s_ctrlCursor : s_normalCursor);
    if (!wanted || wanted == s_setCursor) return;
    s_setCursor = wanted;
    SetCursor(wanted);
}

bool ApplyFrameCursor()
{
    if (!s_setCursor) return false;
    SetCursor(s_setCursor);
    return true;
}
