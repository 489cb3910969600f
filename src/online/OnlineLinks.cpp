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

// The past-price thread is not built yet: it never starts, and its idle
// task finds nothing to apply. (The real-time feed is RealtimeFeed, the
// spreadsheet link RssLink.)
void ClearServicePassText() {}
void StartAutoHistoryFetch() {}
bool IsAutoHistoryFetchRunning() { return false; }
void ProcessAutoHistoryResults() {}
void ShutdownAutoHistoryFetch() {}

void PauseAutoHistoryFetch(bool paused) { s_autoHistoryPaused = paused; }
bool IsAutoHistoryFetchPaused() { return s_autoHistoryPaused; }
