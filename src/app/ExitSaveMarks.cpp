/*
 * Corrects the settings image at exit so that its marks match what really reached the disk;
 * NoteSettingsAsLoaded must run before anything changes lastPriceDate, as that noted date can be
 * handed back here.
 */
#include "app/ExitSaveMarks.h"

namespace {

PackedDate s_lastPriceDateAtStart = 0;

}  // namespace

bool KeepMarksOfUnsavedTables(SettingsImage* settings, const UnsavedTables& unsaved, PackedDate lastPriceDateAtStart)
{
    const bool recalculate = unsaved.prices || unsaved.ratios || unsaved.stockTable || unsaved.groups;
    if (recalculate) {
        settings->recalculationNeeded = 1;
        settings->pricesRead = 1;
    }
    // An unsaved scenario.dat alone marks the scenarios stale but still returns false.
    if (recalculate || unsaved.scenarios) settings->scenarioStale = 1;
    // 0 would make the next start a first start.
    if (unsaved.prices && lastPriceDateAtStart != 0 && lastPriceDateAtStart < settings->lastPriceDate)
        settings->lastPriceDate = lastPriceDateAtStart;
    return recalculate;
}

void NoteSettingsAsLoaded() { s_lastPriceDateAtStart = g_settings.lastPriceDate; }

PackedDate LastPriceDateAtStart() { return s_lastPriceDateAtStart; }
