// One broker worker thread's life. A thread that did not end within its
// stop's time-out still counts as running: no second thread is started
// beside it, and what it uses is not released under it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

struct FeedThread {
    std::thread thread;
    std::mutex lock;
    std::condition_variable endedSignal;
    bool ended = true;     // no thread, or its body has returned
};

using FeedThreadBody = void (*)(uint32_t argument);

// Starts body(argument) on a new thread; false while an older thread still
// lives, or when no thread could be started.
bool StartFeedThread(FeedThread& feed, FeedThreadBody body, uint32_t argument);
// True from the start until the body has returned.
bool IsFeedThreadAlive(FeedThread& feed);
// Waits up to milliseconds for the body to return (the caller has set its
// stop first); true when it ended, and the thread is then joined.
bool WaitForFeedThread(FeedThread& feed, uint32_t milliseconds);
// Exit: a thread that still runs is let go, so that the program can end;
// false then, and the caller keeps what the thread uses.
bool ReleaseFeedThread(FeedThread& feed);
