// What the main window's command dispatch did, for the tests that drive
// it. Linking this file installs the record.
#pragma once

struct CommandLog {
    int refusedWhileLong;      // long commands refused while one ran
};
extern CommandLog g_commandLog;
