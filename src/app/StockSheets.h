// What the start-up, the message loop and the progress window need of the
// stock sheet windows, and the closing of the sheets when the program
// quits.
#pragma once

#include "app/StockSheetCommands.h"
#include "app/StockSheetWindow.h"
#include "platform/Ui.h"

// Quitting: closes every stock sheet and then every result sheet, asking
// to save each changed one; then closes the spreadsheet link and the
// real-time feed and writes the changed cached price series (inside the
// progress window when there are more than ten). 0 when the user cancelled a save question: the program keeps
// running; the sheets closed before it stay closed. 1 otherwise.
int CloseSheetsForExit();
// Above this many changed series the exit's write shows the progress window.
constexpr int kQuietFlushLimit = 10;
