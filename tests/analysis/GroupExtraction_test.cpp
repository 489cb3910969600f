// Automatic extraction and the order of the groups: the sort with ties and
// unknown members (and its agreement with a stable selection sort), the
// sorted insert, rankings, the re-extraction of all groups with signal
// groups first and with a cancel, the update of one stock with what the
// lists are told, the purge of unknown codes, full groups, the list lines,
// and the date and file tests of the back-tester. After every change the
// membership bits must say what the member lists say.
#include "analysis/GroupExtraction.h"

#include "GroupTestSupport.h"

#include "analysis/ExtractConditionText.h"
#include "analysis/GroupSignals.h"
#include "analysis/GroupStockUpdates.h"
#include "analysis/MonitorConditions.h"
#include "analysis/SignalFile.h"
#include "analysis/TrendLineTable.h"
#include "platform/ProgressWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kChange = Item(0, kItemCloseChange);
constexpr int kClose = Item(0, kItemClose);
constexpr int kManual = 30;
constexpr int kAutomatic = 40;

// The hooks are plain functions without a pointer to the fixture, so what they report is collected
// in a static list. It outlives a single test and is emptied in the set-up.
class ExtractionTest : public GroupTest {
protected:
    void SetUp() override
    {
        GroupTest::SetUp();
        // Changes: 1301 +5, 2001 -1, 3001 +5, 5001 0, 7203 +2; closes 100 x the first digit.
        const struct {
            const char* code;
            double change;
        } stocks[] = {{"1301", 5}, {"2001", -1}, {"3001", 5}, {"5001", 0}, {"7203", 2}};
        for (const auto& stock : stocks) {
            AddStock(stock.code, 1);
            SetValue(stock.code, kChange, stock.change);
            // The close comes from the first digit of the code: 1301 gets 100 and 7203 gets 700.
            // Tests with a close condition choose their limits between these values.
            SetValue(stock.code, kClose, 100.0 * (stock.code[0] - '0'));
        }
        SetGroupListHooks({Placed, Removed, Changed});
        s_events.clear();
    }

    // An order of 0 sorts ascending and 1 descending. Only the member list is changed and sorted;
    // a test that checks the bits has to call SyncMembershipBits afterwards.
    void SortBy(int g, uint16_t key, uint16_t order, std::initializer_list<const char*> members)
    {
        SetMembers(g, members);
        Group(g).sortKey = key;
        Group(g).sortOrder = order;
        SortGroup(g_groupTable, g);
    }

    // A from of -1 means that the stock was not a member before. The target is its index in the
    // finished list, after it has left its old place.
    static void Placed(int g, int from, int to, PackedStockCode code)
    {
        s_events.push_back("placed " + std::to_string(g) + " " + StockCodeToText(code) + " " + std::to_string(from) +
                           ">" + std::to_string(to));
    }
    static void Removed(int g, int from, PackedStockCode code)
    {
        s_events.push_back("removed " + std::to_string(g) + " " + StockCodeToText(code) + " " + std::to_string(from));
    }
    static void Changed(int g) { s_events.push_back("changed " + std::to_string(g)); }
    static std::vector<std::string> s_events;
};

std::vector<std::string> ExtractionTest::s_events;

TEST_F(ExtractionTest, SortKeepsTiesInOrderAndAnUnknownMemberSortsAsZero)
{
    // The values are 5, -1, 5, 0, 0 and 2. 9999 is unknown and counts as 0, so it ties with 5001
    // and stays in front of it because it came first.
    SortBy(kManual, kChange, 0, {"1301", "2001", "3001", "9999", "5001", "7203"});
    EXPECT_EQ(Members(kManual), "2001 9999 5001 7203 1301 3001");
    // Ties keep their order in this direction too: 1301 stays before 3001. The descending list is
    // therefore not the ascending one read backwards, and sorting up and then reversing would fail
    // here.
    SortBy(kManual, kChange, 1, {"1301", "2001", "3001", "9999", "5001", "7203"});
    EXPECT_EQ(Members(kManual), "1301 3001 7203 9999 5001 2001");
    SortBy(kManual, kSortByCode, 1, {"3001", "1301", "7203"});
    EXPECT_EQ(Members(kManual), "7203 3001 1301");
    SortBy(kManual, kSortByCode, 0, {"3001", "1301", "7203"});
    EXPECT_EQ(Members(kManual), "1301 3001 7203");
}

// The order of a stable selection sort: repeatedly the first smallest (or
// largest) of the entries not yet taken.
std::vector<PackedStockCode> SelectionSorted(const std::vector<PackedStockCode>& codes,
                                             const std::vector<double>& values, bool descending)
{
    std::vector<bool> taken(codes.size());
    std::vector<PackedStockCode> sorted;
    for (size_t round = 0; round < codes.size(); ++round) {
        int best = -1;
        for (size_t i = 0; i < codes.size(); ++i) {
            if (taken[i]) continue;
            // The comparison is strict, so a later equal value does not displace an earlier one.
            // This is what makes the reference order stable. With the values 2, 0, 0 the first
            // round takes index 1 and the second index 2.
            if (best < 0 || (descending ? values[i] > values[best] : values[i] < values[best])) best = static_cast<int>(i);
        }
        taken[best] = true;
        sorted.push_back(codes[best]);
    }
    return sorted;
}

TEST_F(ExtractionTest, TheSortGivesTheOrderOfAStableSelectionSort)
{
    // The seed is fixed, so the generator yields the same numbers in each run and a failure can be
    // repeated.
    std::mt19937 random(7);
    std::vector<PackedStockCode> codes;
    std::vector<double> values;
    for (int i = 0; i < 300; ++i) {
        char code[5];
        snprintf(code, sizeof code, "%04d", 8000 + i);
        AddStock(code, 1);
        // Only the seven values from -3 to 3 occur among 300 stocks, which forces many ties. The
        // remainder is unsigned, so it is converted before 3 is subtracted; otherwise it would
        // wrap around below zero.
        values.push_back(static_cast<double>(random() % 7) - 3.0);
        SetValue(code, kChange, values.back());
    }
    // Members in a shuffled order; values follow their members.
    std::vector<int> order(values.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::shuffle(order.begin(), order.end(), random);
    std::vector<double> memberValues;
    for (uint16_t descending : {0, 1}) {
        Group(kManual).memberCount = 0;
        codes.clear();
        memberValues.clear();
        for (int i : order) {
            // The fixture's five stocks occupy the first records and the codes from 8000 follow
            // them, so stock i is at 5 + i. A further stock in the set-up would shift this.
            codes.push_back(g_stockTable->records[5 + i].info.code);
            memberValues.push_back(values[i]);
            Group(kManual).members[Group(kManual).memberCount++] = codes.back();
        }
        Group(kManual).sortKey = kChange;
        Group(kManual).sortOrder = descending;
        SortGroup(g_groupTable, kManual);
        // Codes and values are handed over in the same shuffled order as the members, since a
        // stable result depends on the order before the sort.
        const std::vector<PackedStockCode> expected = SelectionSorted(codes, memberValues, descending != 0);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), Group(kManual).members)) << "descending " << descending;
    }
}

TEST_F(ExtractionTest, AnInsertGoesAfterTheMembersOfEqualValue)
{
    SortBy(kManual, kChange, 1, {"1301", "7203", "2001"});
    // The list holds the changes 5, 2 and -1 in descending order. 3001 with 5 goes behind its
    // equal to index 1, and 5001 with 0 then goes between 2 and -1 to index 3. The group has to be
    // sorted already for such an insert to find its place.
    EXPECT_EQ(InsertStockSorted(g_groupTable, kManual, Code("3001")), 1) << "after 1301's equal +5";
    EXPECT_EQ(InsertStockSorted(g_groupTable, kManual, Code("5001")), 3);
    EXPECT_EQ(Members(kManual), "1301 3001 7203 5001 2001");
    SortBy(kManual, kChange, 0, {"2001", "5001"});
    EXPECT_EQ(InsertStockSorted(g_groupTable, kManual, Code("9999")), 2) << "unknown: 0, after 5001's 0";
}

TEST_F(ExtractionTest, RankingsListTheLargestChangeFirstOrTheLargestFall)
{
    ReextractGroup(g_groupTable, 9);    // change, descending
    ReextractGroup(g_groupTable, 10);   // change, ascending
    EXPECT_EQ(Members(9), "1301 3001 7203 5001 2001");
    // 1301 and 3001 both have +5 and keep their order in either ranking, so this list is not the
    // mirror image of the one above.
    EXPECT_EQ(Members(10), "2001 5001 7203 1301 3001");
    EXPECT_TRUE(MembershipAgrees());

    // On the edit copy the preview moves no bit.
    memcpy(g_groupEditCopy, g_groupTable, sizeof(GroupTable));
    // The group is emptied in the copy, so the five members below can only come from the
    // extraction.
    g_groupEditCopy->groups[11].memberCount = 0;
    ReextractGroup(g_groupEditCopy, 11);
    EXPECT_EQ(Members(g_groupEditCopy->groups[11]), "1301 2001 3001 5001 7203");
    EXPECT_TRUE(MembershipAgrees());
    // The live group 11 was never extracted, so a bit set for it could only have come from the
    // preview.
    EXPECT_FALSE(HasMembershipBit(0, 11));
}

TEST_F(ExtractionTest, AllGroupsAreExtractedSignalGroupsFirstAndManualBitsStay)
{
    SetConditions(kAutomatic, 0xFFFF, {Condition(kOperandFirstSignalKind, 0)});   // short-term buy signal
    // The closes above 250 are 300, 500 and 700, which gives the three expected stocks. Group 60
    // has a higher number than group 40, which depends on it: going by number alone would read its
    // signal while it is still empty.
    SetConditions(60, 0xFFFF, {Condition(kClose, kCompareGreater, kOperandConstant, 250)});
    Group(60).signalKind = 1;
    SetMembers(kManual, {"2001", "9999"});
    SyncMembershipBits(kManual);
    // A run that reaches its end clears this flag, and the last check relies on it being set here.
    g_settings.recalculationNeeded = 1;

    ReextractAllGroups();
    EXPECT_EQ(Members(60), "3001 5001 7203");
    EXPECT_EQ(Members(kAutomatic), "3001 5001 7203") << "the signal group was extracted before it";
    EXPECT_EQ(Members(0), "1301 2001 3001 5001 7203");
    EXPECT_EQ(Members(kManual), "2001 9999");
    EXPECT_TRUE(MembershipAgrees());
    EXPECT_EQ(g_settings.recalculationNeeded, 0);
}

TEST_F(ExtractionTest, ACancelledExtractionKeepsMembersAndBitsInStep)
{
    // Only one of the five stocks is a member, so a group that was extracted after all would be
    // noticed by its longer list.
    SetMembers(0, {"1301"});   // old members, as a run long ago left them
    SyncMembershipBits(0);
    SetMembers(kManual, {"7203"});
    SyncMembershipBits(kManual);
    g_settings.recalculationNeeded = 1;

    OpenProgressWindow(nullptr, true, 0, 2);
    // The button is pressed before the run starts, so the run finds the cancel at its first check.
    OnProgressButton(kProgressCancelButton);
    ReextractAllGroups();
    CloseProgressWindow();
    EXPECT_EQ(Members(0), "1301") << "a group the run did not reach keeps its members";
    EXPECT_TRUE(MembershipAgrees());
    // The recalculation is still owed after a cancel, so the flag has to survive for a later run
    // to make up for it.
    EXPECT_EQ(g_settings.recalculationNeeded, 1);

    // The flag of a closed window stops nothing.
    ASSERT_TRUE(IsProgressCancelled());
    ReextractAllGroups();
    EXPECT_EQ(Members(0), "1301 2001 3001 5001 7203");
    EXPECT_TRUE(MembershipAgrees());
    EXPECT_EQ(g_settings.recalculationNeeded, 0);
    // The cancel state belongs to the process and not to the fixture, so it is reset before
    // another test can meet it.
    ResetProgressState();
}

TEST_F(ExtractionTest, UpdatingOneStockMovesItWhereItBelongsAndTellsTheLists)
{
    ReextractGroup(g_groupTable, 9);   // 1301 3001 7203 5001 2001
    SetConditions(kAutomatic, 0xFFFF, {Condition(kChange, kCompareGreater, kOperandConstant, 0)});
    ReextractGroup(g_groupTable, kAutomatic);   // 1301 3001 7203
    SortBy(kManual, kChange, 0, {"2001", "5001", "7203"});
    SyncMembershipBits(kManual);
    // The extractions and sorts above may have reported as well, and only the update's own events
    // are of interest.
    s_events.clear();

    // With 3 the stock passes 7203 and 5001 in the descending group 9, from index 4 to 2. In the
    // ascending group 30 it goes from 0 to 2. Group 40 takes it in because 3 is above 0.
    SetValue("2001", kChange, 3);   // from the fall to the second place
    UpdateStockInGroups(Code("2001"));
    EXPECT_EQ(Members(9), "1301 3001 2001 7203 5001");
    EXPECT_EQ(Members(kAutomatic), "1301 2001 3001 7203") << "sorted by code, inserted in its place";
    EXPECT_EQ(Members(kManual), "5001 7203 2001");
    EXPECT_TRUE(MembershipAgrees());
    // Group 10 was not extracted in this test and is empty, so the stock enters it at index 0. The
    // search accepts any order and further events, since other groups may report the same update.
    const std::vector<std::string> expected = {"placed 30 2001 0>2", "placed 9 2001 4>2", "placed 10 2001 -1>0",
                                               "placed 40 2001 -1>1"};
    for (const std::string& event : expected)
        EXPECT_NE(std::find(s_events.begin(), s_events.end(), event), s_events.end()) << event;

    // With -2 the stock no longer meets the condition of group 40 and has to leave it, from index
    // 0. A move within the group would not be enough.
    SetValue("1301", kChange, -2);
    s_events.clear();
    UpdateStockInGroups(Code("1301"));
    EXPECT_EQ(Members(kAutomatic), "2001 3001 7203");
    EXPECT_NE(std::find(s_events.begin(), s_events.end(), "removed 40 1301 0"), s_events.end());
    EXPECT_TRUE(MembershipAgrees());
    UpdateStockInGroups(Code("9999"));   // unknown: nothing happens
    EXPECT_TRUE(MembershipAgrees());
}

TEST_F(ExtractionTest, ThePurgeRemovesEveryUnknownCode)
{
    // Unknown codes stand at the front and between known ones, so a removal that skipped the entry
    // after a deleted one would be seen. The next group holds nothing else and has to end up
    // empty.
    SetMembers(kManual, {"8888", "1301", "9999", "7203"});
    SetMembers(kManual + 1, {"9999"});
    // Only the closes 500 and 700 are above 400, so the automatic group shows that the extraction
    // followed the purge.
    SetConditions(kAutomatic, 0xFFFF, {Condition(kClose, kCompareGreater, kOperandConstant, 400)});
    PurgeUnknownStocksAndReextract();
    EXPECT_EQ(Members(kManual), "1301 7203");
    EXPECT_EQ(Members(kManual + 1), "");
    EXPECT_EQ(Members(kAutomatic), "5001 7203");
    EXPECT_TRUE(MembershipAgrees());
}

TEST_F(ExtractionTest, AFullGroupTakesNoFurtherStock)
{
    StockGroup& group = Group(kManual);
    group.memberCount = kMaxGroupMembers;
    for (int m = 0; m < kMaxGroupMembers; ++m) group.members[m] = 0x5A000000u + static_cast<uint32_t>(m);   // unknown
    // The one known member is put at the very end, so the move tested below has to shift the whole
    // list.
    group.members[kMaxGroupMembers - 1] = Code("1301");
    SyncMembershipBits(kManual);
    EXPECT_FALSE(AddStockToGroup(Code("2001"), kManual));
    EXPECT_EQ(InsertStockSorted(g_groupTable, kManual, Code("2001")), -1);
    // The stock gives up its own place before it takes the new one, so a full group has room for a
    // move though not for an insert.
    EXPECT_EQ(PlaceStockInGroup(Code("1301"), kManual), 0) << "a member can still move";
    EXPECT_EQ(group.memberCount, kMaxGroupMembers);

    // An automatic group loaded full of codes the table does not know.
    SetConditions(kAutomatic, 0xFFFF, {});
    Group(kAutomatic).memberCount = kMaxGroupMembers;
    // 1301 now stands first in group 30 and comes along with the copy, so the bits of group 40 are
    // synchronised before the update below.
    std::copy(group.members, group.members + kMaxGroupMembers, Group(kAutomatic).members);
    Group(kAutomatic).members[kMaxGroupMembers - 1] = Code("0000");
    EXPECT_EQ(PlaceStockInGroup(Code("2001"), kAutomatic), -1);
    EXPECT_EQ(Group(kAutomatic).memberCount, kMaxGroupMembers);
    SyncMembershipBits(kAutomatic);
    // The update meets two full groups without this stock. It must not set a bit for a member that
    // could not be stored.
    UpdateStockInGroups(Code("2001"));
    EXPECT_TRUE(MembershipAgrees());
}

TEST_F(ExtractionTest, AddingRemovingAndClearingKeepTheBits)
{
    // Sorted by change, 2001 with -1 goes before 1301 with 5, and the unknown 9999 counts as 0 and
    // lands between them at index 1.
    Group(kManual).sortKey = kChange;
    EXPECT_TRUE(AddStockToGroup(Code("1301"), kManual));
    EXPECT_TRUE(AddStockToGroup(Code("2001"), kManual));
    EXPECT_FALSE(AddStockToGroup(Code("2001"), kManual));
    EXPECT_TRUE(AddStockToGroup(Code("9999"), kManual));
    EXPECT_EQ(Members(kManual), "2001 9999 1301");
    EXPECT_TRUE(MembershipAgrees());
    RemoveStockFromGroup(Code("9999"), kManual);
    RemoveStockFromGroup(Code("2001"), kManual);
    EXPECT_EQ(Members(kManual), "1301");
    EXPECT_TRUE(MembershipAgrees());
    ClearGroupMembers(kManual);
    EXPECT_EQ(Members(kManual), "");
    EXPECT_TRUE(MembershipAgrees());
    // The refused second 2001 reports nothing, so there are three changes for four attempts. A
    // removal names the index the stock had at that moment: 9999 was at 1, and 2001 at 0. The list
    // is compared as a whole, so an additional event would fail too.
    const std::vector<std::string> expected = {"changed 30", "changed 30", "changed 30", "removed 30 9999 1",
                                               "removed 30 2001 0", "changed 30"};
    EXPECT_EQ(s_events, expected);
}

TEST_F(ExtractionTest, ListLinesInMemberOrder)
{
    ReextractGroup(g_groupTable, 9);
    // A line is wanted for an unknown member as well, so the drawn rows stay in step with the
    // member indexes. Only an index at or past the count is refused.
    SetMembers(kManual, {"7203", "9999"});
    char line[kGroupListLineBytes];
    ASSERT_TRUE(FormatGroupListLine(g_groupTable, 9, 0, line, sizeof line));
    EXPECT_STREQ(line, "1301:Stock 1301\t5.00%");
    ASSERT_TRUE(FormatGroupListLine(g_groupTable, kManual, 0, line, sizeof line));
    EXPECT_STREQ(line, "7203:Stock 7203") << "no sort key, no value";
    ASSERT_TRUE(FormatGroupListLine(g_groupTable, kManual, 1, line, sizeof line));
    EXPECT_STREQ(line, "9999:???");
    EXPECT_FALSE(FormatGroupListLine(g_groupTable, kManual, 2, line, sizeof line));
    // Group 9 is the same in both tables, so the missing value in the last line can only come from
    // the table asked for.
    memcpy(g_groupEditCopy, g_groupTable, sizeof(GroupTable));
    ASSERT_TRUE(FormatGroupListLine(g_groupEditCopy, 9, 0, line, sizeof line));
    EXPECT_STREQ(line, "1301:Stock 1301") << "the edit copy shows no values";
}

TEST_F(ExtractionTest, MemberLinesOfMonitorGroupsMarkTheReachedLines)
{
    auto lines = std::make_unique<TrendLineTable>();
    auto line = [&](const char* code, int32_t alertKind, int32_t hit) {
        TrendLineRecord& record = lines->records[lines->count++];
        record.code = Code(code);
        record.alertKind = alertKind;
        record.inRange = 1;
        record.hit = hit;
    };
    // 1301 has its only line reached, 2001 one of two, and 3001 none of the lines that count. Each
    // of these gets its own mark, while 5001 has no line at all and is marked like 1301.
    line("1301", 2, 1);
    line("2001", 2, 1);
    line("2001", 2, 0);
    line("3001", 2, 0);
    line("3001", 3, 1);   // a date line: group 17 watches upper lines only
    SetMonitorLineTable(lines.get());
    struct Case {
        const char* code;
        const char* mark;
    } cases[] = {{"1301", "\x81\x9c"}, {"2001", "\x81\x9b"}, {"3001", "\x81\x45"}, {"5001", "\x81\x9c"}};
    for (const Case& c : cases) {
        char text[kGroupListLineBytes];
        FormatMemberLine(Group(17), FindStockIndex(Code(c.code)), text, sizeof text);
        EXPECT_EQ(std::string(text), std::string(c.code) + c.mark + "Stock " + c.code);
    }
}

// ------------------------------------------------------------ dates and files

TEST(BacktestDates, NewMonthAndNewWeek)
{
    EXPECT_EQ(IsNewMonth(PackDate(2024, 1, 31), PackDate(2024, 2, 1)), 1);
    EXPECT_EQ(IsNewMonth(PackDate(2023, 5, 2), PackDate(2024, 5, 30)), 0) << "the year is not compared";
    // A week is new when the weekday falls back or when at least seven days have passed. Friday to
    // Monday is three days but falls back; Tuesday to Tuesday does not fall back but takes seven
    // days. From Monday the 1st to Friday the 12th the weekday even rises, so the distance has to
    // decide.
    struct Case {
        PackedDate previous, date;
        int newWeek;
    } cases[] = {
        {PackDate(2024, 1, 5), PackDate(2024, 1, 8), 1},    // Friday to Monday
        {PackDate(2024, 1, 8), PackDate(2024, 1, 9), 0},    // Monday to Tuesday
        {PackDate(2024, 1, 9), PackDate(2024, 1, 16), 1},   // a week later, the same weekday
        {PackDate(2024, 1, 8), PackDate(2024, 1, 12), 0},   // Monday to Friday
        {PackDate(2024, 1, 1), PackDate(2024, 1, 12), 1},   // eleven days apart
    };
    for (const Case& c : cases) EXPECT_EQ(IsNewWeek(c.previous, c.date), c.newWeek) << std::hex << c.date;
}

class SignalFileCheckTest : public DataFolderTest {};

TEST_F(SignalFileCheckTest, KnownSizesWithTheMagicOnly)
{
    // Size and magic both have to match. 6199 is one byte short of an accepted size, which shows
    // that sizes are compared exactly, and the last case has a right size with a wrong magic.
    struct Case {
        const char* file;
        size_t size;
        uint32_t magic;
        int valid;
    } cases[] = {
        {"full.dat", kSignalSettingsBytes, kSignalSettingsMagic, 1},
        {"old.dat", 6192, kSignalSettingsMagic, 1},
        {"stride.dat", 6200, kSignalSettingsMagic, 1},
        {"short.dat", 6199, kSignalSettingsMagic, 0},
        {"magic.dat", kSignalSettingsBytes, 0x03160003, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(c.size);
        // The magic takes the first four bytes and the others stay zero, so a file passes on its
        // size and magic without any valid settings in it.
        memcpy(bytes.data(), &c.magic, sizeof c.magic);
        WriteBytes(c.file, bytes);
        EXPECT_EQ(IsValidSignalFile(c.file), c.valid) << c.file;
    }
    // An empty name, a null name and a missing file all give 0, the same answer as a file with
    // wrong contents, so a caller needs no check of its own.
    EXPECT_EQ(IsValidSignalFile(""), 0);
    EXPECT_EQ(IsValidSignalFile(nullptr), 0);
    EXPECT_EQ(IsValidSignalFile("missing.dat"), 0);
}

}  // namespace
