// The position-averaging ladders of one stock, gathered from the trend-line
// table: the buy rungs (buy more as the price falls) and the short-sell
// rungs (sell more as it rises), each side with its exit and stop line.
#pragma once

#include "analysis/TrendLineTable.h"

#include <cstdint>

constexpr int kMaxLadderRungs = 10;
constexpr int32_t kExitRung = -1;
constexpr int32_t kStopRung = -2;
constexpr int32_t kMaxRungShares = 10000000;   // the most shares one rung can hold

struct LadderSide {
    int32_t count;                       // rungs, 0..10
    int32_t lines[kMaxLadderRungs];      // table indexes of the rungs, in table order
    int64_t shares;                      // sum of the rungs' shares
    int64_t cost;                        // sum of value2 x shares over the rungs
    int32_t exitLine;                    // -1 none
    int32_t stopLine;                    // -1 none
    int32_t firstOrdered;                // first rung whose order state is not 0, -1 none
};

struct TessaroLadder {
    PackedStockCode code;
    LadderSide buy;
    LadderSide sell;                     // the short-sell side
};

// A line of a ladder: a horizontal line of a price pane.
bool IsLadderLine(const TrendLineRecord& line);
// The ladder of one stock over the live lines of the table. Rungs past the
// tenth of a side are left out; when several lines claim a side's exit (or
// stop), the one with the highest index is taken.
void ComputeTessaroLadder(const TrendLineTable& table, PackedStockCode code, TessaroLadder* ladder);
// The ladder that the last chart paint computed.
extern TessaroLadder g_tessaroLadder;
