/*
 * Walks the trend-line table once and sorts one stock's horizontal price lines into a buy side and
 * a short side, adding up shares and cost on the way. Both sides are reset first, so nothing of an
 * earlier stock stays in the caller's ladder. One line can feed both sides, because its two rung
 * fields are read independently.
 */
#include "chart/TessaroLadder.h"

#include "stockdb/ScreenPattern.h"

#include <algorithm>

TessaroLadder g_tessaroLadder = {};

namespace {

void ResetSide(LadderSide* side)
{
    *side = LadderSide{};
    side->exitLine = side->stopLine = side->firstOrdered = -1;
}

void Collect(LadderSide* side, int32_t index, int32_t rung, int32_t shares, const TrendLineRecord& line)
{
    // Exit and stop are negative, so they are still recorded when the side already holds its ten
    // rungs.
    if (rung == kExitRung) side->exitLine = index;
    else if (rung == kStopRung) side->stopLine = index;
    if (rung <= 0 || side->count >= kMaxLadderRungs) return;
    shares = std::clamp(shares, 0, kMaxRungShares);
    side->lines[side->count++] = index;
    side->shares += shares;
    // Widened before the multiplication: a price of 1,000 times 10,000,000 shares is already past
    // 32 bits.
    side->cost += static_cast<int64_t>(line.value2) * shares;
    if (line.orderState != 0 && side->firstOrdered < 0) side->firstOrdered = index;
}

}  // namespace

bool IsLadderLine(const TrendLineRecord& line)
{
    return (line.paneKind == kPaneCandles || line.paneKind == kPaneIchimoku) && line.value1 == line.value2;
}

void ComputeTessaroLadder(const TrendLineTable& table, PackedStockCode code, TessaroLadder* ladder)
{
    ladder->code = code;
    ResetSide(&ladder->buy);
    ResetSide(&ladder->sell);
    const int32_t count = std::clamp(table.count, 0, kMaxTrendLines);
    for (int32_t i = 0; i < count; ++i) {
        const TrendLineRecord& line = table.records[i];
        if (line.code != code || !IsLadderLine(line)) continue;
        Collect(&ladder->buy, i, line.buyRung, line.buyShares, line);
        Collect(&ladder->sell, i, line.shortRung, line.shortShares, line);
    }
}
