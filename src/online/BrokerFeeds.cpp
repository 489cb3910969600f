#include "online/BrokerFeeds.h"

#include "online/BrokerClient.h"
#include "online/BrokerStop.h"
#include "online/HistoryFeed.h"
#include "online/RealtimeFeed.h"

void ResetBrokerFeedHooks()
{
    g_brokerFeedHooks = {IsRealtimePollingRunning, IsAutoHistoryFetchRunning, StopRealtimePolling,
                         StopAutoHistoryFetch, nullptr};
}

// The polling thread first (it may be in a request on the shared handle),
// then the handle.
void ShutdownBrokerApi()
{
    ShutdownRealtimePolling();
    CloseBrokerInternetHandle();
}
