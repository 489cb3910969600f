// The values behind the group settings and the condition editor: the
// operand lists and their order, the right-hand candidates of every family,
// the comparisons a left code allows, the typed constant, and the commit of
// the edit copy with the membership bits following each changed group.
#include "analysis/GroupEditing.h"

#include "GroupTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kManual = 30;
constexpr int kOtherManual = 31;
constexpr int kAutomatic = 40;

std::vector<int> Codes(const OperandList& list) { return std::vector<int>(list.codes, list.codes + list.count); }

// Both ends of a run are included, and the runs keep the order given. Category 2 with the run 20
// to 22 gives 202, 203 and 204, as a category spans 91 codes.
std::vector<int> Items(int category, std::initializer_list<std::pair<int, int>> runs)
{
    std::vector<int> codes;
    for (const auto& run : runs)
        for (int item = run.first; item <= run.second; ++item) codes.push_back(category * kOperandItems + item);
    return codes;
}

TEST(OperandListTest, TheFullListIsTheStockCodeThenEachCategoryInMenuOrder)
{
    auto list = std::make_unique<OperandList>();
    AddAllOperands(list.get());
    std::vector<int> expected = {kOperandStockCode};
    for (int c = 0; c < kOperandCategories; ++c) {
        // The runs follow the menu and not the item numbers, so 57 comes after 60 and 7 after 85.
        // Together they hold 71 of the 91 items of a category. A new item has to be added here at
        // its place in the menu.
        const auto items = Items(c, {{0, 0}, {58, 60}, {57, 57}, {61, 61}, {62, 62}, {1, 6}, {77, 78}, {63, 66},
                                     {79, 82}, {83, 85}, {7, 7}, {86, 86}, {87, 90}, {8, 39}, {67, 68}, {40, 44}});
        expected.insert(expected.end(), items.begin(), items.end());
    }
    EXPECT_EQ(Codes(*list), expected);
    // Items 45..56 and 69..76 are not offered.
    for (int item : {45, 50, 56, 69, 76}) EXPECT_EQ(FindOperandEntry(*list, item), -1) << item;
}

TEST(OperandListTest, TheLeftListAddsMonitorSignalScenarioAndManualGroupCodes)
{
    auto table = std::make_unique<GroupTable>();
    memset(table.get(), 0, sizeof(GroupTable));
    // All groups are made automatic first because a zeroed group counts as manual and would add
    // its own code to the list. Only 30 and 31 are then left to appear.
    for (int g = 0; g < kGroupCount; ++g) table->groups[g].automatic = 1;
    table->groups[kManual].automatic = 0;
    table->groups[kOtherManual].automatic = 0;
    auto full = std::make_unique<OperandList>(), left = std::make_unique<OperandList>();
    AddAllOperands(full.get());
    AddLeftOperands(table.get(), left.get());
    const std::vector<int> all = Codes(*left);
    // The left list starts with the full list, whose length tells where the additional codes
    // begin.
    const std::vector<int> tail(all.begin() + full->count, all.end());
    // Group codes count up from -199 and the special codes down from -200, so the two cannot meet.
    // Group 30 becomes -169 and group 31 becomes -168.
    EXPECT_EQ(tail, (std::vector<int>{-200, -201, -202, -203, -300, -301, -302, -303, -304, -305, -306, -307, -308,
                                      -400, -199 + kManual, -199 + kOtherManual}));
}

// Every family, with and without the item itself.
TEST(OperandListTest, RightCandidatesFollowTheLeftItemsFamily)
{
    // The order within a family is fixed, and leaving out the item itself just closes its gap, as
    // for item 12. Item 42 is not among its own candidates even when the item itself is wanted.
    // Items 45 to 56 are absent from the full list but do serve as right sides here.
    const struct {
        int item;
        bool same;
        std::vector<int> items;
    } cases[] = {
        {0, true, {0, 58, 59, 60, 9, 10, 11, 12, 13, 14, 40, 41, 43, 44, 50, 51, 52, 53, 54, 55, 56, 61}},
        {0, false, {58, 59, 60, 9, 10, 11, 12, 13, 14, 40, 41, 43, 44, 50, 51, 52, 53, 54, 55, 56, 61}},
        {12, false, {0, 58, 59, 60, 9, 10, 11, 13, 14, 40, 41, 43, 44, 50, 51, 52, 53, 54, 55, 56, 61}},
        {61, false, {0, 58, 59, 60, 9, 10, 11, 12, 13, 14, 40, 41, 43, 44, 50, 51, 52, 53, 54, 55, 56}},
        {16, true, {3, 15, 16}},
        {3, false, {15, 16}},
        {5, false, {6}},
        {18, true, {17, 18, 19}},
        {20, false, {21, 22}},
        {25, true, {23, 24, 25}},
        {27, false, {26, 28}},
        {29, true, {29, 30}},
        {33, false, {31, 32}},
        {36, true, {35, 36, 37}},
        {39, false, {38}},
        {42, false, {45, 46, 47, 48, 49}},
        {42, true, {45, 46, 47, 48, 49}},
        {34, true, {34}},
        {34, false, {}},
        {57, false, {}},
        {67, true, {67}},
    };
    for (const auto& c : cases) {
        auto list = std::make_unique<OperandList>();
        AddRightOperandCandidates(3, c.item, list.get(), c.same);
        std::vector<int> expected;
        // The candidates stay in the category that was asked for: for item 5 the only one is 6,
        // which is code 279 in category 3.
        for (int item : c.items) expected.push_back(3 * kOperandItems + item);
        EXPECT_EQ(Codes(*list), expected) << "item " << c.item << " same " << c.same;
    }
}

TEST(OperandListTest, TheRightListOffersTheConstantThenBothCategoriesOfThePair)
{
    auto list = std::make_unique<OperandList>();
    // The item itself is offered from category 2 but not from category 3, because that would
    // compare the value with itself. The left code is 293; the list holds 202 to 204 from one
    // category and 294 and 295 from the other.
    AddRightOperands(3 * kOperandItems + 20, list.get());   // RCI of last week
    EXPECT_EQ(Codes(*list), (std::vector<int>{kOperandConstant, 2 * 91 + 20, 2 * 91 + 21, 2 * 91 + 22, 3 * 91 + 21,
                                              3 * 91 + 22}));
    auto code = std::make_unique<OperandList>();
    // A stock code can only be compared with a typed code, so no operand is offered besides the
    // constant.
    AddRightOperands(kOperandStockCode, code.get());
    EXPECT_EQ(Codes(*code), (std::vector<int>{kOperandConstant}));
}

TEST(ConditionFormTest, TheLeftCodeDecidesComparisonsAndRightSide)
{
    // A comparison outside the range of the left code falls back to the lowest one of that range,
    // and one inside it stays. A right code that is not a candidate becomes the constant. With 17
    // on the left, 109 and 108 stay because category 1 is paired with category 0, while 17 itself
    // and 199 from category 2 do not.
    const struct {
        ExtractCondition before;
        ExtractCondition after;
    } cases[] = {
        // A monitor code: comparisons 7..9, no right side.
        {{-200, 2, 5, 0, 1.0}, {-200, 7, kOperandConstant, 0, 1.0}},
        {{-203, 9, kOperandConstant, 0, 0.0}, {-203, 9, kOperandConstant, 0, 0.0}},
        // Signal and scenario codes keep their comparison: none is shown.
        {{-305, 3, 4, 0, 0.0}, {-305, 3, kOperandConstant, 0, 0.0}},
        // Group codes: 5 or 6.
        {{-199 + kManual, 0, kOperandConstant, 0, 0.0}, {-199 + kManual, 5, kOperandConstant, 0, 0.0}},
        // The parabolic position: 10 or 11.
        {{62, 11, kOperandConstant, 0, 0.0}, {62, 11, kOperandConstant, 0, 0.0}},
        {{91 + 62, 4, kOperandConstant, 0, 0.0}, {91 + 62, 10, kOperandConstant, 0, 0.0}},
        // Numeric: 0..4, the right code within the list or the constant.
        {{17, 8, 91 + 18, 0, 0.0}, {17, 0, 91 + 18, 0, 0.0}},
        {{17, 3, 91 + 17, 0, 0.0}, {17, 3, 91 + 17, 0, 0.0}},
        {{17, 3, 17, 0, 0.0}, {17, 3, kOperandConstant, 0, 0.0}},
        {{17, 3, 2 * 91 + 17, 0, 0.0}, {17, 3, kOperandConstant, 0, 0.0}},
    };
    for (const auto& c : cases) {
        // The function changes the condition in place, so it works on a copy and the messages can
        // still name the original left code.
        ExtractCondition condition = c.before;
        NormalizeCondition(&condition);
        EXPECT_EQ(condition.left, c.after.left);
        EXPECT_EQ(condition.comparison, c.after.comparison) << c.before.left;
        EXPECT_EQ(condition.right, c.after.right) << c.before.left;
    }
}

TEST(ConditionFormTest, TheConstantTakesOnlyAFiniteNumberOrACode)
{
    // For a numeric operand the whole text has to be a number, blanks around it aside: "12abc" is
    // refused and not read as 12. 1e999 is too large for a double and is refused like a typed
    // "inf". A code has to be exactly four characters, in either width, whereas the code list
    // import ignores what follows the fourth.
    const struct {
        int left;
        const char* text;
        bool accepted;
        double value;
    } cases[] = {
        {0, "1500", true, 1500},
        {0, " -2.5 ", true, -2.5},
        {0, "1e3", true, 1000},
        {0, "", false, 0},
        {0, "abc", false, 0},
        {0, "12abc", false, 0},
        {0, "inf", false, 0},
        {0, "nan", false, 0},
        {0, "1e999", false, 0},
        {kOperandStockCode, "7203", true, static_cast<double>(TextToStockCode("7203"))},
        {kOperandStockCode, "\x82\x56\x82\x51\x82\x4f\x82\x52", true, static_cast<double>(TextToStockCode("7203"))},
        {kOperandStockCode, "130A", true, static_cast<double>(TextToStockCode("130A"))},
        {kOperandStockCode, "72031", false, 0},
        {kOperandStockCode, "720", false, 0},
        {kOperandStockCode, "A203", false, 0},
    };
    for (const auto& c : cases) {
        // The start value shows whether a refused text writes to the output: it must still be -77
        // afterwards, so a caller can keep its former constant.
        double value = -77;
        EXPECT_EQ(ParseConditionConstant(c.left, c.text, &value), c.accepted) << c.text;
        EXPECT_EQ(value, c.accepted ? c.value : -77) << c.text;
    }
}

class GroupCommitTest : public GroupTest {
protected:
    void SetUp() override
    {
        GroupTest::SetUp();
        AddStock("1301", 1);
        AddStock("7203", 1);
        // The edit copy starts equal to the live table, so the differences a commit finds are the
        // ones the test makes. Stocks are added before the copy is taken.
        memcpy(g_groupEditCopy, g_groupTable, sizeof(GroupTable));
    }
    // Draft gives a group of the edit copy, and Group the live one. Tests change the first and
    // look at the second after the commit.
    StockGroup& Draft(int g) { return g_groupEditCopy->groups[g]; }
};

TEST_F(GroupCommitTest, AManualGroupUsedAsAnOperandCannotBecomeAutomatic)
{
    EXPECT_TRUE(CanGroupBecomeAutomatic(g_groupTable, kManual));
    // Group 40 now names group 30 through code -169. The check before this line succeeded, so the
    // refusal after it comes from this condition alone. Group 40 is named by no condition and
    // stays free to be automatic.
    SetConditions(kAutomatic, 0xFFFF, {Condition(-199 + kManual, kCompareMember)});
    EXPECT_FALSE(CanGroupBecomeAutomatic(g_groupTable, kManual));
    // Its own condition on itself does not count.
    EXPECT_TRUE(CanGroupBecomeAutomatic(g_groupTable, kAutomatic));
}

TEST_F(GroupCommitTest, AGroupOnTheSignalOperandGetsFlagsThreeToSixAndNoSignalKind)
{
    Draft(kAutomatic).automatic = 1;
    // A group built from signals cannot be a signal group itself, so the commit has to set this
    // kind back to 0.
    Draft(kAutomatic).signalKind = 2;
    Draft(kAutomatic).conditionCount = 1;
    Draft(kAutomatic).conditions[0] = Condition(kOperandAnySignal, 0);
    // Null for the reset flags means that no group was reset, and null for the scenarios that none
    // are looked at.
    const GroupCommitResult result = TakeOverGroupEdits(g_groupEditCopy, nullptr, nullptr);
    const StockGroup& live = Group(kAutomatic);
    for (int flag = 0; flag < kMarkOperandFlags; ++flag) EXPECT_EQ(live.markOperandFlags[flag], flag >= 3 ? 1u : 0u);
    EXPECT_EQ(live.signalKind, 0u);
    EXPECT_TRUE(result.membersChanged);
    EXPECT_TRUE(MembershipAgrees());
}

TEST_F(GroupCommitTest, MonitorCodesSetTheirFlags)
{
    // -200 stands for all three monitor flags, while -201 to -203 set one each, flag 0 to flag 2.
    // The signal codes go on from there: -302 sets flag 4 and -304 flag 6. -305 is a scenario code
    // and sets none, like the numeric operand 17.
    const struct {
        int left;
        uint32_t flags[kMarkOperandFlags];
    } cases[] = {
        {-200, {1, 1, 1, 0, 0, 0, 0}}, {-201, {1, 0, 0, 0, 0, 0, 0}}, {-202, {0, 1, 0, 0, 0, 0, 0}},
        {-203, {0, 0, 1, 0, 0, 0, 0}}, {-302, {0, 0, 0, 0, 1, 0, 0}}, {-304, {0, 0, 0, 0, 0, 0, 1}},
        {-305, {0, 0, 0, 0, 0, 0, 0}}, {17, {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        StockGroup group = {};
        group.automatic = 1;
        group.conditionCount = 1;
        group.conditions[0] = Condition(c.left, 0);
        // No row expects flag 3, so a value left from an earlier condition would show in each of
        // them.
        group.markOperandFlags[3] = 1;   // cleared first
        RecomputeMarkOperandFlags(&group);
        for (int flag = 0; flag < kMarkOperandFlags; ++flag) EXPECT_EQ(group.markOperandFlags[flag], c.flags[flag]) << c.left;
    }
}

// With changed rules, and with rules equal to the live ones but the reset
// flag set: either way the live members go and their bits with them.
TEST_F(GroupCommitTest, AResetManualGroupLosesItsLiveMembersAndTheirBits)
{
    for (const bool rulesChanged : {true, false}) {
        SetMembers(kManual, {"1301", "7203"});
        SyncMembershipBits(kManual);
        // SetMembers changed the live group, so the edit copy is refreshed as a whole. Otherwise
        // the second pass could not have rules equal to the live ones.
        Draft(kManual) = Group(kManual);
        Draft(kManual).memberCount = 0;   // what the reset leaves
        // The order is 0 or 1, so subtracting it from 1 gives the other value whatever the live
        // group has.
        if (rulesChanged) Draft(kManual).sortOrder = static_cast<uint16_t>(1 - Group(kManual).sortOrder);
        bool reset[kGroupCount] = {};
        reset[kManual] = true;
        const GroupCommitResult result = TakeOverGroupEdits(g_groupEditCopy, reset, nullptr);
        EXPECT_TRUE(result.membersChanged) << rulesChanged;
        EXPECT_EQ(Members(kManual), "") << rulesChanged;
        EXPECT_TRUE(MembershipAgrees()) << rulesChanged;
    }
}

TEST_F(GroupCommitTest, ANameAndAColourAloneAreTakenOverWithoutTouchingTheMembers)
{
    SetMembers(kManual, {"7203"});
    SyncMembershipBits(kManual);
    Draft(kManual) = Group(kManual);
    snprintf(Draft(kManual).name, kGroupNameBytes, "%s", "Renamed");
    Draft(kManual).color = 0x0000FF;
    Draft(kManual).memberCount = 0;   // never looked at when the rules are equal
    // No reset flag is passed here. That is the difference from a reset group, whose empty draft
    // does empty the live one: here the draft's count of 0 is ignored and 7203 stays.
    const GroupCommitResult result = TakeOverGroupEdits(g_groupEditCopy, nullptr, nullptr);
    EXPECT_TRUE(result.namesChanged);
    EXPECT_FALSE(result.membersChanged);
    EXPECT_STREQ(Group(kManual).name, "Renamed");
    EXPECT_EQ(Group(kManual).color, 0x0000FFu);
    EXPECT_EQ(Members(kManual), "7203");
}

TEST_F(GroupCommitTest, AChangedSignalKindIsNotedForTheScenariosThatUseIt)
{
    auto scenarios = std::make_unique<ScenarioTable>();
    memset(scenarios.get(), 0, sizeof(ScenarioTable));
    scenarios->scenarios[0].valid = 1;
    // Neither entry group is 40, so the loss-cut exit of the second scenario is the only link to
    // the changed group.
    scenarios->scenarios[0].entryGroup = 19;
    scenarios->scenarios[1].valid = 1;
    scenarios->scenarios[1].entryGroup = 20;
    scenarios->scenarios[1].lossCutSignalExit = 1;
    scenarios->scenarios[1].lossCutSignalGroup = kAutomatic;
    Draft(kAutomatic).automatic = 1;
    Draft(kAutomatic).signalKind = 7;
    GroupCommitResult result = TakeOverGroupEdits(g_groupEditCopy, nullptr, scenarios.get());
    EXPECT_TRUE(result.signalGroupsChanged);
    EXPECT_TRUE(result.signalChanged[kAutomatic]);
    EXPECT_TRUE(result.scenarioUsesChangedGroup);
    EXPECT_TRUE(MembershipAgrees());

    // With the exit switched off the scenario does not use it.
    scenarios->scenarios[1].lossCutSignalExit = 0;
    // The first commit already took over kind 7, so another kind is needed for a change to be
    // seen. Only the switched-off exit can then explain why no scenario is reported.
    Draft(kAutomatic).signalKind = 8;
    result = TakeOverGroupEdits(g_groupEditCopy, nullptr, scenarios.get());
    EXPECT_TRUE(result.signalGroupsChanged);
    EXPECT_FALSE(result.scenarioUsesChangedGroup);
}

}  // namespace
