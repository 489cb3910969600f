// A stock code from its text, as the tests write codes ("7203").
#pragma once

#include "stockdb/Codes.h"

inline PackedStockCode Code(const char* text) { return TextToStockCode(text); }
