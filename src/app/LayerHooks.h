// The calls that the lower layers make upward, installed once at start-up:
// the price cache asks for the time-back date and whether a download runs,
// the price merge whether the spreadsheet link is open, the stock table
// and the settings hand their follow-up work up, the indicator
// computation lets the back-tester mark its scenarios, and the progress
// window and the message pump reach the program's windows. Tools and
// tests that run the program's code install them the same way.
#pragma once

// Every hook of every layer below the program; safe to call again.
void InstallLayerHooks();
// The part that needs the window system (nothing in the native build).
void InstallWindowHooks();
