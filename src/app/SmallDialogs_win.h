// The small modal dialogs of the main window: pane heights (266), the
// screen-pattern name (194), font sizes (300), the trend-line tidy (264) and
// the window size (231). Each opener prepares its working copy, runs the
// dialog over the frame and commits or restores.
#pragma once

#include <windows.h>

#include <cstdint>

void RunPaneHeightDialog();
// 1 on OK, else 0.
int RunPatternRenameDialog();
void RunFontSizeDialog();
void RunTrendLineTidyDialog();
// Stores the caller's size, runs dialog 231 and on OK hands the entered
// size back. True on OK.
bool AskScreenSize(HWND owner, int* width, int* height);
// Command 33088: dialog 231 from the last entered size, then the frame at
// that size.
void RunScreenSizeCommand();

// Shared by the dialogs: an edit's text in code page 932 and its number
// clamped to a range (read in 64 bits).
void ReadEditText(HWND dialog, int id, char* field, int fieldBytes);
int32_t ReadEditNumber(HWND dialog, int id, int32_t min, int32_t max);
void SetEditNumber(HWND dialog, int id, int32_t value);
void SetUpDown(HWND dialog, int id, int32_t min, int32_t max, int32_t value);
