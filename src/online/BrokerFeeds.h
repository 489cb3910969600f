// The broker's two worker threads as the rest of the client sees them: the
// real-time polling thread (RealtimeFeed.h) and the past-price thread.
#pragma once

bool IsRealtimePollingRunning();
// Signals the stop and waits up to 5 s; a thread that did not end still
// counts as running.
void StopRealtimePolling();
void StopAutoHistoryFetch();
// The idle pass's broker step: the stop and budget rules, then one queued
// quote applied.
void ProcessRealtimeQuotes();
