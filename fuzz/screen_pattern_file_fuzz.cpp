// Fuzz target: a screen-pattern file loaded from the pattern menu. The
// input is the file. Only a file of 5,232 or 5,216 bytes with the magic
// and a zero second word, whose every chart slot can be shown and whose
// pane heights are in range, is taken; whatever is refused leaves the
// caller's image untouched. A taken file, applied to the settings and
// saved again, reads back the same.
#include "FuzzSupport.h"

#include "app/ScreenPatternFile.h"
#include "stockdb/SettingsImage.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr char kFileName[] = "fuzz.dat";
constexpr char kCopyName[] = "copy.dat";
constexpr uint8_t kUntouched = 0xA5;

void CheckTaken(const ScreenPatternFileImage& image)
{
    for (const ScreenPattern& pattern : image.patterns) {
        FUZZ_CHECK(pattern.chartCount >= 1 && pattern.chartCount <= kMaxChartsPerPattern);
        FUZZ_CHECK(pattern.name[kPatternNameBytes - 1] == 0);
        for (const ChartSlot& slot : pattern.slots) FUZZ_CHECK(FindChartSlotFault(slot) == PatternFault::None);
    }
    static SettingsImage settings;
    memset(&settings, 0, sizeof settings);
    ApplyScreenPatternFile(image, &settings);
    FUZZ_CHECK(WriteScreenPatternFile(kCopyName, settings) == 0);
    static ScreenPatternFileImage again;
    const PatternFileRead read = ReadScreenPatternFile(kCopyName, &again);
    FUZZ_CHECK(read.error == 0 && read.check.status == PatternFileStatus::Ok);
    FUZZ_CHECK(memcmp(again.patterns, image.patterns, sizeof image.patterns) == 0);
    FUZZ_CHECK(memcmp(again.paneHeights, image.paneHeights, image.paneHeightCount * sizeof(int16_t)) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteFuzzFile(kFileName, data, size);
    static ScreenPatternFileImage image;
    memset(&image, kUntouched, sizeof image);
    const PatternFileRead read = ReadScreenPatternFile(kFileName, &image);
    FUZZ_CHECK(read.error == 0);
    const bool rightSize = size == static_cast<size_t>(kScreenPatternFileBytes) ||
                           size == static_cast<size_t>(kOldScreenPatternFileBytes);
    if (!rightSize) FUZZ_CHECK(read.check.status == PatternFileStatus::NotPatternFile);
    if (read.check.status == PatternFileStatus::Ok) {
        CheckTaken(image);
    } else {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&image);
        for (size_t i = 0; i < sizeof image; ++i) FUZZ_CHECK(bytes[i] == kUntouched);
    }
    ReturnToFuzzStartFolder();
    return 0;
}
