// The CPU seconds the calling thread has used: ratios of single-threaded
// work measured with it hold on a machine that others load too (a wall
// clock counts the time the thread waited for a processor).
#pragma once

#include <ctime>

inline double ThreadSeconds()
{
    timespec now = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The same for the whole process, all its threads together: the work of a
// run on several workers, whatever they waited.
inline double ProcessSeconds()
{
    timespec now = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
