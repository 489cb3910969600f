/*
 * Sorts operand codes into kinds by number range alone, without looking at whether the group or
 * signal exists, and builds the checks of conditions and sort keys on those ranges.
 */
#include "analysis/ConditionCodes.h"

#include <algorithm>
#include <climits>

// Each period owns two neighbouring categories, current and previous bar: code 300 is category 3,
// so period 1.
int OperandPeriod(int code) { return OperandCategory(code) / 2; }
bool IsGroupOperand(int code) { return code >= kOperandFirstGroup && code < kOperandFirstGroup + kGroupCount; }
int GroupOfOperand(int code) { return code - kOperandFirstGroup; }
bool IsMonitorOperand(int code) { return code <= kOperandAnyMonitorLine && code >= kOperandLowerLimitLine; }
bool IsSignalOperand(int code) { return code <= kOperandAnySignal && code >= kOperandLastSignalKind; }

bool IsMarkOperand(int code)
{
    return IsGroupOperand(code) || IsMonitorOperand(code) || IsSignalOperand(code) || code == kOperandScenarioMatch;
}

bool IsKnownLeftOperand(int code) { return IsItemOperand(code) || code == kOperandStockCode || IsMarkOperand(code); }

bool IsKnownRightOperand(int code)
{
    return IsItemOperand(code) || code == kOperandStockCode || code == kOperandConstant;
}

bool IsKnownSortKey(uint16_t key) { return key == kSortByCode || IsItemOperand(key); }

bool IsKnownCondition(const ExtractCondition& condition)
{
    // An unknown left code also skips the right-side check, but fails on its own below.
    const bool numericRight = IsItemOperand(condition.left) || condition.left == kOperandStockCode;
    return IsKnownLeftOperand(condition.left) && condition.comparison >= 0 && condition.comparison < kComparisonCount &&
           (!numericRight || IsKnownRightOperand(condition.right));
}

int ConvertOperandCode(int code, uint32_t oldStride)
{
    if (code < 0 || oldStride == 0) return code;
    const int64_t stride = oldStride;
    // With an old stride of 80, code 165 is category 2, item 5, and becomes 187. The product can
    // exceed an int, hence 64 bits and the cap, which no item code reaches.
    const int64_t converted = code / stride * kGroupOperandStride + code % stride;
    return static_cast<int>(std::min<int64_t>(converted, INT_MAX));
}
