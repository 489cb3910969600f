/*
 * Keeps one pump callback and the thread that installed it, so that waiting code can handle
 * messages without knowing the message loop.
 */
#include "platform/PumpMessages.h"

#include <atomic>
#include <thread>

namespace {

void (*s_pump)() = nullptr;
std::atomic<bool> s_pumpSet{false};
std::thread::id s_pumpThread;

}  // namespace

void SetMessagePump(void (*pump)())
{
    s_pump = pump;
    s_pumpThread = std::this_thread::get_id();
    // Stored last, so that a thread which reads true here also sees the thread id written before
    // it.
    s_pumpSet = pump != nullptr;
}

bool IsMessagePumpThread() { return !s_pumpSet.load() || std::this_thread::get_id() == s_pumpThread; }

void PumpPendingMessages()
{
    if (s_pump) s_pump();
}
