#include "online/RequestRun.h"

#include "online/CommLog.h"
#include "platform/Platform.h"
#include "platform/ProgressWindow.h"
#include "platform/PumpMessages.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// A silent server is given 20 s to answer (a loaded data service answers
// in a few), 30 s between two pieces of a body, and 180 s for a whole
// transfer: the largest reply, a month archive of about 1.7 MB, still
// arrives at 10 kB/s.
constexpr RequestDeadlines kDefaultDeadlines = {20000, 30000, 180000};
constexpr uint32_t kLongestDeadlineMs = 3600000;
// How long the wait sleeps between two looks at the worker and the user:
// a stop is seen within this and one batch of messages.
constexpr auto kLookInterval = std::chrono::milliseconds(15);
// A wait without a progress window leaves the windows alone for this long,
// so that a quick request does not make them flicker.
constexpr int64_t kQuietWaitMs = 250;

RequestDeadlines s_testDeadlines;
std::atomic<bool> s_testDeadlinesSet{false};
std::atomic<int> s_abandonedAlive{0};

void DefaultPump() { PumpPendingMessages(); }
bool DefaultStopWanted() { return IsProgressWindowOpen() && IsProgressCancelled(); }
RequestWaitHooks s_hooks = {DefaultPump, DefaultStopWanted};

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Shared by the waiting thread and the worker; whoever is last frees it.
struct RequestTask {
    std::mutex lock;
    std::condition_variable doneSignal;
    bool done = false;
    bool abandoned = false;
    RequestBody body = nullptr;
    void* context = nullptr;
    RequestRelease release = nullptr;
    RequestAbort abort = nullptr;
    RequestProgress progress;
};

void RunTask(void* context)
{
    RequestTask* task = static_cast<RequestTask*>(context);
    task->body(task->context, &task->progress);
    bool abandoned;
    {
        std::lock_guard<std::mutex> hold(task->lock);
        task->done = true;
        abandoned = task->abandoned;
        if (!abandoned) task->doneSignal.notify_all();
    }
    if (!abandoned) return;
    if (task->release) task->release(task->context);
    delete task;
    --s_abandonedAlive;
}

bool PastDeadline(const RequestProgress& progress, const RequestDeadlines& deadlines, int64_t start, int64_t now)
{
    if (now - start >= deadlines.totalMs) return true;
    if (!progress.answered.load()) return now - start >= deadlines.connectMs;
    return now - progress.lastActivityMs.load() >= deadlines.readMs;
}

bool WaitForDone(RequestTask* task)
{
    std::unique_lock<std::mutex> hold(task->lock);
    return task->doneSignal.wait_for(hold, kLookInterval, [task] { return task->done; });
}

// Lets the worker go unless it ended meanwhile; true when it was let go.
// The worker cannot release its context while the lock is held, so the
// abort still finds it.
bool Abandon(RequestTask* task)
{
    std::lock_guard<std::mutex> hold(task->lock);
    if (task->done) return false;
    task->abandoned = true;
    ++s_abandonedAlive;
    if (task->abort) task->abort(task->context);
    return true;
}

// Finished, or why the wait let the worker go.
RequestEnd WatchTask(RequestTask* task, const RequestDeadlines& deadlines, bool* windowsDisabled)
{
    const int64_t start = NowMs();
    for (;;) {
        if (WaitForDone(task)) return RequestEnd::Finished;
        const bool progressShown = IsProgressWindowOpen();
        if (!progressShown && !*windowsDisabled && NowMs() - start >= kQuietWaitMs) {
            DisableOwnWindows();
            *windowsDisabled = true;
        }
        if (progressShown || *windowsDisabled) s_hooks.pump();
        if (s_hooks.stopWanted()) return RequestEnd::Stopped;
        if (PastDeadline(task->progress, deadlines, start, NowMs())) return RequestEnd::TimedOut;
    }
}

// A worker thread of the program (the broker's feeds) waits for its
// request within the deadlines alone: the windows are not its own.
RequestEnd WatchTaskOffWindows(RequestTask* task, const RequestDeadlines& deadlines)
{
    const int64_t start = NowMs();
    for (;;) {
        if (WaitForDone(task)) return RequestEnd::Finished;
        if (PastDeadline(task->progress, deadlines, start, NowMs())) return RequestEnd::TimedOut;
    }
}

RequestEnd WaitForTask(RequestTask* task, const RequestDeadlines& deadlines)
{
    bool windowsDisabled = false;
    RequestEnd end = IsMessagePumpThread() ? WatchTask(task, deadlines, &windowsDisabled)
                                           : WatchTaskOffWindows(task, deadlines);
    if (windowsDisabled) EnableOwnWindows();
    if (end != RequestEnd::Finished && !Abandon(task)) end = RequestEnd::Finished;
    return end;
}

bool InDeadlineRange(unsigned long value) { return value >= 1 && value <= kLongestDeadlineMs; }

}  // namespace

RequestDeadlines DefaultRequestDeadlines() { return kDefaultDeadlines; }

bool ParseRequestDeadlines(const char* text, RequestDeadlines* deadlines)
{
    if (!text) return false;
    uint32_t values[3];
    for (int i = 0; i < 3; ++i) {
        if (*text < '0' || *text > '9') return false;
        char* end = nullptr;
        const unsigned long value = strtoul(text, &end, 10);
        if (!InDeadlineRange(value) || end - text > 7) return false;
        values[i] = static_cast<uint32_t>(value);
        if (*end != (i < 2 ? ',' : '\0')) return false;
        text = end + 1;
    }
    *deadlines = {values[0], values[1], values[2]};
    return true;
}

RequestDeadlines GetRequestDeadlines()
{
    if (s_testDeadlinesSet.load()) return s_testDeadlines;
    RequestDeadlines deadlines = kDefaultDeadlines;
    ParseRequestDeadlines(getenv("VELMORA_NET_DEADLINES_MS"), &deadlines);
    return deadlines;
}

void OverrideRequestDeadlines(const RequestDeadlines* deadlines)
{
    if (deadlines) s_testDeadlines = *deadlines;
    s_testDeadlinesSet = deadlines != nullptr;
}

void NoteRequestAnswered(RequestProgress* progress)
{
    progress->lastActivityMs = NowMs();
    progress->answered = true;
}

void NoteRequestBytes(RequestProgress* progress, uint64_t bytes)
{
    progress->lastActivityMs = NowMs();
    progress->bytes += bytes;
}

uint32_t ErrorOfRequestEnd(RequestEnd end)
{
    if (end == RequestEnd::TimedOut) return kNetErrorTimedOut;
    if (end == RequestEnd::Stopped) return kNetErrorStopped;
    return static_cast<uint32_t>(kErrorNotEnoughMemory);
}

RequestEnd RunRequestOffThread(RequestBody body, void* context, RequestRelease release,
                               const RequestDeadlines& deadlines, RequestAbort abort)
{
    RequestTask* task = new (std::nothrow) RequestTask;
    if (!task) return RequestEnd::NotStarted;
    task->body = body;
    task->context = context;
    task->release = release;
    task->abort = abort;
    task->progress.lastActivityMs = NowMs();
    if (!PlatformStartThread(RunTask, task)) {
        delete task;
        return RequestEnd::NotStarted;
    }
    const RequestEnd end = WaitForTask(task, deadlines);
    if (end == RequestEnd::Finished) delete task;
    return end;
}

namespace {

struct CallCopy {
    void (*call)(void* block);
    size_t bytes;
    alignas(std::max_align_t) unsigned char block[1];
};

void RunCallCopy(void* context, RequestProgress*)
{
    CallCopy* copy = static_cast<CallCopy*>(context);
    copy->call(copy->block);
}

void FreeCallCopy(void* context) { free(context); }

}  // namespace

RequestEnd RunCallOffThread(void (*call)(void* block), void* block, size_t bytes)
{
    CallCopy* copy = static_cast<CallCopy*>(malloc(offsetof(CallCopy, block) + bytes));
    if (!copy) return RequestEnd::NotStarted;
    copy->call = call;
    copy->bytes = bytes;
    memcpy(copy->block, block, bytes);
    const RequestDeadlines deadlines = GetRequestDeadlines();
    const uint32_t whole = deadlines.connectMs + deadlines.readMs;
    const RequestEnd end = RunRequestOffThread(RunCallCopy, copy, FreeCallCopy, {whole, whole, whole});
    if (end == RequestEnd::Finished) memcpy(block, copy->block, bytes);
    if (end == RequestEnd::Finished || end == RequestEnd::NotStarted) free(copy);
    return end;
}

void SetRequestWaitHooks(const RequestWaitHooks* hooks)
{
    s_hooks = hooks ? *hooks : RequestWaitHooks{DefaultPump, DefaultStopWanted};
}

bool IsStopWanted() { return s_hooks.stopWanted(); }

bool PauseUnlessStopped(uint32_t milliseconds)
{
    constexpr uint32_t kPauseStepMs = 15;
    if (!IsProgressWindowOpen()) {
        PlatformSleep(milliseconds);
        return true;
    }
    for (uint32_t left = milliseconds; left > 0;) {
        if (s_hooks.stopWanted()) return false;
        const uint32_t step = left < kPauseStepMs ? left : kPauseStepMs;
        PlatformSleep(step);
        left -= step;
        s_hooks.pump();
    }
    return !s_hooks.stopWanted();
}

int AbandonedRequestsAlive() { return s_abandonedAlive.load(); }
