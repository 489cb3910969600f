// What the start-up, the message loop and the exit need of the online
// links: the download buffers, the spreadsheet link's mailslot, the
// broker's real-time feed and its past-price fetch.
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
// Start-up: empties the data services' message text (g_serviceMessageText).
void ClearServicePassText();

// The broker's real-time feed.
void StartRealtimePolling();
// Idle task: applies at most one queued quote.
void ProcessRealtimeQuotes();
// Exit: stops real-time polling and frees what it holds.
void ShutdownBrokerApi();

// The broker's past-price fetch thread.
void StartAutoHistoryFetch();
bool IsAutoHistoryFetchRunning();
// Idle task: applies the thread's results.
void ProcessAutoHistoryResults();
// Exit: stops the thread and frees its queue.
void ShutdownAutoHistoryFetch();
// Time-back mode pauses the thread: every series it would load is cut at
// the chosen day, and storing one back would cut its file.
void PauseAutoHistoryFetch(bool paused);
bool IsAutoHistoryFetchPaused();
