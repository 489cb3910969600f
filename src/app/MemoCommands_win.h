// The memo commands of the main window: a new memo, the memo dialog, the
// arrow, the font presets and the memo font (deletion and its undo are the
// trend-line commands', which remove memos and lines together), the
// double-click that edits a memo and the memo pop-up menu.
#pragma once

#include <windows.h>

// A new memo on the selected chart and pane (at the cross-hair or the
// middle). False without a selected pane or when out of memory.
bool CreateMemoOnSelectedPane();
// The memo dialog on memo index; OK writes memo.dat and reports a failed
// write.
void EditMemo(int index);
// A double-click: the memo under the point, selected alone and edited;
// false when there is none.
bool EditMemoAtPoint(int x, int y);
// A right click over a memo: selected alone and its pop-up menu tracked;
// false when there is none.
bool TrackMemoPopupAt(HWND window, int x, int y);
// The commands of the memo menu items, each redrawing what it changed.
void NewMemoCommand();
void EditSelectedMemoCommand();
void ToggleMemoArrowCommand();
void MemoDefaultSizeCommand();
void MemoPreset1Command();
void MemoPreset2Command();
void MemoPreset3Command();
void ChooseMemoFontCommand();
void ResetMemoFontCommand();
// Enabled states of the memo items of a menu.
void UpdateMemoMenuItems(HMENU menu);
