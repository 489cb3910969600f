// Until the progress window exists the long operations run without one:
// it is never open, so nothing is shown and nothing can be cancelled.
#include "app/ProgressWindow.h"

void OpenProgressWindow(WindowRef, bool, int, int) {}
void CloseProgressWindow() {}
bool IsProgressWindowOpen() { return false; }
void NextProgressStage() {}
void SetProgressStepCount(int) {}
void SetProgressStep(int) {}
void AdvanceProgressStep(int) {}
void SetProgressText(const char*) {}
void SetProgressDetailText(const char*) {}
void EnableProgressCancel() {}
void DisableProgressCancel() {}
void ShowProgressQuitButton() {}
void HideProgressQuitButton() {}
bool IsProgressCancelled() { return false; }
bool IsProgressQuitRequested() { return false; }
