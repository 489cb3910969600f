/*
 * Checks the rules for editing a scenario: which groups the choice lists offer, how a scenario is
 * labelled, whether it can be linked to the robot, and which question an incomplete or changed
 * scenario raises. The fixture allocates the global group table for each test and frees it
 * afterwards. SetGroup fills single groups of that table, and Base gives a default scenario with a
 * chosen entry group; the tests alter these and pass them to the functions. The tests of the name
 * and of the current index need no groups and stand outside the fixture.
 */
#include "simulator/ScenarioEditing.h"

#include "analysis/ExtractConditions.h"
#include "simulator/Scenarios.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// An operand code is a block number times 91 plus an item. 182 is item 0 of block 2, which
// DecideRobotLink takes as weekly; the 4 * 91 = 364 used further down counts as monthly.
constexpr int kWeeklyCloseCode = 2 * 91 + 0;

class ScenarioEditingTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(AllocateGroupTables()); }
    void TearDown() override { FreeGroupTables(); }

    void SetGroup(int g, uint32_t kind, bool automatic = true)
    {
        StockGroup& group = g_groupTable->groups[g];
        group.automatic = automatic ? 1 : 0;
        group.signalKind = kind;
        group.marketMask = 0xFFFF;
        group.conditionCount = 1;
        // One condition on item 3. A code below 91 asks for neither weekly nor monthly data, so a
        // group is linkable until a test changes its left operand.
        group.conditions[0] = {3, kCompareGreaterEqual, kOperandConstant, 0, 1000.0};
    }
    static Scenario Base(int entry)
    {
        Scenario s;
        BuildDefaultScenario(&s, 0);
        s.entryGroup = entry;
        return s;
    }
};

TEST_F(ScenarioEditingTest, TheListsHoldAutomaticGroupsOfTheirKindsInTableOrder)
{
    // The groups are filled out of number order, so the lists below show that their order is that
    // of the table.
    SetGroup(5, kSignalLongSell);
    SetGroup(2, kSignalShortBuy);
    SetGroup(3, kSignalShortBuy, false);   // manual: never listed
    SetGroup(7, kSignalBuyExit);
    SetGroup(8, kSignalSellExit);
    SetGroup(9, kSignalBuyLossCut);
    SetGroup(10, kSignalSellLossCut);
    SetGroup(11, kSignalMultiCondition);
    GroupChoiceList entry, take, loss, multi;
    BuildEntryChoices(g_groupTable, &entry);
    ASSERT_EQ(3, entry.count);
    // Item 0 stands for no choice and holds group -1, so two matching groups make a count of 3 and
    // the first real group is item 1.
    EXPECT_EQ(-1, entry.groups[0]);
    EXPECT_EQ(2, entry.groups[1]);
    EXPECT_EQ(5, entry.groups[2]);

    BuildExitChoices(g_groupTable, 2, &take, &loss);
    ASSERT_EQ(2, take.count);
    EXPECT_EQ(7, take.groups[1]);
    EXPECT_EQ(9, loss.groups[1]);
    BuildExitChoices(g_groupTable, 5, &take, &loss);
    EXPECT_EQ(8, take.groups[1]) << "a sell entry offers the sell exits";
    EXPECT_EQ(10, loss.groups[1]);
    EXPECT_EQ(0, ChoiceItemOf(take, 7)) << "a buy exit chosen before no longer matches";
    // Without an entry group the side is unknown, so each exit list keeps nothing but its first
    // item.
    BuildExitChoices(g_groupTable, -1, &take, &loss);
    EXPECT_EQ(1, take.count);
    EXPECT_EQ(1, loss.count);

    BuildMultiChoices(g_groupTable, &multi);
    ASSERT_EQ(2, multi.count);
    EXPECT_EQ(11, ChoiceGroupOf(multi, 1));
    EXPECT_EQ(-1, ChoiceGroupOf(multi, 0));
    // An item past the end or below 0 gives -1, the same answer as the first item, so a missing
    // selection needs no check by the caller.
    EXPECT_EQ(-1, ChoiceGroupOf(multi, 2));
    EXPECT_EQ(-1, ChoiceGroupOf(multi, -1));
}

TEST_F(ScenarioEditingTest, WithoutSignalGroupsTheEntryListHoldsOnlyItsFirstItem)
{
    GroupChoiceList entry;
    BuildEntryChoices(g_groupTable, &entry);
    EXPECT_EQ(1, entry.count);
    // A null table is accepted and gives the same list as a table without signal groups.
    BuildEntryChoices(nullptr, &entry);
    EXPECT_EQ(1, entry.count);
}

TEST_F(ScenarioEditingTest, TheNameCarriesTheOutputAndInvalidMarks)
{
    SetGroup(2, kSignalShortBuy);
    Scenario s = Base(2);
    s.exitAtClose = 1;
    s.closeDays = 3;
    char text[128];
    // The call also brings the valid flag of the scenario up to date, which is why s.valid is read
    // after it.
    FormatScenarioChoice(&s, g_groupTable, text, sizeof text);
    EXPECT_EQ(std::string(s.name), text);
    EXPECT_EQ(1, s.valid);
    s.robotFlags = 1;
    FormatScenarioChoice(&s, g_groupTable, text, sizeof text);
    EXPECT_EQ(std::string(s.name) + "\x81\x69\x8F\x6F\x97\xCD\x81\x6A", text);   // （出力）
    s.entryGroup = -1;
    FormatScenarioChoice(&s, g_groupTable, text, sizeof text);
    EXPECT_NE(nullptr, strstr(text, "\x81\x69\x81\x48\x81\x6A")) << "（？）";
    EXPECT_EQ(0, s.valid);
}

TEST_F(ScenarioEditingTest, TheRobotLinkFollowsThePeriodsTheSignalsUse)
{
    SetGroup(2, kSignalShortBuy);
    SetGroup(7, kSignalBuyExit);
    Scenario s = Base(-1);
    EXPECT_EQ(RobotLink::NoEntry, DecideRobotLink(s, g_groupTable));
    s.entryGroup = 2;
    EXPECT_EQ(RobotLink::Possible, DecideRobotLink(s, g_groupTable));
    EXPECT_STREQ("", RobotLinkNote(RobotLink::Possible));
    // The weekly item sits in the exit group and the entry group stays daily, so the answer
    // depends on whether the exit is switched on.
    g_groupTable->groups[7].conditions[0].left = kWeeklyCloseCode;
    s.takeProfitSignalExit = 1;
    s.takeProfitSignalGroup = 7;
    EXPECT_EQ(RobotLink::Weekly, DecideRobotLink(s, g_groupTable));
    s.takeProfitSignalExit = 0;
    EXPECT_EQ(RobotLink::Possible, DecideRobotLink(s, g_groupTable)) << "an exit that is off is not looked at";
    g_groupTable->groups[2].conditions[0].left = 4 * 91;
    EXPECT_EQ(RobotLink::Monthly, DecideRobotLink(s, g_groupTable));
}

TEST_F(ScenarioEditingTest, ThePriorityItemStaysWithinTheValueColumns)
{
    // There are 16 value columns, 0 to 15. Anything outside falls back to column 0 instead of to
    // the nearest end.
    EXPECT_EQ(0, PriorityItemOf(-1)) << "no selection";
    EXPECT_EQ(15, PriorityItemOf(15));
    EXPECT_EQ(0, PriorityItemOf(16));
    EXPECT_EQ(4, PriorityItemOf(4));
}

struct FixCase {
    const char* id;
    // The lambdas of the table capture nothing and therefore convert to this plain function
    // pointer.
    void (*edit)(Scenario*);
    ExitFix fix;
};

TEST_F(ScenarioEditingTest, TheFixQuestionsComeInTheirOrder)
{
    const FixCase cases[] = {
        {"no exit rule", [](Scenario* s) {}, ExitFix::NoExitRule},
        {"take signal unset", [](Scenario* s) { s->takeProfitSignalExit = 1; s->takeProfitSignalGroup = -1; },
         ExitFix::TakeSignalUnset},
        {"loss signal unset", [](Scenario* s) { s->lossCutSignalExit = 1; s->lossCutSignalGroup = -1; },
         ExitFix::LossSignalUnset},
        {"open after 0 days", [](Scenario* s) { s->exitAtOpen = 1; s->openDays = 0; }, ExitFix::OpenDaysBelowOne},
        {"close on the entry day", [](Scenario* s) { s->exitAtClose = 1; s->closeDays = 0; }, ExitFix::None},
        {"no entry group asks nothing", [](Scenario* s) { s->entryGroup = -1; }, ExitFix::None},
    };
    for (const FixCase& c : cases) {
        Scenario s = Base(2);
        // All six exit rules are off before the edit, so each case has just the rule that it turns
        // on. Group 2 need not exist, as FirstExitFix looks at the scenario alone.
        s.exitAtOpen = s.exitAtClose = s.stopLoss = s.takeProfit = s.takeProfitSignalExit = s.lossCutSignalExit = 0;
        c.edit(&s);
        EXPECT_EQ(c.fix, FirstExitFix(s)) << c.id;
        // A question text must exist exactly when there is something to fix.
        EXPECT_EQ(c.fix == ExitFix::None, ExitFixQuestion(c.fix) == nullptr) << c.id;
    }
}

TEST_F(ScenarioEditingTest, TheRobotQuestionGuardsOnlyALinkedRecord)
{
    Scenario live = Base(2);
    Scenario read = live;
    EXPECT_FALSE(NeedsRobotLinkQuestion(live, false, read));
    live.robotFlags = 1;
    read.robotFlags = 1;
    EXPECT_FALSE(NeedsRobotLinkQuestion(live, true, read)) << "unchanged";
    EXPECT_FALSE(NeedsRobotLinkQuestion(live, false, read)) << "the copy was unlinked already";
    // One changed field in a linked record is enough to raise the question.
    read.openDays += 1;
    EXPECT_TRUE(NeedsRobotLinkQuestion(live, true, read));
    // The copy is made equal again, so the cleared flag is the single difference that the last
    // check sees.
    read = live;
    read.robotFlags = 0;
    EXPECT_TRUE(NeedsRobotLinkQuestion(live, true, read));
}

TEST(ScenarioNameTest, ACutNameNeverEndsInsideADoubleByteCharacter)
{
    // 62 ASCII bytes, then one double-byte character: the cut at 63 bytes
    // would split it.
    std::string text(62, 'a');
    // The text now has 64 bytes. The 63 that fit beside the terminator would end with the lead
    // byte 0x82, so the whole character is dropped and 62 bytes remain.
    text += "\x82\xA0";   // あ
    char out[kScenarioNameBytes];
    CopyScenarioName(out, text.c_str());
    EXPECT_EQ(62u, strlen(out));
    // 31 double-byte characters take 62 bytes; a 32nd does not fit.
    std::string wide;
    for (int i = 0; i < 40; ++i) wide += "\x82\xA0";
    CopyScenarioName(out, wide.c_str());
    EXPECT_EQ(62u, strlen(out));
    CopyScenarioName(out, "short");
    EXPECT_STREQ("short", out);
    EXPECT_EQ(1u, Cp932CutLength("\x82", 5)) << "a lone lead byte at the end is one byte";
}

TEST(ScenarioNameTest, TheCurrentScenarioStaysWithinTheTable)
{
    // An index outside the table falls back to 0. The index is a global, so the test sets it to 0
    // again at its end.
    g_currentScenarioIndex = 99;
    EXPECT_EQ(0, CurrentScenarioIndex());
    g_currentScenarioIndex = 15;
    EXPECT_EQ(15, CurrentScenarioIndex());
    g_currentScenarioIndex = 0;
}

}  // namespace
