// The operand items as they were worked out before each item could be had
// alone: all 91 of a bar filled together, every range position scanning its
// window anew. Frozen here, with the small helpers it used, as the measure
// the item-by-item form and the sliding range positions must equal bit for
// bit.
#pragma once

#include "analysis/ChartContext.h"
#include "stockdb/Limits.h"

void ReferenceFillOperandItems(const ChartPeriodBlock& block, int bar, int tradingUnit, double out[kOperandItems]);
