// The texts of extraction conditions: operand names, condition lines and
// values with their units, in code page 932.
#pragma once

#include "analysis/ConditionCodes.h"
#include "analysis/IndicatorParams.h"

#include <cstddef>

// Room for any operand name, condition line, value or unit.
constexpr size_t kOperandNameBytes = 160;
constexpr size_t kOperandValueBytes = 440;
constexpr size_t kOperandUnitBytes = 8;
constexpr size_t kConditionTextBytes = 2 * kOperandNameBytes + kOperandValueBytes + kOperandUnitBytes;

// The display name of a code; item names take their periods from the
// record of the category's period (params holds daily, weekly, monthly)
// and the unit word of that period. Group names come from the edit copy
// (the live table before it exists). An unknown code is "???".
void GetOperandName(const IndicatorParams params[kChartPeriods], int code, char* out, size_t size);

// One line of a condition, as the group settings list it, with the
// program's current periods.
void FormatConditionText(const ExtractCondition& condition, char* out, size_t size);

// How a value is written: the member lists' form and the conditions' form.
enum ValueForm : int { kValueFormList = 0, kValueFormCondition = 1 };

// The value of a code and its unit, by the unit class of the code's item.
// Values are truncated to whole numbers where no decimals are shown. A
// value that could not be computed is written "---" without a unit.
void FormatOperandValue(int form, int code, double value, char* text, size_t textSize, char* unit,
                        size_t unitSize);
