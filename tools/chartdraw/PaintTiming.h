// The timings the paint benchmarks print: milliseconds of each paint and
// their mean, median and fastest.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

using PaintClock = std::chrono::steady_clock;

inline double Milliseconds(PaintClock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

struct Timing {
    double mean;
    double median;
    double fastest;
};

inline Timing Summarise(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (double time : times) sum += time;
    return Timing{sum / times.size(), times[times.size() / 2], times.front()};
}
