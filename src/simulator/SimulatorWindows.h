// What the start-up, the message loop and the progress window need of the
// simulator windows.
#pragma once

#include "platform/Ui.h"

// True when the window is one of the simulator windows (by its class).
bool IsSimulatorWindow(WindowRef window);
// Start-up, after the stock sheet's class: the simulator window classes.
void RegisterSimulatorClasses();
// Idle task: re-applies the cursor of a simulator grid in front.
void UpdateSimulatorCursorIdle();
// Quitting: every result sheet closed with its save question; 0 at the
// first one the user keeps (the program then keeps running).
int CloseAllSimSheets();
