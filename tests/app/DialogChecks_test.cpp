// The checks behind the small dialogs and the indicator sheet: typed numbers
// read in 64 bits, texts cut to their fields at character boundaries, the
// rules of the window-size, tidy, font and data-source dialogs, the sheet's
// page table and remembered page, and the group move and copy with every
// holder of a group number following the moves.
#include "app/DialogChecks.h"

#include "analysis/GroupTestSupport.h"
#include "app/GroupMoveCopy.h"
#include "app/IndicatorSheetPages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

struct NumberCase {
    const char* text;
    int32_t min, max, expected;
};
TEST(DialogChecks, TypedNumbersAreClampedAfterAReadInSixtyFourBits)
{
    // In 32 bits -4294967000 would wrap to 296 and end at 200; read in 64 bits it stays negative
    // and gives 5. The long row of nines does not fit 64 bits either and still has to end at the
    // maximum. An empty text gives the minimum.
    const NumberCase cases[] = {
        {"3", 5, 200, 5},           {"250", 5, 200, 200},      {"500", 3, 300, 300},
        {"1", 3, 300, 3},           {"31", 3, 30, 30},         {"0", 0, 300, 0},
        {"4294967301", 5, 200, 200},  // 2^32 + 5 would wrap to 5 in 32 bits
        {"99999999999999999999999", 3, 5119, 5119},
        {"-4294967000", 5, 200, 5}, {"", 12, 32, 12},          {"1x", 12, 32, 12},
        {" 17 ", 12, 32, 17},       {"+20", 12, 32, 20},
    };
    for (const NumberCase& c : cases) EXPECT_EQ(c.expected, ClampDialogNumber(c.text, c.min, c.max)) << c.text;
}

// fieldBytes includes the terminating zero, kept does not: a field of 32 bytes has room for 31
// bytes of text.
struct CutCase {
    const char* name;
    std::string text;
    int fieldBytes;
    int kept;
};
TEST(DialogChecks, TextsAreCutToTheirFieldsAtACharacterBoundary)
{
    std::string kanji30;
    for (int i = 0; i < 30; ++i) kanji30 += "\x88\x9f";   // 30 double-byte characters, 60 bytes
    // With 31 bytes of room, fifteen two-byte characters fill 30 and the last byte stays unused,
    // while a single-byte letter in front makes it 1 + 30 = 31. The 88-byte field has room for 87,
    // which takes 43 characters, 86 bytes.
    const CutCase cases[] = {
        {"thirty kanji into the pattern name", kanji30, 32, 30},
        {"an odd room never splits a character", "a" + kanji30, 32, 31},
        {"a short text stays whole", "abc", 32, 3},
        {"the password's 24 bytes", std::string(40, 'p'), 24, 23},
        {"the ID's 88 bytes", kanji30 + kanji30, 88, 86},
        {"a lone lead byte at the end is a byte of its own", "ab\x88", 32, 3},
    };
    for (const CutCase& c : cases) {
        char field[100];
        // Filled with a non-zero letter, so that the zero found at kept must have been written by
        // the cut.
        memset(field, 'Z', sizeof field);
        EXPECT_EQ(c.kept, CutTextToField(c.text.c_str(), field, c.fieldBytes)) << c.name;
        EXPECT_EQ(0, field[c.kept]) << c.name;
        EXPECT_EQ(0, memcmp(field, c.text.data(), static_cast<size_t>(c.kept))) << c.name;
    }
}

// The result names the refused value: 0 for none, 1 for the width, 2 for the height. Only that one
// is raised to 64, so 0 by 0 comes back as 64 by 0, with the height not yet corrected.
TEST(DialogChecks, WindowSizeRefusesBelowSixtyFourWidthFirst)
{
    struct Case {
        int32_t width, height;
        int refused;
        int32_t widthAfter, heightAfter;
    } cases[] = {{64, 64, 0, 64, 64}, {63, 500, 1, 64, 500}, {500, 10, 2, 500, 64}, {0, 0, 1, 64, 0}, {1920, 1080, 0, 1920, 1080}};
    for (Case c : cases) {
        EXPECT_EQ(c.refused, RefuseScreenSize(&c.width, &c.height));
        EXPECT_EQ(c.widthAfter, c.width);
        EXPECT_EQ(c.heightAfter, c.height);
    }
}

TEST(DialogChecks, TidyProposesATenthFromElevenLines)
{
    // The tenth is rounded down, 25 giving 2, and the proposal stays at 1 even for no lines at
    // all.
    const int32_t counts[][2] = {{0, 1}, {5, 1}, {10, 1}, {11, 1}, {25, 2}, {10000, 1000}};
    for (const auto& c : counts) EXPECT_EQ(c[1], ProposedTidyCount(c[0])) << c[0];
}

TEST(DialogChecks, FontSizesCountAsChangedWhenAnyOfTheThreeDiffers)
{
    const int32_t remembered[3] = {12, 12, 0};
    const int32_t spacingOnly[3] = {12, 12, 4};
    EXPECT_TRUE(FontSizesChanged(remembered, spacingOnly));
    EXPECT_FALSE(FontSizesChanged(remembered, remembered));
    EXPECT_EQ(12, kFontSizeRanges[0].min);
    EXPECT_EQ(0, kFontSizeRanges[2].min);
}

TEST(DialogChecks, DataSourceOkRule)
{
    // Real-time asks for the broker entries even with source 0, and source 2 asks for them without
    // real-time. Source 1 needs an ID and a password instead: 87 and 23 are the longest that leave
    // room for the terminator in fields of 88 and 24 bytes, so 24 is refused.
    struct Case {
        const char* name;
        DataSourceInput input;
        bool ok;
    } cases[] = {
        {"source 0 alone", {0, false, 0, 0, 0, 0}, true},
        {"real-time without broker logins", {0, true, 0, 0, 0, 0}, false},
        {"real-time with both broker edits", {0, true, 0, 0, 3, 3}, true},
        {"broker source without its password", {2, false, 0, 0, 3, 0}, false},
        {"second service filled", {1, false, 87, 23, 0, 0}, true},
        {"second service without an ID", {1, false, 0, 5, 0, 0}, false},
        {"second service with a long password", {1, false, 5, 24, 0, 0}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.ok, DataSourceOkEnabled(c.input)) << c.name;
}

TEST(DialogChecks, TheSheetOpensOnTheRememberedPageOrTheFirst)
{
    // Pages run from 0 to 14; 15 is the first number past them, and numbers outside fall back to
    // page 0.
    const int32_t cases[][2] = {{0, 0}, {7, 7}, {14, 14}, {15, 0}, {-1, 0}, {0x5A5A, 0}};
    for (const auto& c : cases) EXPECT_EQ(c[1], ParameterSheetStartPage(c[0])) << c[0];
}

// ------------------------------------------------------------ the sheet's pages

TEST(IndicatorSheetPages, ControlIdsFollowTheRules)
{
    // The edit id is 10000, plus 100 times the period, plus the row's base, plus k. The base is 12
    // on pages 0, 2, 4 and 14, 11 on pages 5, 8 and 13, and 42 for the second row of page 4:
    // period 2 and k 1 there give 10000 + 200 + 42 + 1 = 10243. The up-down control lies 10 above
    // its edit.
    struct Case {
        int page, period, k;
        bool second;
        int edit;
    } cases[] = {{0, 0, 0, false, 10012}, {2, 1, 2, false, 10114}, {14, 2, 5, false, 10217},
                 {4, 0, 0, false, 10012}, {4, 2, 1, true, 10243},  {5, 0, 0, false, 10011},
                 {8, 1, 1, false, 10112}, {13, 2, 0, false, 10211}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.edit, ParameterEditId(c.page, c.period, c.k, c.second)) << c.page;
        EXPECT_EQ(c.edit + 10, ParameterUpDownId(c.page, c.period, c.k, c.second)) << c.page;
    }
}

TEST(IndicatorSheetPages, EveryComparedEntryIsOnExactlyOnePageWithItsRange)
{
    std::set<int> seen;
    // The insert reports false for an entry already seen, so an entry on two pages fails here. A
    // row with a count of 0 adds nothing.
    for (const ParameterPage& page : kParameterPages)
        for (const ParameterPageRow& row : {page.row, page.secondRow})
            for (int k = 0; k < row.count; ++k) EXPECT_TRUE(seen.insert(row.firstEntry + k).second) << row.firstEntry + k;
    // The other half of the rule: entries 0 to 44 must all have been found, but for
    // kParamUnused36, which belongs on no page.
    for (int entry = 0; entry <= 44; ++entry) EXPECT_EQ(entry != kParamUnused36, seen.count(entry) == 1) << entry;
    EXPECT_EQ(0, kParameterPages[4].secondRow.min);
    EXPECT_EQ(300, kParameterPages[4].secondRow.max);
    EXPECT_EQ(5119, kParameterPages[14].row.max);
    EXPECT_EQ(30, kParameterPages[5].row.max);
    EXPECT_EQ(-1, kParameterPages[14].colorCells[0]) << "the price-range page has no colour";
}

TEST(IndicatorSheetPages, OnlyTheComparedEntriesCountAsAChange)
{
    IndicatorParams before[3] = {}, after[3] = {};
    EXPECT_FALSE(IndicatorPeriodsDiffer(before, after));
    // This change and the next stay in place for the last check, which therefore turns on entry 44
    // alone.
    after[2].entries[kParamUnused36] = 9;
    after[1].entries[45] = 9;
    EXPECT_FALSE(IndicatorPeriodsDiffer(before, after));
    after[1].entries[44] = 9;
    EXPECT_TRUE(IndicatorPeriodsDiffer(before, after));
}

// ------------------------------------------------------------ group move and copy

class GroupMoveCopyTest : public GroupTest {
protected:
    void SetUp() override
    {
        GroupTest::SetUp();
        savedSettings_ = g_settings;
        ResetGroupOrigins(&origins_);
        AddStock("1301", 1);
        AddStock("7203", 1);
    }
    void TearDown() override
    {
        g_settings = savedSettings_;
        // A hook left in place could be called by the commits of later tests.
        SetGroupRenumberHook(nullptr);
        GroupTest::TearDown();
    }
    // Replaces the member list alone. The membership bits of the stocks are not touched, so a test
    // that needs them calls SyncMembershipBits or commits.
    void SetMembers(GroupTable* table, int g, std::initializer_list<const char*> codes)
    {
        StockGroup& group = table->groups[g];
        group.memberCount = 0;
        for (const char* code : codes) group.members[group.memberCount++] = Code(code);
    }
    GroupOrigins origins_;
    SettingsImage savedSettings_;
};

TEST_F(GroupMoveCopyTest, TheFirstGroupCannotMoveUpNorTheLastDown)
{
    struct Case {
        // The result is the group's new number, or -1 when the move is refused: past either end of
        // groups 0 to 123, or, as for group 60, by a step of two.
        int g, step, result;
    } cases[] = {{0, -1, -1}, {123, 1, -1}, {0, 1, 1}, {123, -1, 122}, {60, 2, -1}};
    for (const Case& c : cases) EXPECT_EQ(c.result, MoveGroupUpDown(g_groupEditCopy, &origins_, c.g, c.step)) << c.g;
    const GroupMoveCopyEnabling first = MoveCopyEnabling(g_groupEditCopy, false, 0, -1);
    const GroupMoveCopyEnabling last = MoveCopyEnabling(g_groupEditCopy, false, 123, -1);
    EXPECT_FALSE(first.up);
    EXPECT_TRUE(first.down);
    EXPECT_TRUE(last.up);
    EXPECT_FALSE(last.down);
}

TEST_F(GroupMoveCopyTest, MembersNeverGoOntoAnAutomaticGroupConditionsDo)
{
    const int manual = kFirstUserGroup, automatic = kFirstRankingGroup;
    ASSERT_NE(0, g_groupEditCopy->groups[automatic].automatic);
    ASSERT_EQ(0, g_groupEditCopy->groups[manual].automatic);
    const GroupMoveCopyEnabling onto = MoveCopyEnabling(g_groupEditCopy, true, manual, automatic);
    EXPECT_TRUE(onto.copyConditions);
    EXPECT_FALSE(onto.copyMembers);
    EXPECT_FALSE(MoveCopyEnabling(g_groupEditCopy, true, manual, manual).copyConditions) << "the same group";
    // This has to come before the conditions are copied, because that copy makes the destination
    // manual and would remove the reason for the refusal.
    EXPECT_FALSE(CopyGroupMembers(g_groupEditCopy, manual, automatic));
    const std::string name = g_groupEditCopy->groups[automatic].name;
    EXPECT_TRUE(CopyGroupConditions(g_groupEditCopy, manual, automatic));
    EXPECT_EQ(name, g_groupEditCopy->groups[automatic].name) << "the destination keeps its name";
    // The destination takes over the source's manual state along with the conditions, so a ranking
    // group stops being automatic.
    EXPECT_EQ(0, g_groupEditCopy->groups[automatic].automatic);

    SetMembers(g_groupEditCopy, manual, {"1301", "7203"});
    g_groupEditCopy->groups[manual].sortOrder = 1;
    EXPECT_TRUE(CopyGroupMembers(g_groupEditCopy, manual, manual + 1));
    EXPECT_EQ(2, g_groupEditCopy->groups[manual + 1].memberCount);
    EXPECT_EQ(1, g_groupEditCopy->groups[manual + 1].sortOrder);
}

TEST_F(GroupMoveCopyTest, TheTopChartsGroupChoiceOfTheSpreadsheetLinkStays)
{
    // 65535 is no group number, so the commit's renumbering has to pass it over, although groups 0
    // and 1 have changed places.
    g_settings.rssGroupChoice = 65535;
    ASSERT_EQ(1, MoveGroupUpDown(g_groupEditCopy, &origins_, 0, 1));
    CommitGroupEdits(g_groupEditCopy, origins_);
    EXPECT_EQ(65535, g_settings.rssGroupChoice);
}

TEST_F(GroupMoveCopyTest, DescriptionsSayWhetherTheGroupExtracts)
{
    char text[200];
    SetMembers(g_groupEditCopy, kFirstUserGroup, {"1301"});
    DescribeGroupForMoveCopy(g_groupEditCopy->groups[kFirstUserGroup], text, sizeof text);
    EXPECT_NE(nullptr, strstr(text, "\r")) << text;
    EXPECT_NE(nullptr, strstr(text, "1")) << text;
}

// Group 30 moves up to 29: the bits, the other groups' operands, the screen
// patterns' slots and a hooked holder all follow it; copied members get
// their bits.
TEST_F(GroupMoveCopyTest, AfterTheCommitEveryGroupNumberFollowsItsGroup)
{
    SetMembers(g_groupTable, 30, {"1301"});
    SyncMembershipBits(30);
    // Copied only after the member is in the live table, or the edit copy would lack it and the
    // commit would have no stock to carry to group 29.
    memcpy(g_groupEditCopy, g_groupTable, sizeof(GroupTable));
    StockGroup& holder = g_groupEditCopy->groups[kFirstUserGroup];
    holder.conditionCount = 2;
    // An operand for a group is kOperandFirstGroup plus its number. The move swaps 30 and 29, so
    // both conditions have to change, each to the other's number.
    holder.conditions[0] = Condition(kOperandFirstGroup + 30, kCompareMember);
    holder.conditions[1] = Condition(kOperandFirstGroup + 29, kCompareNotMember);
    g_settings.screenPatterns[2].slots[1].group = 30;
    g_settings.screenPatterns[3].slots[0].group = 29;
    g_settings.rssGroupChoice = 30;
    // Static because the hook is a lambda without captures and could not reach an ordinary local
    // variable; the separate assignment makes a repeated run start at 30 again.
    static int s_hookedGroup;
    s_hookedGroup = 30;
    SetGroupRenumberHook([](const GroupRenumbering& r) { s_hookedGroup = RenumberGroup(s_hookedGroup, r); });

    ASSERT_EQ(29, MoveGroupUpDown(g_groupEditCopy, &origins_, 30, -1));
    // No bit is set by hand for this copy; the one checked below must come from the commit.
    SetMembers(g_groupEditCopy, kFirstUserGroup + 1, {"7203"});   // a member copy
    CommitGroupEdits(g_groupEditCopy, origins_);

    const int stock1301 = FindStockIndex(Code("1301")), stock7203 = FindStockIndex(Code("7203"));
    EXPECT_TRUE(HasMembershipBit(stock1301, 29));
    // Number 30 now belongs to the former group 29, which does not hold this stock; a bit left
    // over would make it a member there.
    EXPECT_FALSE(HasMembershipBit(stock1301, 30));
    EXPECT_TRUE(HasMembershipBit(stock7203, kFirstUserGroup + 1));
    EXPECT_EQ(kOperandFirstGroup + 29, g_groupTable->groups[kFirstUserGroup].conditions[0].left);
    EXPECT_EQ(kOperandFirstGroup + 30, g_groupTable->groups[kFirstUserGroup].conditions[1].left);
    EXPECT_EQ(29, g_settings.screenPatterns[2].slots[1].group);
    EXPECT_EQ(30, g_settings.screenPatterns[3].slots[0].group);
    EXPECT_EQ(29, g_settings.rssGroupChoice) << "the spreadsheet link's watched group";
    EXPECT_EQ(29, s_hookedGroup);
}

}  // namespace
