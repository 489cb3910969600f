// The progress window's state: stages, steps, the last bar position sent and
// the two flags. The display behind it is declared below them in ProgressWindow.h.
#include "platform/ProgressWindow.h"


#include <algorithm>

namespace {

struct ProgressState {
    bool open;
    WindowRef owner;
    int32_t cancelled;
    int32_t quitRequested;
    // Escape and Enter reach the window as Cancel and OK even while its
    // Cancel button is disabled; a step that must not be stopped halfway
    // disables the button, so they are ignored then.
    bool cancelDisabled;
    int stageCount;      // at least 1 once opened
    int stage;           // 0 .. stageCount
    int stepCount;       // 0 = none set yet
    int step;
    int lastPosition;    // the position the bar shows
};

ProgressState s_progress;

// Pumps first, as every display change does; a message handled meanwhile
// may have closed the window.
void UpdateProgressBar()
{
    ProgressDisplayPump();
    if (!s_progress.open) return;
    int position = ComputeProgressPosition(s_progress.stage, s_progress.stageCount, &s_progress.step, s_progress.stepCount);
    if (position == s_progress.lastPosition) return;
    s_progress.lastPosition = position;
    ProgressDisplaySetPosition(position);
}

void SetLineText(ProgressLine line, const char* text)
{
    if (!s_progress.open) return;
    if (text) ProgressDisplaySetText(line, text);
    ProgressDisplayPump();
}

}  // namespace

int ComputeProgressPosition(int stage, int stageCount, int* step, int stepCount)
{
    stageCount = std::max(stageCount, 1);
    stage = std::clamp(stage, 0, stageCount);
    int position = static_cast<int>(static_cast<int64_t>(stage) * kProgressBarEnd / stageCount);
    if (stage < stageCount && stepCount > 0) {
        *step = std::min(*step, stepCount);
        int stageWidth = kProgressBarEnd / stageCount;
        position += static_cast<int>(static_cast<double>(std::max(*step, 0)) * stageWidth / stepCount);
    }
    return std::clamp(position, 0, kProgressBarEnd);
}

void OpenProgressWindow(WindowRef owner, bool showCancel, int titleStringId, int stageCount)
{
    bool reopened = s_progress.open;
    s_progress.owner = owner;
    s_progress.stageCount = std::max(stageCount, 1);
    s_progress.stage = s_progress.step = s_progress.stepCount = s_progress.lastPosition = 0;
    if (!s_progress.open) {
        if (!ProgressDisplayCreate(owner)) {
            // The operation runs on without display and without Cancel.
            ProgressDisplayPump();
            return;
        }
        s_progress.open = true;
    }
    s_progress.cancelled = 0;
    s_progress.quitRequested = 0;
    s_progress.cancelDisabled = false;
    ProgressDisplayShowButton(kProgressCancelButton, showCancel && owner != GetMainWindowRef());
    ProgressDisplayEnableButton(kProgressCancelButton, true);
    ProgressDisplayShowButton(kProgressQuitButton, false);
    ProgressDisplayShowLine(ProgressLine::Upper, true);
    ProgressDisplaySetTitle(titleStringId);
    ProgressDisplaySetText(ProgressLine::Upper, "");
    ProgressDisplaySetText(ProgressLine::Lower, "");
    ProgressDisplayResetBar();
    // Reopening keeps the focus remembered at the first open: the focus is
    // in the progress window by now, which is no place to return it to.
    if (!reopened) ProgressDisplayBegin();
    ProgressDisplayPump();
}

void CloseProgressWindow()
{
    if (!s_progress.open) return;
    s_progress.open = false;
    bool wasForeground = ProgressDisplayEnd();
    ProgressDisplayPump();
    if (wasForeground) ProgressDisplayFocusAfterEnd(s_progress.owner);
}

bool IsProgressWindowOpen() { return s_progress.open; }

void ResetProgressState()
{
    s_progress = ProgressState{};
}

void NextProgressStage()
{
    if (!s_progress.open) return;
    s_progress.stage = std::min(s_progress.stage + 1, s_progress.stageCount);
    s_progress.stepCount = kProgressDefaultSteps;
    s_progress.step = 0;
    UpdateProgressBar();
}

void SetProgressStepCount(int steps)
{
    if (!s_progress.open) return;
    s_progress.stepCount = std::max(steps, 1);
    s_progress.step = 0;
    UpdateProgressBar();
}

void SetProgressStep(int step)
{
    if (!s_progress.open) return;
    s_progress.step = step;
    UpdateProgressBar();
}

void AdvanceProgressStep(int steps)
{
    if (!s_progress.open) return;
    s_progress.step += steps;
    UpdateProgressBar();
}

void SetProgressText(const char* text) { SetLineText(ProgressLine::Upper, text); }
void SetProgressDetailText(const char* text) { SetLineText(ProgressLine::Lower, text); }

void EnableProgressCancel()
{
    if (!s_progress.open) return;
    s_progress.cancelDisabled = false;
    ProgressDisplayEnableButton(kProgressCancelButton, true);
}

void DisableProgressCancel()
{
    if (!s_progress.open) return;
    s_progress.cancelDisabled = true;
    ProgressDisplayEnableButton(kProgressCancelButton, false);
}

void ShowProgressQuitButton()
{
    if (!s_progress.open) return;
    ProgressDisplayEnableButton(kProgressQuitButton, true);
    ProgressDisplayShowButton(kProgressQuitButton, true);
    ProgressDisplayShowLine(ProgressLine::Upper, false);
    s_progress.quitRequested = 0;
}

void HideProgressQuitButton()
{
    if (!s_progress.open) return;
    ProgressDisplayEnableButton(kProgressQuitButton, false);
    ProgressDisplayShowButton(kProgressQuitButton, false);
    ProgressDisplayShowLine(ProgressLine::Upper, true);
}

bool IsProgressCancelled() { return s_progress.cancelled != 0; }
void ClearProgressCancel() { s_progress.cancelled = 0; }
bool IsProgressQuitRequested() { return s_progress.quitRequested != 0; }

void OnProgressButton(int id)
{
    if (id == kProgressOkButton || id == kProgressCancelButton) {
        if (!s_progress.cancelDisabled) s_progress.cancelled = 1;
    }
    else if (id == kProgressQuitButton) s_progress.quitRequested = 1;
}

void DisableOwnWindows() { ProgressDisplayDisableOwnWindows(); }
void EnableOwnWindows() { ProgressDisplayEnableOwnWindows(); }
