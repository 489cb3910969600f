// What the stock database asks of the layers above it, or leaves to them:
// set once by the program's start-up (InstallLayerHooks). A hook that is
// null does nothing and answers "no", which is how tools and tests that
// never start the program run.
#pragma once

#include "stockdb/Codes.h"

struct StockDbHooks {
    // In time-back mode, the day the charts replay: daily series are cut
    // after it. 0 cuts nothing.
    PackedDate (*timeBackDate)();
    // True while a download run is in progress: the cache flush then
    // offers no quit-without-saving choice.
    bool (*isDownloadRunActive)();
    // True while the spreadsheet link is connected: a live quote then does
    // not replace a stored bar of the same day that has more volume.
    bool (*isSpreadsheetLinkOpen)();
    // The stock table took a new stock master and its indices moved: the
    // groups drop the stocks it no longer holds and are extracted again.
    void (*stockMasterMerged)();
    // Fresh settings (no settings file yet): the fields of the live image
    // that the other layers own get their defaults (palette, indicator
    // periods, order options).
    void (*freshSettingsDefaults)();
    // A settings file of a format before 1.03 was read: the desktop reset
    // shortcut of that time is removed.
    void (*oldSettingsFormatRead)();
    // Around every change that moves records to other indices (a master
    // merge, a reload, the time-back overlay): the worker threads that keep
    // per-index marks stop before and start again after. Calls may nest.
    void (*stockTableReordering)();
    void (*stockTableReordered)();
    // A price file that the import cannot use (damaged, or unpacking
    // beyond what a price list can hold) while an online run is open: the
    // run's summary takes it instead of a box of its own (true then).
    bool (*priceFileRefused)(const char* fileName, bool tooLarge);
};
inline StockDbHooks g_stockDbHooks = {};

// The hooks as calls.
inline PackedDate HookedTimeBackDate() { return g_stockDbHooks.timeBackDate ? g_stockDbHooks.timeBackDate() : 0; }
inline bool HookedDownloadRunActive() { return g_stockDbHooks.isDownloadRunActive && g_stockDbHooks.isDownloadRunActive(); }
inline bool HookedSpreadsheetLinkOpen()
{
    return g_stockDbHooks.isSpreadsheetLinkOpen && g_stockDbHooks.isSpreadsheetLinkOpen();
}
inline void RunHook(void (*hook)())
{
    if (hook) hook();
}
