#include "online/OnlineLinks.h"

#include "online/HistoryFeed.h"
#include "online/HttpHelpers.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

DownloadBuffer g_downloadBuffer;

namespace {
std::atomic<bool> s_autoHistoryPaused = false;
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

// The broker's feeds are RealtimeFeed and HistoryFeed, the spreadsheet
// link RssLink. No message of a data service is left over from before the
// start for a caller to show.
void ClearServicePassText() { g_serviceMessageText[0] = 0; }

void PauseAutoHistoryFetch(bool paused)
{
    s_autoHistoryPaused = paused;
    // A store that began before the pause ends before time-back mode cuts
    // the series it loads.
    if (paused) std::lock_guard<std::mutex> hold(HistoryStoreLock());
}
bool IsAutoHistoryFetchPaused() { return s_autoHistoryPaused; }
