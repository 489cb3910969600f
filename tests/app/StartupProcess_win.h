// The program's start and end run in the test's own process: the close of
// its main window with the exit that follows, and what the end of the
// process would free before a second start on the same folder.
#pragma once

#include "analysis/AdvanceDecline.h"
#include "app/MessageLoop_win.h"
#include "app/Startup_win.h"
#include "chart/TimeBack.h"
#include "platform/Ui.h"
#include "stockdb/PriceCache.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/SplitTable.h"
#include "stockdb/StockTable.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

inline bool QuitPending()
{
    MSG message;
    return PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0;
}

// The user closes the main window; the loop ends and the exit runs.
inline void CloseAndExit()
{
    SendMessageW(static_cast<HWND>(GetMainWindowRef()), WM_CLOSE, 0, 0);
    ASSERT_TRUE(QuitPending());
    EXPECT_EQ(RunMessageLoop(), 0);
    RunExitSequence();
}

// Between two starts in one process: what the process's end would free.
inline void EndProcessState()
{
    ReleaseStartupResources();
    FreeAdvanceDecline();
    FreeSplitTable();
    FreeReferenceSeries();
    FreeDailyCache();
    FreeStockTable();
    memset(&g_settings, 0, sizeof g_settings);
    memset(&g_privateSettings, 0, sizeof g_privateSettings);
}
