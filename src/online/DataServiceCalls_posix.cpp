#include "online/DataServiceCalls.h"

// The native build has no network.
DataServiceCalls DefaultDataServiceCalls() { return UnreachableDataServiceCalls(); }
DataServiceCalls g_dataServiceCalls = DefaultDataServiceCalls();
