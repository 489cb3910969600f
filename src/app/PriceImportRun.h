// The import run of the downloaded price archives: every TMPDOWN\*.zip
// merged into the daily files in windows of the price cache's size, each
// window's stocks recomputed, then the advance/decline ratio finished, the
// automatic groups extracted again, the trend-line alerts checked and the
// charts shown at their newest bars.
#pragma once

#include <cstdint>

// Returns the number of files imported.
int32_t ReadDownloadedPriceZips();
// After the broker's prices of today were written into the series: every
// stock recomputed window by window of the price cache, then the same
// closing steps as the import run.
void RecomputeAfterBrokerPrices();
