// The data folder of the start-up tests: a small demo market written with
// the program's own save functions, and the tables a start loads freed
// again afterwards.
#pragma once

#include "analysis/AdvanceDecline.h"
#include "chart/TimeBack.h"
#include "demodata/DemoMarket.h"
#include "platform/Ui.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/SplitTable.h"

#include <cstring>
#include <string>

// Twelve stocks over two years, with the private settings and the log of
// message boxes cleared; false when the folder could not be written.
inline bool WriteStartupFolder(const std::string& root)
{
    memset(&g_privateSettings, 0, sizeof g_privateSettings);
    DemoMarketOptions options;
    options.stocks = 12;
    options.years = 2;
    const bool written = WriteDemoMarket(root.c_str(), options);
    ResetUiEventLog();
    return written;
}

// The advance/decline data, the split table and the reference series a
// start loads, and its first-start mark.
inline void FreeStartupTables()
{
    FreeAdvanceDecline();
    FreeSplitTable();
    FreeReferenceSeries();
    g_firstStartDisplay = false;
}
