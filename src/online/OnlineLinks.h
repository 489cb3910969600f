// What the start-up, the message loop and the exit need of the online
// links: the download buffers, the spreadsheet link's mailslot, the
// broker's real-time feed and its past-price fetch.
#pragma once

// Start-up: the two shared download buffers; false when out of memory.
bool AllocateDownloadBuffers();
// Start-up: empties a text of the online part.
void ClearServicePassText();

// The spreadsheet link's inbound mailslot.
void OpenRssMailslot();
void CloseRssMailslot();
// Idle task: one inbound message of the link.
void PollRssMailslot();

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
