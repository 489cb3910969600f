// What the native body of the progress window's display keeps in place of
// the window: a record of what it was told, which the native tests read.
#pragma once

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
