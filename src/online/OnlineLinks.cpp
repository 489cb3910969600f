#include "online/OnlineLinks.h"

// The online links are not built yet. No download code exists that would
// use the download buffers, so there is nothing to allocate; no mailslot is
// opened, no feed or fetch thread starts, and the idle tasks find nothing
// to apply.
bool AllocateDownloadBuffers() { return true; }
void ClearServicePassText() {}
void OpenRssMailslot() {}
void CloseRssMailslot() {}
void PollRssMailslot() {}
void StartRealtimePolling() {}
void ProcessRealtimeQuotes() {}
void ShutdownBrokerApi() {}
void StartAutoHistoryFetch() {}
bool IsAutoHistoryFetchRunning() { return false; }
void ProcessAutoHistoryResults() {}
void ShutdownAutoHistoryFetch() {}
