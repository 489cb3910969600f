// What the native body of the progress window's display (ProgressWindow.h)
// records of what it was told, for the tests of the stage and step
// arithmetic and the flags without a window system.
#pragma once

#include "platform/Ui.h"

// What the native body was told (tests only; the Windows body leaves it).
struct ProgressDisplayLog {
    bool failCreate;           // set by a test: the next creation fails
    bool exists;
    int creations;
    int pumps;
    int positionsSent;
    int lastPosition;
    int titleStringId;
    char upperText[256];
    char lowerText[256];
    bool upperShown;
    bool cancelShown, cancelEnabled;
    bool quitShown, quitEnabled;
    bool ownWindowsDisabled;
};
extern ProgressDisplayLog g_progressDisplayLog;
void ResetProgressDisplayLog();
