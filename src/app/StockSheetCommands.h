// What the portable code asks of the stock sheets' commands
// (StockSheetCommands_win.cpp; without a window system there is no sheet).
#pragma once

// The first step of the exit's closing (CloseSheetsForExit): every sheet
// window in turn closed with its save question; 0 at the first one the
// user keeps.
int CloseEverySheetForExit();
