// The indicator-parameter property sheet (command 32786): fifteen pages, one
// per indicator, editing the daily, weekly and monthly periods side by side
// and the colours of the indicator's lines, on a copy of the settings.
#pragma once

#include <windows.h>

void RunIndicatorParameterSheet();
// A focus rectangle 3 pixels larger than the control, drawn on the page.
void DrawControlFocusRect(HWND page, HWND control);
