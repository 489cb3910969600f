// The memo dialog (213 "メモの編集"): a memo's text, colour, arrow and its
// three custom font sizes and line spacings.
#pragma once

#include "chart/Memos.h"

#include <windows.h>

constexpr int kMemoDialogOk = 1;
constexpr int kMemoDialogCancelled = 2;

// The dialog's working copy. redCounter is set while the text is longer
// than a memo holds; opened gates the command handling until the controls
// are filled.
struct MemoEditBuffer {
    MemoRecord memo;
    int32_t presetSize[kMemoPresets];     // the table's presets, taken over on OK with a custom size
    int32_t presetSpacing[kMemoPresets];
    MemoSizeDefaults defaults;
    bool opened;
    bool redCounter;
};

// Runs the dialog on a copy of memo and table's presets. OK (1): memo and
// the table's presets (with a custom size) hold the edit. Cancel: 2, both
// unchanged.
int RunMemoDialog(HWND owner, MemoRecord* memo, MemoTable* table);
// The code page 932 bytes of the dialog's text control.
int32_t MemoDialogTextBytes(HWND dialog);
