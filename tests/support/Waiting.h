// Bounded waits for tests that watch another thread. Under Wine a thread
// may take long to start, but a test must fail, never hang the executable.
#pragma once

#include <chrono>
#include <thread>

constexpr int kTestWaitMs = 20000;

// Calls step until it returns true or the time is up; true when it did.
template <typename Step>
bool WaitFor(Step step, int timeoutMs = kTestWaitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!step()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::yield();
    }
    return true;
}
