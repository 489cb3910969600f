// The shared progress window that every long operation drives: stages and
// steps of a bar, two text lines, Cancel and the quit-without-saving button.
// Texts are code page 932. Every setter does nothing while it is closed;
// the setters that change the display pump waiting messages, so that the
// program keeps painting while the operation runs on the user-interface
// thread. While it is open the program's other top-level windows are
// disabled, which keeps menu and mouse commands from re-entering the work.
#pragma once

#include <cstdint>

#include "platform/Ui.h"

// The bar runs from 0 to this position.
constexpr int kProgressBarEnd = 32000;
// Steps of a stage that NextProgressStage starts.
constexpr int kProgressDefaultSteps = 100;

// The window's buttons (dialog item ids of its template).
constexpr int kProgressOkButton = 1;
constexpr int kProgressCancelButton = 2;
constexpr int kProgressQuitButton = 1309;

// Makes the window current: stages, steps, flags and texts start afresh.
// Cancel is shown only when asked for and the owner is not the main
// window. titleStringId 0 keeps the program's title as the caption.
void OpenProgressWindow(WindowRef owner, bool showCancel, int titleStringId, int stageCount);
void CloseProgressWindow();
bool IsProgressWindowOpen();
// Start-up: no window, flags clear.
void ResetProgressState();

void NextProgressStage();
void SetProgressStepCount(int steps);
void SetProgressStep(int step);
void AdvanceProgressStep(int steps);
void SetProgressText(const char* text);         // upper line; null keeps it
void SetProgressDetailText(const char* text);   // lower line; null keeps it
void EnableProgressCancel();
void DisableProgressCancel();
void ShowProgressQuitButton();
void HideProgressQuitButton();

// Set by Cancel (or OK) until the next open, so that the operation can
// still test it after the window has closed.
bool IsProgressCancelled();
// Forgets a Cancel of an earlier operation (the price import starts so).
void ClearProgressCancel();
// Set by the quit-without-saving button.
bool IsProgressQuitRequested();

// What a button of the window does: OK and Cancel (Enter and Escape too)
// set the cancel flag unless Cancel is disabled; the quit button sets the
// quit flag. Nothing closes the window from inside.
void OnProgressButton(int id);

// The same disabling and re-enabling of the program's top-level windows,
// for modal work that shows no progress window.
void DisableOwnWindows();
void EnableOwnWindows();

// The bar position of a stage and step: the stage's start (integer
// division), plus the step's share of a stage in floating point, truncated;
// the step is capped at the step count (and stored back) while a step count
// is set and the last stage is not reached. Never beyond the bar's end.
int ComputeProgressPosition(int stage, int stageCount, int* step, int stepCount);

// ------------------------------------------------------------ the display

// The seam between the window's state (portable, ProgressWindow.cpp) and
// its display: the Windows body shows the dialog, the native body only
// records what it was told (ProgressWindow_posix.h). Only ProgressWindow.cpp
// calls these.
enum class ProgressLine { Upper, Lower };

// Creates the window when none exists (hidden, owned by owner); false when
// it could not be created.
bool ProgressDisplayCreate(WindowRef owner);
// The caption: the string of the id, or the program's title for 0.
void ProgressDisplaySetTitle(int titleStringId);
void ProgressDisplaySetText(ProgressLine line, const char* text);
void ProgressDisplayShowLine(ProgressLine line, bool shown);
void ProgressDisplayShowButton(int id, bool shown);
void ProgressDisplayEnableButton(int id, bool enabled);
// Range 0..kProgressBarEnd, step 1, position 0.
void ProgressDisplayResetBar();
void ProgressDisplaySetPosition(int position);
// Remembers the focus, disables the program's other top-level windows and
// shows the window.
void ProgressDisplayBegin();
// Re-enables the windows, gives the focus back and destroys the window.
// Returns true when the window was the foreground window.
bool ProgressDisplayEnd();
// After the end, when the window was in front: the focus goes to the main
// window's search box when it is shown, otherwise to the owner.
void ProgressDisplayFocusAfterEnd(WindowRef owner);
void ProgressDisplayDisableOwnWindows();
void ProgressDisplayEnableOwnWindows();
// Handles waiting messages (the bounded pump of the message loop).
void ProgressDisplayPump();
