// The restore of a result sheet's scenario and signal groups: which parts
// a sheet holds, the duplicate refusal, names and colours kept, lists
// copied (unknown codes dropped, membership bits following) and the
// conditions pointed at them, also in the groups 100..123, and the
// confirmation text.
#include "simulator/ScenarioRestore.h"

#include "stockdb/DailyPriceFixture.h"

#include "analysis/Groups.h"
#include "analysis/OperandValues.h"
#include "simulator/ScenarioRestoreTexts.h"
#include "simulator/Scenarios.h"
#include "stockdb/SettingsImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A code outside the five stocks that SetUp puts into the stock table, so a list holding it shows
// what the restore does with a code it cannot find.
constexpr PackedStockCode kUnknownCode = PackCode('9', '9', '9', '9');

// Copies just the counted members, in stored order, so leftovers in the slots past the count
// cannot affect a comparison while a changed order does.
std::vector<PackedStockCode> Members(const StockGroup& group)
{
    return std::vector<PackedStockCode>(group.members, group.members + GroupMemberCount(group));
}

class ScenarioRestoreTest : public DailyPriceTest {
protected:
    void SetUp() override
    {
        DailyPriceTest::SetUp();
        // A failed ASSERT here ends SetUp and the test body is skipped. The tables have to exist
        // before the naming loop below writes into them.
        ASSERT_TRUE(AllocateGroupTables());
        BuildDefaultScenarioTable(&g_scenarioTable);
        // Starts at 0 so that a test can see the restore raise it to 1.
        g_settings.scenarioStale = 0;
        FillStockTable({"1301", "6758", "7203", "8306", "9984"}, 20);
        // Every group gets its own name and colour, for instance "group 27" and 0x100 + 27 =
        // 0x11B, so a test can tell a kept value from an overwritten one and from a neighbour's.
        for (int g = 0; g < kGroupCount; ++g) {
            snprintf(g_groupTable->groups[g].name, kGroupNameBytes, "group %d", g);
            g_groupTable->groups[g].color = 0x100 + static_cast<uint32_t>(g);
        }
        // calloc zeroes the sheet, and FillSheet relies on it: the loss-cut block and the
        // take-profit excluded list are never filled, so their flags read as 0, meaning absent.
        sheet_.reset(static_cast<SimSheet*>(calloc(1, sizeof(SimSheet))));
        FillSheet();
        DefaultRestoreChoices(&choices_);
    }
    void TearDown() override
    {
        // The scenario table is a global that outlives the fixture. Without the rebuild a later
        // test would start with the "Tested" scenario in it.
        FreeGroupTables();
        BuildDefaultScenarioTable(&g_scenarioTable);
        DailyPriceTest::TearDown();
    }

    // Fills a list as if it were still extracted by a condition, here a close above 1e9.
    // Extracting such a list again would empty it, so the members survive only if the restore
    // copies them and switches the group to not automatic. The caller keeps the codes within the
    // capacity of members.
    static void SetList(StockGroup* list, const char* name, std::vector<PackedStockCode> codes)
    {
        snprintf(list->name, sizeof list->name, "%s", name);
        list->automatic = 1;   // a copy of the named group, conditions and all
        list->conditionCount = 1;
        list->conditions[0] = {kItemClose, kCompareGreater, kOperandConstant, 0, 1e9};
        list->memberCount = static_cast<int32_t>(codes.size());
        for (size_t k = 0; k < codes.size(); ++k) list->members[k] = codes[k];
    }
    // A buy scenario with a take-profit signal exit; its entry group holds
    // two belongs-to conditions (groups 50, 51) and one does-not-belong-to
    // (group 60).
    void FillSheet()
    {
        SimSheet& s = *sheet_;
        BuildDefaultScenario(&s.scenario, 0);
        snprintf(s.scenario.name, sizeof s.scenario.name, "Tested");
        s.scenario.valid = 1;
        // 19, 20 and the 5 below differ from the start targets 24 and 25, so finding 24 or 25
        // after a restore proves the number was replaced and not carried over from the sheet.
        s.scenario.entryGroup = 19;
        s.scenario.takeProfitSignalExit = 1;
        s.scenario.takeProfitSignalGroup = 20;
        s.scenario.lossCutSignalGroup = 77;     // exit off: a number from the file, never used
        s.scenario.entryMultiGroup = 5;
        StockGroup& entry = s.entryBlock.group;
        snprintf(entry.name, sizeof entry.name, "SheetEntry");
        entry.automatic = 1;
        entry.signalKind = kSignalShortBuy;
        entry.marketMask = 0xFFFF;
        entry.color = 0xABCDEF;
        entry.conditionCount = 3;
        // A group is named in a condition by its number added to kOperandFirstGroup. 50, 51 and 60
        // are the sheet's own numbers, and the restore has to repoint them at the groups that
        // receive the lists.
        entry.conditions[0] = {static_cast<int16_t>(kOperandFirstGroup + 50), kCompareMember, 0, 0, 0};
        entry.conditions[1] = {static_cast<int16_t>(kOperandFirstGroup + 51), kCompareMember, 0, 0, 0};
        entry.conditions[2] = {static_cast<int16_t>(kOperandFirstGroup + 60), kCompareNotMember, 0, 0, 0};
        // A presence flag rather than a number of members: 1 says that the block carries the list.
        s.entryBlock.memberListCount = 1;
        s.entryBlock.excludedListCount = 1;
        // The order is deliberately unsorted and the unknown code sits in the middle, so the copy
        // must close the gap. 6758 is also in the excluded list, which leaves 1301 and 7203 for
        // the entry group.
        SetList(&s.entryBlock.memberList, "Both", {Code("7203"), kUnknownCode, Code("1301"), Code("6758")});
        SetList(&s.entryBlock.excludedList, "Either", {Code("6758")});
        StockGroup& take = s.takeProfitBlock.group;
        snprintf(take.name, sizeof take.name, "SheetTake");
        take.automatic = 1;
        take.signalKind = kSignalBuyExit;
        take.marketMask = 0xFFFF;
        take.conditionCount = 1;
        take.conditions[0] = {static_cast<int16_t>(kOperandFirstGroup + 70), kCompareMember, 0, 0, 0};
        s.takeProfitBlock.memberListCount = 1;
        SetList(&s.takeProfitBlock.memberList, "TakeList", {Code("9984")});
    }
    // Joins the raw bytes of the three tables so that one comparison finds a change anywhere in
    // them. The settings are not included. A further table needs both its size in the sum and its
    // own offset.
    std::vector<uint8_t> Snapshot() const
    {
        std::vector<uint8_t> bytes(sizeof(GroupTable) + sizeof(ScenarioTable) + sizeof(StockTable));
        memcpy(bytes.data(), g_groupTable, sizeof(GroupTable));
        memcpy(bytes.data() + sizeof(GroupTable), &g_scenarioTable, sizeof(ScenarioTable));
        memcpy(bytes.data() + sizeof(GroupTable) + sizeof(ScenarioTable), g_stockTable, sizeof(StockTable));
        return bytes;
    }
    RestoreOutcome Restore() { return ApplyScenarioRestore(*sheet_, choices_, &g_scenarioTable, g_groupTable); }
    bool Bit(const char* code, int g) { return HasMembershipBit(FindStockIndex(Code(code)), g); }

    // The memory comes from calloc, so the deleter has to be free and not delete. It stays null
    // until SetUp fills it.
    std::unique_ptr<SimSheet, decltype(&free)> sheet_{nullptr, &free};
    RestoreChoices choices_;
};

// The shared choices are read here as they start, which holds because the other tests change only
// their own copies. Start targets run 24 to 26 for the signal groups, then two per part for the
// lists: 27 + 2 * part + kind, so part 2, kind 1 gives 32.
TEST_F(ScenarioRestoreTest, StartChoicesAndTheirRanges)
{
    EXPECT_EQ(g_restoreChoices.scenario, 0);
    EXPECT_EQ(g_restoreChoices.signalTarget[kRestoreEntry], 24);
    EXPECT_EQ(g_restoreChoices.listTarget[kRestoreLossCut][kRestoreExcludedList], 32);
    RestoreChoices bad = choices_;
    bad.scenario = 16;
    bad.signalTarget[1] = 23;
    bad.listTarget[2][1] = 124;
    bad.listTarget[0][0] = -5000;
    // A value out of range goes back to the start value of its own slot, not to the nearest limit:
    // scenario 16 becomes 0 rather than 15, and 23 in the take-profit slot becomes 25 rather than
    // 24.
    ClampRestoreChoices(&bad);
    EXPECT_EQ(bad.scenario, 0);
    EXPECT_EQ(bad.signalTarget[1], 25);
    EXPECT_EQ(bad.listTarget[2][1], 32);
    EXPECT_EQ(bad.listTarget[0][0], 27);
}

TEST_F(ScenarioRestoreTest, PartsFollowTheExitsAndTheListFlags)
{
    RestoreParts parts = RestorePartsOf(*sheet_);
    EXPECT_TRUE(parts.signal[kRestoreEntry] && parts.signal[kRestoreTakeProfit]);
    // The sheet names group 77 for the loss cut, but the exit switch decides whether the part
    // exists, not the number.
    EXPECT_FALSE(parts.signal[kRestoreLossCut]);
    EXPECT_TRUE(parts.list[0][0] && parts.list[0][1] && parts.list[1][0]);
    EXPECT_FALSE(parts.list[1][1] || parts.list[2][0] || parts.list[2][1]);
    sheet_->entryBlock.excludedListCount = 7;   // only a flag of 1 holds a list
    EXPECT_FALSE(RestorePartsOf(*sheet_).list[0][1]);
}

TEST_F(ScenarioRestoreTest, WithoutSignalExitsOnlyTheScenarioAndTheEntryGroupAreRestored)
{
    // Turning the exit off hides the whole take-profit part. Its list goes too, although
    // memberListCount is still 1.
    sheet_->scenario.takeProfitSignalExit = 0;
    // Copies by value, taken before the restore; references would show the groups after it and the
    // comparisons would always succeed.
    const StockGroup take = g_groupTable->groups[25], list = g_groupTable->groups[29];
    ASSERT_EQ(Restore(), RestoreOutcome::Done);
    EXPECT_EQ(memcmp(&g_groupTable->groups[25], &take, sizeof take), 0);
    EXPECT_EQ(memcmp(&g_groupTable->groups[29], &list, sizeof list), 0);
    const Scenario& s = g_scenarioTable.scenarios[0];
    EXPECT_STREQ(s.name, "Tested");
    EXPECT_EQ(s.entryGroup, 24);
    EXPECT_EQ(s.takeProfitSignalGroup, -1);
    EXPECT_EQ(s.lossCutSignalGroup, -1) << "no number of the file is written";
    EXPECT_EQ(s.entryMultiGroup, -1);
    EXPECT_EQ(g_settings.scenarioStale, 1) << "the stocks' marks were replayed with the old scenario";
}

TEST_F(ScenarioRestoreTest, GroupsListsConditionsAndBits)
{
    const int before = FindStockIndex(Code("9984"));
    // Only the bit is set; 9984 is not added to the members of group 27. Clearing bits by walking
    // the old member list would therefore miss it.
    SetMembershipBit(before, 27);   // a member of the old group 27 that the list does not hold
    choices_.scenario = 3;
    ASSERT_EQ(Restore(), RestoreOutcome::Done);

    const StockGroup& entry = g_groupTable->groups[24];
    EXPECT_STREQ(entry.name, "SheetEntry");
    EXPECT_EQ(entry.color, 0xABCDEFu);
    // Both belongs-to conditions point at the one group of their intersection.
    EXPECT_EQ(entry.conditions[0].left, kOperandFirstGroup + 27);
    EXPECT_EQ(entry.conditions[1].left, kOperandFirstGroup + 27);
    EXPECT_EQ(entry.conditions[2].left, kOperandFirstGroup + 28);
    const StockGroup& both = g_groupTable->groups[27];
    EXPECT_STREQ(both.name, "Both");
    EXPECT_EQ(both.automatic, 0) << "a list is a set of members, not extracted again";
    // Four codes went in and three come out, with the unknown one dropped and the sheet's order
    // kept.
    EXPECT_EQ(Members(both), (std::vector<PackedStockCode>{Code("7203"), Code("1301"), Code("6758")}));
    EXPECT_TRUE(Bit("7203", 27) && Bit("1301", 27) && Bit("6758", 27));
    EXPECT_FALSE(Bit("9984", 27));
    EXPECT_EQ(Members(g_groupTable->groups[28]), (std::vector<PackedStockCode>{Code("6758")}));
    // The entry group extracted again: in the list, not in the excluded one.
    EXPECT_EQ(Members(entry), (std::vector<PackedStockCode>{Code("1301"), Code("7203")}));
    // The list holds 7203 before 1301, yet the entry group comes out as 1301, 7203: its members
    // are found by a new extraction and not copied from the list.
    EXPECT_TRUE(Bit("1301", 24) && Bit("7203", 24));
    EXPECT_FALSE(Bit("6758", 24));
    EXPECT_EQ(g_groupTable->groups[25].conditions[0].left, kOperandFirstGroup + 29);
    EXPECT_EQ(Members(g_groupTable->groups[25]), (std::vector<PackedStockCode>{Code("9984")}));
    EXPECT_STREQ(g_groupTable->groups[26].name, "group 26") << "the loss-cut exit is off";
    const Scenario& s = g_scenarioTable.scenarios[3];
    EXPECT_EQ(s.entryGroup, 24);
    EXPECT_EQ(s.takeProfitSignalGroup, 25);
}

TEST_F(ScenarioRestoreTest, NamesAndColoursKeptWhenNotRestored)
{
    choices_.restoreNames = false;
    choices_.restoreColours = false;
    ASSERT_EQ(Restore(), RestoreOutcome::Done);
    // The five groups this sheet writes to. Group 26 and the targets from 30 up belong to parts it
    // does not hold.
    for (int g : {24, 25, 27, 28, 29}) {
        EXPECT_EQ(std::string(g_groupTable->groups[g].name), "group " + std::to_string(g));
        EXPECT_EQ(g_groupTable->groups[g].color, 0x100u + static_cast<uint32_t>(g));
    }
    // The two switches cover names and colours alone; conditions, market mask, signal kind and
    // members still come from the sheet.
    EXPECT_EQ(g_groupTable->groups[24].conditionCount, 3);
    EXPECT_EQ(g_groupTable->groups[24].marketMask, 0xFFFF);
    EXPECT_EQ(g_groupTable->groups[24].signalKind, static_cast<uint32_t>(kSignalShortBuy));
    EXPECT_EQ(Members(g_groupTable->groups[29]), (std::vector<PackedStockCode>{Code("9984")}));
}

TEST_F(ScenarioRestoreTest, AListInAUserGroupBeyond99IsNamedAndEvaluated)
{
    choices_.listTarget[kRestoreEntry][kRestoreMemberList] = 110;
    choices_.listTarget[kRestoreEntry][kRestoreExcludedList] = 123;
    ASSERT_EQ(Restore(), RestoreOutcome::Done);
    const StockGroup& entry = g_groupTable->groups[24];
    // Group operands are negative and step by one per group: -89 and -76 lie 13 apart, as 110 and
    // 123 do.
    EXPECT_EQ(entry.conditions[0].left, -89);
    EXPECT_EQ(entry.conditions[2].left, -76);
    // The same members as with the lists in 27 and 28, so conditions on these higher groups are
    // evaluated and not just renumbered.
    EXPECT_EQ(Members(entry), (std::vector<PackedStockCode>{Code("1301"), Code("7203")}));
}

TEST_F(ScenarioRestoreTest, ARepeatedTargetIsRefusedAndNothingIsWritten)
{
    struct Case {
        const char* name;
        void (*choose)(RestoreChoices&);
        bool repeats;
    };
    // Each case changes the start choices until two targets meet, such as the take-profit list
    // moved from 29 to 28, where the entry's excluded list goes. In the last case 24 and 27 are
    // shared with the loss-cut group and the take-profit excluded list, which this sheet lacks, so
    // nothing would be written twice.
    const Case cases[] = {
        {"entry target as a list target", [](RestoreChoices& c) { c.signalTarget[0] = 27; }, true},
        {"two lists in one group", [](RestoreChoices& c) { c.listTarget[1][0] = 28; }, true},
        {"take-profit on the entry's group", [](RestoreChoices& c) { c.signalTarget[1] = 24; }, true},
        {"a hidden part may repeat", [](RestoreChoices& c) { c.signalTarget[2] = 24; c.listTarget[1][1] = 27; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestoreChoices choices;
        DefaultRestoreChoices(&choices);
        c.choose(choices);
        EXPECT_EQ(RestoreTargetsRepeat(choices, RestorePartsOf(*sheet_)), c.repeats);
        // An accepted choice stops here, since applying it would write to the tables that the
        // cases share.
        if (!c.repeats) continue;
        const std::vector<uint8_t> before = Snapshot();
        EXPECT_EQ(ApplyScenarioRestore(*sheet_, choices, &g_scenarioTable, g_groupTable), RestoreOutcome::Duplicate);
        EXPECT_TRUE(Snapshot() == before);
    }
}

TEST_F(ScenarioRestoreTest, TheConfirmationListsEveryOverwrite)
{
    char text[4096];
    ASSERT_TRUE(BuildRestoreConfirmation(*sheet_, choices_, RestorePartsOf(*sheet_), &g_scenarioTable, g_groupTable,
                                         text, sizeof text));
    char expected[4096];
    std::string lines;
    // Each format takes two names: first the one coming from the sheet, then the one it
    // overwrites.
    auto add = [&](const char* format, const char* a, const char* b) {
        snprintf(expected, sizeof expected, format, a, b);
        lines += expected;
    };
    // The old scenario name can be read from the table because building the text restores nothing.
    add(kTextRestoreScenarioLine, "Tested", g_scenarioTable.scenarios[0].name);
    add(kTextRestoreEntryLine, "SheetEntry", "group 24");
    add(kTextRestoreMemberListLine, "Both", "group 27");
    add(kTextRestoreExcludedListLine, "Either", "group 28");
    add(kTextRestoreTakeProfitLine, "SheetTake", "group 25");
    add(kTextRestoreMemberListLine, "TakeList", "group 29");
    lines += kTextRestoreQuestionEnd;
    EXPECT_EQ(std::string(text), lines);
    // 40 bytes cannot hold the text, and the builder reports failure instead of passing off a
    // shortened list of overwrites as complete.
    EXPECT_FALSE(BuildRestoreConfirmation(*sheet_, choices_, RestorePartsOf(*sheet_), &g_scenarioTable, g_groupTable,
                                          text, 40));
}

}  // namespace
