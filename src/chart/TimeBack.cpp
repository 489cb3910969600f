/*
 * Keeps the reference series and the stored position in g_settings in step, so that a position can
 * be turned into a trading day. Allocation has to come before loading, which does nothing without
 * the buffer. Loading derives the bar count from the bytes read and then clamps the position.
 * Readers check the range again and answer 0 when no day applies.
 */
#include "chart/TimeBack.h"

#include "stockdb/DailyFile.h"
#include "stockdb/Limits.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/WholeFile.h"

#include <algorithm>
#include <cstdlib>

PriceSeries* g_referenceSeries = nullptr;

namespace {

bool s_oneStep = false;

// The bytes of DAY\1001 up to the series' size; a longer file gives its
// first 5120 bars. Returns the bytes read, 0 when it cannot be read.
int64_t ReadReferenceBytes(const char* path)
{
    int64_t bytes = 0;
    const int32_t error = ReadFileInto(path, g_referenceSeries, sizeof(PriceSeries), &bytes);
    // If the prefix cannot be read either, error is still set and the result below is 0 bytes.
    if (error == kFileTooLarge && ReadFilePrefix(path, g_referenceSeries, sizeof(PriceSeries)) == 0)
        return static_cast<int64_t>(sizeof(PriceSeries));
    return error == 0 ? bytes : 0;
}

}  // namespace

PackedDate GetTimeBackDate()
{
    if (!IsTimeBackModeOn() || !g_referenceSeries) return 0;
    const int position = g_settings.timeBackPosition;
    if (position < 0 || position >= ReferenceBarCount()) return 0;
    return g_referenceSeries->bars[position].date;
}

bool IsTimeBackOneStep() { return s_oneStep; }
void SetTimeBackOneStep(bool oneStep) { s_oneStep = oneStep; }

bool AllocReferenceSeries()
{
    // A second call keeps the existing buffer and its bars.
    if (!g_referenceSeries) g_referenceSeries = static_cast<PriceSeries*>(calloc(1, sizeof(PriceSeries)));
    return g_referenceSeries != nullptr;
}

void FreeReferenceSeries()
{
    free(g_referenceSeries);
    g_referenceSeries = nullptr;
}

void LoadReferenceSeries()
{
    if (!g_referenceSeries) return;
    MakeDataRootCurrent();
    char path[kMaxPathBytes];
    MakeDailyFilePath(kReferenceIndexCode, path, sizeof path);
    const int64_t bytes = ReadReferenceBytes(path);
    // The division drops a bar cut off at the end: a header and two and a half bars give 2.
    const int64_t bars = bytes < kPriceSeriesHeaderBytes ? 0 : (bytes - kPriceSeriesHeaderBytes) / static_cast<int64_t>(sizeof(DailyBar));
    g_referenceSeries->code = kReferenceIndexCode;
    g_referenceSeries->count = static_cast<int32_t>(std::min<int64_t>(bars, kMaxDailyBars));
    ClampTimeBackPosition();
}

int ReferenceBarCount() { return g_referenceSeries ? std::clamp(g_referenceSeries->count, 0, kMaxDailyBars) : 0; }

void ClampTimeBackPosition()
{
    const int count = ReferenceBarCount();
    int& position = g_settings.timeBackPosition;
    // The old position is lost here; a later load that finds bars starts at the last one.
    if (count == 0) position = -1;
    else if (position < 0 || position >= count) position = count - 1;
}

int TimeBackScrollTarget(int position, int code, int trackPosition, int count)
{
    // 64 bits keep a step from overflowing before the clamp. With 100 bars, a page right from 95
    // asks for 115 and gives 99; a page left from 5 asks for -15 and gives 0.
    int64_t wanted = position;
    switch (code) {
    case kTimeBackLineLeft: wanted = int64_t{position} - 1; break;
    case kTimeBackLineRight: wanted = int64_t{position} + 1; break;
    case kTimeBackPageLeft: wanted = int64_t{position} - kTimeBackPageStep; break;
    case kTimeBackPageRight: wanted = int64_t{position} + kTimeBackPageStep; break;
    case kTimeBackThumbTrack: wanted = trackPosition; break;
    default: break;
    }
    if (count <= 0) return -1;
    return static_cast<int>(std::clamp<int64_t>(wanted, 0, count - 1));
}
