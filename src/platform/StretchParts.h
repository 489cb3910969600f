// Splits a stretch of memory into page-aligned parts and hands each to a
// thread of its own, so that the pages of a large stretch are brought into
// memory side by side. Both platform bodies use it when they commit.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <thread>

// A part worth a thread of its own when a stretch is committed.
constexpr size_t kCommitPartBytes = size_t(4) << 20;

// Calls work(from, to) for parts of [begin, end) (begin a page start) of
// at least minimumPartBytes each, on up to mostThreads threads (0: as many
// as the machine has, eight at most), the calling thread taking the first
// part.
template <typename Work>
void WorkOnStretchInParts(uintptr_t begin, uintptr_t end, uintptr_t page, size_t minimumPartBytes, int mostThreads,
                          Work work)
{
    constexpr size_t kMostThreads = 8;
    if (begin >= end) return;
    const size_t pages = (end - begin + page - 1) / page;
    const size_t machine = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMostThreads);
    const size_t available = mostThreads > 0 ? std::min(machine, static_cast<size_t>(mostThreads)) : machine;
    const size_t threads = std::clamp<size_t>((end - begin) / minimumPartBytes, 1, available);
    const uintptr_t partBytes = (pages + threads - 1) / threads * page;
    std::thread helpers[kMostThreads];
    for (size_t k = 1; k < threads; ++k) {
        const uintptr_t from = begin + k * partBytes;
        if (from < end) helpers[k] = std::thread(work, from, std::min(end, from + partBytes));
    }
    work(begin, std::min(end, begin + partBytes));
    for (size_t k = 1; k < threads; ++k)
        if (helpers[k].joinable()) helpers[k].join();
}
