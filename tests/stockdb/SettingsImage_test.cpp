// The settings image vlmra.dat: the first-start defaults, the file sizes
// taken and refused, the format migrations, the repairs after a load, the
// view settings of another image file, scrambling and round trips, and the
// user's file surviving unreadable loads and failed saves.
#include "observers/UiEventLog.h"
#include "support/DataFolder.h"
#include "SettingsFileFaults.h"
#include "chart/Palette.h"
#include "platform/Platform.h"
#include "platform/Ui.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/SettingsImageTestTexts.h"
#include "stockdb/SettingsImageTexts.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Checks that the settings image keeps a user's values through saving, loading, migration and
// repair. Tests typically start from SettledImage, which a load leaves as it is, change a field or
// two, and compare all bytes of g_settings with an expected image made from the same start.
// LoadFrom scrambles an image, writes it as the settings file and loads it into the global
// g_settings, so a test that needs other contents there must set them itself. SetUp must fill
// defaults_ first, since expected images draw on it. DamagedSettingsImageTest adds the set-aside
// copy of a damaged file.
constexpr char kSettingsFile[] = "vlmra.dat";
constexpr char kDefaultSettingsFile[] = "DEFAULTDATA\\vlmra.dat";
constexpr size_t kImageBytes = 6812;
constexpr uint8_t kScrambleKey = 0xd3;
// Versions compare as plain numbers with the major part in the top byte, so kVersion103 - 1, or
// 0x0102FFFF, still counts as older than 1.3, and both lie below kVersion300.
constexpr uint32_t kVersion103 = 0x01030000;
constexpr uint32_t kVersion300 = 0x03000000;
// Packed as year, month and day from the top down: 0x07D7 is 2007, then 07 and 01. A load gives
// this date to an information date that is missing while a price date is held.
constexpr PackedDate kEarliestInfoDate = 0x07D70701;   // 2007-07-01

// The file is the struct byte for byte, so a field added or widened would shift those behind it in
// files already stored. The assertion stops the build when the size changes; two fields swapped at
// equal size pass it, and it takes the raw offsets further down to notice them.
static_assert(sizeof(SettingsImage) == kImageBytes);

Bytes Scrambled(const SettingsImage& image) { return XorWithKey(&image, sizeof image, kScrambleKey); }

void SetAllPeriods(SettingsImage* image, int entry, uint16_t value)
{
    // Writes one entry into the daily, weekly and monthly sets alike, as the migration steps do,
    // although only the daily entry decides whether a step runs.
    for (IndicatorParams& params : image->indicatorParams) params.entries[entry] = value;
}

uint16_t& Daily(SettingsImage* image, int entry) { return image->indicatorParams[0].entries[entry]; }

// The view settings that another image file hands over, as offsets and sizes
// of the file format.
struct FieldSpan {
    size_t offset;
    size_t size;
};
// These are raw numbers, not offsetof: a field that moves in SettingsImage makes the copy take the
// wrong bytes and the comparison fail. The sizes follow from the layout: 330 bytes are 3 periods
// of 55 two-byte entries, 5184 are 12 patterns of 432 bytes, and 320 are 80 four-byte entries, the
// last of which, at 0x177C, holds the format version. A further view setting needs a row of its
// own here.
constexpr FieldSpan kViewSettingSpans[] = {
    {0x002C, 4},      // current screen pattern
    {0x0030, 5184},   // the 12 screen patterns
    {0x14A0, 4},      // width of the group-list area
    {0x14A8, 4},      // width of the detail-list area
    {0x1A2C, 40},     // pane heights by kind
    {0x18A4, 4},      // guide line
    {0x18A8, 4},      // week separators
    {0x18B0, 4},      // split-adjusted prices
    {0x18C0, 4},      // width of new trend lines
    {0x14B0, 330},    // indicator periods, daily, weekly, monthly
    {0x15FC, 64},     // custom colours
    {0x163C, 4},      // palette preset
    {0x1640, 320},    // palette with the format version
    {0x18C4, 4},      // program font size
    {0x1A68, 2},      // memo text size
    {0x1A6A, 2},      // memo line spacing
};

void CopyViewSettings(const SettingsImage& from, SettingsImage* to)
{
    for (const FieldSpan& span : kViewSettingSpans)
        memcpy(reinterpret_cast<uint8_t*>(to) + span.offset, reinterpret_cast<const uint8_t*>(&from) + span.offset, span.size);
}

// A change made to a stored image, and what a load makes of it: the stored
// image with the expected changes applied (defaults = the first-start image).
struct LoadCase {
    // Prepare damages the stored image, and expect then edits a copy of that damaged image, so it
    // names only what the load must change. Lambdas used here must capture nothing, since they
    // turn into plain function pointers.
    const char* name;
    void (*prepare)(SettingsImage* image);
    void (*expect)(SettingsImage* image, const SettingsImage& defaults);
};

// For a case whose prepared image must come back as stored, odd value included.
void Unchanged(SettingsImage*, const SettingsImage&) {}

class SettingsImageTest : public DataFolderTest {
protected:
    // The folder must hold no settings file before the load, or defaults_ would be taken from that
    // file. The load itself raises g_firstStartDisplay, so the flag and the event log are cleared
    // afterwards; a test that later finds either set knows that its own steps did it.
    void SetUp() override
    {
        DataFolderTest::SetUp();
        LoadSettings();   // no file yet: the first-start image
        defaults_ = g_settings;
        ResetUiEventLog();
        g_firstStartDisplay = false;
    }

    void WriteFile(const char* relative, const Bytes& bytes)
    {
        if (strchr(relative, '\\')) std::filesystem::create_directories(std::filesystem::path(FullPath(relative)).parent_path());
        WriteBytes(relative, bytes);
    }

    // The image as vlmra.dat, zero in memory, then the start-up load.
    const SettingsImage& LoadFrom(const Bytes& file)
    {
        WriteFile(kSettingsFile, file);
        // Cleared so that matching values must come from the file, not from what an earlier load
        // left in memory.
        memset(&g_settings, 0, sizeof g_settings);
        LoadSettings();
        // This is the global itself and not a copy: another load changes what the caller holds.
        // Compare it before loading again, as ExpectDamagedLoad does.
        return g_settings;
    }
    const SettingsImage& LoadFrom(const SettingsImage& image) { return LoadFrom(Scrambled(image)); }

    // An image that a load takes exactly as it stands: the current format,
    // every migration word set, every index in range, nothing to normalise.
    // Fields and bytes that nothing reads carry values of their own, which a
    // round trip must keep.
    SettingsImage SettledImage() const
    {
        // Fields not set below keep their first-start values, rssReceiveOn among them: it stays 0
        // because a load clears it, and an image with 1 would not come back as stored.
        SettingsImage image = defaults_;
        // These are the eleven 32-bit words of a Windows WINDOWPLACEMENT, 44 bytes: length, flags,
        // show command 3 for maximised, the minimised and maximised corners, then left 100, top
        // 80, right 1300 and bottom 900. A length of 45, a show command of 12 or an empty
        // rectangle makes the load drop the whole field.
        const int32_t placement[11] = {44, 2, 3, -1, -1, -8, -8, 100, 80, 1300, 900};   // maximised
        memcpy(image.windowPlacement, placement, sizeof placement);
        image.currentPattern = 3;
        ScreenPattern& pattern = image.screenPatterns[3];
        // With all three slots shown, one impossible period, bar width, pane count or pane kind in
        // pattern 3 costs the whole pattern. Patterns such as 0 and 5 keep one chart, so their
        // slots 1 and 2 serve the cases on unused slots.
        pattern.chartCount = 3;
        snprintf(pattern.name, sizeof pattern.name, "Swing");
        ChartSlot& first = pattern.slots[0];
        first.code = PackCode('7', '2', '0', '3');
        first.period = 1;
        first.scrollPos = 250;
        first.barWidth = 19;
        first.scrollLinkNext = 1;
        first.stockLinkNext = 1;
        // The slot fills every pane, so entry 11, the last kind, counts as shown, and the cases
        // that put 13 or 14 there test a kind that is really checked.
        first.paneCount = kMaxPanesPerChart;
        for (int pane = 0; pane < kMaxPanesPerChart; ++pane) {
            first.paneKinds[pane] = pane;
            first.paneOptions[pane] = 1u << pane;
        }
        first.group = 123;
        first.rightMargin = 10;
        ChartSlot& second = pattern.slots[1];
        second.code = PackCode('9', '9', '8', '4');
        second.period = 2;
        second.barWidth = 1;
        second.stockFixed = 1;
        second.paneCount = 2;
        second.paneKinds[0] = kPaneAdvanceDecline;
        second.paneKinds[1] = kPaneVolumeRatio;
        second.rightMargin = 64;
        ChartSlot& third = pattern.slots[2];
        third.code = PackCode('I', '0', '1', '0');
        third.barWidth = 7;
        third.paneCount = 1;
        third.paneKinds[0] = kPaneIchimoku;
        third.paneOptions[0] = 0x8000;
        for (int k = 0; k < 12; ++k) image.oldPaneHeights[k] = static_cast<int16_t>(50 + k);
        image.valueWindowShown = 1;
        image.valueWindowPlacement[0] = 10;
        image.valueWindowPlacement[2] = 1;
        image.groupListShown = 1;
        image.groupListWidth = 180;
        image.detailListShown = 1;
        image.detailListWidth = 100;
        // Bytes between the named settings belong to the file as well. Marked values show a load
        // or save that copies field by field and loses them.
        memset(image.gap14AC, 0xAC, sizeof image.gap14AC);
        memset(image.gap15FA, 0xFA, sizeof image.gap15FA);
        Daily(&image, 45) = 7;
        image.indicatorParams[1].entries[0] = 10;
        // The factor keeps the top byte zero: for k = 15 the colour is 0x0F1E2D. A colour with a
        // top byte would be taken as damage and replaced.
        for (int k = 0; k < 16; ++k) image.customColors[k] = 0x010203u * static_cast<uint32_t>(k);
        image.palettePreset = 1;
        // These are 79 different colours, from 0x00100000 to 0x00104E4E, so a migration that
        // copies from the wrong entry is seen. Entry 79 is left out of the loop because it carries
        // the format version.
        for (int k = 0; k < 79; ++k) image.palette[k] = 0x00100000u + 0x0101u * static_cast<uint32_t>(k);
        image.palette[79] = kVersion300;
        snprintf(image.signalFilePath, sizeof image.signalFilePath, "PLUGIN\\signal.dat");
        image.timeBackMode = 1;
        image.timeBackBarX = 40;
        image.timeBackBarY = 50;
        image.timeBackPosition = 300;
        image.timeBackEntryDate = PackDate(2023, 1, 4);
        image.guideLineShown = 1;
        image.weekSeparators = 1;
        image.chartDisplayFlag = 1;
        image.splitAdjusted = 1;
        image.pricesRead = 1;
        image.recalculationNeeded = 1;
        image.parameterSheetPage = 0x5A5A;
        image.newTrendLineWidth = 2;
        image.programFontSize = 16;
        image.lastPriceDate = PackDate(2024, 3, 29);
        image.reserved18CC[0] = 3;
        image.reserved18CC[1] = 4;
        for (size_t i = 0; i < sizeof image.reserved18D4; ++i) image.reserved18D4[i] = static_cast<uint8_t>(3 * i + 1);
        image.reserved1A1C = 0x11;
        image.onlineUpdateWord = 0x22;
        image.rssMaxGroupStocks = 50;
        // 65535 means the top chart's group and is accepted, while 124 in the same field is
        // refused.
        image.rssGroupChoice = 65535;
        image.gridAtEveryTick = 1;
        image.snapLinesToTicks = 1;
        image.rssKind = 1;
        image.showShortNames = 1;
        // The heights run from 20 to 191 and so stay inside the 5 to 200 a load allows. Entry 0
        // must not be 0, which would mark the whole table as empty.
        for (int kind = 0; kind < kPaneKindHeightSlots; ++kind) image.paneHeights[kind] = static_cast<int16_t>(20 + 9 * kind);
        image.scenarioStale = 1;
        // The information dates and the price date are four different days, so two that change
        // places are noticed, and none is 0, which the load would fill in.
        image.splitListDate = PackDate(2024, 3, 28);
        image.stockInfoDate = PackDate(2024, 3, 27);
        image.thirdDate = PackDate(2024, 3, 26);
        image.splitListUpdateFlag = 1;
        image.gap1A66[0] = 0x66;
        // Must not be 0, or the load would copy the program font size here and clear the line
        // spacing.
        image.memoTextSize = 14;
        image.memoLineSpacing = 2;
        image.beepOnNotice = 1;
        image.ladderValuesShown = 1;
        image.gap1A73 = 0x73;
        for (int k = 0; k < 4; ++k) image.autoOrderWords[k] = static_cast<uint16_t>(k + 1);
        image.buyLadderOptions[3] = 1;
        image.shortLadderOptions[5] = 8;
        image.thickChartLines = 1;
        image.groupCopyOptions[1] = 1;
        for (size_t i = 0; i < sizeof image.reserved1A92; ++i) image.reserved1A92[i] = static_cast<uint8_t>(0x90 + i);
        return image;
    }

    // Runs each case through a whole load and compares all 6812 bytes, so a repair that touches a
    // neighbouring field fails as well as one that does too little. It suits loads of existing
    // files only, since it expects the first-start flag to be cleared.
    template <size_t N>
    void ExpectLoads(const LoadCase (&cases)[N])
    {
        for (const LoadCase& c : cases) {
            SCOPED_TRACE(c.name);
            SettingsImage stored = SettledImage();
            c.prepare(&stored);
            SettingsImage expected = stored;
            c.expect(&expected, defaults_);
            g_firstStartDisplay = true;
            EXPECT_TRUE(SameImageBytes(expected, LoadFrom(stored)));
            EXPECT_FALSE(g_firstStartDisplay);
        }
    }

    SettingsImage defaults_;
};

// ------------------------------------------------------------ first start

TEST_F(SettingsImageTest, MissingFileGivesTheFactoryDefaults)
{
    // A filling other than zero shows any byte the first start forgets to set, even one whose
    // default is zero.
    memset(&g_settings, 0x5A, sizeof g_settings);
    LoadSettings();
    EXPECT_TRUE(g_firstStartDisplay);
    EXPECT_FALSE(Exists(kSettingsFile)) << "a load never writes";
    EXPECT_EQ(g_uiEventLog.errorBoxes, 0);

    // Each field checked below is then zeroed in this copy. What is left at the end must be all
    // zero, so a new default other than zero needs its own check and its own clearing here.
    SettingsImage rest = g_settings;
    EXPECT_EQ(g_settings.currentPattern, 0);
    for (int index = 0; index < 12; ++index) {
        SCOPED_TRACE(index);
        const ScreenPattern& pattern = g_settings.screenPatterns[index];
        EXPECT_EQ(pattern.chartCount, 1);
        EXPECT_EQ(std::string(pattern.name), kPatternNamePrefix + std::to_string(index + 1));
        for (const ChartSlot& slot : pattern.slots) {
            EXPECT_EQ(slot.code, PackCode('1', '0', '0', '1'));
            EXPECT_EQ(slot.period, 0);
            EXPECT_EQ(slot.scrollPos, -1);
            EXPECT_EQ(slot.barWidth, 5);
            EXPECT_EQ(slot.paneCount, 3);
            EXPECT_EQ(slot.paneKinds[0], kPaneCandles);
            EXPECT_EQ(slot.paneKinds[1], kPaneVolume);
            EXPECT_EQ(slot.paneKinds[2], kPaneRsi);
            EXPECT_EQ(slot.paneOptions[0], 3u);
            EXPECT_EQ(slot.paneOptions[1], 1u);
            EXPECT_EQ(slot.paneOptions[2], 1u);
            EXPECT_EQ(slot.group, 0);
            EXPECT_EQ(slot.rightMargin, 32);
        }
    }
    memset(rest.screenPatterns, 0, sizeof rest.screenPatterns);

    // The palette is preset 2 with white custom colours.
    EXPECT_EQ(g_settings.palettePreset, 2);
    // The comparison covers all 80 entries, so the preset table must carry the format version in
    // entry 79; without it the next load would run the version migrations.
    EXPECT_EQ(memcmp(g_settings.palette, kPalettePresets[kPresetVespre].entries, sizeof g_settings.palette), 0);
    EXPECT_EQ(g_settings.palette[79], kVersion300);
    for (uint32_t colour : g_settings.customColors) EXPECT_EQ(colour, 0xFFFFFFu);
    rest.palettePreset = 0;
    memset(rest.palette, 0, sizeof rest.palette);
    memset(rest.customColors, 0, sizeof rest.customColors);

    const IndicatorParams* params = g_settings.indicatorParams;
    const uint16_t kRangeSpans[6] = {3, 6, 9, 12, 15, 24};
    for (int period = 0; period < 3; ++period) {
        SCOPED_TRACE(period);
        EXPECT_EQ(params[period].entries[35], 25);
        EXPECT_EQ(params[period].entries[37], 25);
        EXPECT_EQ(params[period].entries[38], 25);
        for (int k = 0; k < 6; ++k) EXPECT_EQ(params[period].entries[39 + k], kRangeSpans[k]);
        for (int entry = 45; entry < 55; ++entry) EXPECT_EQ(params[period].entries[entry], 0);
    }
    EXPECT_EQ(params[0].entries[5], 200);
    EXPECT_EQ(params[1].entries[5], 13);
    EXPECT_EQ(params[2].entries[5], 120);
    memset(rest.indicatorParams, 0, sizeof rest.indicatorParams);

    // Automatic-order options: all zero but the short side's trade kind (margin).
    EXPECT_EQ(g_settings.shortLadderOptions[0], 1);
    rest.shortLadderOptions[0] = 0;

    // The empty height table took the 12 (zero) heights of the old format,
    // each then repaired to its kind's default.
    const int16_t kHeights[kPaneKindHeightSlots] = {100, 100, 30, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40};
    for (int kind = 0; kind < kPaneKindHeightSlots; ++kind) EXPECT_EQ(g_settings.paneHeights[kind], kHeights[kind]) << kind;
    memset(rest.paneHeights, 0, sizeof rest.paneHeights);

    // The detail list starts at its documented width.
    EXPECT_EQ(g_settings.detailListWidth, 100);
    rest.detailListWidth = 0;

    // The frame's display defaults: both lists shown, guide lines, week
    // separators and split adjustment on, font size 12, no time-back
    // position, indicators stale, the value window's position unset, the
    // spreadsheet link watching the top chart's group.
    int32_t SettingsImage::*const kOnes[] = {&SettingsImage::groupListShown, &SettingsImage::detailListShown,
                                              &SettingsImage::guideLineShown, &SettingsImage::weekSeparators,
                                              &SettingsImage::splitAdjusted, &SettingsImage::recalculationNeeded};
    for (const auto field : kOnes) {
        EXPECT_EQ(g_settings.*field, 1);
        rest.*field = 0;
    }
    EXPECT_EQ(g_settings.groupListWidth, 100);
    EXPECT_EQ(g_settings.programFontSize, 12);
    EXPECT_EQ(g_settings.timeBackPosition, -1);
    EXPECT_EQ(g_settings.valueWindowPlacement[0], 32767);
    EXPECT_EQ(g_settings.rssGroupChoice, 65535);
    EXPECT_EQ(g_settings.memoTextSize, 12) << "the memo size follows the font size";
    rest.groupListWidth = rest.programFontSize = rest.timeBackPosition = rest.valueWindowPlacement[0] = 0;
    rest.rssGroupChoice = rest.memoTextSize = 0;

    SettingsImage zero;
    memset(&zero, 0, sizeof zero);
    EXPECT_TRUE(SameImageBytes(zero, rest)) << "every other byte of a new image is zero";
}

TEST_F(SettingsImageTest, DefaultImageFileGivesOnlyTheViewSettings)
{
    // Every field differs from the defaults; the format is old and the
    // migration words are 0, but no migration runs on the first start.
    SettingsImage shipped = SettledImage();
    // At an ordinary load this old version would turn entry 62 into 0xFF0000, and the zero spans
    // would become 25, 25 and 3. All of it must survive here, because the shipped image only lends
    // its view settings to the first-start image.
    shipped.palette[79] = kVersion103;
    shipped.palette[62] = 0x123456;
    Daily(&shipped, 35) = 0;
    Daily(&shipped, 37) = 0;
    Daily(&shipped, 39) = 0;
    shipped.groupListWidth = 222;
    shipped.detailListWidth = 111;
    shipped.memoTextSize = 9;
    shipped.memoLineSpacing = 1;
    shipped.rssReceiveOn = 1;
    WriteFile(kDefaultSettingsFile, Scrambled(shipped));

    memset(&g_settings, 0, sizeof g_settings);
    LoadSettings();
    EXPECT_TRUE(g_firstStartDisplay);
    SettingsImage expected = defaults_;
    CopyViewSettings(shipped, &expected);
    EXPECT_TRUE(SameImageBytes(expected, g_settings));
    EXPECT_FALSE(Exists(kSettingsFile));
}

TEST_F(SettingsImageTest, DefaultImageFileOfAnyOtherSizeIsIgnored)
{
    SettingsImage shipped = SettledImage();
    // A shipped image must have exactly 6812 bytes: the 100 extra bytes that a user's own file may
    // have are refused here.
    for (int delta : {-1, 1, 100}) {
        SCOPED_TRACE(delta);
        Bytes file = Scrambled(shipped);
        file.resize(file.size() + delta, 0x44);
        WriteFile(kDefaultSettingsFile, file);
        memset(&g_settings, 0, sizeof g_settings);
        LoadSettings();
        EXPECT_TRUE(g_firstStartDisplay);
        EXPECT_TRUE(SameImageBytes(defaults_, g_settings));
    }
}

// ------------------------------------------------------ sizes and scrambling

TEST_F(SettingsImageTest, FileSizeDecidesBetweenTheImageAndAFirstStart)
{
    struct SizeCase {
        const char* name;
        long delta;            // bytes beyond (or short of) the image
        bool taken;
    };
    const SizeCase cases[] = {
        {"exact size", 0, true},
        {"longer: the first 6812 bytes", 100, true},
        {"one byte short", -1, false},
        {"empty", -static_cast<long>(kImageBytes), false},
    };
    const SettingsImage stored = SettledImage();
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = Scrambled(stored);
        file.resize(file.size() + c.delta, 0x7F);
        // Set to the opposite of the expected result, so the load must write the flag in both
        // directions.
        g_firstStartDisplay = c.taken;
        LoadFrom(file);
        EXPECT_EQ(g_firstStartDisplay, !c.taken);
        EXPECT_TRUE(SameImageBytes(c.taken ? stored : defaults_, g_settings));
    }
    // The next save writes the image alone.
    ASSERT_EQ(SaveSettings(), 0);
    EXPECT_EQ(ReadBytes(kSettingsFile).size(), kImageBytes);
}

TEST_F(SettingsImageTest, SaveWritesEveryByteXoredWithD3AndLeavesMemoryAlone)
{
    g_settings = SettledImage();
    g_settings.currentPattern = 5;
    // Saving must scramble a copy. If it worked in place, the running program would go on with
    // unreadable settings, and a second save would write them in plain form.
    const SettingsImage before = g_settings;
    ASSERT_EQ(SaveSettings(), 0);
    EXPECT_TRUE(SameImageBytes(before, g_settings));
    Bytes file = ReadBytes(kSettingsFile);
    ASSERT_EQ(file.size(), kImageBytes);
    EXPECT_EQ(file[0x2C], 0xD6);   // 5 ^ 0xd3
    EXPECT_EQ(file[0x2D], 0xD3);   // 0 ^ 0xd3
    EXPECT_EQ(file, Scrambled(before));
    EXPECT_FALSE(Exists("vlmra.dat.~tmp"));
    EXPECT_EQ(g_uiEventLog.errorBoxes, 0);
}

TEST_F(SettingsImageTest, SaveAndLoadGiveBackEveryByte)
{
    g_settings = SettledImage();
    const SettingsImage before = g_settings;
    ASSERT_EQ(SaveSettings(), 0);
    memset(&g_settings, 0, sizeof g_settings);
    g_firstStartDisplay = true;
    LoadSettings();
    EXPECT_FALSE(g_firstStartDisplay);
    EXPECT_TRUE(SameImageBytes(before, g_settings));

    // The same for the defaults of a first start.
    g_settings = defaults_;
    ASSERT_EQ(SaveSettings(), 0);
    memset(&g_settings, 0, sizeof g_settings);
    LoadSettings();
    EXPECT_TRUE(SameImageBytes(defaults_, g_settings));
}

// --------------------------------------------------------- format migration

TEST_F(SettingsImageTest, FormatVersionZeroGetsBothMigrationsEndingAtTheCurrentVersion)
{
    SettingsImage stored = SettledImage();
    // Version 0 asks for the 1.3 step and the 3.0 step, and the zero spans for the three steps
    // tied to indicator words, so all five run in one load and must not undo each other.
    stored.palette[79] = 0;
    for (int entry : {35, 37, 39}) SetAllPeriods(&stored, entry, 0);
    // Sources of the copied colours. In SettledImage entry 17 is 0x00101111, 18 is 0x00101212 and
    // 47 is 0x00102F2F, different enough to tell which one was copied.
    const uint32_t p17 = stored.palette[17], p18 = stored.palette[18], p47 = stored.palette[47];

    const SettingsImage& loaded = LoadFrom(stored);
    EXPECT_EQ(loaded.palette[79], kVersion300);
    EXPECT_EQ(loaded.palette[62], 0xFF0000u);
    EXPECT_EQ(loaded.palette[63], 0x0000FFu);
    // Entries 64 and 65 come from the volume-ratio step alone. Entries 66 and 67 are written by
    // that step and by the 3.0 step, both from 17 and 18, so the order of the two does not matter.
    EXPECT_EQ(loaded.palette[64], p47);
    EXPECT_EQ(loaded.palette[65], p47);
    EXPECT_EQ(loaded.palette[66], p17);
    EXPECT_EQ(loaded.palette[67], p18);
    EXPECT_EQ(loaded.palette[68], 0xA0A0FFu);
    EXPECT_EQ(loaded.palette[69], 0xFFA0A0u);
    EXPECT_EQ(loaded.palette[70], 0u);
    EXPECT_EQ(loaded.palette[71], 0u);
    EXPECT_EQ(loaded.palette[72], 0x808080u);
    EXPECT_EQ(loaded.palette[73], 0x808080u);
    EXPECT_EQ(loaded.palette[58], stored.palette[22]);
    EXPECT_EQ(loaded.palette[61], stored.palette[21]);
    EXPECT_EQ(loaded.reserved1A1C, 0u);
    EXPECT_EQ(loaded.onlineUpdateWord, 0u);
    for (int period = 0; period < 3; ++period) {
        EXPECT_EQ(loaded.indicatorParams[period].entries[35], 25) << period;
        EXPECT_EQ(loaded.indicatorParams[period].entries[38], 25) << period;
        EXPECT_EQ(loaded.indicatorParams[period].entries[44], 24) << period;
    }
}

// Leaves entry 79 alone: an image older than 1.3 also gets the 3.0 step, whose function writes the
// final version. The two functions touch different entries and so may be called in either order.
void ExpectVersion103Step(SettingsImage* image)
{
    image->palette[62] = 0xFF0000;
    image->palette[63] = 0x0000FF;
    image->reserved1A1C = 0;
    image->onlineUpdateWord = 0;
}

void ExpectVersion300Step(SettingsImage* image)
{
    image->palette[79] = kVersion300;
    image->palette[66] = image->palette[17];
    image->palette[67] = image->palette[18];
    image->palette[68] = 0xA0A0FF;
    image->palette[69] = 0xFFA0A0;
    image->palette[70] = 0;
    image->palette[71] = 0;
    image->palette[72] = 0x808080;
    image->palette[73] = 0x808080;
}

// A span step runs when the daily entry is 0 and then overwrites all three periods; a weekly 0
// alone changes nothing. A version step runs for a version below its own, so 1.3 itself gets only
// the 3.0 step, and a version above 3.0 is left as it is. Where only a span is 0, the version is
// current and no version step joins in.
const LoadCase kMigrationCases[] = {
    {"current format, every word set", [](SettingsImage*) {}, Unchanged},
    {"daily Bollinger span 0",
     [](SettingsImage* image) {
         Daily(image, 35) = 0;
         image->indicatorParams[1].entries[35] = 40;
     },
     [](SettingsImage* image, const SettingsImage&) {
         SetAllPeriods(image, 35, 25);
         image->palette[58] = image->palette[22];
         image->palette[59] = image->palette[19];
         image->palette[60] = image->palette[20];
         image->palette[61] = image->palette[21];
     }},
    {"only the weekly Bollinger span 0", [](SettingsImage* image) { image->indicatorParams[1].entries[35] = 0; }, Unchanged},
    {"daily volume-ratio span 0",
     [](SettingsImage* image) {
         Daily(image, 37) = 0;
         // The step writes entries 37 and 38 together, so this 30 is lost although only 37 was 0.
         Daily(image, 38) = 30;
         image->indicatorParams[2].entries[37] = 0;
     },
     [](SettingsImage* image, const SettingsImage&) {
         SetAllPeriods(image, 37, 25);
         SetAllPeriods(image, 38, 25);
         image->palette[64] = image->palette[47];
         image->palette[65] = image->palette[47];
         image->palette[66] = image->palette[17];
         image->palette[67] = image->palette[18];
     }},
    {"daily range span 0",
     [](SettingsImage* image) {
         Daily(image, 39) = 0;
         image->indicatorParams[2].entries[41] = 99;
     },
     [](SettingsImage* image, const SettingsImage&) {
         const uint16_t spans[6] = {3, 6, 9, 12, 15, 24};
         for (int k = 0; k < 6; ++k) SetAllPeriods(image, 39 + k, spans[k]);
     }},
    {"format 0", [](SettingsImage* image) { image->palette[79] = 0; },
     [](SettingsImage* image, const SettingsImage&) {
         ExpectVersion103Step(image);
         ExpectVersion300Step(image);
     }},
    {"format just below 1.3", [](SettingsImage* image) { image->palette[79] = kVersion103 - 1; },
     [](SettingsImage* image, const SettingsImage&) {
         ExpectVersion103Step(image);
         ExpectVersion300Step(image);
     }},
    {"format 1.3", [](SettingsImage* image) { image->palette[79] = kVersion103; },
     [](SettingsImage* image, const SettingsImage&) { ExpectVersion300Step(image); }},
    {"format just below 3.0", [](SettingsImage* image) { image->palette[79] = kVersion300 - 1; },
     [](SettingsImage* image, const SettingsImage&) { ExpectVersion300Step(image); }},
    {"format above 3.0", [](SettingsImage* image) { image->palette[79] = kVersion300 + 1; }, Unchanged},
};

TEST_F(SettingsImageTest, MigrationStepsRunWhenTheirWordOrVersionAsksForThem)
{
    ExpectLoads(kMigrationCases);
}

// ---------------------------------------------------- normalisation on load

const LoadCase kNormalisationCases[] = {
    {"right margin 0 in a shown and an unused slot",
     [](SettingsImage* image) {
         // Pattern 3 shows slot 1 and pattern 0 leaves slot 2 unused. Both margins become 32 and
         // the rest of each pattern stays, so a 0 margin does not cost the whole chart.
         image->screenPatterns[3].slots[1].rightMargin = 0;
         image->screenPatterns[0].slots[2].rightMargin = 0;
     },
     [](SettingsImage* image, const SettingsImage&) {
         image->screenPatterns[3].slots[1].rightMargin = 32;
         image->screenPatterns[0].slots[2].rightMargin = 32;
     }},
    {"empty pane-height table",
     [](SettingsImage* image) {
         image->paneHeights[0] = 0;   // the rest are left as they were: all become 40 first
         const int16_t old[12] = {120, 0, 25, 4, 201, 5, 200, 60, 41, 42, 43, -1};
         memcpy(image->oldPaneHeights, old, sizeof old);
     },
     [](SettingsImage* image, const SettingsImage&) {
         // Entry by entry: 120, 25, 5, 200, 60 and 41 to 43 lie in 5 to 200 and are kept. The 0 of
         // kind 1 becomes that kind's default of 100, while 4, 201 and -1 become 40. Kinds 12 to
         // 19 have no old height and end at 40.
         const int16_t heights[kPaneKindHeightSlots] = {120, 100, 25, 40, 40, 5, 200, 60, 41, 42, 43, 40, 40, 40, 40, 40, 40, 40, 40, 40};
         memcpy(image->paneHeights, heights, sizeof heights);
     }},
    {"info dates 0 with a price date",
     [](SettingsImage* image) { image->splitListDate = image->stockInfoDate = image->thirdDate = 0; },
     [](SettingsImage* image, const SettingsImage&) {
         // Filled in only while lastPriceDate is set, as it is in SettledImage; with no price date
         // the zeros stay, as a case further down expects.
         image->splitListDate = image->stockInfoDate = image->thirdDate = kEarliestInfoDate;
     }},
    {"one info date 0 with a price date", [](SettingsImage* image) { image->stockInfoDate = 0; },
     [](SettingsImage* image, const SettingsImage&) { image->stockInfoDate = kEarliestInfoDate; }},
    {"info dates 0 without a price date",
     [](SettingsImage* image) { image->lastPriceDate = image->splitListDate = image->stockInfoDate = image->thirdDate = 0; },
     Unchanged},
    {"numeric chart codes",
     [](SettingsImage* image) {
         // A code stored as a plain number is turned into its four decimal digits, with zeros in
         // front: 7203 becomes '7203' and 12 becomes '0012'. This also happens in a slot that no
         // chart uses.
         image->screenPatterns[3].slots[0].code = 7203;
         image->screenPatterns[3].slots[2].code = 12;
         image->screenPatterns[0].slots[2].code = 1001;   // an unused slot
     },
     [](SettingsImage* image, const SettingsImage&) {
         image->screenPatterns[3].slots[0].code = PackCode('7', '2', '0', '3');
         image->screenPatterns[3].slots[2].code = PackCode('0', '0', '1', '2');
         image->screenPatterns[0].slots[2].code = PackCode('1', '0', '0', '1');
     }},
    {"memo text size 0",
     [](SettingsImage* image) {
         image->memoTextSize = 0;
         image->memoLineSpacing = 5;
         image->programFontSize = 18;
     },
     [](SettingsImage* image, const SettingsImage&) {
         image->memoTextSize = 18;
         image->memoLineSpacing = 0;
     }},
    {"spreadsheet receive on", [](SettingsImage* image) { image->rssReceiveOn = 1; },
     [](SettingsImage* image, const SettingsImage&) { image->rssReceiveOn = 0; }},
};

TEST_F(SettingsImageTest, LoadNormalisesMarginsHeightsDatesCodesAndMemoSize)
{
    ExpectLoads(kNormalisationCases);
}

// ------------------------------------------------------ index fields repaired

ScreenPattern& Pattern3(SettingsImage* image) { return image->screenPatterns[3]; }
// One impossible field in a shown chart replaces all of pattern 3: its name, its links and the
// other two charts go too. The default comes from the same index, so the name carries number 4.
void DefaultPattern3(SettingsImage* image, const SettingsImage& defaults) { Pattern3(image) = defaults.screenPatterns[3]; }

// Also run against LoadSettingsImageFile further down, so each repair of a view setting must be
// the same on both ways in. The cases sit at the edges: pattern 11 passes and 12 does not, kind 13
// passes and 14 does not, and of the odd bar widths 19 passes and 21 does not. A bad period,
// width, pane count or shown kind resets the pattern, a bad width in an unused slot resets that
// slot, and a kind past the pane count is left alone.
const LoadCase kIndexRepairCases[] = {
    {"current pattern -1", [](SettingsImage* image) { image->currentPattern = -1; },
     [](SettingsImage* image, const SettingsImage&) { image->currentPattern = 0; }},
    {"current pattern 12", [](SettingsImage* image) { image->currentPattern = 12; },
     [](SettingsImage* image, const SettingsImage&) { image->currentPattern = 0; }},
    {"current pattern 11", [](SettingsImage* image) { image->currentPattern = 11; }, Unchanged},
    {"chart count 0", [](SettingsImage* image) { Pattern3(image).chartCount = 0; }, DefaultPattern3},
    {"chart count 4", [](SettingsImage* image) { Pattern3(image).chartCount = 4; }, DefaultPattern3},
    {"shown chart of period 3", [](SettingsImage* image) { Pattern3(image).slots[2].period = 3; }, DefaultPattern3},
    {"shown chart of period -1", [](SettingsImage* image) { Pattern3(image).slots[0].period = -1; }, DefaultPattern3},
    {"even bar width", [](SettingsImage* image) { Pattern3(image).slots[1].barWidth = 4; }, DefaultPattern3},
    {"bar width 21", [](SettingsImage* image) { Pattern3(image).slots[0].barWidth = 21; }, DefaultPattern3},
    {"bar width -1", [](SettingsImage* image) { Pattern3(image).slots[2].barWidth = -1; }, DefaultPattern3},
    {"pane count 0", [](SettingsImage* image) { Pattern3(image).slots[2].paneCount = 0; }, DefaultPattern3},
    {"pane count 13", [](SettingsImage* image) { Pattern3(image).slots[0].paneCount = 13; }, DefaultPattern3},
    {"shown pane of kind 14", [](SettingsImage* image) { Pattern3(image).slots[0].paneKinds[11] = 14; }, DefaultPattern3},
    {"shown pane of kind -1", [](SettingsImage* image) { Pattern3(image).slots[1].paneKinds[0] = -1; }, DefaultPattern3},
    {"shown pane of kind 13", [](SettingsImage* image) { Pattern3(image).slots[0].paneKinds[11] = 13; }, Unchanged},
    {"impossible kind past the pane count", [](SettingsImage* image) { Pattern3(image).slots[2].paneKinds[5] = 99; }, Unchanged},
    {"unused slot with an even bar width", [](SettingsImage* image) { image->screenPatterns[0].slots[2].barWidth = 2; },
     [](SettingsImage* image, const SettingsImage& defaults) { image->screenPatterns[0].slots[2] = defaults.screenPatterns[0].slots[2]; }},
    {"unused slot all zero",
     [](SettingsImage* image) {
         // Bar width 0 and pane count 0 are both impossible, but only slot 1 is replaced; the name
         // set on the next line shows that the pattern around it is kept.
         image->screenPatterns[5].slots[1] = ChartSlot{};
         snprintf(image->screenPatterns[5].name, kPatternNameBytes, "Kept");
     },
     [](SettingsImage* image, const SettingsImage& defaults) { image->screenPatterns[5].slots[1] = defaults.screenPatterns[5].slots[1]; }},
    {"pattern name without its end", [](SettingsImage* image) { memset(Pattern3(image).name, 'N', kPatternNameBytes); },
     [](SettingsImage* image, const SettingsImage&) { Pattern3(image).name[kPatternNameBytes - 1] = 0; }},
    {"palette preset 3", [](SettingsImage* image) { image->palettePreset = 3; },
     [](SettingsImage* image, const SettingsImage&) { image->palettePreset = 2; }},
    {"palette preset -1", [](SettingsImage* image) { image->palettePreset = -1; },
     [](SettingsImage* image, const SettingsImage&) { image->palettePreset = 2; }},
    {"palette preset 0", [](SettingsImage* image) { image->palettePreset = 0; }, Unchanged},
    {"pane heights outside 5..200",
     [](SettingsImage* image) {
         int16_t* heights = image->paneHeights;
         // 4 and not 0: a 0 in entry 0 would mark the table as empty and bring in the old heights.
         heights[0] = 4;
         heights[1] = 201;
         heights[2] = -30;
         heights[3] = 0;
         heights[5] = 5;
         heights[6] = 200;
         heights[13] = 1000;
         heights[19] = -1;
     },
     [](SettingsImage* image, const SettingsImage&) {
         int16_t* heights = image->paneHeights;
         heights[0] = 100;
         heights[1] = 100;
         heights[2] = 30;
         heights[3] = 40;
         heights[13] = 40;
         heights[19] = 40;
     }},
    {"signal file path without its end", [](SettingsImage* image) { memset(image->signalFilePath, 'x', sizeof image->signalFilePath); },
     [](SettingsImage* image, const SettingsImage& defaults) {
         // A path without its zero is dropped whole, unlike a pattern name, which only has its
         // last byte set to zero.
         memcpy(image->signalFilePath, defaults.signalFilePath, sizeof image->signalFilePath);
     }},
};

TEST_F(SettingsImageTest, ImpossibleIndexFieldsFallBackToDefaultsFieldByField)
{
    ExpectLoads(kIndexRepairCases);
}

// ------------------------------------------------ another image's view settings

TEST_F(SettingsImageTest, ImageFileHandsOverOnlyTheViewSettingsRepaired)
{
    // The live image differs from the file's in every field.
    SettingsImage live = defaults_;
    live.currentPattern = 1;
    live.groupListWidth = 90;
    live.lastPriceDate = PackDate(2020, 1, 6);
    live.timeBackMode = 0;
    snprintf(live.signalFilePath, sizeof live.signalFilePath, "PLUGIN\\live.dat");
    live.programFontSize = 24;
    live.palettePreset = 0;

    for (const LoadCase& c : kIndexRepairCases) {
        SCOPED_TRACE(c.name);
        SettingsImage stored = SettledImage();
        c.prepare(&stored);
        // The order matters: the repair is applied to the file's image first, and only then are
        // its view settings laid over the live one. In the signal-path case the repaired field is
        // no view setting, so the live path stays.
        SettingsImage repaired = stored;
        c.expect(&repaired, defaults_);
        SettingsImage expected = live;
        CopyViewSettings(repaired, &expected);

        WriteFile("other.dat", Scrambled(stored));
        g_settings = live;
        EXPECT_EQ(LoadSettingsImageFile("other.dat"), 0);
        EXPECT_TRUE(SameImageBytes(expected, g_settings));
    }
}

TEST_F(SettingsImageTest, ImageFileThatCannotBeReadChangesNothing)
{
    const SettingsImage live = SettledImage();
    g_settings = live;
    EXPECT_EQ(LoadSettingsImageFile("missing.dat"), kErrorFileNotFound);
    EXPECT_TRUE(SameImageBytes(live, g_settings));

    Bytes shortFile = Scrambled(defaults_);
    shortFile.resize(kImageBytes - 1);
    WriteFile("short.dat", shortFile);
    EXPECT_NE(LoadSettingsImageFile("short.dat"), 0);
    EXPECT_TRUE(SameImageBytes(live, g_settings));

    WriteFile("other.dat", Scrambled(defaults_));
    SettingsFaultPlan plan{"other.dat", FileOperation::Read, kErrorReadFault};
    // The hook keeps the address of plan, so StopFileFault has to run before plan goes out of
    // scope.
    StartFileFault(&plan);
    EXPECT_EQ(LoadSettingsImageFile("other.dat"), kErrorReadFault);
    StopFileFault();
    EXPECT_TRUE(SameImageBytes(live, g_settings));
}

// ------------------------------------------------- the user's file survives

TEST_F(SettingsImageTest, UnreadableFileIsReportedAndNeverOverwritten)
{
    SettingsImage users = SettledImage();
    const Bytes original = Scrambled(users);
    // Taken by value, because the fault function counts opens and notes the last file in the plan
    // itself.
    for (SettingsFaultPlan plan : ReadFaultsOn(kSettingsFile)) {
        SCOPED_TRACE(DescribeFault(plan));
        WriteFile(kSettingsFile, original);
        ResetUiEventLog();
        g_firstStartDisplay = false;
        memset(&g_settings, 0, sizeof g_settings);
        StartFileFault(&plan);
        LoadSettings();
        StopFileFault();

        // Treating the file as absent would start the program as if new and let the next save
        // destroy the user's settings.
        EXPECT_FALSE(g_firstStartDisplay) << "an unreadable file is no first start";
        EXPECT_GE(g_uiEventLog.errorBoxes, 1);
        EXPECT_EQ(g_uiEventLog.lastErrorCode, plan.error);
        EXPECT_TRUE(SameImageBytes(defaults_, g_settings)) << "the run goes on with defaults";

        g_settings.currentPattern = 5;
        // The load has to remember that it failed: the fault is already gone here, and the save
        // must still refuse.
        EXPECT_NE(SaveSettings(), 0) << "the defaults are not saved over the user's file";
        EXPECT_EQ(ReadBytes(kSettingsFile), original);
    }
    // A later readable load clears the refusal.
    WriteFile(kSettingsFile, original);
    LoadSettings();
    EXPECT_TRUE(SameImageBytes(users, g_settings));
    EXPECT_EQ(SaveSettings(), 0);
}

TEST_F(SettingsImageTest, FailedSaveKeepsTheOldFileAndIsReported)
{
    const Bytes original = Scrambled(SettledImage());
    for (SettingsFaultPlan plan : SaveFaultsOn(kSettingsFile)) {
        SCOPED_TRACE(DescribeFault(plan));
        // A good load comes first, so that the file is whole and no refusal is in force; the log
        // is then cleared to count only the save's own message.
        LoadFrom(original);
        g_settings.currentPattern = 7;
        const SettingsImage before = g_settings;
        ResetUiEventLog();
        StartFileFault(&plan);
        int32_t result = SaveSettings();
        StopFileFault();
        EXPECT_EQ(result, plan.error);
        EXPECT_EQ(g_uiEventLog.errorBoxes, 1);
        EXPECT_EQ(g_uiEventLog.lastErrorCode, plan.error);
        EXPECT_EQ(ReadBytes(kSettingsFile), original);
        EXPECT_FALSE(Exists("vlmra.dat.~tmp"));
        EXPECT_TRUE(SameImageBytes(before, g_settings));
    }
}

// ------------------------------------------------- fields out of range

constexpr char kKeptSettingsFile[] = "vlmra_damaged_20261215_180000.dat";

// One field of an otherwise whole image set to a value the program cannot
// use; the load gives it the value of a first start.
struct FieldCase {
    // For fields that can be reset alone. The byte offset and width let one loop damage a field of
    // any type and work out the expected image; damage that resets more than its own bytes belongs
    // in kRecordCases.
    const char* name;
    size_t offset;
    size_t width;
    int64_t stored;
};

#define AT(field) offsetof(SettingsImage, field)
// Adds up to an offset in the image: for pattern 3 it starts at 0x30 + 3 * 432 = 0x540, then adds
// the place of the slots in the pattern, the chart's slot and the field. The sum stands without
// brackets, so it can be added to but not multiplied.
#define SLOT(pattern, chart, field) \
    offsetof(SettingsImage, screenPatterns) + (pattern) * sizeof(ScreenPattern) + offsetof(ScreenPattern, slots) + \
        (chart) * sizeof(ChartSlot) + offsetof(ChartSlot, field)
// Entries are two bytes wide and a period takes 110, so PERIOD(1, 20) is 0x14B0 + 110 + 40 =
// 0x1546.
#define PERIOD(period, entry) AT(indicatorParams) + (period) * sizeof(IndicatorParams) + (entry) * 2

// Many values lie one step past a limit: 51 stocks where SettledImage holds an accepted 50, or -2
// for a time-back position whose first-start value is -1. A new row must name a field that is
// reset on its own, and a value that no other rule rewrites: a right margin of 0, for one, becomes
// 32 as a normal step of the load.
const FieldCase kFieldCases[] = {
    {"current pattern 12", AT(currentPattern), 4, 12},
    {"value window shown 2", AT(valueWindowShown), 4, 2},
    {"value window x beyond a screen", AT(valueWindowPlacement), 4, 40000},
    {"value window docked right 2", AT(valueWindowPlacement) + 8, 4, 2},
    {"group list shown -1", AT(groupListShown), 4, -1},
    {"group list width -5", AT(groupListWidth), 4, -5},
    {"detail list shown 7", AT(detailListShown), 4, 7},
    {"detail list width 100000", AT(detailListWidth), 4, 100000},
    {"custom colour with a top byte", AT(customColors) + 5 * 4, 4, 0x01000000},
    {"palette preset 3", AT(palettePreset), 4, 3},
    {"palette colour with a top byte", AT(palette) + 10 * 4, 4, 0xFF000000},
    {"time-back mode 2", AT(timeBackMode), 4, 2},
    {"time-back bar x beyond a screen", AT(timeBackBarX), 4, -40000},
    {"time-back bar docked bottom 3", AT(timeBackDockBottom), 4, 3},
    {"time-back position 5120", AT(timeBackPosition), 4, 5120},
    {"time-back position -2", AT(timeBackPosition), 4, -2},
    {"time-back recalculation copy 2", AT(timeBackRecalculationCopy), 4, 2},
    {"time-back entry date February 30", AT(timeBackEntryDate), 4, PackDate(2023, 2, 30)},
    {"guide line 2", AT(guideLineShown), 4, 2},
    {"week separators 2", AT(weekSeparators), 4, 2},
    {"chart display flag -1", AT(chartDisplayFlag), 4, -1},
    {"split adjusted 2", AT(splitAdjusted), 4, 2},
    {"prices read 5", AT(pricesRead), 4, 5},
    {"recalculation needed 2", AT(recalculationNeeded), 4, 2},
    {"new trend line width 4", AT(newTrendLineWidth), 4, 4},
    {"program font size 11", AT(programFontSize), 4, 11},
    {"program font size 33", AT(programFontSize), 4, 33},
    {"last price date of month 13", AT(lastPriceDate), 4, PackDate(2024, 13, 1)},
    {"spreadsheet receive 2", AT(rssReceiveOn), 1, 2},
    {"spreadsheet group stocks 51", AT(rssMaxGroupStocks), 1, 51},
    {"spreadsheet group 124", AT(rssGroupChoice), 2, 124},
    {"tick grid 2", AT(gridAtEveryTick), 1, 2},
    {"snap to ticks 2", AT(snapLinesToTicks), 1, 2},
    {"spreadsheet kind 2", AT(rssKind), 1, 2},
    {"short names 2", AT(showShortNames), 1, 2},
    {"pane height 201", AT(paneHeights) + 4 * 2, 2, 201},
    {"scenario stale 2", AT(scenarioStale), 2, 2},
    {"time-back scenario stale copy -1", AT(timeBackScenarioStaleCopy), 2, -1},
    {"split list update 2", AT(splitListUpdateFlag), 1, 2},
    {"stock info update 2", AT(stockInfoUpdateFlag), 1, 2},
    {"memo text size 33", AT(memoTextSize), 2, 33},
    {"memo line spacing 33", AT(memoLineSpacing), 2, 33},
    {"notice beep 2", AT(beepOnNotice), 4, 2},
    {"ladder average 2", AT(ladderAverageShown), 1, 2},
    {"ladder values 2", AT(ladderValuesShown), 1, 2},
    {"exit profit 2", AT(exitProfitShown), 1, 2},
    {"order window width -1", AT(autoOrderWords) + 4, 2, -1},
    {"buy ladder price kind 3", AT(buyLadderOptions) + 1, 1, 3},
    {"short ladder margin kind 4", AT(shortLadderOptions) + 4, 1, 4},
    {"thick lines 2", AT(thickChartLines), 4, 2},
    {"group copy option 2", AT(groupCopyOptions), 1, 2},
    {"daily first average 2", PERIOD(0, 0), 2, 2},
    {"daily first average 301", PERIOD(0, 0), 2, 301},
    {"weekly second deviation average 301", PERIOD(1, 17), 2, 301},
    {"weekly stochastics 31", PERIOD(1, 20), 2, 31},
    {"monthly MACD 101", PERIOD(2, 23), 2, 101},
    {"monthly price-range span 5120", PERIOD(2, 44), 2, 5120},
    {"chart scroll position -2", SLOT(3, 0, scrollPos), 4, -2},
    {"chart scroll position 5120", SLOT(3, 1, scrollPos), 4, 5120},
    {"chart stock link 2", SLOT(3, 0, stockLinkNext), 4, 2},
    {"chart stock fixed 2", SLOT(3, 1, stockFixed), 4, 2},
    {"chart right margin -1", SLOT(3, 2, rightMargin), 2, -1},
    {"chart code with a control character", SLOT(3, 0, code), 4, PackCode('7', '2', '\x01', '3')},
    {"unused chart scroll link 2", SLOT(0, 2, scrollLinkNext), 4, 2},
};

#undef AT
#undef SLOT
#undef PERIOD

// Whole fields whose values the program cannot use.
const LoadCase kRecordCases[] = {
    {"window placement of length 45",
     [](SettingsImage* image) {
         const int32_t length = 45;
         memcpy(image->windowPlacement, &length, sizeof length);
     },
     [](SettingsImage* image, const SettingsImage& defaults) {
         memcpy(image->windowPlacement, defaults.windowPlacement, sizeof image->windowPlacement);
     }},
    {"window placement with an empty rectangle",
     [](SettingsImage* image) {
         // The right edge lies at byte 36, after nine 32-bit words. With left also 100 the
         // rectangle has no width.
         const int32_t right = 100;   // the same as its left
         memcpy(image->windowPlacement + 36, &right, sizeof right);
     },
     [](SettingsImage* image, const SettingsImage& defaults) {
         memcpy(image->windowPlacement, defaults.windowPlacement, sizeof image->windowPlacement);
     }},
    {"window placement show command 12",
     [](SettingsImage* image) {
         const int32_t command = 12;
         memcpy(image->windowPlacement + 8, &command, sizeof command);
     },
     [](SettingsImage* image, const SettingsImage& defaults) {
         memcpy(image->windowPlacement, defaults.windowPlacement, sizeof image->windowPlacement);
     }},
    {"signal file path with a line break", [](SettingsImage* image) { snprintf(image->signalFilePath, 260, "PLUGIN\\a\nb.dat"); },
     [](SettingsImage* image, const SettingsImage& defaults) {
         memcpy(image->signalFilePath, defaults.signalFilePath, sizeof image->signalFilePath);
     }},
    {"shown chart of period 3", [](SettingsImage* image) { Pattern3(image).slots[2].period = 3; }, DefaultPattern3},
    // With prices held, a missing information date is the earliest one.
    {"information dates of day 0, year 30000 and April 31",
     [](SettingsImage* image) {
         // A date that is no day of the calendar counts as missing. The first-start image holds 0
         // for these fields, but the price date in SettledImage turns them into the earliest date,
         // so they cannot be plain rows of kFieldCases.
         image->splitListDate = PackDate(2024, 3, 0);
         image->stockInfoDate = PackDate(30000, 1, 1);
         image->thirdDate = PackDate(2024, 4, 31);
     },
     [](SettingsImage* image, const SettingsImage&) { image->splitListDate = image->stockInfoDate = image->thirdDate = kEarliestInfoDate; }},
    {"shown chart of group 124", [](SettingsImage* image) { Pattern3(image).slots[0].group = 124; },
     [](SettingsImage* image, const SettingsImage&) { Pattern3(image).slots[0].group = 0; }},
};

// Covers loads that reset an unusable field. They have three effects to check besides the image:
// one message, the original file moved aside, and a new file at the next save.
class DamagedSettingsImageTest : public SettingsImageTest {
protected:
    void SetUp() override
    {
        SettingsImageTest::SetUp();
        // The kept copy has the date and time in its name, so the clock must stand still for it to
        // match kKeptSettingsFile.
        FixClockForKeptCopies();
    }

    // The load of a damaged file: the expected image, one message that
    // names what happened, the file kept aside byte for byte and no longer
    // in its place; the next save writes the loaded image, which the next
    // start takes as it is.
    void ExpectDamagedLoad(const SettingsImage& stored, const SettingsImage& expected)
    {
        ResetUiEventLog();
        const Bytes file = Scrambled(stored);
        const SettingsImage& loaded = LoadFrom(file);
        EXPECT_TRUE(SameImageBytes(expected, loaded));
        EXPECT_FALSE(g_firstStartDisplay);
        // One message for the load, however many fields were reset; rfind with position 0 then
        // tests only whether the text begins with the expected words.
        EXPECT_EQ(g_uiEventLog.messages, 1);
        EXPECT_EQ(std::string(g_uiEventLog.lastMessage).rfind(kTextSettingsFieldsDefaulted, 0), 0u) << g_uiEventLog.lastMessage;
        EXPECT_EQ(ReadBytes(kKeptSettingsFile), file);
        EXPECT_FALSE(Exists(kSettingsFile));
        ExpectSavedImageLoadsAsItIs();
        // The fixed clock gives every case the same name, so the copy must be gone before the next
        // one.
        Remove(kKeptSettingsFile);
    }

    // Shows that one load repairs everything: the saved image has to load again with no change and
    // no message. Expects g_settings to hold the image just loaded.
    void ExpectSavedImageLoadsAsItIs()
    {
        const SettingsImage cleaned = g_settings;
        ASSERT_EQ(SaveSettings(), 0);
        EXPECT_EQ(ReadBytes(kSettingsFile), Scrambled(cleaned));
        ResetUiEventLog();
        memset(&g_settings, 0, sizeof g_settings);
        LoadSettings();
        EXPECT_TRUE(SameImageBytes(cleaned, g_settings));
        EXPECT_EQ(g_uiEventLog.messages, 0);
    }
};

TEST_F(DamagedSettingsImageTest, EachFieldOutOfRangeTakesItsDefaultAndTheFileIsSetAsideOnce)
{
    for (const FieldCase& c : kFieldCases) {
        SCOPED_TRACE(c.name);
        SettingsImage stored = SettledImage();
        uint8_t* bytes = reinterpret_cast<uint8_t*>(&stored);
        memcpy(bytes + c.offset, &c.stored, c.width);   // little-endian: the value's low bytes
        SettingsImage expected = stored;
        // The default bytes are laid over the same place and width, so a repair that resets more
        // than its own field fails.
        memcpy(reinterpret_cast<uint8_t*>(&expected) + c.offset, reinterpret_cast<const uint8_t*>(&defaults_) + c.offset, c.width);
        expected.rssReceiveOn = 0;
        ExpectDamagedLoad(stored, expected);
    }
}

TEST_F(DamagedSettingsImageTest, WholeFieldsOutOfRangeTakeTheirDefaults)
{
    for (const LoadCase& c : kRecordCases) {
        SCOPED_TRACE(c.name);
        SettingsImage stored = SettledImage();
        c.prepare(&stored);
        SettingsImage expected = stored;
        c.expect(&expected, defaults_);
        ExpectDamagedLoad(stored, expected);
    }
}

TEST_F(DamagedSettingsImageTest, DefaultsComeFromTheShippedImageAsAtAFirstStart)
{
    SettingsImage shipped = SettledImage();
    // 0 differs from the factory preset 2, so the result tells which image the default came from.
    shipped.palettePreset = 0;
    WriteFile(kDefaultSettingsFile, Scrambled(shipped));
    SettingsImage stored = SettledImage();
    stored.palettePreset = 7;
    SettingsImage expected = stored;
    expected.palettePreset = 0;
    ExpectDamagedLoad(stored, expected);
}

TEST_F(DamagedSettingsImageTest, WholeImageLoadsAsItIsWithoutAMessage)
{
    const Bytes file = Scrambled(SettledImage());
    WriteFile(kSettingsFile, file);
    ResetUiEventLog();
    LoadSettings();
    EXPECT_EQ(g_uiEventLog.messages, 0);
    EXPECT_FALSE(Exists(kKeptSettingsFile));
    ASSERT_EQ(SaveSettings(), 0);
    EXPECT_EQ(ReadBytes(kSettingsFile), file) << "a whole image goes back byte for byte";
}

TEST_F(DamagedSettingsImageTest, RandomBytesLoadCleanedAndTheirFileIsKept)
{
    const Bytes random = PseudoRandomBytes(kImageBytes, 2026);
    ResetUiEventLog();
    LoadFrom(random);
    EXPECT_EQ(g_uiEventLog.messages, 1);
    EXPECT_EQ(ReadBytes(kKeptSettingsFile), random);
    EXPECT_EQ(g_settings.rssReceiveOn, 0);
    // No expected image is written down for the random input; what counts is that the cleaned one
    // stays the same over a save and a load.
    ExpectSavedImageLoadsAsItIs();
}

TEST_F(DamagedSettingsImageTest, FileThatCannotBeSetAsideIsNeverWrittenOver)
{
    SettingsImage stored = SettledImage();
    stored.currentPattern = 40;
    const Bytes file = Scrambled(stored);
    ResetUiEventLog();
    // With renames refused, the damaged file cannot be moved to its kept name and stays where it
    // is.
    InstallFileFault(FailRenames, nullptr);
    LoadFrom(file);
    // The fault ends before the save, so the refusal below comes from what the load remembered and
    // not from the hook.
    RemoveFileFault();
    EXPECT_EQ(g_settings.currentPattern, 0);
    EXPECT_EQ(g_uiEventLog.messages, 1);
    EXPECT_NE(std::string(g_uiEventLog.lastMessage).find(kSettingsFile), std::string::npos);
    EXPECT_NE(SaveSettings(), 0);
    EXPECT_EQ(g_uiEventLog.errorBoxes, 0) << "told once, at the load";
    EXPECT_EQ(ReadBytes(kSettingsFile), file);
}

}  // namespace
