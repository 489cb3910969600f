// What the print jobs did, for the tests that print. Linking this file
// installs the record.
#pragma once

struct PrintLog {
    int pagesPrinted;
    int jobsAborted;
    int jobsEnded;
    wchar_t documentName[256];
};
extern PrintLog g_printLog;
