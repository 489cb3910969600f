#include "simulator/SimulatorWindows.h"

// The native build has no windows: no window is one of them, and there are
// no classes to register, cursors to apply or sheets to close.
bool IsSimulatorWindow(WindowRef) { return false; }
void RegisterSimulatorClasses() {}
void UpdateSimulatorCursorIdle() {}
int CloseAllSimSheets() { return 1; }
