// Loading and saving the memo table (memo.dat) at start-up and exit, and
// the undo of the last memo deletion.
#pragma once

#include <cstdint>

// Start-up: nothing deleted that an undo could restore.
void ClearMemoUndo();
// Start-up: fills the table from memo.dat or its fall-backs.
void LoadMemoFile();
// Writes memo.dat; 0, the write's error, or kNothingSaved (SaveOutcome.h).
int32_t SaveMemoFile();
