// The ladder commands of the trend-line pop-up (33126..33131, 33134), its
// Tessaro sub-menu, and the rung dialog as the chart window, the commands
// and the automatic-order window open it. Each works on the picked line's
// own stock: its ladder is gathered again before acting and again before
// the dialog's result is written, and a line that moved, went or changed
// its stock meanwhile is left alone.
#pragma once

#include <windows.h>

#include <cstdint>

// Texts, checks and greying of the sub-menu's items for line; false (the
// caller greys the whole sub-menu) when it is no horizontal price line.
bool BuildTessaroMenu(HMENU menu, int32_t line);

// The commands on the picked line; side 1 buy, 2 short; role -1 exit, -2 stop.
void TessaroRungCommand(int32_t side);
void TessaroRoleCommand(int32_t side, int32_t role);
void TessaroClearCommand();

// side 1 buy, 2 short; mode 1 a new rung numbered rungIndex + 1, mode 2
// the line's rung rungIndex + 1.
void OpenTessaroDialog(int32_t side, int32_t mode, int32_t lineIndex, int32_t rungIndex);
// The rung dialog of the line's own rung (a click on its label, a double-
// click in the order window); a line without a rung beeps.
void OpenTessaroDialogOfLine(int32_t lineIndex);
// The open rung dialog, null when none.
HWND TessaroDialogWindow();
