#include "online/BrokerFeeds.h"

// The past-price thread is not built yet: it never runs, so there is
// nothing to stop.
void StopAutoHistoryFetch() {}
