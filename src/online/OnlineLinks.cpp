#include "online/OnlineLinks.h"

#include <cstdlib>

DownloadBuffer g_downloadBuffer;

namespace {
bool s_autoHistoryPaused = false;
}

bool AllocateDownloadBuffers()
{
    if (!g_downloadBuffer.raw) g_downloadBuffer.raw = static_cast<uint8_t*>(calloc(1, kDownloadBufferBytes));
    if (!g_downloadBuffer.converted)
        g_downloadBuffer.converted = static_cast<uint8_t*>(calloc(1, kDownloadBufferBytes));
    if (g_downloadBuffer.raw && g_downloadBuffer.converted) return true;
    FreeDownloadBuffers();
    return false;
}

void FreeDownloadBuffers()
{
    free(g_downloadBuffer.raw);
    free(g_downloadBuffer.converted);
    g_downloadBuffer = DownloadBuffer{};
}

// The online links are not built yet: no feed or fetch thread starts, and
// the idle tasks find nothing to apply. (The spreadsheet link is RssLink.)
void ClearServicePassText() {}
void StartRealtimePolling() {}
void StartAutoHistoryFetch() {}
bool IsAutoHistoryFetchRunning() { return false; }
void ProcessAutoHistoryResults() {}
void ShutdownAutoHistoryFetch() {}

void PauseAutoHistoryFetch(bool paused) { s_autoHistoryPaused = paused; }
bool IsAutoHistoryFetchPaused() { return s_autoHistoryPaused; }
