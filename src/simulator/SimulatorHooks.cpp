/*
 * Defines the two hook tables, whose hooks are null until installed.
 */
#include "simulator/SimulatorHooks.h"

SimulatorHooks g_simulatorHooks;
BacktestHooks g_backtestHooks;
