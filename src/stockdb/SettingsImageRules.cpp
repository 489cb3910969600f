#include "stockdb/SettingsImageRules.h"

#include "stockdb/ImageFieldRules.h"
#include "stockdb/Limits.h"

#include <cstddef>
#include <cstring>

namespace {

// A field of the image by its name: the rule's name and its offset.
#define IMAGE_FIELD(field) #field, offsetof(SettingsImage, field)

constexpr int64_t kLowestCoordinate = -32768;    // window coordinates a screen can have
constexpr int64_t kHighestCoordinate = 32767;
constexpr int64_t kWidestListArea = 32767;
constexpr int64_t kColourMask = 0xFFFFFF;        // COLORREF 0x00BBGGRR
constexpr int64_t kRssGroupRows = 50;            // the spreadsheet link's rows of group stocks
constexpr int64_t kTopChartsGroup = 65535;       // the spreadsheet link follows the top chart's group
constexpr int64_t kLastBar = kMaxDailyBars - 1;
constexpr int kPaletteColours = kPaletteFormatEntry;   // entry 79 is the format version, kept as read

const FieldRule kImageRules[] = {
    RangeRule(IMAGE_FIELD(currentPattern), FieldType::I32, 0, kScreenPatterns - 1),
    FlagRule(IMAGE_FIELD(valueWindowShown), FieldType::I32),
    // x (32767 = not placed yet) and y, then the two docking switches.
    RangeRule(IMAGE_FIELD(valueWindowPlacement), FieldType::I32, kLowestCoordinate, kHighestCoordinate, 2),
    FlagRule("valueWindowPlacement docking", offsetof(SettingsImage, valueWindowPlacement) + 8, FieldType::I32, 2),
    FlagRule(IMAGE_FIELD(groupListShown), FieldType::I32),
    RangeRule(IMAGE_FIELD(groupListWidth), FieldType::I32, 0, kWidestListArea),
    FlagRule(IMAGE_FIELD(detailListShown), FieldType::I32),
    RangeRule(IMAGE_FIELD(detailListWidth), FieldType::I32, 0, kWidestListArea),
    RangeRule(IMAGE_FIELD(customColors), FieldType::U32, 0, kColourMask, 16),
    RangeRule(IMAGE_FIELD(palettePreset), FieldType::I32, 0, 2),
    RangeRule(IMAGE_FIELD(palette), FieldType::U32, 0, kColourMask, kPaletteColours),
    TextRule(IMAGE_FIELD(signalFilePath), sizeof(SettingsImage::signalFilePath)),
    FlagRule(IMAGE_FIELD(timeBackMode), FieldType::I32),
    RangeRule(IMAGE_FIELD(timeBackBarX), FieldType::I32, kLowestCoordinate, kHighestCoordinate),
    RangeRule(IMAGE_FIELD(timeBackBarY), FieldType::I32, kLowestCoordinate, kHighestCoordinate),
    FlagRule(IMAGE_FIELD(timeBackDockRight), FieldType::I32),
    FlagRule(IMAGE_FIELD(timeBackDockBottom), FieldType::I32),
    RangeRule(IMAGE_FIELD(timeBackPosition), FieldType::I32, -1, kLastBar),
    FlagRule(IMAGE_FIELD(timeBackRecalculationCopy), FieldType::I32),
    DateRule(IMAGE_FIELD(timeBackEntryDate)),
    FlagRule(IMAGE_FIELD(guideLineShown), FieldType::I32),
    FlagRule(IMAGE_FIELD(weekSeparators), FieldType::I32),
    FlagRule(IMAGE_FIELD(chartDisplayFlag), FieldType::I32),
    FlagRule(IMAGE_FIELD(splitAdjusted), FieldType::I32),
    FlagRule(IMAGE_FIELD(pricesRead), FieldType::I32),
    FlagRule(IMAGE_FIELD(recalculationNeeded), FieldType::I32),
    RangeOrRule(IMAGE_FIELD(newTrendLineWidth), FieldType::I32, 1, 3, 0),       // 0: not chosen yet
    RangeOrRule(IMAGE_FIELD(programFontSize), FieldType::I32, 12, 32, 0),       // 0: not chosen yet
    DateRule(IMAGE_FIELD(lastPriceDate)),
    FlagRule(IMAGE_FIELD(rssReceiveOn), FieldType::U8),
    RangeRule(IMAGE_FIELD(rssMaxGroupStocks), FieldType::U8, 0, kRssGroupRows),
    RangeOrRule(IMAGE_FIELD(rssGroupChoice), FieldType::U16, 0, kGroupCount - 1, kTopChartsGroup),
    FlagRule(IMAGE_FIELD(gridAtEveryTick), FieldType::U8),
    FlagRule(IMAGE_FIELD(snapLinesToTicks), FieldType::U8),
    FlagRule(IMAGE_FIELD(rssKind), FieldType::U8),   // 0 the older sheet functions, 1 the newer
    FlagRule(IMAGE_FIELD(showShortNames), FieldType::U8),
    RangeRule(IMAGE_FIELD(paneHeights), FieldType::I16, kMinPaneHeight, kMaxPaneHeight, kPaneKindHeightSlots),
    FlagRule(IMAGE_FIELD(scenarioStale), FieldType::I16),
    FlagRule(IMAGE_FIELD(timeBackScenarioStaleCopy), FieldType::I16),
    DateRule(IMAGE_FIELD(splitListDate)),
    DateRule(IMAGE_FIELD(stockInfoDate)),
    DateRule(IMAGE_FIELD(thirdDate)),
    FlagRule(IMAGE_FIELD(splitListUpdateFlag), FieldType::U8),
    FlagRule(IMAGE_FIELD(stockInfoUpdateFlag), FieldType::U8),
    RangeOrRule(IMAGE_FIELD(memoTextSize), FieldType::U16, 1, 32, 0),   // 0: the program font size
    RangeRule(IMAGE_FIELD(memoLineSpacing), FieldType::U16, 0, 32),
    FlagRule(IMAGE_FIELD(beepOnNotice), FieldType::I32),
    FlagRule(IMAGE_FIELD(ladderAverageShown), FieldType::U8),
    FlagRule(IMAGE_FIELD(ladderValuesShown), FieldType::U8),
    FlagRule(IMAGE_FIELD(exitProfitShown), FieldType::U8),
    // The automatic-order window's rectangle: x, y, width, height (i16).
    RangeRule("autoOrderWords size", offsetof(SettingsImage, autoOrderWords) + 4, FieldType::I16, 0, kHighestCoordinate, 2),
    FlagRule(IMAGE_FIELD(thickChartLines), FieldType::I32),
    FlagRule(IMAGE_FIELD(groupCopyOptions), FieldType::U8, 2),
};

// A side's remembered ladder order options, as the first bytes of a trend
// line's order fields: trade kind, price kind, routing, account, margin kind.
const FieldRule kLadderOptionRules[] = {
    FlagRule("trade kind (cash, margin)", 0, FieldType::U8),
    RangeRule("price kind (market, at the line, beyond it)", 1, FieldType::U8, 0, 2),
    FlagRule("routing", 2, FieldType::U8),
    FlagRule("account (specific, general)", 3, FieldType::U8),
    RangeRule("margin kind", 4, FieldType::U8, 0, 3),
};

// The periods of one IndicatorParams record, by entry: the ranges of the
// indicator sheet. Entries that no indicator reads are kept as read. The
// entries that older formats lacked may be 0 (the load's migration fills
// them from the daily record's, a first start leaves the shipped image's).
constexpr size_t PeriodEntry(int index) { return static_cast<size_t>(index) * sizeof(uint16_t); }
const FieldRule kPeriodRules[] = {
    RangeRule("averages, RSI, RCI, deviation averages", PeriodEntry(kParamPriceAverage), FieldType::U16, 3, 300, 17),
    RangeRule("second deviation averages", PeriodEntry(kParamDeviationSecond), FieldType::U16, 0, 300, 3),
    RangeRule("stochastics", PeriodEntry(kParamStochasticsK), FieldType::U16, 3, 30, 3),
    RangeRule("MACD, DMI, S-ROC", PeriodEntry(kParamMacdShort), FieldType::U16, 3, 100, 8),
    RangeRule("psychological lines", PeriodEntry(kParamPsychological), FieldType::U16, 3, 300, 3),
    RangeRule("OBV", PeriodEntry(kParamObvAverage), FieldType::U16, 3, 100),
    RangeOrRule("Bollinger", PeriodEntry(kParamBollinger), FieldType::U16, 3, 100, 0),
    RangeOrRule("volume ratio, advance/decline", PeriodEntry(kParamVolumeRatio), FieldType::U16, 3, 100, 0, 2),
    RangeOrRule("price-range spans", PeriodEntry(kParamPriceRange), FieldType::U16, 3, kMaxDailyBars - 1, 0, 6),
};

// The fields of a chart slot that the pattern repair leaves alone.
const FieldRule kSlotRules[] = {
    RangeRule("scrollPos", offsetof(ChartSlot, scrollPos), FieldType::I32, -1, kLastBar),
    FlagRule("scroll, stock links and stock fixed", offsetof(ChartSlot, scrollLinkNext), FieldType::I32, 3),
    RangeRule("rightMargin", offsetof(ChartSlot, rightMargin), FieldType::I16, 1, kHighestCoordinate),
};

// A WINDOWPLACEMENT record: length, flags (WPF_*), show command (SW_*), the
// minimised and maximised positions and the normal rectangle.
const FieldRule kPlacementRules[] = {
    RangeRule("length", 0, FieldType::U32, 44, 44),
    RangeRule("flags", 4, FieldType::U32, 0, 7),
    RangeRule("show command", 8, FieldType::U32, 0, 11),
    RangeRule("positions and rectangle", 12, FieldType::I32, kLowestCoordinate, kHighestCoordinate, 8),
};

template <size_t N>
int RepairFieldsAt(SettingsImage* image, const SettingsImage& defaults, size_t base, const FieldRule (&rules)[N])
{
    return RepairFields(reinterpret_cast<uint8_t*>(image) + base, reinterpret_cast<const uint8_t*>(&defaults) + base, rules);
}

bool IsZero(const uint8_t* bytes, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        if (bytes[i]) return false;
    return true;
}

// Zeros (never placed), or a placement whose every value a screen can have
// and whose normal rectangle is not empty.
bool IsPlacementValid(const uint8_t (&placement)[44])
{
    if (IsZero(placement, sizeof placement)) return true;
    if (FindFieldFault(placement, kPlacementRules)) return false;
    int32_t rect[4];
    memcpy(rect, placement + 28, sizeof rect);
    return rect[2] > rect[0] && rect[3] > rect[1];
}

int RepairPlacement(SettingsImage* image, const SettingsImage& defaults)
{
    if (IsPlacementValid(image->windowPlacement)) return 0;
    memcpy(image->windowPlacement, defaults.windowPlacement, sizeof image->windowPlacement);
    return 1;
}

// Four code characters, or an old numeric code that the load converts.
bool IsSlotCodeValid(PackedStockCode code)
{
    if (IsOldNumericCode(code)) return true;
    for (int shift = 24; shift >= 0; shift -= 8)
        if (!IsCodeChar(static_cast<int>(code >> shift & 0xFF))) return false;
    return true;
}

int RepairScreenPatterns(SettingsImage* image, const SettingsImage& defaults)
{
    int taken = 0;
    for (int index = 0; index < kScreenPatterns; ++index) {
        ScreenPattern& pattern = image->screenPatterns[index];
        if (RepairScreenPattern(&pattern, index)) ++taken;
        for (int chart = 0; chart < kMaxChartsPerPattern; ++chart) {
            ChartSlot& slot = pattern.slots[chart];
            const ChartSlot& fallback = defaults.screenPatterns[index].slots[chart];
            taken += RepairFields(&slot, &fallback, kSlotRules);
            if (IsSlotCodeValid(slot.code)) continue;
            slot.code = fallback.code;
            ++taken;
        }
    }
    return taken;
}

int RepairPeriods(SettingsImage* image, const SettingsImage& defaults)
{
    int taken = 0;
    for (int period = 0; period < 3; ++period)
        taken += RepairFields(&image->indicatorParams[period], &defaults.indicatorParams[period], kPeriodRules);
    return taken;
}

}  // namespace

int RepairSettingsImageFields(SettingsImage* image, const SettingsImage& defaults)
{
    int taken = RepairFields(image, &defaults, kImageRules);
    taken += RepairPlacement(image, defaults);
    taken += RepairScreenPatterns(image, defaults);
    taken += RepairPeriods(image, defaults);
    taken += RepairFieldsAt(image, defaults, offsetof(SettingsImage, buyLadderOptions), kLadderOptionRules);
    taken += RepairFieldsAt(image, defaults, offsetof(SettingsImage, shortLadderOptions), kLadderOptionRules);
    return taken;
}
