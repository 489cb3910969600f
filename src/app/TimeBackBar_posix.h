// What the native body of the time-back bar keeps in place of the window:
// a record of what it would show, which the native tests read.
#pragma once

struct TimeBackBarLog {
    bool shown;
    int refreshes;
    int modeChanges;
    char label[64];
    bool buttonEnabled;
};
extern TimeBackBarLog g_timeBackBarLog;
