/*
 * Keeps the main window and the recorder as process-wide atomic pointers that own neither, so an
 * installed recorder has to stay alive until another or null replaces it.
 */
#include "platform/Ui.h"

#include <atomic>

namespace {
std::atomic<WindowRef> s_mainWindow{nullptr};
std::atomic<const UiRecorder*> s_recorder{nullptr};
}

void SetMainWindowRef(WindowRef window) { s_mainWindow.store(window); }
WindowRef GetMainWindowRef() { return s_mainWindow.load(); }

void SetUiRecorder(const UiRecorder* recorder) { s_recorder.store(recorder); }

const UiRecorder* ActiveUiRecorder()
{
    // Loaded once, so that the null test and active() concern the same recorder.
    const UiRecorder* recorder = s_recorder.load();
    return recorder && recorder->active() ? recorder : nullptr;
}

bool IsUiRecorded() { return ActiveUiRecorder() != nullptr; }
