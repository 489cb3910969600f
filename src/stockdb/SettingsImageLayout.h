// The settings block's layout (vlmra.dat, 6812 bytes): every field at the
// offset the file keeps it, for the code that loads, checks and uses it.
#pragma once

#include "stockdb/Codes.h"
#include "stockdb/IndicatorParamRecord.h"
#include "stockdb/ScreenPattern.h"

#include <cstddef>
#include <cstdint>

// The patterns are numbered 0 to 11. The same count sizes the array, bounds currentPattern and
// drives the repair loop, and changing it moves every field behind the array.
constexpr int kScreenPatterns = 12;
// The asserts on screenPatterns and oldPaneHeights hold only while a ScreenPattern takes exactly
// this much: 0x30 + 12 x 432 = 0x1470.
constexpr int kScreenPatternBytes = 432;
// Three records take 330 bytes, from 0x14B0 to 0x15FA. That is no multiple of four, hence the two
// gap bytes before customColors.
constexpr int kIndicatorParamsBytes = 110;
constexpr int kPaletteEntries = 80;
// The repair checks as many palette entries as this index, so 0 to 78 must be colours up to
// 0xFFFFFF, while the version in entry 79 is left as it was read.
constexpr int kPaletteFormatEntry = 79;   // holds the image format version, not a colour
constexpr int kPaneKindHeightSlots = 20;

// Member order and width are the file format, so a member may not be moved or resized on its own.
// The repair reaches the fields by offsetof and a separately stated type, and a changed member
// type needs its rule changed as well.
struct SettingsImage {
    // All zeros mean never placed. Otherwise this is a WINDOWPLACEMENT whose first value is its
    // length, 44, and whose normal rectangle fills bytes 28 to 43 and must not be empty. One bad
    // value makes the repair replace all 44 bytes together.
    uint8_t windowPlacement[44];                                    // 0x0000
    int32_t currentPattern;                                         // 0x002C
    ScreenPattern screenPatterns[kScreenPatterns];                  // 0x0030
    int16_t oldPaneHeights[12];                                     // 0x1470
    int32_t valueWindowShown;                                       // 0x1488
    // Two kinds of value share the array: elements 0 and 1 are x and y, with x = 32767 for not
    // placed yet, and elements 2 and 3 are docking switches. The repair finds the switches at byte
    // 8.
    int32_t valueWindowPlacement[4];                                // 0x148C
    int32_t groupListShown;                                         // 0x149C
    int32_t groupListWidth;                                         // 0x14A0
    int32_t detailListShown;                                        // 0x14A4
    int32_t detailListWidth;                                        // 0x14A8
    // These bytes must be spelled out: indicatorParams needs no four-byte alignment, so without
    // them it would slide to 0x14AC.
    uint8_t gap14AC[4];
    // Each record is repaired from the record of the same index in the defaults. A period that
    // older formats lacked may be 0 until the load's migration fills it from the daily record.
    IndicatorParams indicatorParams[3];                             // 0x14B0
    uint8_t gap15FA[2];
    uint32_t customColors[16];                                      // 0x15FC
    int32_t palettePreset;                                          // 0x163C
    uint32_t palette[kPaletteEntries];                              // 0x1640; entry 79 = format version
    char signalFilePath[260];                                       // 0x1780
    int32_t timeBackMode;                                           // 0x1884
    int32_t timeBackBarX, timeBackBarY;                             // 0x1888
    int32_t timeBackDockRight;                                      // 0x1890
    int32_t timeBackDockBottom;                                     // 0x1894
    // Valid from -1 to kMaxDailyBars - 1, so code that uses it as a bar index has to deal with -1
    // first.
    int32_t timeBackPosition;                                       // 0x1898
    int32_t timeBackRecalculationCopy;                              // 0x189C
    PackedDate timeBackEntryDate;                                   // 0x18A0
    int32_t guideLineShown;                                         // 0x18A4
    int32_t weekSeparators;                                         // 0x18A8
    int32_t chartDisplayFlag;                                       // 0x18AC
    int32_t splitAdjusted;                                          // 0x18B0
    int32_t pricesRead;                                             // 0x18B4
    int32_t recalculationNeeded;                                    // 0x18B8
    int32_t parameterSheetPage;                                     // 0x18BC: the page the indicator sheet opens on
    int32_t newTrendLineWidth;                                      // 0x18C0
    int32_t programFontSize;                                        // 0x18C4
    PackedDate lastPriceDate;                                       // 0x18C8
    int32_t reserved18CC[2];                                        // 0x18CC
    // A field added in this range must shorten the array by its own size: an int32_t placed after
    // it leaves 324 bytes here and keeps reserved1A1C at 0x1A1C.
    uint8_t reserved18D4[328];                                      // 0x18D4
    uint32_t reserved1A1C;                                          // 0x1A1C
    uint32_t onlineUpdateWord;                                      // 0x1A20
    // Switches are single bytes from here on in several places, unlike the int32_t ones above. A
    // rule of type I32 on this byte would also take in the three fields after it.
    uint8_t rssReceiveOn;                                           // 0x1A24
    uint8_t rssMaxGroupStocks;                                      // 0x1A25
    // A group index below kGroupCount, or 65535 to follow the top chart's group. The type must
    // stay unsigned, as a signed 16-bit read would turn 65535 into -1.
    uint16_t rssGroupChoice;                                        // 0x1A26
    uint8_t gridAtEveryTick;                                        // 0x1A28
    uint8_t snapLinesToTicks;                                       // 0x1A29
    uint8_t rssKind;                                                // 0x1A2A
    uint8_t showShortNames;                                         // 0x1A2B
    // The repair holds each height between kMinPaneHeight and kMaxPaneHeight, one by one, so a bad
    // entry does not cost the other nineteen.
    int16_t paneHeights[kPaneKindHeightSlots];                      // 0x1A2C
    int16_t scenarioStale;                                          // 0x1A54
    int16_t timeBackScenarioStaleCopy;                              // 0x1A56
    PackedDate splitListDate;                                       // 0x1A58
    PackedDate stockInfoDate;                                       // 0x1A5C
    PackedDate thirdDate;                                           // 0x1A60
    uint8_t splitListUpdateFlag;                                    // 0x1A64
    uint8_t stockInfoUpdateFlag;                                    // 0x1A65
    // Without these two bytes memoTextSize would move to 0x1A66, since a 16-bit field may start
    // there.
    uint8_t gap1A66[2];
    // 0 stands for the program font size, and any other value is a size from 1 to 32.
    uint16_t memoTextSize;                                          // 0x1A68
    uint16_t memoLineSpacing;                                       // 0x1A6A
    int32_t beepOnNotice;                                           // 0x1A6C
    uint8_t ladderAverageShown;                                     // 0x1A70
    uint8_t ladderValuesShown;                                      // 0x1A71
    uint8_t exitProfitShown;                                        // 0x1A72
    uint8_t gap1A73;
    // The words hold signed x, y, width and height, so an x of -8 is stored as 65528 and must be
    // read back as int16_t. The repair checks only the size, which starts at byte 4 and may not be
    // negative.
    uint16_t autoOrderWords[4];                                     // 0x1A74
    // The first five bytes are trade kind, price kind (0 to 2), routing, account and margin kind
    // (0 to 3). The repair leaves the last three as read.
    uint8_t buyLadderOptions[8];                                    // 0x1A7C
    // The repair applies the buy side's rule table at this offset too, so both arrays must keep
    // the same byte order.
    uint8_t shortLadderOptions[8];                                  // 0x1A84
    int32_t thickChartLines;                                        // 0x1A8C
    uint8_t groupCopyOptions[2];                                    // 0x1A90
    uint8_t reserved1A92[10];                                       // 0x1A92
};
// The last field ends at 0x1A92 + 10 = 0x1A9C, which is 6812. The size alone does not prove the
// layout, because two swapped fields of equal width leave it unchanged; the offset checks below
// catch that.
static_assert(sizeof(SettingsImage) == 6812);
static_assert(offsetof(SettingsImage, currentPattern) == 0x2C && offsetof(SettingsImage, screenPatterns) == 0x30);
static_assert(offsetof(SettingsImage, oldPaneHeights) == 0x1470 && offsetof(SettingsImage, valueWindowShown) == 0x1488);
static_assert(offsetof(SettingsImage, groupListWidth) == 0x14A0 && offsetof(SettingsImage, detailListWidth) == 0x14A8);
static_assert(offsetof(SettingsImage, indicatorParams) == 0x14B0 && offsetof(SettingsImage, customColors) == 0x15FC);
static_assert(offsetof(SettingsImage, palettePreset) == 0x163C && offsetof(SettingsImage, palette) == 0x1640);
// The version entry is the last four bytes before signalFilePath: 0x1640 + 316 = 0x177C.
static_assert(offsetof(SettingsImage, palette) + 79 * 4 == 0x177C);
static_assert(offsetof(SettingsImage, signalFilePath) == 0x1780 && offsetof(SettingsImage, timeBackMode) == 0x1884);
static_assert(offsetof(SettingsImage, timeBackPosition) == 0x1898 && offsetof(SettingsImage, timeBackEntryDate) == 0x18A0);
static_assert(offsetof(SettingsImage, splitAdjusted) == 0x18B0 && offsetof(SettingsImage, pricesRead) == 0x18B4);
static_assert(offsetof(SettingsImage, recalculationNeeded) == 0x18B8 && offsetof(SettingsImage, lastPriceDate) == 0x18C8);
static_assert(offsetof(SettingsImage, reserved18D4) == 0x18D4 && offsetof(SettingsImage, reserved1A1C) == 0x1A1C);
static_assert(offsetof(SettingsImage, rssReceiveOn) == 0x1A24 && offsetof(SettingsImage, rssGroupChoice) == 0x1A26);
static_assert(offsetof(SettingsImage, showShortNames) == 0x1A2B && offsetof(SettingsImage, paneHeights) == 0x1A2C);
static_assert(offsetof(SettingsImage, scenarioStale) == 0x1A54 && offsetof(SettingsImage, splitListDate) == 0x1A58);
static_assert(offsetof(SettingsImage, thirdDate) == 0x1A60 && offsetof(SettingsImage, memoTextSize) == 0x1A68);
static_assert(offsetof(SettingsImage, beepOnNotice) == 0x1A6C && offsetof(SettingsImage, ladderAverageShown) == 0x1A70);
static_assert(offsetof(SettingsImage, autoOrderWords) == 0x1A74 && offsetof(SettingsImage, buyLadderOptions) == 0x1A7C);
static_assert(offsetof(SettingsImage, shortLadderOptions) == 0x1A84 && offsetof(SettingsImage, thickChartLines) == 0x1A8C);
static_assert(offsetof(SettingsImage, groupCopyOptions) == 0x1A90 && offsetof(SettingsImage, reserved1A92) == 0x1A92);
// The remaining fields that other code names by their offset.
static_assert(offsetof(SettingsImage, windowPlacement) == 0x0000 && offsetof(SettingsImage, valueWindowPlacement) == 0x148C);
static_assert(offsetof(SettingsImage, groupListShown) == 0x149C && offsetof(SettingsImage, detailListShown) == 0x14A4);
// Both coordinates come from one declaration, so the order of the names there is the order in the
// file.
static_assert(offsetof(SettingsImage, timeBackBarX) == 0x1888 && offsetof(SettingsImage, timeBackBarY) == 0x188C);
static_assert(offsetof(SettingsImage, timeBackDockRight) == 0x1890 && offsetof(SettingsImage, timeBackDockBottom) == 0x1894);
static_assert(offsetof(SettingsImage, timeBackRecalculationCopy) == 0x189C && offsetof(SettingsImage, guideLineShown) == 0x18A4);
static_assert(offsetof(SettingsImage, weekSeparators) == 0x18A8 && offsetof(SettingsImage, chartDisplayFlag) == 0x18AC);
static_assert(offsetof(SettingsImage, parameterSheetPage) == 0x18BC && offsetof(SettingsImage, newTrendLineWidth) == 0x18C0);
static_assert(offsetof(SettingsImage, programFontSize) == 0x18C4 && offsetof(SettingsImage, reserved18CC) == 0x18CC);
static_assert(offsetof(SettingsImage, onlineUpdateWord) == 0x1A20 && offsetof(SettingsImage, rssMaxGroupStocks) == 0x1A25);
static_assert(offsetof(SettingsImage, gridAtEveryTick) == 0x1A28 && offsetof(SettingsImage, snapLinesToTicks) == 0x1A29);
static_assert(offsetof(SettingsImage, rssKind) == 0x1A2A && offsetof(SettingsImage, timeBackScenarioStaleCopy) == 0x1A56);
static_assert(offsetof(SettingsImage, stockInfoDate) == 0x1A5C && offsetof(SettingsImage, splitListUpdateFlag) == 0x1A64);
static_assert(offsetof(SettingsImage, stockInfoUpdateFlag) == 0x1A65 && offsetof(SettingsImage, memoLineSpacing) == 0x1A6A);
static_assert(offsetof(SettingsImage, ladderValuesShown) == 0x1A71 && offsetof(SettingsImage, exitProfitShown) == 0x1A72);
