// The texts of conditions: operand names with periods and unit words,
// condition lines of every operand kind, and values in the list and the
// condition form with their units.
#include "analysis/ExtractConditionText.h"

#include "GroupTestSupport.h"

#include "analysis/ConditionTextTestTexts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Turns operand codes and conditions into std::string, so that tables of cases can compare them
// with expected texts. Name asks for a single operand, Line for a whole condition; both format
// into a stack buffer of fixed size and pass that size along. The value test at the end of the
// file needs none of the group tables and runs without this fixture.
class ConditionTextTest : public GroupTest {
protected:
    // The periods are read from g_settings at each call, so a test that changes one sees the
    // change in the very next name.
    std::string Name(int code)
    {
        char text[kOperandNameBytes];
        GetOperandName(g_settings.indicatorParams, code, text, sizeof text);
        return text;
    }
    // Static because the condition is the whole input: unlike in Name, no indicator parameters are
    // passed.
    static std::string Line(const ExtractCondition& condition)
    {
        char text[kConditionTextBytes];
        FormatConditionText(condition, text, sizeof text);
        return text;
    }
};

TEST_F(ConditionTextTest, OperandNames)
{
    struct Case {
        int code;
        const char* name;
    } cases[] = {
        {Item(0, kItemClose), kExpectTodayClose},
        {Item(1, kItemCloseChange), kExpectYesterdayChange},
        {Item(2, kItemCloseChange), kExpectThisWeekChange},
        {Item(0, kItemDailySwingAverage), kExpectDailySwing},
        {Item(0, kItemPriceAverage), kExpectTodayAverage5},
        {Item(4, kItemPriceAverage), kExpectThisMonthAverage6},
        {Item(2, kItemPriceAverage), kExpectThisWeekAverage9},
        {Item(0, kItemDeviation), kExpectDeviation},
        {Item(0, kItemStochastics), kExpectStochasticsK},
        {Item(0, kItemPriceAverageChange), kExpectAverageChange},
        {Item(0, kItemRangeBars), kExpectRangeBars},
        {Item(5, kItemDeviationRange), kExpectDeviationRange},
        {Item(0, kItemClose25BarsAgo), kExpectTodayClose},
        {Item(0, kItemUnused75), kExpectUnnamedItem},
        {kOperandStockCode, kExpectStockCode},
        {kOperandConstant, kExpectConstant},
        {kOperandFirstGroup + 30, kExpectGroup30},
        {kOperandUpperLimitLine, kExpectUpperLine},
        {kOperandFirstSignalKind - 4, kExpectSignal5},
        {kOperandScenarioMatch, kExpectScenario},
        {-50, "???"},
        {kItemOperandCodes, "???"},
    };
    for (const Case& c : cases) EXPECT_EQ(Name(c.code), c.name) << "code " << c.code;
    // This comes after the loop because the table expects the deviation's name while its second
    // period is unset; with a second period of 30 the same code gets another name.
    g_settings.indicatorParams[kPeriodDaily].entries[kParamDeviationSecond] = 30;
    EXPECT_EQ(Name(Item(0, kItemDeviation)), kExpectDeviationTwo);
}

TEST_F(ConditionTextTest, GroupNamesComeFromTheEditCopy)
{
    // Only the edit copy is renamed, so the expected text can come from nowhere else. The live
    // group table is left as it was.
    snprintf(g_groupEditCopy->groups[30].name, kGroupNameBytes, "edited");
    EXPECT_EQ(Name(kOperandFirstGroup + 30), kExpectEditedGroup);
}

// A line does not always show its comparison. The scenario operand with kCompareLess gives the
// same text as its bare name above, and the parabolic position reads as a sell for kCompareLess
// just as for kCompareSell. Comparison 12 still has to give a defined text.
TEST_F(ConditionTextTest, ConditionLinesOfEveryOperandKind)
{
    const int close = Item(0, kItemClose), parabolic = Item(0, kItemParabolicPosition);
    struct Case {
        ExtractCondition condition;
        const char* line;
    } cases[] = {
        {Condition(close, kCompareGreater, kOperandConstant, 1000.9), kExpectCloseAbove1000},
        {Condition(close, kCompareGreaterEqual, Item(0, kItemPriceAverage)), kExpectCloseAtLeastAverage},
        {Condition(Item(0, kItemVolume), kCompareLess, kOperandConstant, 50000), kExpectVolumeBelow},
        {Condition(Item(0, kItemRsi), kCompareLessEqual, kOperandConstant, 30.5), kExpectRsiAtMost},
        {Condition(Item(0, kItemMacd), kCompareEqual, kOperandConstant, 1.5), kExpectMacdEquals},
        {Condition(Item(0, kItemTradingValue), kCompareGreater, kOperandConstant, 1e9), kExpectTradingValueAbove},
        {Condition(kOperandStockCode, kCompareGreaterEqual, kOperandConstant, Code("5000")), kExpectCodeFrom5000},
        {Condition(parabolic, kCompareBuy), kExpectParabolicBuy},
        {Condition(parabolic, kCompareSell), kExpectParabolicSell},
        {Condition(parabolic, kCompareLess), kExpectParabolicSell},
        {Condition(kOperandFirstGroup + 30, kCompareMember), kExpectInGroup30},
        {Condition(kOperandFirstGroup + 30, kCompareNotMember), kExpectNotInGroup30},
        {Condition(kOperandUpperLimitLine, kCompareLineReached), kExpectUpperReached},
        {Condition(kOperandFirstSignalKind, kCompareGreater), kExpectShortBuySignal},
        {Condition(kOperandScenarioMatch, kCompareLess), kExpectScenario},
        {Condition(close, 12, kOperandConstant, 0), kExpectUnknownComparison},
    };
    for (const Case& c : cases) EXPECT_EQ(Line(c.condition), c.line) << c.condition.left << " " << c.condition.comparison;
}

// One value to format: the form and the item choose the rounding and the unit, and text and unit
// are checked apart because they come back in two buffers.
struct ValueCase {
    int form, item;
    double value;
    const char* text;
    const char* unit;
};

TEST(OperandValueText, ListAndConditionFormsWithTheirUnits)
{
    // The condition form keeps plain digits, the list form shortens. A close of 1500000 becomes
    // 150 in units of ten thousand yen, while the unit price stays at 1,500,000. A volume of 99999
    // stays in shares, 150000 becomes 15 and 2.5e8 becomes 2.5. In the condition form a close of
    // 1234.9 is cut to 1234, but a volume of 123456.7 is rounded to 123457, and -0.4 must not
    // leave a minus sign before the 0.
    const ValueCase cases[] = {
        {kValueFormCondition, kItemClose, 1234.9, "1234", kExpectYen},
        {kValueFormCondition, kItemClose, -0.4, "0", kExpectYen},
        {kValueFormList, kItemClose, 1234.9, "1,234", kExpectYen},
        {kValueFormList, kItemClose, 1500000, "150", kExpectTenThousandYen},
        {kValueFormList, kItemClose, 3e9, "300,000", kExpectTenThousandYen},
        {kValueFormList, kItemUnitPrice, 1500000, "1,500,000", kExpectYen},
        {kValueFormList, kItemUnitPrice, 3e9, "3,000,000,000", kExpectYen},
        {kValueFormCondition, kItemVolume, 123456.7, "123457", kExpectShares},
        {kValueFormList, kItemVolume, 2.5e8, "2.5", kExpectHundredMillionShares},
        {kValueFormList, kItemVolume, 150000, "15", kExpectTenThousandShares},
        {kValueFormList, kItemVolume, 99999, "99,999", kExpectShares},
        {kValueFormCondition, kItemTradingValue, 1e9, "1000000000", kExpectYen},
        {kValueFormList, kItemTradingValue, 2.5e8, "2.5", kExpectHundredMillionYen},
        {kValueFormList, kItemTradingValueAverage5, 5e7, "5,000", kExpectTenThousandYen},
        {kValueFormCondition, kItemCloseChange, 3.14159, "3.14", "%"},
        {kValueFormList, kItemMacd, -1.5, "-1.50", ""},
        {kValueFormList, kItemParabolicPosition, 0, kExpectBuy, ""},
        {kValueFormCondition, kItemParabolicPosition, 1, kExpectSell, ""},
        {kValueFormList, kItemUnused75, 5, "", ""},
        {kValueFormList, kItemClose, kOperandUnavailable, "---", ""},
    };
    for (const ValueCase& c : cases) {
        // Fresh buffers for each case, so no text can be left over from the case before.
        char text[kOperandValueBytes], unit[kOperandUnitBytes];
        FormatOperandValue(c.form, Item(0, c.item), c.value, text, sizeof text, unit, sizeof unit);
        EXPECT_STREQ(text, c.text) << "item " << c.item << ", " << c.value;
        EXPECT_STREQ(unit, c.unit) << "item " << c.item << ", " << c.value;
    }
    // The stock code is no item, so it cannot go through the table, whose loop wraps every number
    // in Item.
    char text[kOperandValueBytes], unit[kOperandUnitBytes];
    FormatOperandValue(kValueFormList, kOperandStockCode, Code("7203"), text, sizeof text, unit, sizeof unit);
    EXPECT_STREQ(text, "7203");
    // A negative number is no packed code and must give the placeholder, not stray characters.
    FormatOperandValue(kValueFormList, kOperandStockCode, -5, text, sizeof text, unit, sizeof unit);
    EXPECT_STREQ(text, "???");
}

}  // namespace
