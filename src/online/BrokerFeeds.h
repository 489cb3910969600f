// The broker's two worker threads as the rest of the client sees them. The
// real-time polling thread and the past-price thread are not built yet:
// they never run, so there is nothing to stop. Their bodies plug in here.
#pragma once

bool IsRealtimePollingRunning();
void StopRealtimePolling();
void StopAutoHistoryFetch();
