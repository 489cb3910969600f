// The hooks through which the result sheets reach the main window.
#pragma once

// At start-up, with the other window hooks.
void InstallSimulatorHooks();
