/*
 * Supplies the chart's colours: built-in presets, a list of named colours, palette files on disk,
 * and small helpers for the palette dialog. A preset number in a settings image picks a row of the
 * preset table, which is copied whole into that image's palette. Palette files hold the same
 * entries as bare 32-bit little-endian values with no header, so a file is recognised by its exact
 * size. The lookups signal a bad index with null, -1 or false. The tables are constant; the only
 * shared state written here is g_settings, through the LoadDefaultPalette overload without
 * arguments.
 */
#include "chart/Palette.h"

#include "stockdb/WholeFile.h"

#include <cstring>

// The presets as the program ships them (red, green, blue per entry); the
// dialog's preset combo lists them in this order.
const PalettePreset kPalettePresets[kPalettePresetCount] = {
    {kPresetStandardId,
     {
         Rgb(255, 255, 255), Rgb(192, 192, 192), Rgb(160, 0, 80), Rgb(0, 0, 255),            // 0
         Rgb(64, 0, 64), Rgb(64, 0, 64), Rgb(160, 0, 80), Rgb(0, 0, 255),                    // 4
         Rgb(0, 255, 0), Rgb(64, 0, 64), Rgb(64, 0, 64), Rgb(255, 0, 128),                   // 8
         Rgb(128, 0, 64), Rgb(255, 0, 255), Rgb(192, 192, 192), Rgb(192, 192, 192),          // 12
         Rgb(0, 255, 0), Rgb(192, 192, 192), Rgb(219, 219, 219), Rgb(255, 128, 0),           // 16
         Rgb(255, 0, 255), Rgb(0, 0, 255), Rgb(0, 0, 160), Rgb(128, 0, 64),                  // 20
         Rgb(64, 0, 64), Rgb(255, 128, 0), Rgb(255, 0, 255), Rgb(255, 0, 0),                 // 24
         Rgb(0, 0, 255), Rgb(64, 0, 64), Rgb(255, 0, 0), Rgb(0, 0, 255),                     // 28
         Rgb(64, 0, 64), Rgb(0, 0, 0), Rgb(0, 0, 255), Rgb(64, 0, 64),                       // 32
         Rgb(255, 0, 0), Rgb(0, 0, 255), Rgb(255, 0, 0), Rgb(0, 0, 255),                     // 36
         Rgb(128, 255, 0), Rgb(255, 0, 255), Rgb(255, 128, 0), Rgb(255, 0, 0),               // 40
         Rgb(255, 0, 0), Rgb(0, 0, 255), Rgb(64, 0, 64), Rgb(255, 0, 0),                     // 44
         Rgb(0, 0, 255), Rgb(230, 230, 255), Rgb(240, 240, 255), Rgb(255, 240, 240),         // 48
         Rgb(255, 232, 232), Rgb(0, 0, 255), Rgb(0, 0, 255), Rgb(160, 0, 80),                // 52
         Rgb(160, 0, 80), Rgb(230, 230, 230), Rgb(0, 0, 160), Rgb(255, 128, 0),              // 56
         Rgb(255, 0, 255), Rgb(0, 0, 255), Rgb(0, 0, 255), Rgb(255, 0, 0),                   // 60
         Rgb(0, 0, 0), Rgb(0, 0, 0), Rgb(192, 192, 192), Rgb(219, 219, 219),                 // 64
         Rgb(160, 160, 255), Rgb(255, 160, 160), Rgb(0, 0, 0), Rgb(0, 0, 0),                 // 68
         Rgb(128, 128, 128), Rgb(128, 128, 128), Rgb(0, 0, 0), Rgb(0, 0, 0),                 // 72
         Rgb(0, 0, 0), Rgb(0, 0, 0), Rgb(0, 0, 0), kPaletteFormatVersion,                    // 76
     }},
    {kPresetInvertedId,
     {
         Rgb(0, 0, 0), Rgb(192, 192, 192), Rgb(255, 255, 128), Rgb(128, 255, 255),           // 0
         Rgb(128, 128, 255), Rgb(255, 255, 255), Rgb(255, 0, 0), Rgb(0, 255, 0),             // 4
         Rgb(255, 0, 0), Rgb(255, 255, 255), Rgb(255, 255, 255), Rgb(255, 255, 0),           // 8
         Rgb(255, 128, 192), Rgb(255, 0, 0), Rgb(192, 192, 192), Rgb(192, 192, 192),         // 12
         Rgb(0, 255, 0), Rgb(192, 192, 192), Rgb(120, 120, 120), Rgb(0, 255, 0),             // 16
         Rgb(255, 128, 128), Rgb(255, 128, 255), Rgb(0, 128, 255), Rgb(192, 192, 192),       // 20
         Rgb(128, 128, 0), Rgb(0, 255, 0), Rgb(255, 128, 128), Rgb(255, 255, 128),           // 24
         Rgb(0, 255, 0), Rgb(255, 128, 0), Rgb(255, 255, 128), Rgb(0, 255, 0),               // 28
         Rgb(255, 128, 0), Rgb(255, 255, 128), Rgb(0, 255, 0), Rgb(255, 128, 0),             // 32
         Rgb(255, 255, 128), Rgb(128, 255, 0), Rgb(255, 255, 128), Rgb(0, 255, 0),           // 36
         Rgb(255, 255, 128), Rgb(0, 255, 0), Rgb(255, 128, 0), Rgb(255, 255, 128),           // 40
         Rgb(255, 255, 128), Rgb(0, 255, 0), Rgb(255, 128, 0), Rgb(255, 255, 128),           // 44
         Rgb(0, 255, 0), Rgb(235, 235, 255), Rgb(240, 240, 255), Rgb(255, 240, 240),         // 48
         Rgb(255, 235, 235), Rgb(0, 0, 255), Rgb(0, 0, 255), Rgb(128, 0, 64),                // 52
         Rgb(128, 0, 64), Rgb(136, 136, 136), Rgb(0, 128, 255), Rgb(0, 255, 0),              // 56
         Rgb(255, 128, 128), Rgb(255, 128, 255), Rgb(0, 0, 255), Rgb(255, 0, 0),             // 60
         Rgb(0, 0, 0), Rgb(0, 0, 0), Rgb(192, 192, 192), Rgb(120, 120, 120),                 // 64
         Rgb(160, 160, 255), Rgb(255, 160, 160), Rgb(0, 0, 0), Rgb(0, 0, 0),                 // 68
         Rgb(128, 128, 128), Rgb(128, 128, 128), Rgb(0, 0, 0), Rgb(0, 0, 0),                 // 72
         Rgb(0, 0, 0), Rgb(0, 0, 0), Rgb(0, 0, 0), kPaletteFormatVersion,                    // 76
     }},
    {kPresetVespreId,
     {
         Rgb(255, 255, 255), Rgb(192, 192, 192), Rgb(0, 0, 0), Rgb(0, 0, 0),                 // 0
         Rgb(255, 128, 64), Rgb(0, 0, 0), Rgb(255, 0, 0), Rgb(0, 0, 255),                    // 4
         Rgb(0, 255, 0), Rgb(0, 0, 0), Rgb(255, 128, 0), Rgb(255, 0, 128),                   // 8
         Rgb(0, 0, 255), Rgb(255, 0, 0), Rgb(192, 192, 192), Rgb(192, 192, 192),             // 12
         Rgb(0, 255, 0), Rgb(192, 192, 192), Rgb(255, 251, 164), Rgb(255, 0, 0),             // 16
         Rgb(0, 0, 255), Rgb(0, 255, 0), Rgb(74, 160, 50), Rgb(128, 0, 0),                   // 20
         Rgb(64, 0, 64), Rgb(0, 128, 0), Rgb(255, 0, 0), Rgb(255, 0, 0),                     // 24
         Rgb(0, 0, 255), Rgb(64, 0, 64), Rgb(255, 0, 0), Rgb(0, 0, 255),                     // 28
         Rgb(64, 0, 64), Rgb(0, 0, 255), Rgb(255, 0, 0), Rgb(0, 128, 0),                     // 32
         Rgb(255, 0, 0), Rgb(0, 0, 255), Rgb(255, 0, 0), Rgb(0, 0, 255),                     // 36
         Rgb(255, 0, 0), Rgb(0, 0, 255), Rgb(74, 160, 50), Rgb(255, 0, 0),                   // 40
         Rgb(0, 0, 255), Rgb(255, 0, 0), Rgb(64, 0, 64), Rgb(255, 0, 0),                     // 44
         Rgb(0, 0, 255), Rgb(230, 230, 255), Rgb(240, 240, 255), Rgb(255, 240, 240),         // 48
         Rgb(255, 235, 235), Rgb(128, 128, 255), Rgb(0, 0, 255), Rgb(255, 0, 0),             // 52
         Rgb(255, 128, 255), Rgb(240, 240, 240), Rgb(74, 160, 50), Rgb(255, 0, 0),           // 56
         Rgb(0, 0, 255), Rgb(0, 255, 0), Rgb(0, 0, 255), Rgb(255, 0, 0),                     // 60
         Rgb(0, 0, 0), Rgb(0, 0, 0), Rgb(192, 192, 192), Rgb(255, 251, 164),                 // 64
         Rgb(160, 160, 255), Rgb(255, 160, 160), Rgb(0, 0, 0), Rgb(0, 0, 0),                 // 68
         Rgb(128, 128, 128), Rgb(128, 128, 128), Rgb(0, 0, 0), Rgb(0, 0, 0),                 // 72
         Rgb(0, 0, 0), Rgb(0, 0, 0), Rgb(0, 0, 0), kPaletteFormatVersion,                    // 76
     }},
};

// The order matters as much as the values: a memo record stores its colour as a position 0..15 in
// this list, so moving an entry would recolour memos already saved. Position 6, for example, is
// Red.
const NamedColor kNamedColors[kNamedColorCount] = {
    {"Black", Rgb(0, 0, 0)},         {"Gray", Rgb(128, 128, 128)},   {"DarkGray", Rgb(169, 169, 169)},
    {"LightGrey", Rgb(211, 211, 211)}, {"White", Rgb(255, 255, 255)}, {"Maroon", Rgb(128, 0, 0)},
    {"Red", Rgb(255, 0, 0)},         {"Olive", Rgb(128, 128, 0)},    {"Yellow", Rgb(255, 255, 0)},
    {"Lime", Rgb(0, 255, 0)},        {"Green", Rgb(0, 128, 0)},      {"Teal", Rgb(0, 128, 128)},
    {"Cyan", Rgb(0, 255, 255)},      {"Blue", Rgb(0, 0, 255)},       {"Purple", Rgb(128, 0, 128)},
    {"Magenta", Rgb(255, 0, 255)},
};

namespace {

// The entries each tab of the palette dialog shows, as inclusive ranges.
struct EntryRange {
    // Both ends belong to the range, so a single entry is written with first equal to last, as in
    // 57, 57.
    int tab, first, last;
};
// A tab may own several separate ranges. Together they cover entries 0 to 73 without overlap, so
// the order of the rows does not affect a lookup. Entries from 74 on belong to no tab; the last of
// them carries kPaletteFormatVersion in the presets, not a colour to edit.
constexpr EntryRange kDialogTabRanges[] = {
    {0, 0, 11},  {0, 57, 57},  {0, 62, 63},                                   // 基本
    {1, 12, 26}, {1, 58, 61},  {1, 66, 67},                                   // 一目/平均線
    {2, 27, 35},                                                              // RSI/RCI/乖離線
    {3, 36, 48}, {3, 64, 65},                                                 // その他の指標
    {4, 49, 56}, {4, 68, 73},                                                 // シグナル
};

// Taking the array by reference keeps its length in the type, so a palette of another size does
// not compile.
void FillWhite(uint32_t (&palette)[kPaletteEntries])
{
    for (uint32_t& color : palette) color = kWhiteColor;
}

// Each byte is widened to unsigned before its shift; left as a promoted int, a top byte of 128 or
// more would be shifted into the sign bit. Bytes 1, 2, 3, 4 give 0x04030201 whatever the machine's
// own byte order.
uint32_t ReadLittleEndian32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The inverse of ReadLittleEndian32: the cast keeps the low eight bits of each shifted value,
// lowest byte first.
void WriteLittleEndian32(uint32_t value, uint8_t* bytes)
{
    for (int k = 0; k < 4; ++k) bytes[k] = static_cast<uint8_t>(value >> (8 * k));
}

}  // namespace

// The result points into the constant table, so the caller neither frees nor changes it. A number
// outside the table gives null, which LoadPalettePreset relies on for a settings image with an
// unknown preset.
const PalettePreset* FindPalettePreset(int presetNumber)
{
    if (presetNumber < 0 || presetNumber >= kPalettePresetCount) return nullptr;
    return &kPalettePresets[presetNumber];
}

void LoadPalettePreset(SettingsImage* target)
{
    // Filling first means an unknown preset number leaves an all-white palette instead of whatever
    // colours were there before.
    FillWhite(target->palette);
    if (const PalettePreset* preset = FindPalettePreset(target->palettePreset))
        memcpy(target->palette, preset->entries, sizeof target->palette);
}

void LoadDefaultPalette() { LoadDefaultPalette(&g_settings); }

// Resets the custom colours as well as the palette, so anything the user mixed in that image is
// lost.
void LoadDefaultPalette(SettingsImage* target)
{
    // Must be set before LoadPalettePreset, which reads the preset number from the image.
    target->palettePreset = kPresetVespre;
    for (uint32_t& color : target->customColors) color = kWhiteColor;
    LoadPalettePreset(target);
}

// The palette is written only after the size has been accepted, so on either failure the caller
// keeps its old colours. The entry values themselves are taken as they stand.
PaletteFileResult ReadPaletteFile(const char* path, uint32_t (&palette)[kPaletteEntries])
{
    uint8_t bytes[kPaletteFileBytes];
    int64_t size = 0;
    int32_t error = ReadFileInto(path, bytes, sizeof bytes, &size);
    // Too large is tested ahead of the general error check, because it means the wrong kind of
    // file and not a failed read. A file that is too short reads without error and is caught by
    // the size comparison.
    if (error == kFileTooLarge || (error == 0 && size != kPaletteFileBytes))
        return {PaletteFileStatus::NotPaletteFile, 0};
    if (error) return {PaletteFileStatus::ReadFailed, error};
    for (int entry = 0; entry < kPaletteEntries; ++entry) palette[entry] = ReadLittleEndian32(bytes + 4 * entry);
    return {PaletteFileStatus::Loaded, 0};
}

int32_t WritePaletteFile(const char* path, const uint32_t (&palette)[kPaletteEntries])
{
    // The whole buffer goes to the file, so kPaletteFileBytes has to be exactly four bytes per
    // entry; any more would write bytes the loop never set.
    uint8_t bytes[kPaletteFileBytes];
    for (int entry = 0; entry < kPaletteEntries; ++entry) WriteLittleEndian32(palette[entry], bytes + 4 * entry);
    return WriteWholeFile(path, bytes, sizeof bytes);
}

// Gives -1 for entries no tab shows, such as 74, and for numbers outside the palette.
int PaletteDialogTabOfEntry(int entry)
{
    for (const EntryRange& range : kDialogTabRanges)
        if (entry >= range.first && entry <= range.last) return range.tab;
    return -1;
}

// Accepts plain decimal digits only: a sign, a space or an empty or null text fails. Leading zeros
// are allowed, so "007" gives 7. On failure *index is left unchanged.
bool ParseColorCellIndex(const char* text, int* index)
{
    if (!text || !text[0]) return false;
    int value = 0;
    for (const char* at = text; *at; ++at) {
        if (*at < '0' || *at > '9') return false;
        value = value * 10 + (*at - '0');
        // Checking after every digit, not once at the end, stops a long run of digits before value
        // can overflow.
        if (value >= kPaletteEntries) return false;
    }
    *index = value;
    return true;
}

// Moves each channel by exactly 128, so the result stays within 0..255 and always differs clearly
// from the background. White (255) becomes 127 and black becomes 128 per channel. Subtracting from
// 255 instead would turn mid grey 128 into 127, which could not be told apart.
uint32_t ContrastColor(uint32_t background)
{
    auto flip = [](int channel) { return channel < 128 ? channel + 128 : channel - 128; };
    return Rgb(flip(RedOf(background)), flip(GreenOf(background)), flip(BlueOf(background)));
}

// The pointer refers to the constant list and must not be freed; an index outside it gives null.
const NamedColor* FindNamedColor(int index)
{
    if (index < 0 || index >= kNamedColorCount) return nullptr;
    return &kNamedColors[index];
}

// Finds the entry by name, so it still works if the list is reordered. The comparison is exact,
// and only these three spellings match.
int FindBlackNamedColor()
{
    for (int index = 0; index < kNamedColorCount; ++index) {
        const char* name = kNamedColors[index].name;
        if (!strcmp(name, "black") || !strcmp(name, "Black") || !strcmp(name, "BLACK")) return index;
    }
    // Falls back to the first entry so that callers always get a valid index and need no failure
    // check.
    return 0;
}
