// The broker threads' hand-over and thread life, with real producers and
// consumers (run under ThreadSanitizer too).
#include "online/FeedQueue.h"
#include "online/FeedThread.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// The serial carries the order that the tests check. With the 60 filler bytes a record is 64 bytes
// long, and the queue below holds eight of them.
struct NumberedRecord {
    int32_t serial;
    char filler[60];
};
using SmallQueue = FeedQueue<NumberedRecord, 8>;

NumberedRecord Numbered(int32_t serial) { return NumberedRecord{serial, {}}; }

// A push blocks when no slot is free and nobody takes, so count may be at most 8 on a fresh queue.
// A failed ASSERT leaves only this helper; the calling test goes on.
void FillQueue(SmallQueue& queue, int count)
{
    for (int i = 0; i < count; ++i) ASSERT_TRUE(PushFeedRecord(queue, Numbered(i)));
}

}  // namespace

TEST(FeedQueueConcurrent, EveryRecordArrivesOnceInOrder)
{
    SmallQueue queue;
    constexpr int kRecords = 20000;
    // 20000 records pass through 8 slots, so the slots are refilled about 2500 times. A refused
    // push ends the producer, which lets a stop free it for the join.
    std::thread producer([&queue] {
        for (int i = 0; i < kRecords; ++i)
            if (!PushFeedRecord(queue, Numbered(i))) return;
    });
    int expected = 0;
    NumberedRecord record{};
    // Each poll takes at most one record and never blocks, so an empty queue simply leads to
    // another poll. Comparing with expected catches a lost, repeated or swapped record at once.
    const bool allArrived = WaitFor([&] {
        if (TakeFeedRecord(queue, &record)) {
            EXPECT_EQ(record.serial, expected);
            ++expected;
        }
        return expected >= kRecords;
    });
    // If records are missing, the producer may still sit in a push on a full queue. Without the
    // stop the join below would then never return.
    if (!allArrived) SignalFeedStop(queue);
    EXPECT_TRUE(allArrived) << "arrived " << expected;
    producer.join();
    EXPECT_EQ(FeedRecordCount(queue), 0);
}

TEST(FeedQueueConcurrent, AFullQueueBlocksTheProducerUntilTheStopReleasesIt)
{
    SmallQueue queue;
    FillQueue(queue, 8);
    std::atomic<int> outcome{-1};
    std::thread producer([&queue, &outcome] { outcome = PushFeedRecord(queue, Numbered(99)) ? 1 : 0; });
    // While the queue is full the push cannot have finished.
    for (int i = 0; i < 100; ++i) std::this_thread::yield();
    // -1 holds both before the push begins and while it waits, so a late thread start cannot fail
    // this line. 0 or 1 would mean that the push had returned.
    EXPECT_EQ(outcome.load(), -1);
    SignalFeedStop(queue);
    producer.join();
    EXPECT_EQ(outcome.load(), 0);
    EXPECT_EQ(FeedRecordCount(queue), 8) << "a stopped push queues nothing";
}

TEST(FeedQueueConcurrent, ATakenSlotLetsTheBlockedProducerOn)
{
    SmallQueue queue;
    FillQueue(queue, 8);
    std::atomic<int> outcome{-1};
    std::thread producer([&queue, &outcome] { outcome = PushFeedRecord(queue, Numbered(8)) ? 1 : 0; });
    NumberedRecord record{};
    // Taking record 0 frees one slot. Whether the producer is already waiting or has yet to push,
    // record 8 now fits behind 1 to 7.
    ASSERT_TRUE(TakeFeedRecord(queue, &record));
    EXPECT_EQ(record.serial, 0);
    // The join comes before the loop because a take does not wait: without it, the take for serial
    // 8 could find the queue empty and fail.
    producer.join();
    EXPECT_EQ(outcome.load(), 1);
    for (int serial = 1; serial <= 8; ++serial) {
        ASSERT_TRUE(TakeFeedRecord(queue, &record));
        EXPECT_EQ(record.serial, serial);
    }
    EXPECT_FALSE(TakeFeedRecord(queue, &record)) << "the consumer never waits";
}

TEST(FeedQueueConcurrent, TheStopEndsAPauseAtOnceAndStaysUntilReset)
{
    SmallQueue queue;
    std::atomic<int> stopped{-1};
    // An hour's pause: only the stop can end it within the test.
    std::thread sleeper([&queue, &stopped] { stopped = WaitForFeedStop(queue, 3600000) ? 1 : 0; });
    // The stop may come before the sleeper has begun to wait. It still works, since the stop stays
    // set until it is reset.
    SignalFeedStop(queue);
    sleeper.join();
    EXPECT_EQ(stopped.load(), 1);
    EXPECT_TRUE(WaitForFeedStop(queue, 0)) << "manual reset: every later wait returns at once";
    // The queue is empty here, so the push is refused because of the stop and not for lack of
    // room.
    EXPECT_FALSE(PushFeedRecord(queue, Numbered(1)));
    ResetFeedStop(queue);
    EXPECT_FALSE(WaitForFeedStop(queue, 0));
    EXPECT_TRUE(PushFeedRecord(queue, Numbered(1)));
}

TEST(FeedQueueConcurrent, RecordsQueuedBeforeAStopStayForTheNextRun)
{
    SmallQueue queue;
    FillQueue(queue, 3);
    // Neither the stop nor its reset empties the queue: of the three records one is taken below
    // and two remain.
    SignalFeedStop(queue);
    ResetFeedStop(queue);
    NumberedRecord record{};
    ASSERT_TRUE(TakeFeedRecord(queue, &record));
    EXPECT_EQ(record.serial, 0);
    EXPECT_EQ(FeedRecordCount(queue), 2);
}

namespace {

// A thread body gets only a number, so the queue reaches it through this pointer. It must be set
// before the start, and the queue must outlive the thread.
SmallQueue* s_threadQueue = nullptr;
std::atomic<bool> s_releaseStubborn{false};
std::atomic<uint32_t> s_lastArgument{0};

void WaitForStopBody(uint32_t argument)
{
    s_lastArgument = argument;
    // A wait that runs out returns false and is begun again, so only the stop ends this body.
    while (!WaitForFeedStop(*s_threadQueue, 3600000)) {}
}

// A thread busy in a long request: it does not look at the stop.
void StubbornBody(uint32_t)
{
    while (!s_releaseStubborn) std::this_thread::yield();
}

}  // namespace

TEST(FeedThreadTest, AStartWhileTheThreadLivesIsRefused)
{
    SmallQueue queue;
    s_threadQueue = &queue;
    FeedThread feed;
    ASSERT_TRUE(StartFeedThread(feed, WaitForStopBody, 7));
    EXPECT_TRUE(IsFeedThreadAlive(feed));
    // The refused start must not run its body: the last argument, read after the thread has ended,
    // is still 7 and not 8.
    EXPECT_FALSE(StartFeedThread(feed, WaitForStopBody, 8));
    SignalFeedStop(queue);
    ASSERT_TRUE(WaitForFeedThread(feed, 3600000));
    EXPECT_FALSE(IsFeedThreadAlive(feed));
    EXPECT_EQ(s_lastArgument.load(), 7u);
    // Without the reset the next body would find the old stop still set and return at once, not at
    // the stop signalled below.
    ResetFeedStop(queue);
    ASSERT_TRUE(StartFeedThread(feed, WaitForStopBody, 9));
    SignalFeedStop(queue);
    ASSERT_TRUE(WaitForFeedThread(feed, 3600000));
    EXPECT_EQ(s_lastArgument.load(), 9u);
}

TEST(FeedThreadTest, AThreadPastItsStopTimeOutStillCountsAsRunning)
{
    s_releaseStubborn = false;
    FeedThread feed;
    ASSERT_TRUE(StartFeedThread(feed, StubbornBody, 0));
    // A wait that runs out gives up nothing: feed still holds the thread, so the same wait can be
    // repeated once the body is released.
    EXPECT_FALSE(WaitForFeedThread(feed, 1));
    EXPECT_TRUE(IsFeedThreadAlive(feed));
    EXPECT_FALSE(StartFeedThread(feed, StubbornBody, 0)) << "no second thread beside the old one";
    s_releaseStubborn = true;
    ASSERT_TRUE(WaitForFeedThread(feed, 3600000));
    EXPECT_FALSE(IsFeedThreadAlive(feed));
    EXPECT_TRUE(ReleaseFeedThread(feed));
}

TEST(FeedThreadTest, AThreadThatEndedByItselfIsJoinedAtTheNextStart)
{
    s_releaseStubborn = true;
    FeedThread feed;
    ASSERT_TRUE(StartFeedThread(feed, StubbornBody, 0));
    // This only polls for the end and does not wait through WaitForFeedThread, so the next start
    // meets a thread that has ended but was not yet joined.
    ASSERT_TRUE(WaitFor([&feed] { return !IsFeedThreadAlive(feed); }));
    ASSERT_TRUE(StartFeedThread(feed, StubbornBody, 0));
    ASSERT_TRUE(WaitForFeedThread(feed, 3600000));
}
