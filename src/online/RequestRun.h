// Every online request runs on a worker thread of its own while the
// user-interface thread waits for it, pumping the window messages, so that
// the windows keep painting and the progress window's 中止 answers. The
// wait, not WinINet, decides when a request has taken too long (Wine does
// not apply WinINet's time-outs, and some profiles set none): a request
// that exceeds a deadline, or that the user stops, is let go. Its worker
// may stay blocked in the system until the server closes the connection,
// so a worker touches only the context it was given, and the context
// belongs to the worker from then on (it releases it when its body ends).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// The limits of one request, in milliseconds: until the server's first
// answer, between two pieces of the body, and for the whole transfer.
struct RequestDeadlines {
    uint32_t connectMs;
    uint32_t readMs;
    uint32_t totalMs;
};
// The program's deadlines. VELMORA_NET_DEADLINES_MS="connect,read,total"
// replaces them (tests make a silent server end in seconds); a test seam
// replaces them in-process.
RequestDeadlines GetRequestDeadlines();
RequestDeadlines DefaultRequestDeadlines();
void OverrideRequestDeadlines(const RequestDeadlines* deadlines);   // null: the environment's again
// "c,r,t" (each 1..3,600,000) as deadlines; false for anything else.
bool ParseRequestDeadlines(const char* text, RequestDeadlines* deadlines);

// What the worker reports on the way; the waiting thread reads it.
struct RequestProgress {
    std::atomic<bool> answered{false};        // the status line has come
    std::atomic<uint64_t> bytes{0};           // body bytes so far
    std::atomic<int64_t> lastActivityMs{0};   // steady clock of the last answer or piece
};
void NoteRequestAnswered(RequestProgress* progress);
void NoteRequestBytes(RequestProgress* progress, uint64_t bytes);

enum class RequestEnd {
    Finished,    // the body returned: the caller keeps the context
    TimedOut,    // a deadline passed: the worker keeps the context
    Stopped,     // the user stopped it: the worker keeps the context
    NotStarted,  // no thread could be made: the caller keeps the context
};

using RequestBody = void (*)(void* context, RequestProgress* progress);
using RequestRelease = void (*)(void* context);
// Called by the waiting thread, once, when it lets a worker go, while the
// context is still alive: it closes what the worker is blocked on, so that
// the worker stops talking and ends, and sends nothing more.
using RequestAbort = void (*)(void* context);

// Runs body(context) on a new thread and waits for it within the
// deadlines, pumping messages and watching the stop request (on the
// user-interface thread; another thread waits within the deadlines only).
// release frees the context when the worker outlives the wait; abort (when
// given) tells the worker that it was let go.
RequestEnd RunRequestOffThread(RequestBody body, void* context, RequestRelease release,
                               const RequestDeadlines& deadlines, RequestAbort abort = nullptr);

// The error a request ends with when the wait did not see it finish: the
// time-out, the user's stop, or no memory for a thread.
uint32_t ErrorOfRequestEnd(RequestEnd end);

// A whole exchange of several calls (a list fetch) off the window's
// thread: call runs on a copy of block (plain data, bytes long), which
// comes back into block only when the call finished within the connect
// and read deadlines together (it reports no progress of its own).
RequestEnd RunCallOffThread(void (*call)(void* block), void* block, size_t bytes);

// What the wait does between its looks at the worker: the message pump
// and the question whether the user stopped the operation. By default the
// program's pump and the progress window's cancel flag; without a progress
// window, the other windows are disabled while a wait lasts longer than a
// moment, so that no command starts inside it. Tests set their own (null
// restores the defaults).
struct RequestWaitHooks {
    void (*pump)();
    bool (*stopWanted)();
};
void SetRequestWaitHooks(const RequestWaitHooks* hooks);

// The pause between two tries of a request: while a progress window is
// open it pumps and watches the stop, and ends early (false) when the user
// stopped; without one it is a plain sleep.
bool PauseUnlessStopped(uint32_t milliseconds);
// True when the user has asked the operation to stop.
bool IsStopWanted();

// Requests let go whose workers have not ended yet (tests wait for 0).
int AbandonedRequestsAlive();
