// The marks of the settings image that describe other tables, kept true
// when the exit could not save those tables. vlmra.dat is written after
// every table its marks describe; a mark that says "current" is written
// only when its table was written.
#pragma once

#include "stockdb/Codes.h"
#include "stockdb/SettingsImage.h"

// The tables of the exit that kept their former contents.
struct UnsavedTables {
    bool prices;      // changed daily series (DAY)
    bool ratios;      // the advance/decline ratio files
    bool stockTable;  // stock.dat (or the time-back copy)
    bool groups;      // grp.dat (or the time-back copy)
    bool scenarios;   // scenario.dat
};

// Sets, in the image about to be written, what the next start must know:
// - the recalculation-needed mark and the prices-read flag (so the start
//   offers the recalculation) when the daily series, the ratio files, the
//   stock table or the groups were not saved: the values on disk are older
//   than the ones computed in this run, and the recalculation rebuilds the
//   stored values, the ratio and the automatic groups from what is on disk;
// - the scenario-stale mark then, and when scenario.dat was not saved;
// - the date of the newest prices held back to the date read at start
//   (when one was read) when daily series were not saved, so that the next
//   download fetches their days again.
// True when the recalculation-needed mark was kept for an unsaved table.
bool KeepMarksOfUnsavedTables(SettingsImage* settings, const UnsavedTables& unsaved, PackedDate lastPriceDateAtStart);

// The date of the newest prices as the settings image gave it at start,
// noted right after it was read.
void NoteSettingsAsLoaded();
PackedDate LastPriceDateAtStart();
