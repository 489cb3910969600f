// The 80 chart colours (the Palette inside the settings image), the three
// built-in presets, *.PAL files and the sixteen named colours of memos.
// Colours are COLORREF values, 0x00BBGGRR.
#pragma once

#include "stockdb/SettingsImage.h"

#include <cstdint>

constexpr uint32_t kPaletteFormatVersion = 0x03000000;
constexpr uint32_t kWhiteColor = 0xFFFFFF;

// The entries the drawing code names.
constexpr int kPaletteBackground = 0;
constexpr int kPaletteText = 5;        // titles, labels and memo text
constexpr int kPaletteSelection = 8;
constexpr int kPaletteMeasuring = 9;
constexpr int kPaletteTrendLine = 10;
constexpr int kPaletteAlertLine = 11;
constexpr int kPaletteSell = 54;
constexpr int kPaletteBuy = 55;

constexpr uint32_t Rgb(int red, int green, int blue)
{
    return static_cast<uint32_t>(red) | static_cast<uint32_t>(green) << 8 | static_cast<uint32_t>(blue) << 16;
}
constexpr int RedOf(uint32_t color) { return static_cast<int>(color & 0xFF); }
constexpr int GreenOf(uint32_t color) { return static_cast<int>(color >> 8 & 0xFF); }
constexpr int BlueOf(uint32_t color) { return static_cast<int>(color >> 16 & 0xFF); }

// ---------------------------------------------------------------------------
// Presets, indexed by the preset number of the settings image. Each keeps
// the number under which the program has always known it.
constexpr int kPalettePresetCount = 3;
constexpr int kPresetStandard = 0;   // "標準（白地）", white background
constexpr int kPresetInverted = 1;   // "反転（黒地）", black background
constexpr int kPresetVespre = 2;     // "Vespre式", the default
constexpr int kPresetStandardId = 249, kPresetInvertedId = 250, kPresetVespreId = 184;

struct PalettePreset {
    int id;
    uint32_t entries[kPaletteEntries];   // entry 79 is the format version
};
extern const PalettePreset kPalettePresets[kPalettePresetCount];

// The preset of a preset number, or null for any other number.
const PalettePreset* FindPalettePreset(int presetNumber);

// Fresh settings: preset 2, white custom colours, the preset's palette.
void LoadDefaultPalette();
void LoadDefaultPalette(SettingsImage* target);
// Fills the image's palette with white and copies in the preset of its
// preset number; an unknown number leaves the palette white.
void LoadPalettePreset(SettingsImage* target);

// ---------------------------------------------------------------------------
// *.PAL files: exactly the 80 entries as little-endian 32-bit values.
constexpr int kPaletteFileBytes = kPaletteEntries * 4;

enum class PaletteFileStatus { Loaded, NotPaletteFile, ReadFailed };
struct PaletteFileResult {
    PaletteFileStatus status;
    int32_t error;   // the Win32 error of a failed read
};
// Replaces the palette by the file's entries (entry 79 included). A file of
// any other size than 320 bytes, or one that cannot be read, leaves the
// palette as it was.
PaletteFileResult ReadPaletteFile(const char* path, uint32_t (&palette)[kPaletteEntries]);
// Writes the palette as a whole file: 0 or the Win32 error.
int32_t WritePaletteFile(const char* path, const uint32_t (&palette)[kPaletteEntries]);

// ---------------------------------------------------------------------------
// The palette dialog shows entries 0..73 on five tabs, each entry on one.
constexpr int kPaletteDialogTabCount = 5;
constexpr int kPaletteDialogEntries = 74;
// The tab that shows an entry, or -1 for an entry the dialog does not show.
int PaletteDialogTabOfEntry(int entry);

// A colour cell's number is its window text: decimal digits naming a
// palette entry. False for anything else (empty, signs, other characters,
// numbers past the last entry).
bool ParseColorCellIndex(const char* text, int* index);

// Each of red, green and blue moved by 128 into the other half of its range,
// for text that must stand out on a background of that colour.
uint32_t ContrastColor(uint32_t background);

// ---------------------------------------------------------------------------
// The named colours of memos; a memo's colour number indexes this table.
constexpr int kNamedColorCount = 16;
struct NamedColor {
    const char* name;
    uint32_t color;
};
extern const NamedColor kNamedColors[kNamedColorCount];
// The entry of a colour number, or null when the number is out of range.
const NamedColor* FindNamedColor(int index);
// The first entry named "black", "Black" or "BLACK"; 0 when none is.
int FindBlackNamedColor();
