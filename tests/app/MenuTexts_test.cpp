// The texts of the menu items made at run time: which bits a pane kind
// offers (separators use up theirs), the periods and unit in each text, the
// sub-line lists, the undo texts and the bounded font face.
#include "app/MenuTexts.h"
#include "app/MenuTextsTexts.h"
#include "analysis/IndicatorParams.h"
#include "stockdb/ScreenPattern.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks the menu items built at run time against texts formatted here from the same constants, so
// a change of wording alone does not fail a test. The pane tests take one record of indicator
// periods, either the reset defaults or values set by hand, and pass it with a unit to
// PaneOptionMenuItems or SubLineMenuItems. Those fill the caller's array of kMaxRuntimeItems and
// return how many entries they made. The undo and font tests need no record.
IndicatorParams DailyParams()
{
    IndicatorParams records[kChartPeriods] = {};
    ResetIndicatorParamRecords(records);
    return records[0];
}

// Picks either the separators or the other items and keeps their order, so a comparison with a
// list checks the sequence as well as the set.
std::vector<int32_t> Bits(const RuntimeMenuItem* items, int count, bool separators)
{
    std::vector<int32_t> bits;
    for (int k = 0; k < count; ++k)
        if (items[k].separator == separators) bits.push_back(items[k].bit);
    return bits;
}

// The buffer has the size of an item's text, so a long expected text is cut at that same length.
std::string Format(const char* format, int period, const char* unit)
{
    char text[kRuntimeItemBytes];
    snprintf(text, sizeof text, format, period, unit);
    return text;
}

TEST(MenuTextsTest, TheCandlePaneOffersFourteenItemsAndFourSeparators)
{
    const IndicatorParams params = DailyParams();
    RuntimeMenuItem items[kMaxRuntimeItems];
    const int count = PaneOptionMenuItems(kPaneCandles, params, "D", items);
    // The later lines read up to items[17], so a wrong count must end the test here. The two lists
    // below share out bits 0 to 17: fourteen items and four separators.
    ASSERT_EQ(18, count);
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 3, 4, 5, 7, 8, 10, 11, 12, 13, 15, 17}), Bits(items, count, false));
    EXPECT_EQ((std::vector<int32_t>{6, 9, 14, 16}), Bits(items, count, true)) << "bit 6 is never offered";
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(Format(kTextMovingAverageItem, params.entries[kParamPriceAverage + k], "D"), items[k].text);
    EXPECT_EQ(Format(kTextBollingerCentreItem, params.entries[kParamBollinger], "D"), items[10].text);
    EXPECT_STREQ(kTextParabolicItem, items[17].text);
}

struct KindCase {
    int32_t kind;
    int options;
    int subLines;
};

TEST(MenuTextsTest, EachKindOffersItsOptionsAndSubLines)
{
    // The last three kinds lie outside the range (-1, the count itself and 1000) and must give no
    // items rather than read past a table.
    const KindCase cases[] = {
        {kPaneIchimoku, 0, 0}, {kPaneVolume, 2, 3}, {kPaneRsi, 3, 3},        {kPaneRci, 3, 3},
        {kPaneDeviation, 3, 3}, {kPaneStochastics, 0, 2}, {kPaneMacd, 0, 2}, {kPaneDmi, 0, 3},
        {kPaneSroc, 0, 0},      {kPanePsychological, 3, 3}, {kPaneObv, 0, 2}, {kPaneVolumeRatio, 0, 1},
        {kPaneAdvanceDecline, 0, 1}, {kPaneCandles, 18, 0}, {-1, 0, 0}, {kPaneKindCount, 0, 0}, {1000, 0, 0},
    };
    const IndicatorParams params = DailyParams();
    for (const KindCase& test : cases) {
        RuntimeMenuItem items[kMaxRuntimeItems];
        EXPECT_EQ(test.options, PaneOptionMenuItems(test.kind, params, "W", items)) << test.kind;
        // The second call reuses the array, so the bits checked next are those of the sub-lines,
        // which count from 0 for each kind.
        EXPECT_EQ(test.subLines, SubLineMenuItems(test.kind, params, "W", items)) << test.kind;
        for (int k = 0; k < test.subLines; ++k) EXPECT_EQ(k, items[k].bit);
    }
}

TEST(MenuTextsTest, ADeviationSetWithoutSecondAverageNamesOnePeriod)
{
    IndicatorParams params = DailyParams();
    // Set 0 has a second period of 0 and so names only 25. Set 1 has 5 and 75 and takes the pair
    // text, with the unit after each period.
    params.entries[kParamDeviationAverage] = 25;
    params.entries[kParamDeviationSecond] = 0;
    params.entries[kParamDeviationAverage + 1] = 5;
    params.entries[kParamDeviationSecond + 1] = 75;
    RuntimeMenuItem items[kMaxRuntimeItems];
    ASSERT_EQ(3, PaneOptionMenuItems(kPaneDeviation, params, "M", items));
    EXPECT_EQ(Format(kTextDeviationItem, 25, "M"), items[0].text);
    char pair[kRuntimeItemBytes];
    snprintf(pair, sizeof pair, kTextDeviationPairItem, 5, "M", 75, "M");
    EXPECT_STREQ(pair, items[1].text);
}

TEST(MenuTextsTest, LargestPeriodsStayWithinTheItemText)
{
    IndicatorParams params = {};
    // 65535 is the largest value an entry holds. No second period is 0 either, so the deviation
    // items take the longer pair text with two five-digit numbers and the long unit twice.
    for (uint16_t& entry : params.entries) entry = 65535;
    RuntimeMenuItem items[kMaxRuntimeItems];
    const int count = PaneOptionMenuItems(kPaneDeviation, params, "MONTHS", items);
    for (int k = 0; k < count; ++k) EXPECT_LT(strlen(items[k].text), sizeof items[k].text);
}

TEST(MenuTextsTest, TheUndoItemNamesWhatComesBack)
{
    EXPECT_STREQ(kTextUndoItem, UndoItemText(0));
    EXPECT_STREQ(kTextUndoLinesItem, UndoItemText(1));
    EXPECT_STREQ(kTextUndoMemoItem, UndoItemText(2));
    // A value that is neither 1 nor 2 falls back to the general text, as 0 does.
    EXPECT_STREQ(kTextUndoItem, UndoItemText(-5));
}

TEST(MenuTextsTest, TheFontItemShowsABoundedFace)
{
    char text[128];
    FormatFontItemText("", 32, text, sizeof text);
    EXPECT_STREQ(kTextFontItem, text);
    FormatFontItemText(nullptr, 32, text, sizeof text);
    EXPECT_STREQ(kTextFontItem, text);
    FormatFontItemText("MS Gothic", 32, text, sizeof text);
    char expected[128];
    snprintf(expected, sizeof expected, kTextFontFaceItem, "MS Gothic");
    EXPECT_STREQ(expected, text);
    // A face field without its terminating zero is read to its size only.
    char unterminated[40];
    memset(unterminated, 'A', sizeof unterminated);
    // The seven letters and their zero fill bytes 32 to 39. A read past the face size would
    // therefore show OVERRUN and still end inside the array.
    memcpy(unterminated + 32, "OVERRUN", 8);
    FormatFontItemText(unterminated, 32, text, sizeof text);
    snprintf(expected, sizeof expected, kTextFontFaceItem, std::string(32, 'A').c_str());
    EXPECT_STREQ(expected, text);
    // Twelve bytes test the other limit, the output size: the text must end with its zero inside
    // the buffer.
    char small[12];
    FormatFontItemText("MS Gothic", 32, small, sizeof small);
    EXPECT_LT(strlen(small), sizeof small);
}

}  // namespace
