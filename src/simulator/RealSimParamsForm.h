// The real-simulator parameter dialog's portable part: the texts its
// fields show for a simulator's RealSimParams, and the checks that turn
// the texts back into RealSimParams or refuse them with a corrected field.
#pragma once

#include "simulator/SimSheet.h"

#include <cstddef>
#include <cstdint>

constexpr size_t kRealFormNumberBytes = 32;
constexpr size_t kRealFormRateBytes = 256;   // a rate is read from up to 255 characters

struct RealSimParamsForm {
    char startCapital[kRealFormNumberBytes];
    char purchaseGuide[kRealFormNumberBytes];
    char marginRate[kRealFormRateBytes];
    char interest[kRealFormRateBytes];
    char fee[kRealFormNumberBytes];
    char fromYear[kRealFormNumberBytes];
    char fromMonth[kRealFormNumberBytes];
    char toYear[kRealFormNumberBytes];
    char toMonth[kRealFormNumberBytes];
    int32_t priorityCondition;
    int32_t priorityDescending;
    int32_t heldStocksLast;
    int32_t cashAccount;
    int32_t wholePeriod;
};

// The field a refusal puts the focus on.
enum class RealSimField { None, StartCapital, MarginRate, Interest, Fee, FromYear, ToYear };

// The fields of params; an empty period month takes the trades' span.
void FillRealSimParamsForm(const SimSheet& sheet, const RealSimParams& params, RealSimParamsForm* form);
// Checks in the dialog's order. A refusal corrects the offending field's
// text (capital into 10,000..10,000,000, margin rate "30", interest "0.0",
// a fee below 0 "0" and above 32,767 "32767", a period month into the
// trades' span) and returns the field; params keeps what was stored before
// it. None: every field taken into params. The period's months are
// corrected and stored also under the whole period, where they are never
// refused.
RealSimField ValidateRealSimParamsForm(const SimSheet& sheet, RealSimParamsForm* form, RealSimParams* params);
