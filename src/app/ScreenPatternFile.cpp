/*
 * Converts the screen patterns and pane heights to a fixed byte layout and back. Loading runs from
 * ReadScreenPatternFile into ParseScreenPatternFile, whose image may go to ApplyScreenPatternFile
 * once the status is Ok. Saving runs from WriteScreenPatternFile through BuildScreenPatternFile.
 * Structures and numbers are copied as they lie in memory, so their layout is the file format. A
 * refusal travels as a PatternFileCheck, from which FormatPatternFileProblem makes the message for
 * bad content.
 */
#include "app/ScreenPatternFile.h"

#include "app/ScreenPatternFileTexts.h"
#include "chart/ChartLayoutTexts.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/WholeFile.h"

#include <cstdio>
#include <cstring>

// Patterns are stored as raw memory: another size would shift the heights behind them and no
// longer fit existing files.
static_assert(sizeof(ScreenPattern) == 432);

namespace {

constexpr int64_t kPatternsOffset = 8;
// The heights start at 8 + 12 * 432 = 5192. Twenty of them at two bytes each end the file at 5232;
// twelve end the older one at 5216.
constexpr int64_t kHeightsOffset = kPatternsOffset + kScreenPatterns * static_cast<int64_t>(sizeof(ScreenPattern));

// memcpy because the bytes need not be aligned for a 32-bit read.
uint32_t ReadU32(const uint8_t* bytes)
{
    uint32_t value;
    memcpy(&value, bytes, sizeof value);
    return value;
}

// Also builds the Ok result: no fault, with pattern and chart 0.
PatternFileCheck Refused(PatternFileStatus status) { return PatternFileCheck{status, PatternFault::None, 0, 0}; }

PatternFileCheck BadContent(PatternFault fault, int pattern, int chart)
{
    return PatternFileCheck{PatternFileStatus::BadContent, fault, pattern, chart};
}

// Stops at the first fault, going pattern by pattern and chart by chart, so the message names that
// one even if more follow.
PatternFileCheck CheckPatterns(const ScreenPattern (&patterns)[kScreenPatterns])
{
    for (int index = 0; index < kScreenPatterns; ++index) {
        const ScreenPattern& pattern = patterns[index];
        if (pattern.chartCount < 1 || pattern.chartCount > kMaxChartsPerPattern)
            return BadContent(PatternFault::ChartCount, index, 0);
        for (int chart = 0; chart < kMaxChartsPerPattern; ++chart) {
            const PatternFault fault = FindChartSlotFault(pattern.slots[chart]);
            if (fault != PatternFault::None) return BadContent(fault, index, chart);
        }
    }
    return Refused(PatternFileStatus::Ok);
}

const char* FaultWord(PatternFault fault)
{
    switch (fault) {
    case PatternFault::ChartCount: return kTextFaultChartCount;
    case PatternFault::Period: return kTextFaultPeriod;
    case PatternFault::BarWidth: return kTextFaultBarWidth;
    case PatternFault::PaneCount: return kTextFaultPaneCount;
    case PatternFault::PaneKind: return kTextFaultPaneKind;
    case PatternFault::Group: return kTextFaultGroup;
    case PatternFault::PaneHeight: return kTextFaultPaneHeight;
    case PatternFault::None: break;
    }
    return "";
}

// Indexed by pane kind, so the order must follow the kind numbers.
const char* const kPaneKindNames[kPaneKindCount] = {
    kTextPaneCandles,   kTextPaneIchimoku,    kTextPaneVolume, kTextPaneRsi,         kTextPaneRci,
    kTextPaneDeviation, kTextPaneStochastics, kTextPaneMacd,   kTextPaneDmi,         kTextPaneSroc,
    kTextPanePsychological, kTextPaneObv,     kTextPaneVolumeRatio, kTextPaneAdvanceDecline,
};

}  // namespace

PatternFileCheck ParseScreenPatternFile(const uint8_t* bytes, int64_t size, ScreenPatternFileImage* out)
{
    // The size comes first: the fixed offsets read below lie inside the buffer only for these two
    // lengths.
    if (!bytes || (size != kScreenPatternFileBytes && size != kOldScreenPatternFileBytes))
        return Refused(PatternFileStatus::NotPatternFile);
    if (ReadU32(bytes) != kScreenPatternFileMagic || ReadU32(bytes + 4) != 0) return Refused(PatternFileStatus::NotPatternFile);

    // Checked on a copy: nothing reaches out unless all of it is good.
    ScreenPatternFileImage image;
    memcpy(image.patterns, bytes + kPatternsOffset, sizeof image.patterns);
    image.paneHeightCount = size == kScreenPatternFileBytes ? kPaneKindHeightSlots : kOldPaneHeightSlots;
    // The older file fills 12 of the 20 slots; zeroing gives the rest a defined value.
    memset(image.paneHeights, 0, sizeof image.paneHeights);
    memcpy(image.paneHeights, bytes + kHeightsOffset, image.paneHeightCount * sizeof(int16_t));

    const PatternFileCheck check = CheckPatterns(image.patterns);
    if (check.status != PatternFileStatus::Ok) return check;
    // Checks just the heights the file supplied; 0 is accepted. The pane kind takes the place of
    // the pattern number in the result.
    for (int kind = 0; kind < image.paneHeightCount; ++kind) {
        const int16_t height = image.paneHeights[kind];
        if (height < 0 || height > kMaxPaneHeight) return BadContent(PatternFault::PaneHeight, kind, 0);
    }
    // A name that fills its whole field gets an end here, so text functions stop inside it.
    for (ScreenPattern& pattern : image.patterns) pattern.name[kPatternNameBytes - 1] = 0;
    *out = image;
    return check;
}

PatternFileRead ReadScreenPatternFile(const char* path, ScreenPatternFileImage* out)
{
    uint8_t bytes[kScreenPatternFileBytes];
    int64_t size = 0;
    const int32_t error = ReadFileInto(path, bytes, sizeof bytes, &size);
    // The buffer is exactly as long as the current form, so a longer file cannot be one. Error 0
    // makes the caller report a wrong file, not a failed read.
    if (error == kFileTooLarge) return PatternFileRead{0, Refused(PatternFileStatus::NotPatternFile)};
    // The status is just a filler here; callers must look at error first.
    if (error) return PatternFileRead{error, Refused(PatternFileStatus::NotPatternFile)};
    return PatternFileRead{0, ParseScreenPatternFile(bytes, size, out)};
}

// out must have room for kScreenPatternFileBytes. The array references keep their full size, so
// sizeof covers whole arrays, not pointers.
void BuildScreenPatternFile(const ScreenPattern (&patterns)[kScreenPatterns],
                            const int16_t (&paneHeights)[kPaneKindHeightSlots], uint8_t* out)
{
    const uint32_t header[2] = {kScreenPatternFileMagic, 0};
    memcpy(out, header, sizeof header);
    memcpy(out + kPatternsOffset, patterns, sizeof patterns);
    memcpy(out + kHeightsOffset, paneHeights, sizeof paneHeights);
}

int32_t WriteScreenPatternFile(const char* path, const SettingsImage& settings)
{
    uint8_t bytes[kScreenPatternFileBytes];
    BuildScreenPatternFile(settings.screenPatterns, settings.paneHeights, bytes);
    return WriteWholeFile(path, bytes, kScreenPatternFileBytes);
}

void ApplyScreenPatternFile(const ScreenPatternFileImage& image, SettingsImage* settings)
{
    static_assert(sizeof settings->screenPatterns == sizeof image.patterns);
    memcpy(settings->screenPatterns, image.patterns, sizeof image.patterns);
    // An older file replaces slots 0 to 11 and leaves 12 to 19 as the settings had them.
    memcpy(settings->paneHeights, image.paneHeights, image.paneHeightCount * sizeof(int16_t));
}

void FormatPatternFileProblem(const PatternFileCheck& check, char* out, size_t size)
{
    char where[128];
    const char* word = FaultWord(check.fault);
    if (check.fault == PatternFault::PaneHeight) {
        // There are more height slots than named pane kinds; a fault in a slot without a name gets
        // an empty one.
        const char* kind = check.pattern >= 0 && check.pattern < kPaneKindCount ? kPaneKindNames[check.pattern] : "";
        snprintf(where, sizeof where, kTextPatternFileWhereHeight, word, kind);
    } else if (check.fault == PatternFault::ChartCount) {
        snprintf(where, sizeof where, kTextPatternFileWherePattern, check.pattern + 1, word);
    } else {
        // Indexes count from 0 and the user from 1: pattern 0, chart 2 is shown as 1 and 3.
        snprintf(where, sizeof where, kTextPatternFileWhereChart, check.pattern + 1, check.chart + 1, word);
    }
    snprintf(out, size, kTextPatternFileBadContent, where);
}
