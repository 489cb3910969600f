// The codes of extraction conditions: the condition row that automatic
// groups and plug-in signal entries hold (left operand, comparison, right
// operand or constant), the signal entry that holds such rows, and what
// each operand code stands for. The tests of stocks against conditions
// are ExtractConditions.h.
//
// An operand is an OperandCode: item i of bar position (category) c as
// c x 91 + i, or one of the negative special codes below.
#pragma once

#include "analysis/AnalysisLimits.h"
#include "analysis/ChartContext.h"

#include <cstddef>
#include <cstdint>

constexpr int kMaxConditions = 20;        // condition slots of a group or a signal entry
constexpr int kMaxSignalEntries = 12;     // signal entries of a plug-in file
constexpr int kItemOperandCodes = kOperandCategories * kOperandItems;   // codes 0..545

// Special operand codes.
constexpr int kOperandStockCode = -1;           // the stock's own code as a number
constexpr int kOperandConstant = -2;            // right side only: the condition's constant
constexpr int kOperandFirstGroup = -199;        // -199 + g: membership of group g (g 0..123)
constexpr int kOperandAnyMonitorLine = -200;
constexpr int kOperandDateMonitorLine = -201;   // alert kind 3
constexpr int kOperandUpperLimitLine = -202;    // alert kind 2
constexpr int kOperandLowerLimitLine = -203;    // alert kind 1
constexpr int kOperandAnySignal = -300;         // a signal of kind 1..4
constexpr int kOperandFirstSignalKind = -301;   // -300 - k: a signal of kind k (1..9)
constexpr int kOperandLastSignalKind = -309;
constexpr int kOperandScenarioMatch = -400;     // the stock's scenario entry mark at its last bar

enum ComparisonCode : int {
    kCompareGreater = 0,
    kCompareLess = 1,
    kCompareGreaterEqual = 2,
    kCompareLessEqual = 3,
    kCompareEqual = 4,
    kCompareMember = 5,          // group operands
    kCompareNotMember = 6,
    kCompareLineExists = 7,      // monitor-line operands
    kCompareLineReached = 8,
    kCompareLineNotReached = 9,
    kCompareBuy = 10,            // the parabolic position
    kCompareSell = 11,
    kComparisonCount = 12,
};

struct ExtractCondition {
    int16_t left;          // OperandCode
    int16_t comparison;    // ComparisonCode
    int16_t right;         // OperandCode; kOperandConstant = the constant
    int16_t reserved;
    double constant;
};
static_assert(sizeof(ExtractCondition) == 16);
static_assert(offsetof(ExtractCondition, right) == 4 && offsetof(ExtractCondition, constant) == 8);

// One signal definition of a plug-in signal file.
struct SignalEntry {
    char name[64];                               // zero-terminated
    uint16_t marketMask;                         // as a group's
    int16_t conditionCount;                      // 0..20
    uint32_t zero68;
    ExtractCondition conditions[kMaxConditions];
    uint32_t signalKind;                         // as a group's
    uint32_t zero396;
};
static_assert(sizeof(SignalEntry) == 400);
static_assert(offsetof(SignalEntry, conditions) == 72 && offsetof(SignalEntry, signalKind) == 392);
constexpr size_t kSignalEntriesOffset = 1392;    // inside a signal file image

constexpr uint16_t kSortByCode = 0xFFFF;         // sort key: the member's code as a number
constexpr uint32_t kGroupOperandStride = 91;     // items per operand category in the current file

// Inline: the per-bar condition tests ask for these for every operand.
inline bool IsItemOperand(int code) { return code >= 0 && code < kItemOperandCodes; }   // 0..545
inline int OperandCategory(int code) { return code / kOperandItems; }                     // of an item code: 0..5
inline int OperandItem(int code) { return code % kOperandItems; }                         // of an item code: 0..90
int OperandPeriod(int code);              // of an item code: daily, weekly or monthly
bool IsGroupOperand(int code);            // -199..-76
int GroupOfOperand(int code);
bool IsMonitorOperand(int code);          // -203..-200
bool IsSignalOperand(int code);           // -309..-300
// Group, monitor, signal and scenario codes: decided on marks, not numbers.
bool IsMarkOperand(int code);
// A code a condition may hold on its left side (the constant never).
bool IsKnownLeftOperand(int code);
// A code a numeric comparison may hold on its right side: items, the
// stock code and the constant.
bool IsKnownRightOperand(int code);
// The sort key of a group: an item code, the stock code, or by code.
bool IsKnownSortKey(uint16_t key);
// A condition whose left code, comparison and, where a number is compared
// with it, right code are all known. Mark operands read no right side.
bool IsKnownCondition(const ExtractCondition& condition);
// A non-negative code written with oldStride items per category, in the
// current stride; negative codes, and every code of a stride 0, unchanged.
int ConvertOperandCode(int code, uint32_t oldStride);
