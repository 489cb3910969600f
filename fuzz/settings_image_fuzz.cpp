// Fuzz target: the settings image vlmra.dat. The input is the file, loaded
// at start-up; then the same bytes, cut or padded with zeros to the image's
// size, are handed over as another image file (LoadSettingsImageFile) and as
// the shipped DEFAULTDATA\vlmra.dat of a first start. After every load each
// field that other code uses as an index or count is within its range and
// every checked field holds a value the program can use; a file that needed
// any field cleaned is kept aside and told once, and a whole file keeps the
// bytes a load has no business with; a saved image loads back as it was,
// as a whole file. The check of a downloaded package accepts exactly the
// image files of the image's size that this load takes whole.
#include "FuzzSupport.h"

#include "chart/Palette.h"
#include "observers/UiEventLog.h"
#include "stockdb/ScreenPattern.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/SettingsImageRules.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kImageBytes = sizeof(SettingsImage);
constexpr uint8_t kScrambleKey = 0xd3;

struct Span {
    size_t offset;
    size_t size;
};

// Fields that a start-up load takes from the file as they are.
constexpr Span kKeptByLoad[] = {
    {0x0000, 0x2C},                      // window placement
    {0x1470, 0x14B0 - 0x1470},           // old pane heights, value window, list areas
    {0x15FC, 0x163C - 0x15FC},           // custom colours
    {0x1884, 0x1A1C - 0x1884},           // time-back state .. reserved block
    {0x1A25, 0x1A2C - 0x1A25},           // spreadsheet link and display bytes
    {0x1A54, 0x1A58 - 0x1A54},           // scenario-stale marks
    {0x1A64, 0x1A68 - 0x1A64},           // update flags
    {0x1A6C, kImageBytes - 0x1A6C},      // notices, ladders, orders, reserved end
};

// The view settings that another image file hands over.
constexpr Span kViewSettings[] = {
    {0x002C, 4}, {0x0030, 5184}, {0x14A0, 4}, {0x14A8, 4}, {0x1A2C, 40}, {0x18A4, 4}, {0x18A8, 4}, {0x18B0, 4},
    {0x18C0, 4}, {0x14B0, 330}, {0x15FC, 64}, {0x163C, 4}, {0x1640, 320}, {0x18C4, 4}, {0x1A68, 4},
};

bool InSpans(size_t offset, const Span* spans, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (offset >= spans[i].offset && offset < spans[i].offset + spans[i].size) return true;
    return false;
}

const uint8_t* BytesOf(const SettingsImage& image) { return reinterpret_cast<const uint8_t*>(&image); }

void CheckSlot(const ChartSlot& slot, bool normalised)
{
    FUZZ_CHECK(slot.period >= 0 && slot.period <= 2);
    FUZZ_CHECK(slot.barWidth >= 1 && slot.barWidth <= 19 && slot.barWidth % 2 == 1);
    FUZZ_CHECK(slot.paneCount >= 1 && slot.paneCount <= kMaxPanesPerChart);
    for (int pane = 0; pane < slot.paneCount; ++pane)
        FUZZ_CHECK(slot.paneKinds[pane] >= 0 && slot.paneKinds[pane] < kPaneKindCount);
    if (!normalised) return;
    FUZZ_CHECK(slot.rightMargin != 0);
    FUZZ_CHECK(slot.code >= 10000);   // numeric codes below 10000 were converted
}

// Every index and count within its range; normalised: after a start-up load.
void CheckIndexFields(const SettingsImage& image, bool normalised)
{
    FUZZ_CHECK(image.currentPattern >= 0 && image.currentPattern < kScreenPatterns);
    for (const ScreenPattern& pattern : image.screenPatterns) {
        FUZZ_CHECK(pattern.chartCount >= 1 && pattern.chartCount <= kMaxChartsPerPattern);
        FUZZ_CHECK(memchr(pattern.name, 0, sizeof pattern.name) != nullptr);
        for (const ChartSlot& slot : pattern.slots) CheckSlot(slot, normalised);
    }
    FUZZ_CHECK(image.palettePreset >= 0 && image.palettePreset <= 2);
    for (int16_t height : image.paneHeights) FUZZ_CHECK(height >= 5 && height <= 200);
    if (!normalised) return;
    FUZZ_CHECK(memchr(image.signalFilePath, 0, sizeof image.signalFilePath) != nullptr);
    FUZZ_CHECK(image.rssReceiveOn == 0);
    if (image.lastPriceDate != 0) FUZZ_CHECK(image.splitListDate && image.stockInfoDate && image.thirdDate);
}

// Every field the checks of a load look at holds a value the program can use.
void CheckWhole(const SettingsImage& image)
{
    static SettingsImage copy;
    copy = image;
    FUZZ_CHECK(RepairSettingsImageFields(&copy, image) == 0);
}

// The migrations ran: current format and every migration word set.
void CheckMigrated(const SettingsImage& image)
{
    FUZZ_CHECK(image.palette[kPaletteFormatEntry] >= 0x03000000u);
    for (int entry : {35, 37, 39}) FUZZ_CHECK(image.indicatorParams[0].entries[entry] != 0);
}

// True when a load of the image would migrate it.
bool NeedsMigration(const SettingsImage& image)
{
    const IndicatorParams& daily = image.indicatorParams[0];
    return image.palette[kPaletteFormatEntry] < 0x03000000u || daily.entries[35] == 0 || daily.entries[37] == 0 ||
           daily.entries[39] == 0;
}

// The save leaves the image alone in memory, and the image it writes loads
// back byte for byte. Only a first start takes a shipped image without its
// migrations, which the next start then makes.
void CheckSaveAndReload()
{
    static SettingsImage before;
    before = g_settings;
    FUZZ_CHECK(SaveSettings() == 0);
    FUZZ_CHECK(memcmp(&before, &g_settings, kImageBytes) == 0);
    memset(&g_settings, 0, kImageBytes);
    ResetUiEventLog();
    LoadSettings();
    FUZZ_CHECK(!g_firstStartDisplay);
    FUZZ_CHECK(g_uiEventLog.messages == 0);
    CheckIndexFields(g_settings, true);
    CheckWhole(g_settings);
    CheckMigrated(g_settings);
    if (!NeedsMigration(before)) FUZZ_CHECK(memcmp(&before, &g_settings, kImageBytes) == 0);
}

// The input as an image file of exactly the image's size, and its image.
void MakeImageFile(const uint8_t* data, size_t size, std::vector<uint8_t>* file, SettingsImage* image)
{
    file->assign(kImageBytes, 0);
    memcpy(file->data(), data, size < kImageBytes ? size : kImageBytes);
    memcpy(image, file->data(), kImageBytes);
    XorBuffer(image, kImageBytes, kScrambleKey);
}

void CheckStartUpLoad(const uint8_t* data, size_t size)
{
    WriteFuzzFile("vlmra.dat", data, size);
    // The check of a downloaded package judges an image as this load does.
    const bool passesPackageCheck = SettingsImageFilePassesChecks("vlmra.dat");
    bool taken = size >= kImageBytes;
    memset(&g_settings, 0x5A, kImageBytes);
    g_firstStartDisplay = taken;
    ResetUiEventLog();
    LoadSettings();
    FUZZ_CHECK(g_uiEventLog.errorBoxes == 0);
    FUZZ_CHECK(g_firstStartDisplay == !taken);
    CheckIndexFields(g_settings, true);
    CheckWhole(g_settings);
    const bool damaged = g_uiEventLog.messages > 0;
    FUZZ_CHECK(g_uiEventLog.messages <= 1 && (taken || !damaged));
    FUZZ_CHECK(TakeFuzzKeptCopies("vlmra_damaged_") == (damaged ? 1 : 0));
    FUZZ_CHECK(passesPackageCheck == (size == kImageBytes && !damaged));
    if (taken && !damaged) {
        CheckMigrated(g_settings);
        static SettingsImage stored;
        memcpy(&stored, data, kImageBytes);
        XorBuffer(&stored, kImageBytes, kScrambleKey);
        for (size_t offset = 0; offset < kImageBytes; ++offset)
            if (InSpans(offset, kKeptByLoad, sizeof kKeptByLoad / sizeof *kKeptByLoad))
                FUZZ_CHECK(BytesOf(g_settings)[offset] == BytesOf(stored)[offset]);
    }
    CheckSaveAndReload();
}

// Another image file into the live image: only the view settings change.
void CheckImageFileHandOver(const std::vector<uint8_t>& file)
{
    WriteFuzzFile("other.dat", file.data(), file.size());
    static SettingsImage live;
    live = g_settings;
    FUZZ_CHECK(LoadSettingsImageFile("other.dat") == 0);
    CheckIndexFields(g_settings, false);
    CheckWhole(g_settings);
    for (size_t offset = 0; offset < kImageBytes; ++offset)
        if (!InSpans(offset, kViewSettings, sizeof kViewSettings / sizeof *kViewSettings))
            FUZZ_CHECK(BytesOf(g_settings)[offset] == BytesOf(live)[offset]);
}

// A first start with the input as the shipped image.
void CheckFirstStartWithShippedImage(const std::vector<uint8_t>& file)
{
    std::string folder = EnsureFuzzDataFolder();
    unlink((folder + "/vlmra.dat").c_str());
    WriteFuzzFile("DEFAULTDATA/vlmra.dat", file.data(), file.size());
    memset(&g_settings, 0x5A, kImageBytes);
    g_firstStartDisplay = false;
    ResetUiEventLog();
    LoadSettings();
    unlink((folder + "/DEFAULTDATA/vlmra.dat").c_str());
    FUZZ_CHECK(g_firstStartDisplay);
    FUZZ_CHECK(g_uiEventLog.errorBoxes == 0 && g_uiEventLog.messages == 0);
    CheckIndexFields(g_settings, true);
    CheckWhole(g_settings);
    CheckSaveAndReload();
}

// The folder the shipped settings image is read from, made on the first
// input before anything is loaded.
void EnsureDefaultDataFolder()
{
    static bool made = false;
    if (made) return;
    made = true;
    std::error_code error;
    std::filesystem::create_directories(EnsureFuzzDataFolder() + "/DEFAULTDATA", error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnsureFuzzDataFolder();
    EnsureDefaultDataFolder();
    CheckStartUpLoad(data, size);

    static std::vector<uint8_t> file;
    static SettingsImage image;
    MakeImageFile(data, size, &file, &image);
    CheckImageFileHandOver(file);
    CheckFirstStartWithShippedImage(file);
    ReturnToFuzzStartFolder();
    return 0;
}
