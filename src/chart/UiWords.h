// Short texts of the string table that the chart drawing uses (units,
// period and line names, market names), each in a buffer of fixed length,
// filled once at start-up.
#pragma once

#include "chart/ChartLimits.h"

struct UiWordTable {
    char year[4], day[4], month[4], week[4];
    char dailyBars[8], weeklyBars[8], monthlyBars[8];
    char indicatedValue[20];
    char thousand[10], million[10];
    char dailyAverage[12], weeklyAverage[12], monthlyAverage[12];
    char baseLine[20], conversionLine[20], leadingSpan1[20], leadingSpan2[20], laggingSpan[20];
    char period[10], change[10], changeRate[10];
    char marketNames[kMarketNameCount][32];   // by the stock's market number
};
extern UiWordTable g_uiWords;

// Reads string id as code page 932 text into out (room for size bytes);
// false when there is no such string.
using StringLoader = bool (*)(int id, char* out, int size, void* context);
// Fills every text of the table through the loader; a text longer than its
// buffer is cut at a whole character, a missing one is left empty.
void FillUiWordTable(StringLoader load, void* context);
