// The accepted values of every field of the settings image (vlmra.dat) that
// the program reads: ranges, switches, indices, colours, dates, texts, the
// window placements, the screen patterns and the indicator periods.
#pragma once

#include "stockdb/SettingsImageLayout.h"

// Each field that holds a value the program cannot use takes the same field
// of defaults (a screen pattern with an impossible chart its default
// pattern). The number of fields taken; 0 for an image that is whole.
int RepairSettingsImageFields(SettingsImage* image, const SettingsImage& defaults);
