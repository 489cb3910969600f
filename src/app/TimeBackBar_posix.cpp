// Native body of the time-back bar: a record of what it would show.
#include "app/TimeBackBar_posix.h"
#include "app/TimeBackBar.h"

#include "app/TimeBackMode.h"

TimeBackBarLog g_timeBackBarLog;

namespace {

void RecordBarState()
{
    FormatTimeBackDateLabel(g_timeBackBarLog.label, sizeof g_timeBackBarLog.label);
    g_timeBackBarLog.buttonEnabled = IsTimeBackRecalculationDue();
}

}  // namespace

void ShowTimeBackBar()
{
    g_timeBackBarLog.shown = true;
    RecordBarState();
}

void HideTimeBackBar() { g_timeBackBarLog.shown = false; }

void RefreshTimeBackBar()
{
    ++g_timeBackBarLog.refreshes;
    RecordBarState();
}

void OnTimeBackModeChanged() { ++g_timeBackBarLog.modeChanges; }
