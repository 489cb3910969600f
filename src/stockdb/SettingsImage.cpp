#include "stockdb/SettingsImage.h"

#include "platform/Platform.h"
#include "platform/Ui.h"
#include "stockdb/DamagedTableFile.h"
#include "stockdb/RotatingBackups.h"
#include "stockdb/SaveOutcome.h"
#include "stockdb/SettingsImageRules.h"
#include "stockdb/SettingsImageTexts.h"
#include "stockdb/StockDbHooks.h"
#include "stockdb/WholeFile.h"

#include <cstdlib>
#include <cstring>

SettingsImage g_settings;
bool g_firstStartDisplay = false;

namespace {

constexpr char kSettingsFile[] = "vlmra.dat";
constexpr char kDefaultSettingsFile[] = "DEFAULTDATA\\vlmra.dat";
constexpr uint32_t kFormatVersion103 = 0x01030000;
constexpr uint32_t kFormatVersion300 = 0x03000000;
constexpr PackedDate kEarliestInfoDate = PackDate(2007, 7, 1);

// Set when vlmra.dat exists but could not be read: the program then runs on
// defaults, but must not write them over the user's file.
int32_t s_settingsReadError = 0;
// Set when a damaged vlmra.dat could not be moved aside: it stays as it is
// for this run.
bool s_settingsLeftAlone = false;

// The images one load works with, kept off the stack.
struct SettingsScratch {
    SettingsImage file;
    SettingsImage factory;
    SettingsImage firstStart;
};

uint32_t& PaletteEntry(SettingsImage* image, int entry) { return image->palette[entry]; }

void SetForAllPeriods(SettingsImage* image, int entry, uint16_t value)
{
    for (IndicatorParams& params : image->indicatorParams) params.entries[entry] = value;
}

// tellOldFormat: the program's own image, whose older form is told once.
void MigrateFormat(SettingsImage* image, bool tellOldFormat = true)
{
    IndicatorParams& daily = image->indicatorParams[0];
    if (daily.entries[35] == 0) {
        SetForAllPeriods(image, 35, 25);
        PaletteEntry(image, 58) = PaletteEntry(image, 22);
        PaletteEntry(image, 59) = PaletteEntry(image, 19);
        PaletteEntry(image, 60) = PaletteEntry(image, 20);
        PaletteEntry(image, 61) = PaletteEntry(image, 21);
    }
    if (daily.entries[37] == 0) {
        SetForAllPeriods(image, 37, 25);
        SetForAllPeriods(image, 38, 25);
        PaletteEntry(image, 64) = PaletteEntry(image, 47);
        PaletteEntry(image, 65) = PaletteEntry(image, 47);
        PaletteEntry(image, 66) = PaletteEntry(image, 17);
        PaletteEntry(image, 67) = PaletteEntry(image, 18);
    }
    if (daily.entries[39] == 0) {
        static const uint16_t kRangeSpans[6] = {3, 6, 9, 12, 15, 24};
        for (int k = 0; k < 6; ++k) SetForAllPeriods(image, 39 + k, kRangeSpans[k]);
    }
    uint32_t& version = PaletteEntry(image, kPaletteFormatEntry);
    if (version < kFormatVersion103) {
        version = kFormatVersion103;
        PaletteEntry(image, 62) = 0xFF0000;
        PaletteEntry(image, 63) = 0x0000FF;
        image->reserved1A1C = 0;
        image->onlineUpdateWord = 0;
        if (tellOldFormat) RunHook(g_stockDbHooks.oldSettingsFormatRead);
    }
    if (version < kFormatVersion300) {
        version = kFormatVersion300;
        PaletteEntry(image, 66) = PaletteEntry(image, 17);
        PaletteEntry(image, 67) = PaletteEntry(image, 18);
        PaletteEntry(image, 69) = 0xFFA0A0;
        PaletteEntry(image, 68) = 0xA0A0FF;
        PaletteEntry(image, 70) = 0;
        PaletteEntry(image, 71) = 0;
        PaletteEntry(image, 72) = 0x808080;
        PaletteEntry(image, 73) = 0x808080;
    }
}

// The fields another image file hands over: the view settings.
void CopyViewSettings(const SettingsImage& from, SettingsImage* to)
{
    to->currentPattern = from.currentPattern;
    memcpy(to->screenPatterns, from.screenPatterns, sizeof to->screenPatterns);
    to->groupListWidth = from.groupListWidth;
    to->detailListWidth = from.detailListWidth;
    memcpy(to->paneHeights, from.paneHeights, sizeof to->paneHeights);
    to->guideLineShown = from.guideLineShown;
    to->weekSeparators = from.weekSeparators;
    to->splitAdjusted = from.splitAdjusted;
    to->newTrendLineWidth = from.newTrendLineWidth;
    memcpy(to->indicatorParams, from.indicatorParams, sizeof to->indicatorParams);
    memcpy(to->customColors, from.customColors, sizeof to->customColors);
    to->palettePreset = from.palettePreset;
    memcpy(to->palette, from.palette, sizeof to->palette);
    to->programFontSize = from.programFontSize;
    to->memoTextSize = from.memoTextSize;
    to->memoLineSpacing = from.memoLineSpacing;
}

// An image of the format before the pane-height table by kind: the twelve
// heights it kept, each that the height dialog would refuse at its kind's
// default, and 40 for the kinds it did not know.
void MigratePaneHeights(SettingsImage* image)
{
    for (int16_t& height : image->paneHeights) height = 40;
    memcpy(image->paneHeights, image->oldPaneHeights, sizeof image->oldPaneHeights);
    for (int kind = 0; kind < kPaneKindHeightSlots; ++kind) {
        int16_t& height = image->paneHeights[kind];
        if (height < kMinPaneHeight || height > kMaxPaneHeight) height = DefaultPaneHeight(kind);
    }
}

// What every load does to an image before its fields are checked.
void NormaliseImage(SettingsImage* image)
{
    for (ScreenPattern& pattern : image->screenPatterns)
        for (ChartSlot& slot : pattern.slots) {
            if (slot.rightMargin == 0) slot.rightMargin = 32;
            slot.code = NormalizeStockCode(slot.code);
        }
    if (image->paneHeights[0] == 0) MigratePaneHeights(image);
    if (image->lastPriceDate != 0) {
        if (image->splitListDate == 0) image->splitListDate = kEarliestInfoDate;
        if (image->stockInfoDate == 0) image->stockInfoDate = kEarliestInfoDate;
        if (image->thirdDate == 0) image->thirdDate = kEarliestInfoDate;
    }
    if (image->memoTextSize == 0) {
        const int32_t fontSize = image->programFontSize > 0 ? image->programFontSize : kDefaultProgramFontSize;
        image->memoTextSize = static_cast<uint16_t>(fontSize);
        image->memoLineSpacing = 0;
    }
}

// The image every field of another image file falls back to: the factory
// defaults, normalised as a load leaves them.
void MakeFactorySettings(SettingsImage* image)
{
    memset(image, 0, sizeof *image);
    InitDefaultScreenSettings(image);
    if (g_stockDbHooks.freshSettingsDefaults) g_stockDbHooks.freshSettingsDefaults(image);
    NormaliseImage(image);
}

// Reads another image file and hands its view settings to target; a field
// of the file that the program cannot use takes its factory default.
int32_t TakeViewSettings(const char* path, SettingsImage* target, SettingsScratch* scratch)
{
    SettingsImage& file = scratch->file;
    const int32_t error = ReadFilePrefix(path, &file, sizeof file);
    if (error) return error;
    XorBuffer(&file, sizeof file, kSettingsXorKey);
    MakeFactorySettings(&scratch->factory);
    RepairSettingsImageFields(&file, scratch->factory);
    CopyViewSettings(file, target);
    return 0;
}

// The image of a first start: the factory defaults with the view settings
// of the shipped DEFAULTDATA\vlmra.dat, normalised. No migration runs on it.
void MakeFirstStartSettings(SettingsImage* image, SettingsScratch* scratch)
{
    MakeFactorySettings(image);
    MakeDataRootCurrent();
    if (GetFileSizeByName(kDefaultSettingsFile) == static_cast<int64_t>(sizeof(SettingsImage)))
        TakeViewSettings(kDefaultSettingsFile, image, scratch);
    NormaliseImage(image);
}

// A vlmra.dat with fields the program cannot use: the file is moved aside
// and told once, so that the exit writes the cleaned image in its place;
// one that cannot be moved is not written over in this run.
void SetSettingsFileAside()
{
    char kept[64] = "";
    const int32_t keepError = MoveDamagedFileAside(kSettingsFile, kept, sizeof kept);
    s_settingsLeftAlone = keepError != 0;
    TellDamagedFileFallBack(kTextSettingsFieldsDefaulted, kSettingsFile, keepError, kept);
}

// The image read from vlmra.dat, migrated and normalised; each field the
// program cannot use then takes the value a first start would give it, and
// is normalised as the next load will (an information date taken as 0 is
// the earliest one when prices are held).
void SettleLoadedImage(SettingsScratch* scratch)
{
    MigrateFormat(&g_settings);
    NormaliseImage(&g_settings);
    MakeFirstStartSettings(&scratch->firstStart, scratch);
    if (RepairSettingsImageFields(&g_settings, scratch->firstStart) == 0) return;
    NormaliseImage(&g_settings);
    SetSettingsFileAside();
}

// No usable vlmra.dat: the first-start image (or, without memory for the
// shipped file's scratch, the factory defaults alone).
void ApplyFreshDefaults(SettingsScratch* scratch)
{
    if (scratch) {
        MakeFirstStartSettings(&scratch->firstStart, scratch);
        memcpy(&g_settings, &scratch->firstStart, sizeof g_settings);
    } else {
        MakeFactorySettings(&g_settings);
    }
}

}  // namespace

void XorBuffer(void* buffer, int64_t length, uint8_t key)
{
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    for (int64_t i = 0; i < length; ++i) bytes[i] ^= key;
}

void InitDefaultScreenSettings(SettingsImage* settings)
{
    constexpr int32_t kDefaultListWidth = 100;
    constexpr int32_t kValueWindowUnplaced = 32767;
    settings->currentPattern = 0;
    InitDefaultScreenPatterns(settings->screenPatterns);
    for (int kind = 0; kind < kPaneKindHeightSlots; ++kind) settings->paneHeights[kind] = DefaultPaneHeight(kind);
    settings->groupListShown = 1;
    settings->detailListShown = 1;
    settings->groupListWidth = kDefaultListWidth;
    settings->detailListWidth = kDefaultListWidth;
    settings->guideLineShown = 1;
    settings->weekSeparators = 1;
    settings->splitAdjusted = 1;
    settings->gridAtEveryTick = 0;
    settings->snapLinesToTicks = 0;
    settings->showShortNames = 0;
    settings->rssReceiveOn = 0;
    settings->rssMaxGroupStocks = 0;
    settings->rssGroupChoice = 65535;   // the top chart's group
    settings->rssKind = 0;
    settings->programFontSize = 12;
    settings->timeBackMode = 0;
    settings->timeBackPosition = -1;
    settings->signalFilePath[0] = 0;
    settings->lastPriceDate = 0;
    settings->recalculationNeeded = 1;
    settings->valueWindowShown = 0;
    settings->valueWindowPlacement[0] = kValueWindowUnplaced;
    settings->valueWindowPlacement[1] = 0;
}

void LoadSettings()
{
    s_settingsReadError = 0;
    s_settingsLeftAlone = false;
    MakeDataRootCurrent();
    SettingsScratch* scratch = static_cast<SettingsScratch*>(malloc(sizeof(SettingsScratch)));
    bool loaded = false;
    int64_t size = 0;
    int32_t error = QueryFileSize(kSettingsFile, &size);
    if (error == 0 && size >= static_cast<int64_t>(sizeof(SettingsImage))) {
        error = scratch ? ReadFilePrefix(kSettingsFile, &scratch->file, sizeof(SettingsImage)) : kErrorNotEnoughMemory;
        if (error == 0) {
            XorBuffer(&scratch->file, sizeof(SettingsImage), kSettingsXorKey);
            memcpy(&g_settings, &scratch->file, sizeof(SettingsImage));
            g_firstStartDisplay = false;
            SettleLoadedImage(scratch);
            loaded = true;
        }
    }
    if (error && !IsMissingFileError(error)) {
        // The file is there but unreadable (held by another program, a
        // disk error): this is no first start, and the user's settings
        // must survive this run.
        s_settingsReadError = error;
        ShowErrorCodeBox(GetMainWindowRef(), error);
    }
    if (!loaded) {
        ApplyFreshDefaults(scratch);
        g_firstStartDisplay = s_settingsReadError == 0;
    }
    // Saved on while the link was open; it opens only by the user's command.
    g_settings.rssReceiveOn = 0;
    free(scratch);
}

int32_t WriteScrambledFile(const char* path, const void* image, int64_t size)
{
    const int32_t error = WriteScrambledFileQuietly(path, image, size);
    if (error) ShowErrorCodeBox(GetMainWindowRef(), error);
    return error;
}

int32_t WriteScrambledFileQuietly(const char* path, const void* image, int64_t size)
{
    MakeDataRootCurrent();
    uint8_t* copy = static_cast<uint8_t*>(malloc(static_cast<size_t>(size)));
    int32_t error;
    if (copy) {
        memcpy(copy, image, static_cast<size_t>(size));
        XorBuffer(copy, size, kSettingsXorKey);
        error = WriteWholeFile(path, copy, size);
        free(copy);
    } else {
        // No memory for a copy: scramble the image itself for the write.
        void* live = const_cast<void*>(image);
        XorBuffer(live, size, kSettingsXorKey);
        error = WriteWholeFile(path, live, size);
        XorBuffer(live, size, kSettingsXorKey);
    }
    return error;
}

int32_t SaveSettings()
{
    if (s_settingsReadError) return s_settingsReadError;
    if (s_settingsLeftAlone) return kNothingSaved;
    return WriteScrambledFile(kSettingsFile, &g_settings, sizeof g_settings);
}

int32_t SaveSettingsQuietly()
{
    if (s_settingsReadError) return s_settingsReadError;
    if (s_settingsLeftAlone) return kNothingSaved;
    return WriteScrambledFileQuietly(kSettingsFile, &g_settings, sizeof g_settings);
}

bool SettingsImageFilePassesChecks(const char* path)
{
    if (GetFileSizeByName(path) != static_cast<int64_t>(sizeof(SettingsImage))) return false;
    SettingsScratch* scratch = static_cast<SettingsScratch*>(malloc(sizeof(SettingsScratch)));
    bool passes = scratch && ReadFilePrefix(path, &scratch->file, sizeof scratch->file) == 0;
    if (passes) {
        XorBuffer(&scratch->file, sizeof scratch->file, kSettingsXorKey);
        MigrateFormat(&scratch->file, false);
        NormaliseImage(&scratch->file);
        MakeFactorySettings(&scratch->factory);
        passes = RepairSettingsImageFields(&scratch->file, scratch->factory) == 0;
    }
    free(scratch);
    return passes;
}

int32_t KeepSettingsFileBackup()
{
    MakeDataRootCurrent();
    if (GetFileSizeByName(kSettingsFile) != static_cast<int64_t>(sizeof(SettingsImage))) return 0;
    SettingsImage* bytes = static_cast<SettingsImage*>(malloc(sizeof(SettingsImage)));
    if (!bytes) return kErrorNotEnoughMemory;
    int32_t error = ReadFilePrefix(kSettingsFile, bytes, sizeof *bytes);
    if (error == 0) error = RotateTableBackups(kSettingsBackupStem, bytes, sizeof *bytes);
    free(bytes);
    return error;
}

int32_t LoadSettingsImageFile(const char* path)
{
    SettingsScratch* scratch = static_cast<SettingsScratch*>(malloc(sizeof(SettingsScratch)));
    if (!scratch) return kErrorNotEnoughMemory;
    const int32_t error = TakeViewSettings(path, &g_settings, scratch);
    free(scratch);
    return error;
}
