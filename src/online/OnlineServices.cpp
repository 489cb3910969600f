#include "online/OnlineServices.h"

#include "online/HttpHelpers.h"
#include "online/HttpHelpersTexts.h"
#include "platform/Platform.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/WholeFile.h"

#include <cstring>

namespace {
constexpr uint8_t kTradeKindMargin = 1;
constexpr size_t kShortcutPathBytes = 1024;
}

// The old versions put a shortcut on the desktop that reset the settings;
// the settings format it reset is gone, so the shortcut goes too.
void DeleteResetShortcut()
{
    char desktop[kShortcutPathBytes];
    char shortcut[kShortcutPathBytes];
    if (!GetDesktopFolder(desktop, sizeof desktop) || !JoinPath(shortcut, sizeof shortcut, desktop, kTextResetShortcut))
        return;
    if (PlatformFileExists(shortcut)) PlatformDeleteFile(shortcut);
}

void ResetAutoOrderOptionDefaults() { ResetAutoOrderOptionDefaults(&g_settings); }

void ResetAutoOrderOptionDefaults(SettingsImage* target)
{
    memset(target->buyLadderOptions, 0, sizeof target->buyLadderOptions);
    memset(target->shortLadderOptions, 0, sizeof target->shortLadderOptions);
    target->shortLadderOptions[0] = kTradeKindMargin;
}
