/*
 * Keeps the print jobs' steps as counts and the last document name, through an observer registered
 * during static initialization.
 */
#include "observers/PrintLog_win.h"

#include "app/PrintChart_win.h"

#include <cwchar>

PrintLog g_printLog = {};

namespace {

void NoteJobStep(PrintJobStep step, const wchar_t* documentName)
{
    switch (step) {
    case PrintJobStep::Named:
        wcsncpy(g_printLog.documentName, documentName, 255);
        // wcsncpy writes no terminator when the name has 255 characters or more.
        g_printLog.documentName[255] = L'\0';
        break;
    case PrintJobStep::PagePrinted: ++g_printLog.pagesPrinted; break;
    case PrintJobStep::Aborted: ++g_printLog.jobsAborted; break;
    case PrintJobStep::Ended: ++g_printLog.jobsEnded; break;
    }
}

[[maybe_unused]] const bool s_installed = (SetPrintJobObserver(NoteJobStep), true);

}  // namespace
