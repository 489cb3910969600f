// What the time-back bar shows of the mode: the chosen day's label and
// whether its recalculation button is live.
#include "app/TimeBackBar.h"

#include "app/TimeBackModeTexts.h"
#include "chart/TimeBack.h"
#include "stockdb/Codes.h"
#include "stockdb/SettingsImage.h"

#include <cstdio>

bool IsTimeBackRecalculationDue() { return g_settings.recalculationNeeded != 0; }

void FormatTimeBackDateLabel(char* out, size_t size)
{
    const PackedDate day = GetTimeBackDate();
    if (!day) {
        if (size) out[0] = 0;
        return;
    }
    snprintf(out, size, kTextTimeBackDateFormat, DateYear(day), DateMonth(day), DateDay(day));
}
