#include "online/BrokerFeeds.h"

#include "online/BrokerStop.h"
#include "online/OnlineLinks.h"

// No thread runs yet: nothing to ask, nothing to stop.
bool IsRealtimePollingRunning() { return false; }
void StopRealtimePolling() {}
void StopAutoHistoryFetch() {}

// The idle pass's broker step: the stop and budget rules; no quote queue
// exists yet, so there is none to apply.
void ProcessRealtimeQuotes() { RunBrokerBudgetStep(); }
