#include "chart/Palette.h"

#include "stockdb/SettingsImage.h"

// The preset colour tables are not built yet: the palette is made white
// with preset number 2 and the current format version, which the preset
// copy fills in later.
void LoadDefaultPalette()
{
    g_settings.palettePreset = 2;
    for (uint32_t& colour : g_settings.customColors) colour = 0xFFFFFF;
    for (uint32_t& colour : g_settings.palette) colour = 0xFFFFFF;
    g_settings.palette[kPaletteFormatEntry] = kPaletteFormatVersion;
}
