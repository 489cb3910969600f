#include "stockdb/SettingsImage.h"

#include "platform/Platform.h"
#include "platform/Ui.h"
#include "stockdb/QuietSettingsSaves.h"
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
constexpr int kPalettePresets = 3;

// Set when vlmra.dat exists but could not be read: the program then runs on
// defaults, but must not write them over the user's file.
int32_t s_settingsReadError = 0;

uint32_t& PaletteEntry(SettingsImage* image, int entry) { return image->palette[entry]; }

void SetForAllPeriods(SettingsImage* image, int entry, uint16_t value)
{
    for (IndicatorParams& params : image->indicatorParams) params.entries[entry] = value;
}

void MigrateFormat(SettingsImage* image)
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
        RunHook(g_stockDbHooks.oldSettingsFormatRead);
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

void ApplyFreshDefaults()
{
    memset(&g_settings, 0, sizeof g_settings);
    InitDefaultScreenSettings(&g_settings);
    RunHook(g_stockDbHooks.freshSettingsDefaults);
    MakeDataRootCurrent();
    if (GetFileSizeByName(kDefaultSettingsFile) == static_cast<int64_t>(sizeof(SettingsImage)))
        LoadSettingsImageFile(kDefaultSettingsFile);
}

// Indices and counts that other code uses to address tables: an impossible
// value gets its default, field by field.
void RepairIndexFields(SettingsImage* image)
{
    if (image->currentPattern < 0 || image->currentPattern >= kScreenPatterns) image->currentPattern = 0;
    for (int index = 0; index < kScreenPatterns; ++index) RepairScreenPattern(&image->screenPatterns[index], index);
    if (image->palettePreset < 0 || image->palettePreset >= kPalettePresets) image->palettePreset = 2;
    for (int kind = 0; kind < kPaneKindHeightSlots; ++kind) {
        int16_t& height = image->paneHeights[kind];
        if (height < kMinPaneHeight || height > kMaxPaneHeight) height = DefaultPaneHeight(kind);
    }
    image->signalFilePath[sizeof image->signalFilePath - 1] = 0;
}

void NormaliseAfterLoad()
{
    for (ScreenPattern& pattern : g_settings.screenPatterns)
        for (ChartSlot& slot : pattern.slots)
            if (slot.rightMargin == 0) slot.rightMargin = 32;
    if (g_settings.paneHeights[0] == 0) {
        for (int16_t& height : g_settings.paneHeights) height = 40;
        memcpy(g_settings.paneHeights, g_settings.oldPaneHeights, sizeof g_settings.oldPaneHeights);
    }
    if (g_settings.lastPriceDate != 0) {
        if (g_settings.splitListDate == 0) g_settings.splitListDate = kEarliestInfoDate;
        if (g_settings.stockInfoDate == 0) g_settings.stockInfoDate = kEarliestInfoDate;
        if (g_settings.thirdDate == 0) g_settings.thirdDate = kEarliestInfoDate;
    }
    for (ScreenPattern& pattern : g_settings.screenPatterns)
        for (ChartSlot& slot : pattern.slots) slot.code = NormalizeStockCode(slot.code);
    if (g_settings.memoTextSize == 0) {
        g_settings.memoTextSize = static_cast<uint16_t>(g_settings.programFontSize);
        g_settings.memoLineSpacing = 0;
    }
    g_settings.rssReceiveOn = 0;
    RepairIndexFields(&g_settings);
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
    MakeDataRootCurrent();
    bool loaded = false;
    int64_t size = 0;
    int32_t error = QueryFileSize(kSettingsFile, &size);
    if (error == 0 && size >= static_cast<int64_t>(sizeof(SettingsImage))) {
        SettingsImage* image = static_cast<SettingsImage*>(malloc(sizeof(SettingsImage)));
        error = image ? ReadFilePrefix(kSettingsFile, image, sizeof(SettingsImage)) : kErrorNotEnoughMemory;
        if (error == 0) {
            XorBuffer(image, sizeof(SettingsImage), kSettingsXorKey);
            memcpy(&g_settings, image, sizeof(SettingsImage));
            g_firstStartDisplay = false;
            MigrateFormat(&g_settings);
            loaded = true;
        }
        free(image);
    }
    if (error && !IsMissingFileError(error)) {
        // The file is there but unreadable (held by another program, a
        // disk error): this is no first start, and the user's settings
        // must survive this run.
        s_settingsReadError = error;
        ShowErrorCodeBox(GetMainWindowRef(), error);
    }
    if (!loaded) {
        ApplyFreshDefaults();
        g_firstStartDisplay = s_settingsReadError == 0;
    }
    NormaliseAfterLoad();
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
    return WriteScrambledFile(kSettingsFile, &g_settings, sizeof g_settings);
}

int32_t SaveSettingsQuietly()
{
    if (s_settingsReadError) return s_settingsReadError;
    return WriteScrambledFileQuietly(kSettingsFile, &g_settings, sizeof g_settings);
}

int32_t LoadSettingsImageFile(const char* path)
{
    SettingsImage* image = static_cast<SettingsImage*>(malloc(sizeof(SettingsImage)));
    if (!image) return kErrorNotEnoughMemory;
    int32_t error = ReadFilePrefix(path, image, sizeof(SettingsImage));
    if (error) {
        free(image);
        return error;
    }
    XorBuffer(image, sizeof(SettingsImage), kSettingsXorKey);
    RepairIndexFields(image);
    g_settings.currentPattern = image->currentPattern;
    memcpy(g_settings.screenPatterns, image->screenPatterns, sizeof g_settings.screenPatterns);
    g_settings.groupListWidth = image->groupListWidth;
    g_settings.detailListWidth = image->detailListWidth;
    memcpy(g_settings.paneHeights, image->paneHeights, sizeof g_settings.paneHeights);
    g_settings.guideLineShown = image->guideLineShown;
    g_settings.weekSeparators = image->weekSeparators;
    g_settings.splitAdjusted = image->splitAdjusted;
    g_settings.newTrendLineWidth = image->newTrendLineWidth;
    memcpy(g_settings.indicatorParams, image->indicatorParams, sizeof g_settings.indicatorParams);
    memcpy(g_settings.customColors, image->customColors, sizeof g_settings.customColors);
    g_settings.palettePreset = image->palettePreset;
    memcpy(g_settings.palette, image->palette, sizeof g_settings.palette);
    g_settings.programFontSize = image->programFontSize;
    g_settings.memoTextSize = image->memoTextSize;
    g_settings.memoLineSpacing = image->memoLineSpacing;
    free(image);
    return 0;
}
