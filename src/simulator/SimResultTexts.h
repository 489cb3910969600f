// The texts of a back-test's figures: the progress lines of a run, the
// review of a sheet's scenario and parameters, and its result summary.
// A figure that is not finite (the profit factor without losses, a damaged
// file) reads " - ", never "inf" or an integer made from a NaN.
#pragma once

#include "analysis/ExtractConditions.h"
#include "simulator/SimSheet.h"

#include <cstddef>
#include <cstdint>

constexpr size_t kResultLineBytes = 512;   // room for a figure of any size
constexpr size_t kResultBlockBytes = 1024;

// "%.2f", or " - ".
void FormatFixed2(double value, char* out, size_t size);
// Whole yen with "+" when not negative and thousands separators, or " - ".
void FormatSignedYen(double value, char* out, size_t size);

// Lines 1305, 1306 and 1307 of the progress dialog.
struct ProgressLines {
    char count[kResultLineBytes];
    char rate[kResultLineBytes];
    char total[kResultLineBytes];
};
void FormatProgressLines(const BacktestStatistics& statistics, int32_t tradeCount, ProgressLines* out);
// Line 1308: "%d / %d 銘柄の検証を完了(%d%%)".
void FormatStocksDone(int32_t done, int32_t stocks, char* out, size_t size);

// The name of a signal kind 1..9; null for any other kind (the field then
// keeps its text).
const char* SignalKindName(uint32_t kind);
// The live group's name, "" for an index outside 0..123 or no table.
const char* SummaryGroupName(int32_t index);
// One condition line; "?" when its codes lie outside the operand table.
void FormatReviewCondition(const ExtractCondition& condition, char* out, size_t size);

// The review's three text blocks: the exit rules (1231), the parameters
// (1229) and the result (1230).
void FormatReviewRules(const Scenario& scenario, char* out, size_t size);
void FormatReviewSettings(const SimSheet& sheet, char* out, size_t size);
void FormatReviewResult(const SimSheet& sheet, char* out, size_t size);

// The summary's two columns (901, 902).
void FormatSummaryColumns(const SimSheet& sheet, char* left, size_t leftSize, char* right, size_t rightSize);
