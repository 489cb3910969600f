// What the start-up and the settings need of the online services.
#pragma once

struct SettingsImage;

// Removes an old reset shortcut from the desktop (an old settings format).
void DeleteResetShortcut();
// Zeroes the remembered automatic-order options of both sides and sets the
// short side's trade kind to margin.
void ResetAutoOrderOptionDefaults();
void ResetAutoOrderOptionDefaults(SettingsImage* target);
