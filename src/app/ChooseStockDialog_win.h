// The choice among the stocks whose name, reading or short name holds a
// searched text (dialog 270).
#pragma once

#include <windows.h>

// The stock-table index of the stock chosen, -1 when cancelled.
int ChooseStockDialog(HWND owner, const char* text);
