/*
 * Defines the single hook table, with every pointer null until start-up fills it.
 */
#include "online/OnlineHooks.h"

OnlineRunHooks g_onlineRunHooks = {};
