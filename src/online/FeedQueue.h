// The hand-over of the broker's two worker threads: a fixed ring of records
// that one thread fills and the user-interface thread empties, together with
// the stop switch of the thread that fills it. The producer waits for a free
// slot or the stop; the consumer never waits. The stop stays set (for every
// wait of the thread) until the next start resets it; records still queued
// survive a stop and are taken once the thread runs again.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

template <typename Record, int Slots>
struct FeedQueue {
    std::mutex lock;                    // held only to copy one record
    std::condition_variable changed;    // a slot was freed or the stop was set
    bool stopped = false;
    int32_t readIndex = 0;
    int32_t writeIndex = 0;
    int32_t filled = 0;                 // 0..Slots
    Record slots[Slots];
};

// Waits for a free slot or the stop; false (nothing queued) when stopped.
template <typename Record, int Slots>
bool PushFeedRecord(FeedQueue<Record, Slots>& queue, const Record& record)
{
    std::unique_lock<std::mutex> hold(queue.lock);
    queue.changed.wait(hold, [&queue] { return queue.stopped || queue.filled < Slots; });
    if (queue.stopped) return false;
    queue.slots[queue.writeIndex] = record;
    queue.writeIndex = (queue.writeIndex + 1) % Slots;
    ++queue.filled;
    return true;
}

// Takes the oldest record without waiting; false when none is queued.
template <typename Record, int Slots>
bool TakeFeedRecord(FeedQueue<Record, Slots>& queue, Record* out)
{
    {
        std::lock_guard<std::mutex> hold(queue.lock);
        if (queue.filled <= 0) return false;
        *out = queue.slots[queue.readIndex];
        queue.readIndex = (queue.readIndex + 1) % Slots;
        --queue.filled;
    }
    queue.changed.notify_all();
    return true;
}

template <typename Record, int Slots>
int32_t FeedRecordCount(FeedQueue<Record, Slots>& queue)
{
    std::lock_guard<std::mutex> hold(queue.lock);
    return queue.filled;
}

// Sets the stop: every wait of the thread, a full queue's among them,
// returns at once.
template <typename Record, int Slots>
void SignalFeedStop(FeedQueue<Record, Slots>& queue)
{
    {
        std::lock_guard<std::mutex> hold(queue.lock);
        queue.stopped = true;
    }
    queue.changed.notify_all();
}

template <typename Record, int Slots>
void ResetFeedStop(FeedQueue<Record, Slots>& queue)
{
    std::lock_guard<std::mutex> hold(queue.lock);
    queue.stopped = false;
}

template <typename Record, int Slots>
bool IsFeedStopSignalled(FeedQueue<Record, Slots>& queue)
{
    std::lock_guard<std::mutex> hold(queue.lock);
    return queue.stopped;
}

// The thread's pauses (the poll interval, the pacing between requests):
// true as soon as the stop is set, false when milliseconds passed without it.
template <typename Record, int Slots>
bool WaitForFeedStop(FeedQueue<Record, Slots>& queue, uint32_t milliseconds)
{
    std::unique_lock<std::mutex> hold(queue.lock);
    return queue.changed.wait_for(hold, std::chrono::milliseconds(milliseconds), [&queue] { return queue.stopped; });
}
