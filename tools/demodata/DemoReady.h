// A demo folder as a user's first look wants it: two signal groups and a
// scenario built on them, then the recalculation of every stock, the
// advance/decline ratio and the automatic groups, computed by the
// program's own code and saved as the program saves them at exit. The
// program then starts on it with group previews, the signal strip and a
// back-test that work at once, and asks for no recalculation.
#pragma once

// The signal groups and the scenario of the demo, by number.
constexpr int kDemoEntryGroup = 19;   // the first of the signal groups
constexpr int kDemoExitGroup = 20;
constexpr int kDemoScenario = 0;

// Loads the folder written by WriteDemoMarket as the program's start-up
// does, sets the demo groups and scenario, recalculates and saves; the
// tables are released again. The folder becomes the data root. Not
// reentrant; the caller's tables must not be loaded. False when a table
// could not be loaded, the recalculation did not complete, or a save failed.
bool MakeDemoFolderReady(const char* folder);

// The demo's signal groups in the live group table and its scenario in the
// live scenario table, validated.
void SetDemoSignalGroupsAndScenario();
