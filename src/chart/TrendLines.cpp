#include "chart/TrendLines.h"

#include "stockdb/SaveOutcome.h"

namespace {
bool s_fullRange = false;
}

// The trend-line table is not kept by this build yet: nothing is read, so
// tline.dat stays on disk as it is, and nothing is written over it.
void LoadTrendLines() {}
int32_t SaveTrendLines() { return kNothingSaved; }

void SetTrendLineFullRange(bool on) { s_fullRange = on; }
bool IsTrendLineFullRange() { return s_fullRange; }
