// What the stock database asks of the layers above it, or leaves to them:
// set once by the program's start-up (InstallLayerHooks). A hook that is
// null does nothing and answers "no", which is how tools and tests that
// never start the program run.
#pragma once

#include "stockdb/Codes.h"

struct SettingsImage;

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
    // Fresh settings (no settings file yet, or the defaults a damaged
    // field falls back to): the fields of the image that the other layers
    // own get their defaults (palette, indicator periods, order options).
    void (*freshSettingsDefaults)(SettingsImage* target);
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
    // True when the font face (code page 932) is installed on this machine:
    // a stored font of a face that is not is no usable font. Without a
    // hook every face counts as installed.
    bool (*isInstalledFace)(const char* face);
};
inline StockDbHooks g_stockDbHooks = {};

// The hooks as calls.
inline PackedDate HookedTimeBackDate() { return g_stockDbHooks.timeBackDate ? g_stockDbHooks.timeBackDate() : 0; }
inline bool HookedDownloadRunActive() { return g_stockDbHooks.isDownloadRunActive && g_stockDbHooks.isDownloadRunActive(); }
inline bool HookedSpreadsheetLinkOpen()
{
    return g_stockDbHooks.isSpreadsheetLinkOpen && g_stockDbHooks.isSpreadsheetLinkOpen();
}
inline bool HookedInstalledFace(const char* face)
{
    return !g_stockDbHooks.isInstalledFace || g_stockDbHooks.isInstalledFace(face);
}
inline void RunHook(void (*hook)())
{
    if (hook) hook();
}
