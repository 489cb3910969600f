// What the native body of the frame's display keeps in place of the
// windows: a record of what they would show, which the native tests read.
#pragma once

#include "app/FrameDisplay.h"

struct FrameDisplayLog {
    int invalidations;
    int paints;
    int titles;
    int refills[kChartSlots];
    int selectedRows[kChartSlots];
    bool controlsShown[kChartSlots];
    int listRows[kChartSlots];        // rows of the list as last filled
    int valueWindowRefreshes;
    bool groupComboDropped;           // what FrameDisplayAnyGroupComboDropped answers
    int sheetRedraws;
    int cursorMarkDrawings;
};
extern FrameDisplayLog g_frameDisplayLog;
void ResetFrameDisplayLog();
