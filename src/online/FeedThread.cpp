/*
 * Runs a body on a std::thread and keeps its end in a flag, ended, guarded by the feed's lock. The
 * flag drives the rest: a start is refused while it is false, a wait sleeps until it turns true,
 * and the thread is joined only afterwards, so a join blocks for no longer than the last steps of
 * RunBody.
 */
#include "online/FeedThread.h"

#include <chrono>
#include <system_error>

namespace {

void RunBody(FeedThread* feed, FeedThreadBody body, uint32_t argument)
{
    body(argument);
    {
        std::lock_guard<std::mutex> hold(feed->lock);
        feed->ended = true;
    }
    feed->endedSignal.notify_all();
}

// Joins a thread whose body has returned (a run that ended by itself).
void JoinEnded(FeedThread& feed)
{
    if (feed.thread.joinable()) feed.thread.join();
}

}  // namespace

bool IsFeedThreadAlive(FeedThread& feed)
{
    std::lock_guard<std::mutex> hold(feed.lock);
    return !feed.ended;
}

bool StartFeedThread(FeedThread& feed, FeedThreadBody body, uint32_t argument)
{
    if (IsFeedThreadAlive(feed)) return false;
    // Assigning to a std::thread that is still joinable would end the program.
    JoinEnded(feed);
    {
        std::lock_guard<std::mutex> hold(feed.lock);
        // Set before the thread exists; set afterwards, it could overwrite the true of a body that
        // had already returned.
        feed.ended = false;
    }
    // The standard thread reports a failed start only by throwing.
    try {
        feed.thread = std::thread(RunBody, &feed, body, argument);
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> hold(feed.lock);
        feed.ended = true;
        return false;
    }
    return true;
}

bool WaitForFeedThread(FeedThread& feed, uint32_t milliseconds)
{
    {
        std::unique_lock<std::mutex> hold(feed.lock);
        if (!feed.endedSignal.wait_for(hold, std::chrono::milliseconds(milliseconds), [&feed] { return feed.ended; }))
            return false;
    }
    JoinEnded(feed);
    return true;
}

bool ReleaseFeedThread(FeedThread& feed)
{
    if (!IsFeedThreadAlive(feed)) {
        JoinEnded(feed);
        return true;
    }
    // A joinable std::thread must not be destroyed either, so the running one is detached.
    if (feed.thread.joinable()) feed.thread.detach();
    return false;
}
