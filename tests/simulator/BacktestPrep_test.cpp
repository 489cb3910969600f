// The preparation of a run: the indicators and periods a scenario needs,
// the frozen stock sets of a signal group, the value columns' names.
#include "simulator/BacktestPrep.h"

#include "analysis/IndicatorParams.h"
#include "analysis/OperandValues.h"
#include "stockdb/SettingsImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Compares raw bytes, so a single extra flag in any period makes the masks differ. The expected
// mask must therefore start zeroed.
bool SameMask(const IndicatorNeedMask& a, const IndicatorNeedMask& b) { return memcmp(&a, &b, sizeof a) == 0; }

TEST(MarkIndicatorNeeded, CodesOutsideTheItemsChangeNothing)
{
    IndicatorRestriction restriction;
    StartRestriction(&restriction);
    const IndicatorRestriction before = restriction;
    // Items are coded as timeframe * 91 + item, so 546 = 6 * 91 is the first code past six
    // timeframes. The comparison covers the whole restriction, so the period flags must stay
    // untouched as well as the mask.
    for (int code : {-1, -2, -199, -400, 546, 547, 600, 32767, 65535})
        MarkIndicatorNeeded(&restriction, code);
    EXPECT_EQ(memcmp(&restriction, &before, sizeof before), 0);
}

struct MarkCase {
    int code;
    int period;
    std::vector<int> flags;
};

TEST(MarkIndicatorNeeded, ThePeriodAndTheFlagsOfEachItem)
{
    // Two neighbouring timeframes share one period: code / 91 gives the timeframe, and half of
    // that, rounded down, the period. For 3 * 91 + 86 = 359 the timeframe is 3, the period 1 and
    // the item 86, which needs flag 14. An empty flag list stands for an item that needs no
    // indicator.
    const MarkCase cases[] = {
        {9, 0, {0}},          {91 + 69, 0, {0}},   {14, 0, {5}},           {17, 0, {8}},  {25, 0, {16}},
        {27, 0, {17}},        {30, 0, {18}},       {32, 0, {19}},          {36, 0, {22}}, {39, 0, {24}},
        {55, 0, {25}},        {62, 0, {26}},       {67, 0, {27}},          {68, 0, {28}}, {84, 0, {33}},
        {85, 0, {34}},        {86, 0, {14}},       {90, 0, {14}},          {0, 0, {}},    {2 * 91 + 3, 1, {}},
        {3 * 91 + 86, 1, {14}}, {5 * 91 + 17, 2, {8}},
    };
    for (const MarkCase& c : cases) {
        IndicatorRestriction restriction;
        StartRestriction(&restriction);
        MarkIndicatorNeeded(&restriction, c.code);
        IndicatorNeedMask expected = {};
        for (int flag : c.flags) expected.flags[c.period][flag] = 1;
        EXPECT_TRUE(SameMask(restriction.mask, expected)) << c.code;
        // The period is marked even where the item sets no flag, as for code 2 * 91 + 3: its bars
        // are needed all the same. Period 0 alone asks for no period loop.
        EXPECT_EQ(restriction.periodFlags[c.period], 1) << c.code;
        EXPECT_EQ(NeedsPeriodLoop(restriction), c.period != 0) << c.code;
    }
}

TEST(MarkGroupIndicatorsNeeded, ValueColumnsConditionsAndTheStockFilter)
{
    auto group = std::make_unique<StockGroup>();
    memset(group.get(), 0, sizeof *group);
    group->conditionCount = 4;
    group->conditions[0] = {kItemRsi, kCompareLess, 2 * 91 + kItemClose, 0, 0};
    group->conditions[1] = {kOperandStockCode, kCompareEqual, kOperandConstant, 0, 1301};
    // The right side is bait: read as an operand, 4 * 91 + MACD would mark period 2.
    group->conditions[2] = {kOperandFirstGroup + 3, kCompareMember, 4 * 91 + kItemMacd, 0, 0};
    group->conditions[3] = {kOperandStockCode, kCompareEqual, kOperandConstant, 0, 7203};
    IndicatorRestriction restriction;
    StartRestriction(&restriction);
    PackedStockCode filter = 0;
    MarkGroupIndicatorsNeeded(&restriction, *group, &filter);
    // Two conditions name a stock code, 1301 and then 7203; the later one wins.
    EXPECT_EQ(filter, 7203u);
    for (int flag : {0, 1, 8, 9, 11, 12, 14, 15, 18, 19, 25, 29, 30}) EXPECT_EQ(restriction.mask.flags[0][flag], 1u);
    EXPECT_EQ(restriction.periodFlags[1], 1);   // the right side of an item condition
    EXPECT_EQ(restriction.periodFlags[2], 0);   // the right side of a group condition is not an operand
    IndicatorRestriction other;
    StartRestriction(&other);
    // The filter is an optional output, and leaving it out must not change the mask.
    MarkGroupIndicatorsNeeded(&other, *group, nullptr);
    EXPECT_TRUE(SameMask(other.mask, restriction.mask));
}

// ------------------------------------------------------------ stock sets

struct TableDeleter {
    // The table comes from calloc, so it has to go back through free and not delete.
    void operator()(GroupTable* table) const { free(table); }
};

TEST(BuildConditionStockList, IntersectionUnionAndNone)
{
    std::unique_ptr<GroupTable, TableDeleter> table(static_cast<GroupTable*>(calloc(1, sizeof(GroupTable))));
    auto fill = [&](int g, std::vector<PackedStockCode> codes) {
        table->groups[g].memberCount = static_cast<int32_t>(codes.size());
        for (size_t i = 0; i < codes.size(); ++i) table->groups[g].members[i] = codes[i];
    };
    fill(30, {1, 2, 3, 4});
    fill(31, {4, 2, 9});
    fill(110, {1, 2});   // a user group: named like every other (operands -199..-76)
    auto group = std::make_unique<StockGroup>();
    memset(group.get(), 0, sizeof *group);
    group->conditionCount = 4;
    group->conditions[0] = {kOperandFirstGroup + 30, kCompareMember, 0, 0, 0};
    group->conditions[1] = {kOperandFirstGroup + 31, kCompareMember, 0, 0, 0};
    group->conditions[2] = {kOperandFirstGroup + 110, kCompareMember, 0, 0, 0};
    group->conditions[3] = {kOperandFirstGroup + 124, kCompareMember, 0, 0, 0};   // no group: never named
    auto out = std::make_unique<StockGroup>();
    memset(out.get(), 0, sizeof *out);
    // {1,2,3,4}, {4,2,9} and {1,2} share only 2. Were the fourth operand taken as an empty group,
    // the intersection would be empty.
    EXPECT_EQ(BuildConditionStockList(table.get(), *group, out.get(), kCompareMember), 1);
    EXPECT_EQ(std::vector<PackedStockCode>(out->members, out->members + out->memberCount),
              (std::vector<PackedStockCode>{2}));
    // The last argument selects the conditions with that comparison, so they are all switched for
    // the union. Codes 1, 2 and 4 occur in two groups or more but appear once in the result.
    for (int k = 0; k < 4; ++k) group->conditions[k].comparison = kCompareNotMember;
    EXPECT_EQ(BuildConditionStockList(table.get(), *group, out.get(), kCompareNotMember), 1);
    EXPECT_EQ(std::vector<PackedStockCode>(out->members, out->members + out->memberCount),
              (std::vector<PackedStockCode>{1, 2, 3, 4, 9}));
    // No condition has the member comparison any more. The marker 7 shows that a return of 0
    // leaves the output list as it was.
    out->memberCount = 7;
    EXPECT_EQ(BuildConditionStockList(table.get(), *group, out.get(), kCompareMember), 0);
    EXPECT_EQ(out->memberCount, 7);
}

TEST(WriteConditionColumnNames, NamesCutTo31BytesWithTheirPeriods)
{
    ResetIndicatorParams();
    // The zeroed sheet gives every name length 0 at first, so a column that was skipped fails the
    // length check below.
    std::unique_ptr<SimSheet, decltype(&free)> sheet(static_cast<SimSheet*>(calloc(1, sizeof(SimSheet))), &free);
    WriteConditionColumnNames(sheet.get(), g_settings.indicatorParams);
    for (int c = 0; c < kValueColumns; ++c) {
        EXPECT_GT(strlen(sheet->conditionColumnNames[c]), 0u) << c;
        EXPECT_LE(strlen(sheet->conditionColumnNames[c]), 31u) << c;
    }
    char days[16];
    // The expected number is read from the parameters instead of being written out, so the test
    // follows a change of the defaults. Column 8 has to show entry 28 of the first parameter set.
    snprintf(days, sizeof days, "%d", g_settings.indicatorParams[0].entries[28]);
    EXPECT_NE(strstr(sheet->conditionColumnNames[8], days), nullptr) << sheet->conditionColumnNames[8];
}

}  // namespace
