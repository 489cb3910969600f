// The palette presets, fresh defaults, *.PAL files (exact size, byte order,
// refusals and failures through the platform's fault hook), the dialog's tab
// membership, the colour cell's number and the named colours.
#include "chart/Palette.h"
#include "platform/Platform.h"
#include "stockdb/SettingsImage.h"
#include "support/DataFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using PaletteArray = uint32_t[kPaletteEntries];

TEST(PalettePresets, CarryTheirNumbersAndTheFormatVersion)
{
    // The identifiers in preset order. FindPalettePreset takes the position 0 to 2, not the
    // identifier, and gives null for other positions.
    const int ids[kPalettePresetCount] = {249, 250, 184};
    for (int preset = 0; preset < kPalettePresetCount; ++preset) {
        SCOPED_TRACE(preset);
        const PalettePreset* found = FindPalettePreset(preset);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->id, ids[preset]);
        EXPECT_EQ(found->entries[kPaletteFormatEntry], 0x03000000u);
        // Entries 74 to 78 lie between the dialog's last entry, 73, and the format version in 79.
        // The presets leave them zero.
        for (int entry = 74; entry < 79; ++entry) EXPECT_EQ(found->entries[entry], 0u) << entry;
    }
    EXPECT_EQ(FindPalettePreset(-1), nullptr);
    EXPECT_EQ(FindPalettePreset(3), nullptr);
}

TEST(PalettePresets, HoldTheShippedColours)
{
    EXPECT_EQ(Rgb(0x11, 0x22, 0x33), 0x332211u);   // COLORREF order
    // One expected colour: entry number entry of preset number preset.
    struct Spot {
        int preset, entry, red, green, blue;
    };
    const Spot spots[] = {
        {0, 0, 255, 255, 255}, {1, 0, 0, 0, 0},       {2, 0, 255, 255, 255},   // background
        {0, 2, 160, 0, 80},    {1, 2, 255, 255, 128}, {2, 2, 0, 0, 0},         // rising candle
        {0, 4, 64, 0, 64},     {1, 4, 128, 128, 255}, {2, 4, 255, 128, 64},    // volume bars
        {0, 18, 219, 219, 219}, {1, 18, 120, 120, 120}, {2, 18, 255, 251, 164},
        {0, 22, 0, 0, 160},    {1, 22, 0, 128, 255},  {2, 22, 74, 160, 50},
        {0, 33, 0, 0, 0},      {1, 37, 128, 255, 0},  {2, 42, 74, 160, 50},
        {0, 52, 255, 232, 232}, {1, 49, 235, 235, 255}, {2, 53, 128, 128, 255},
        {0, 57, 230, 230, 230}, {1, 57, 136, 136, 136}, {2, 57, 240, 240, 240},
        {0, 62, 0, 0, 255},    {1, 63, 255, 0, 0},    {2, 67, 255, 251, 164},
        {0, 68, 160, 160, 255}, {1, 69, 255, 160, 160}, {2, 73, 128, 128, 128},
    };
    for (const Spot& spot : spots) {
        SCOPED_TRACE(testing::Message() << "preset " << spot.preset << " entry " << spot.entry);
        EXPECT_EQ(kPalettePresets[spot.preset].entries[spot.entry], Rgb(spot.red, spot.green, spot.blue));
    }
}

// Clears the global settings on both sides of a test, so it neither sees values from an earlier
// test nor leaves its own behind.
class PaletteSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { memset(&g_settings, 0, sizeof g_settings); }
    void TearDown() override { memset(&g_settings, 0, sizeof g_settings); }
};

TEST_F(PaletteSettingsTest, DefaultsAreTheVesprePresetWithWhiteCustomColours)
{
    // Preset and custom colour start at values other than the defaults, so the checks show that
    // both are overwritten.
    g_settings.palettePreset = 0;
    g_settings.customColors[3] = 0x123456;
    LoadDefaultPalette();
    EXPECT_EQ(g_settings.palettePreset, 2);
    for (uint32_t color : g_settings.customColors) EXPECT_EQ(color, 0xFFFFFFu);
    EXPECT_EQ(memcmp(g_settings.palette, kPalettePresets[kPresetVespre].entries, sizeof g_settings.palette), 0);
}

TEST_F(PaletteSettingsTest, PresetLoadFollowsThePresetNumberAndLeavesUnknownNumbersWhite)
{
    SettingsImage* image = &g_settings;
    image->customColors[0] = 0x123456;
    for (int preset = 0; preset < kPalettePresetCount; ++preset) {
        image->palettePreset = preset;
        // Wipes the colours of the previous round, so a load that did nothing could not pass.
        for (uint32_t& color : image->palette) color = 0x0A0B0C;
        LoadPalettePreset(image);
        EXPECT_EQ(memcmp(image->palette, kPalettePresets[preset].entries, sizeof image->palette), 0) << preset;
    }
    // The loop ended with preset 2, whose background is white.
    EXPECT_EQ(image->palette[0], Rgb(255, 255, 255));
    image->palettePreset = 1;
    LoadPalettePreset(image);
    EXPECT_EQ(image->palette[0], Rgb(0, 0, 0));   // the black background
    // 184 is the identifier of preset 2, not a preset number, and counts as unknown like -1 and 3.
    for (int unknown : {-1, 3, 184}) {
        image->palettePreset = unknown;
        LoadPalettePreset(image);
        // All 80 entries turn white, entry 79 included, so no format version is set in this case.
        for (uint32_t color : image->palette) EXPECT_EQ(color, 0xFFFFFFu) << unknown;
    }
    EXPECT_EQ(image->customColors[0], 0x123456u);   // only the palette changes
}

// *.PAL files in a fresh data folder.
class PaletteFileTest : public DataFolderTest {
protected:
    // Gives each entry its own value, so a shifted or partial copy shows up: with seed 7, entry 2
    // is 7 + 2 * 0x010203 = 0x02040D. The array is taken by reference, which fixes its length at
    // 80.
    void Fill(PaletteArray& palette, uint32_t seed)
    {
        for (int entry = 0; entry < kPaletteEntries; ++entry) palette[entry] = seed + 0x010203u * entry;
    }
};

TEST_F(PaletteFileTest, WritesTheEightyEntriesLittleEndianAndReadsThemBack)
{
    PaletteArray palette;
    memcpy(palette, kPalettePresets[kPresetInverted].entries, sizeof palette);
    ASSERT_EQ(WritePaletteFile("mine.PAL", palette), 0);
    std::vector<uint8_t> bytes = ReadBytes("mine.PAL");
    // 80 entries of 4 bytes, with no header before them.
    ASSERT_EQ(bytes.size(), 320u);
    // Entry 2 of the inverted preset is RGB(255,255,128): bytes RR GG BB 00.
    EXPECT_EQ(bytes[8], 255);
    EXPECT_EQ(bytes[9], 255);
    EXPECT_EQ(bytes[10], 128);
    EXPECT_EQ(bytes[11], 0);
    // The format version travels with the colours.
    const std::vector<uint8_t> version(bytes.end() - 4, bytes.end());
    EXPECT_EQ(version, (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x03}));

    PaletteArray loaded;
    // The target starts with other values than the file, so the comparison below cannot succeed
    // without a real load.
    Fill(loaded, 7);
    PaletteFileResult result = ReadPaletteFile("mine.PAL", loaded);
    EXPECT_EQ(result.status, PaletteFileStatus::Loaded);
    EXPECT_EQ(memcmp(loaded, palette, sizeof palette), 0);
}

TEST_F(PaletteFileTest, LoadingTakesEntry79FromTheFile)
{
    // Filled with one byte, so entry 0 reads as 0x40404040: the top byte, which no RGB colour
    // uses, is kept and not masked off.
    std::vector<uint8_t> bytes(320, 0x40);
    // Bytes 316 to 319 are entry 79, low byte first, giving 0x12345678. The file loads although
    // this is not the format version of the presets; the value is taken as it stands.
    bytes[316] = 0x78;
    bytes[317] = 0x56;
    bytes[318] = 0x34;
    bytes[319] = 0x12;
    WriteBytes("old.pal", bytes);
    PaletteArray palette;
    Fill(palette, 1);
    ASSERT_EQ(ReadPaletteFile("old.pal", palette).status, PaletteFileStatus::Loaded);
    EXPECT_EQ(palette[0], 0x40404040u);
    EXPECT_EQ(palette[79], 0x12345678u);
}

TEST_F(PaletteFileTest, AFileOfAnyOtherSizeIsRefusedAndChangesNothing)
{
    // Covers an empty file, a single entry, and one byte to either side of the right 320. The
    // empty file exists and can be read, so it too is refused for its size and not reported as a
    // read failure.
    for (size_t size : {size_t{0}, size_t{4}, size_t{319}, size_t{321}, size_t{6812}}) {
        SCOPED_TRACE(size);
        WriteBytes("wrong.PAL", std::vector<uint8_t>(size, 0x55));
        PaletteArray palette, before;
        Fill(palette, 3);
        memcpy(before, palette, sizeof palette);
        PaletteFileResult result = ReadPaletteFile("wrong.PAL", palette);
        EXPECT_EQ(result.status, PaletteFileStatus::NotPaletteFile);
        EXPECT_EQ(memcmp(palette, before, sizeof palette), 0);
    }
}

// Fault hook: a nonzero result makes the operation fail with that code, and 0 lets it go ahead.
// Operations other than reads are not disturbed.
int32_t FailEveryRead(FileOperation operation, const char*, void*)
{
    return operation == FileOperation::Read ? kErrorReadFault : 0;
}

// The same for writes; reads still work.
int32_t FailEveryWrite(FileOperation operation, const char*, void*)
{
    return operation == FileOperation::Write ? kErrorWriteFault : 0;
}

TEST_F(PaletteFileTest, ReadFailuresAreReturnedAndChangeNothing)
{
    PaletteArray palette, before;
    Fill(palette, 5);
    memcpy(before, palette, sizeof palette);
    // No fault is needed here, since the file does not exist.
    PaletteFileResult missing = ReadPaletteFile("none.PAL", palette);
    EXPECT_EQ(missing.status, PaletteFileStatus::ReadFailed);
    EXPECT_EQ(missing.error, kErrorFileNotFound);

    // The file has the right size, so without the hook this load would succeed.
    WriteBytes("good.PAL", std::vector<uint8_t>(320, 0x11));
    InstallFileFault(FailEveryRead, nullptr);
    PaletteFileResult failed = ReadPaletteFile("good.PAL", palette);
    // Removed right after the one call it is meant for, so it cannot reach later file operations.
    RemoveFileFault();
    EXPECT_EQ(failed.status, PaletteFileStatus::ReadFailed);
    EXPECT_EQ(failed.error, kErrorReadFault);
    // The copy was taken before both attempts, so this covers the missing file as well as the
    // failed read.
    EXPECT_EQ(memcmp(palette, before, sizeof palette), 0);
}

TEST_F(PaletteFileTest, AFailedWriteIsReturnedAndKeepsTheOldFile)
{
    // The old contents differ from the palette to be written, so a partly replaced file would be
    // noticed.
    std::vector<uint8_t> old(320, 0x22);
    WriteBytes("keep.PAL", old);
    PaletteArray palette;
    Fill(palette, 9);
    InstallFileFault(FailEveryWrite, nullptr);
    int32_t error = WritePaletteFile("keep.PAL", palette);
    RemoveFileFault();
    EXPECT_EQ(error, kErrorWriteFault);
    EXPECT_EQ(ReadBytes("keep.PAL"), old);
}

TEST(PaletteDialogTabs, ShowEachEntryOfTheDialogOnExactlyOneTab)
{
    // Counts the entries on each tab. The totals below, 15 + 21 + 9 + 15 + 14, add up to the
    // dialog's 74 entries.
    int perTab[kPaletteDialogTabCount] = {};
    for (int entry = 0; entry < kPaletteDialogEntries; ++entry) {
        int tab = PaletteDialogTabOfEntry(entry);
        ASSERT_GE(tab, 0) << entry;
        ASSERT_LT(tab, kPaletteDialogTabCount) << entry;
        ++perTab[tab];
    }
    EXPECT_EQ(perTab[0], 15);
    EXPECT_EQ(perTab[1], 21);
    EXPECT_EQ(perTab[2], 9);
    EXPECT_EQ(perTab[3], 15);
    EXPECT_EQ(perTab[4], 14);
    // Pairs of entry and tab. The tabs are not single runs of numbers: 57 is on tab 0 and 58 on
    // tab 1, while 64 is on tab 3 and 66 on tab 1 again.
    const int tabOf[][2] = {{11, 0}, {57, 0}, {62, 0}, {63, 0}, {12, 1}, {26, 1}, {58, 1}, {61, 1}, {66, 1},
                            {67, 1}, {27, 2}, {35, 2}, {36, 3}, {48, 3}, {64, 3}, {65, 3}, {49, 4}, {56, 4},
                            {68, 4}, {73, 4}};
    for (const auto& row : tabOf) EXPECT_EQ(PaletteDialogTabOfEntry(row[0]), row[1]) << row[0];
    // 74, 78 and 79 are palette entries without a place in the dialog; -1 and 80 are not entries
    // at all.
    for (int outside : {-1, 74, 78, 79, 80}) EXPECT_EQ(PaletteDialogTabOfEntry(outside), -1) << outside;
}

TEST(ColorCellIndex, AcceptsOnlyTheNumbersOfPaletteEntries)
{
    struct Case {
        const char* text;
        bool valid;
        int index;
    };
    // Plain digits up to 79 are accepted, leading zeros included. Signs, blanks, trailing letters,
    // an empty text and a number too large for an int are refused.
    const Case cases[] = {
        {"0", true, 0},    {"7", true, 7},    {"79", true, 79},  {"007", true, 7},  {"80", false, 0},
        {"-1", false, 0},  {"", false, 0},    {" 7", false, 0},  {"7 ", false, 0},  {"7a", false, 0},
        {"+7", false, 0},  {"999999999999999999999", false, 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.text);
        // -5 is no valid index, so finding it afterwards shows that a refused text leaves the
        // output alone.
        int index = -5;
        EXPECT_EQ(ParseColorCellIndex(row.text, &index), row.valid);
        EXPECT_EQ(index, row.valid ? row.index : -5);
    }
    int index = 0;
    // A null text is refused like an empty one.
    EXPECT_FALSE(ParseColorCellIndex(nullptr, &index));
}

TEST(ContrastColor, MovesEachChannelIntoTheOtherHalf)
{
    EXPECT_EQ(ContrastColor(Rgb(0, 0, 0)), Rgb(128, 128, 128));
    EXPECT_EQ(ContrastColor(Rgb(255, 255, 255)), Rgb(127, 127, 127));
    // The channels are treated separately: 127 gains 128 and becomes 255, while 128 and 200 lose
    // 128 and become 0 and 72.
    EXPECT_EQ(ContrastColor(Rgb(127, 128, 200)), Rgb(255, 0, 72));
}

TEST(NamedColors, ListTheSixteenColoursInTableOrder)
{
    // The order matters because the position is also the item number in the combo box, where 6 is
    // Red and 15 is Magenta.
    const char* names[kNamedColorCount] = {"Black", "Gray",  "DarkGray", "LightGrey", "White", "Maroon",
                                           "Red",   "Olive", "Yellow",   "Lime",      "Green", "Teal",
                                           "Cyan",  "Blue",  "Purple",   "Magenta"};
    for (int index = 0; index < kNamedColorCount; ++index) {
        // Stops the test on a null result, which the next line would otherwise read through.
        ASSERT_NE(FindNamedColor(index), nullptr);
        EXPECT_STREQ(FindNamedColor(index)->name, names[index]);
    }
    EXPECT_EQ(FindNamedColor(1)->color, Rgb(128, 128, 128));
    EXPECT_EQ(FindNamedColor(2)->color, Rgb(169, 169, 169));
    EXPECT_EQ(FindNamedColor(3)->color, Rgb(211, 211, 211));
    EXPECT_EQ(FindNamedColor(11)->color, Rgb(0, 128, 128));
    EXPECT_EQ(FindNamedColor(14)->color, Rgb(128, 0, 128));
    EXPECT_EQ(FindNamedColor(-1), nullptr);
    EXPECT_EQ(FindNamedColor(kNamedColorCount), nullptr);
    EXPECT_EQ(FindBlackNamedColor(), 0);
}

}  // namespace
