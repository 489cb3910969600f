// Saving and loading the twelve screen patterns as a file the user
// chooses (ScreenPatternFile.h holds the format).
#pragma once

// The save dialog, then the whole file; a failed write is reported.
void SaveScreenPatternFile();
// The open dialog, then the file checked; a file that is not a pattern
// file, or one holding values no chart can show, is refused with a message
// and changes nothing. A good one replaces the patterns and the pane
// heights, renames the pattern menu and shows pattern 1.
void LoadScreenPatternFile();
