// The shared progress window that every long operation drives: stages and
// steps of a bar, two text lines, Cancel and the quit-without-saving button.
// Texts are code page 932. Every setter does nothing while it is closed.
#pragma once

#include <cstdint>

#include "platform/Ui.h"

void OpenProgressWindow(WindowRef owner, bool showCancel, int titleStringId, int stageCount);
void CloseProgressWindow();
bool IsProgressWindowOpen();

void NextProgressStage();
void SetProgressStepCount(int steps);
void SetProgressStep(int step);
void AdvanceProgressStep(int steps);
void SetProgressText(const char* text);         // upper line
void SetProgressDetailText(const char* text);   // lower line
void EnableProgressCancel();
void DisableProgressCancel();
void ShowProgressQuitButton();
void HideProgressQuitButton();

// Set by Cancel (or OK) until the next open.
bool IsProgressCancelled();
// Set by the quit-without-saving button.
bool IsProgressQuitRequested();
