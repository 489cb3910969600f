// What the frame window's tests start from: default screen settings, the
// program's resources, the frame's classes registered, and message boxes
// and other visible UI recorded instead of shown.
#pragma once

#include "app/FrameWndProc_win.h"
#include "app/Frame_win.h"
#include "app/Startup_win.h"
#include "observers/UiEventLog.h"
#include "platform/Ui.h"
#include "stockdb/ScreenPattern.h"
#include "stockdb/SettingsImage.h"

#include <windows.h>

#include <cstring>

// False when the frame's classes could not be registered (then the UI is
// left as it was).
inline bool PrepareRecordedFrame()
{
    memset(&g_settings, 0, sizeof g_settings);
    InitDefaultScreenSettings(&g_settings);
    LoadStartupResources(GetModuleHandleW(nullptr));
    if (!RegisterFrameClasses(GetModuleHandleW(nullptr))) return false;
    g_uiRecordOnly = true;
    ResetUiEventLog();
    return true;
}
