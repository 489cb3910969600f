// Native body of the progress window's display: there is no window system,
// so the window exists only as a record of what it would show. It is never
// open unless a test opens it.
#include "platform/ProgressWindow.h"
#include "platform/ProgressWindow_posix.h"

#include <cstdio>

// The one record that every function below writes. It is zero at program start like any global, so
// tests that run one after another need ResetProgressDisplayLog between them.
ProgressDisplayLog g_progressDisplayLog;

void ResetProgressDisplayLog() { g_progressDisplayLog = ProgressDisplayLog{}; }

bool ProgressDisplayCreate(WindowRef)
{
    // The failure is used up by the call that reports it, so a second open succeeds without the
    // test clearing anything.
    if (g_progressDisplayLog.failCreate) {
        g_progressDisplayLog.failCreate = false;
        return false;
    }
    // Counts windows made, not calls: a create while one exists succeeds uncounted, as the Windows
    // body reuses its dialog.
    if (!g_progressDisplayLog.exists) ++g_progressDisplayLog.creations;
    g_progressDisplayLog.exists = true;
    return true;
}

void ProgressDisplaySetTitle(int titleStringId) { g_progressDisplayLog.titleStringId = titleStringId; }

void ProgressDisplaySetText(ProgressLine line, const char* text)
{
    char* target = line == ProgressLine::Upper ? g_progressDisplayLog.upperText : g_progressDisplayLog.lowerText;
    // Both text arrays have the same size, so the bound of the upper one holds for the lower too.
    // Longer text is cut to 255 bytes and still terminated.
    snprintf(target, sizeof g_progressDisplayLog.upperText, "%s", text);
}

void ProgressDisplayShowLine(ProgressLine line, bool shown)
{
    if (line == ProgressLine::Upper) g_progressDisplayLog.upperShown = shown;
}

void ProgressDisplayShowButton(int id, bool shown)
{
    if (id == kProgressCancelButton) g_progressDisplayLog.cancelShown = shown;
    else if (id == kProgressQuitButton) g_progressDisplayLog.quitShown = shown;
}

void ProgressDisplayEnableButton(int id, bool enabled)
{
    if (id == kProgressCancelButton) g_progressDisplayLog.cancelEnabled = enabled;
    else if (id == kProgressQuitButton) g_progressDisplayLog.quitEnabled = enabled;
}

// Leaves positionsSent alone, so that count covers only the moves of an opened bar.
void ProgressDisplayResetBar() { g_progressDisplayLog.lastPosition = 0; }

void ProgressDisplaySetPosition(int position)
{
    ++g_progressDisplayLog.positionsSent;
    g_progressDisplayLog.lastPosition = position;
}

void ProgressDisplayBegin() { g_progressDisplayLog.ownWindowsDisabled = true; }

bool ProgressDisplayEnd()
{
    g_progressDisplayLog.ownWindowsDisabled = false;
    g_progressDisplayLog.exists = false;
    // Never the foreground window, so CloseProgressWindow skips ProgressDisplayFocusAfterEnd.
    return false;
}

void ProgressDisplayFocusAfterEnd(WindowRef) {}
void ProgressDisplayDisableOwnWindows() { g_progressDisplayLog.ownWindowsDisabled = true; }
void ProgressDisplayEnableOwnWindows() { g_progressDisplayLog.ownWindowsDisabled = false; }
void ProgressDisplayPump() { ++g_progressDisplayLog.pumps; }
