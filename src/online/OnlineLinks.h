// The download buffers that the start-up hands the online links (the
// spreadsheet link's receiving loop is RssReceive.h; the broker's feeds are
// RealtimeFeed.h, HistoryFeed.h and BrokerFeeds.h).
#pragma once

#include <cstddef>
#include <cstdint>

// The two buffers that every download of the user-interface thread shares:
// the bytes of the last download and the Shift-JIS text made from them.
constexpr size_t kDownloadBufferBytes = 1730150;
struct DownloadBuffer {
    uint8_t* raw;
    uint8_t* converted;
    uint32_t ok;          // the last read's result (nonzero = success)
    uint32_t length;      // bytes in raw
    uint32_t lastError;   // the error of the last failed call
};
extern DownloadBuffer g_downloadBuffer;

// Start-up: both buffers, zero-filled; false when out of memory (nothing is
// held then). They live until the process ends.
bool AllocateDownloadBuffers();
void FreeDownloadBuffers();
