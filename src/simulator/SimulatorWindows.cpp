#include "simulator/SimulatorWindows.h"

// The simulator windows are not built yet: no window is one of them, and
// there are no classes to register nor cursors to apply.
bool IsSimulatorWindow(WindowRef) { return false; }
void RegisterSimulatorClasses() {}
void UpdateSimulatorCursorIdle() {}
