#include "online/OnlineServices.h"

#include "stockdb/SettingsImage.h"

#include <cstring>

namespace {
constexpr uint8_t kTradeKindMargin = 1;
}

// The desktop shortcut of the old versions is not known to this build, so
// there is nothing it could remove.
void DeleteResetShortcut() {}

void ResetAutoOrderOptionDefaults()
{
    memset(g_settings.buyLadderOptions, 0, sizeof g_settings.buyLadderOptions);
    memset(g_settings.shortLadderOptions, 0, sizeof g_settings.shortLadderOptions);
    g_settings.shortLadderOptions[0] = kTradeKindMargin;
}
