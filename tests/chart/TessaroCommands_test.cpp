// The ladder edits on a table: the pop-up's items for every role of the
// picked line, the command sequences and their rung numbers, the refusals
// of a line that is gone, sloped or of the wrong rung, and the rung
// dialog's value rules (64-bit digits, unit rounding, amounts, options).
#include "chart/TessaroCommands.h"

#include "chart/TessaroCommandsTexts.h"
#include "stockdb/ScreenPattern.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>

namespace {

// The stock whose ladder the cases edit. The constant below it is a second stock, there to show
// that one stock's rungs neither count for nor move with another's.
constexpr PackedStockCode kTessaroStock = PackCode('7', '2', '0', '3');
constexpr PackedStockCode kOther = PackCode('6', '7', '5', '8');

// Puts rung numbers and shares into one of the text constants, giving the exact string a menu item
// should have. A format with a single number leaves b unused, which printf allows.
std::string Formatted(const char* format, int a, int b = 0)
{
    char text[128];
    snprintf(text, sizeof text, format, a, b);
    return text;
}

class TessaroCommandsTest : public ::testing::Test {
protected:
    std::unique_ptr<TrendLineTable> table_ = std::make_unique<TrendLineTable>();
    // Zeroes the count along with the records, so Add starts at record 0 and each field it does
    // not set reads as zero: no order state, no watch, no hit.
    void SetUp() override { memset(table_.get(), 0, sizeof *table_); }
    // Appends a line on the candle pane and returns its index. The roles go straight into the
    // record without passing through the commands, so the caller has to hand over numbers that
    // form a valid ladder if the case needs one.
    int32_t Add(int32_t value, int32_t buyRung = 0, int32_t shortRung = 0, PackedStockCode code = kTessaroStock)
    {
        TrendLineRecord& line = table_->records[table_->count];
        line.code = code;
        line.date1 = PackDate(2024, 1, 4);
        line.date2 = PackDate(2024, 2, 1);
        // Equal ends make the line horizontal, as a rung has to be. Tests that need a sloped line
        // change value2 afterwards.
        line.value1 = line.value2 = value;
        line.paneKind = kPaneCandles;
        line.buyRung = buyRung;
        // The shares follow from the rung number so that a line can be told by them: buy rung 2
        // gets 200, short rung 1 gets 200. A line without a positive rung number gets none.
        line.buyShares = buyRung > 0 ? 100 * buyRung : 0;
        line.shortRung = shortRung;
        line.shortShares = shortRung > 0 ? 200 * shortRung : 0;
        return table_->count++;
    }
    TrendLineRecord& Line(int32_t i) { return table_->records[i]; }
    // Each side's rung numbers of the stock are 1..n without a gap or a twin.
    void ExpectCleanNumbers(PackedStockCode code)
    {
        // The same check runs over both sides through a pointer to the field. Only positive values
        // count as rung numbers, and since one caller has an exit line in the table, this relies
        // on kExitRung not being positive.
        for (auto role : {&TrendLineRecord::buyRung, &TrendLineRecord::shortRung}) {
            // A multiset sorts the numbers but keeps duplicates. Rungs 1, 2, 2 are compared with
            // 1, 2, 3 and fail at the third; rungs 1, 3 fail at the second. A plain set would hide
            // the twin.
            std::multiset<int32_t> numbers;
            for (int32_t i = 0; i < table_->count; ++i)
                if (Line(i).code == code && Line(i).*role > 0) numbers.insert(Line(i).*role);
            int32_t expected = 1;
            for (int32_t n : numbers) EXPECT_EQ(n, expected++) << "rung numbers of one side";
        }
    }
    // What the rung dialog would hand back: shares, price and order state first, with the five
    // option values in the inner braces. Those are stored as tradeKind, priceKind, routing,
    // account and marginKind, in that order.
    TessaroRungEdit Edit(int32_t shares, int32_t price, uint8_t state = 0)
    {
        return {shares, price, state, 0, {1, 1, 0, 1, 2}};
    }
};

// What one menu item must show. Wherever the table below expects a tick it also expects the item
// enabled, because the line's own role is the one that can be edited or taken off.
struct ItemExpect {
    std::string text;
    bool enabled;
    bool checked;
};
struct MenuCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table capture nothing and are handed the
    // fixture instead. The index of the picked line comes back through the second argument.
    void (*setup)(TessaroCommandsTest*, int32_t* picked);
    // The order is the menu's: rung, exit and stop of the buy side, the same three of the short
    // side, then clear.
    ItemExpect items[kTessaroItemCount];
};

// A friend-free way for the case table to reach the fixture.
class MenuTableTest : public TessaroCommandsTest {
public:
    using TessaroCommandsTest::Add;
    using TessaroCommandsTest::Line;
};

TEST_F(MenuTableTest, EveryRoleOfThePickedLineGivesItsItems)
{
    // The texts of items that name no rung number. The plain rung texts, buy and sh, are expected
    // where the rung item is grey because the line already has some other role.
    const std::string buy = kTextLadderBuy, buyExit = kTextLadderBuyExit, buyStop = kTextLadderBuyStop;
    const std::string sh = kTextLadderShort, shExit = kTextLadderShortExit, shStop = kTextLadderShortStop;
    const std::string clear = kTextLadderClear;
    // The rules behind the rows: a line without a role is offered the next rung of either side,
    // and a side's exit or stop once that side has a rung and no other line holds the role. A line
    // with a role can change just its own roles. Clear is enabled as soon as any line of the stock
    // has a role.
    const MenuCase cases[] = {
        {"no ladder at all",
         [](TessaroCommandsTest* t, int32_t* p) { *p = static_cast<MenuTableTest*>(t)->Add(1000); },
         {{kTextLadderBuyFirst, true, false}, {buyExit, false, false}, {buyStop, false, false},
          {kTextLadderShortFirst, true, false}, {shExit, false, false}, {shStop, false, false}, {clear, false, false}}},
        {"a new line beside two buy rungs",
         [](TessaroCommandsTest* t, int32_t* p) {
             // Add is protected in the base fixture, hence the cast. It is valid because the
             // running test's class derives from MenuTableTest.
             auto* m = static_cast<MenuTableTest*>(t);
             // Two rungs exist, so the rung item offers number 3, one more than the count. One
             // rung is also enough to open up exit and stop on the buy side, while the empty short
             // side still offers its first rung.
             m->Add(1000, 1);
             m->Add(900, 2);
             *p = m->Add(800);
         },
         {{Formatted(kTextLadderBuyNext, 3), true, false}, {buyExit, true, false}, {buyStop, true, false},
          {kTextLadderShortFirst, true, false}, {shExit, false, false}, {shStop, false, false}, {clear, true, false}}},
        {"exit and stop already taken",
         [](TessaroCommandsTest* t, int32_t* p) {
             auto* m = static_cast<MenuTableTest*>(t);
             m->Add(1000, 1);
             // Exit and stop lines are not counted as rungs: with one real rung the next number is
             // still 2. Their own items turn grey and change text, since a side has one line for
             // each of these roles.
             m->Add(1200, kExitRung);
             m->Add(700, kStopRung);
             *p = m->Add(800);
         },
         {{Formatted(kTextLadderBuyNext, 2), true, false}, {kTextLadderBuyExitTaken, false, false},
          {kTextLadderBuyStopTaken, false, false}, {kTextLadderShortFirst, true, false}, {shExit, false, false},
          {shStop, false, false}, {clear, true, false}}},
        {"ten buy rungs: the limit",
         [](TessaroCommandsTest* t, int32_t* p) {
             auto* m = static_cast<MenuTableTest*>(t);
             // Rungs at 1990, 1980 and so on down to 1900. The limit greys the rung item alone;
             // exit and stop take no rung number and stay available.
             for (int r = 1; r <= 10; ++r) m->Add(2000 - 10 * r, r);
             *p = m->Add(500);
         },
         {{kTextLadderBuyFull, false, false}, {buyExit, true, false}, {buyStop, true, false},
          {kTextLadderShortFirst, true, false}, {shExit, false, false}, {shStop, false, false}, {clear, true, false}}},
        {"a buy rung: the short side all grey",
         [](TessaroCommandsTest* t, int32_t* p) {
             auto* m = static_cast<MenuTableTest*>(t);
             // The picked line below becomes rung 2 with 200 shares from Add, which are the two
             // numbers its ticked item shows. A rung on one side shuts out the whole other side,
             // so one line cannot order both ways.
             m->Add(1000, 1);
             *p = m->Add(900, 2);
         },
         {{Formatted(kTextLadderBuyRung, 2, 200), true, true}, {buyExit, false, false}, {buyStop, false, false},
          {sh, false, false}, {shExit, false, false}, {shStop, false, false}, {clear, true, false}}},
        {"the buy exit line",
         [](TessaroCommandsTest* t, int32_t* p) {
             auto* m = static_cast<MenuTableTest*>(t);
             // The exit role needs a rung beside it, so each exit and stop case adds one first.
             // The picked line then cannot become a rung as well until the role is switched off.
             m->Add(1000, 1);
             *p = m->Add(1200, kExitRung);
         },
         {{buy, false, false}, {buyExit, true, true}, {buyStop, false, false}, {sh, false, false},
          {shExit, false, false}, {shStop, false, false}, {clear, true, false}}},
        {"the buy stop line",
         [](TessaroCommandsTest* t, int32_t* p) {
             auto* m = static_cast<MenuTableTest*>(t);
             m->Add(1000, 1);
             *p = m->Add(700, kStopRung);
         },
         {{buy, false, false}, {buyExit, false, false}, {buyStop, true, true}, {sh, false, false},
          {shExit, false, false}, {shStop, false, false}, {clear, true, false}}},
        {"a short rung: the buy side all grey",
         [](TessaroCommandsTest* t, int32_t* p) { *p = static_cast<MenuTableTest*>(t)->Add(1000, 0, 1); },
         {{buy, false, false}, {buyExit, false, false}, {buyStop, false, false},
          {Formatted(kTextLadderShortRung, 1, 200), true, true}, {shExit, false, false}, {shStop, false, false},
          {clear, true, false}}},
        {"roles on both sides: buy exit and short stop",
         [](TessaroCommandsTest* t, int32_t* p) {
             auto* m = static_cast<MenuTableTest*>(t);
             // Each side has its own role field, so one line can be the buy exit and the short
             // stop together, and both items are ticked. Both sides need a rung of their own for
             // that, hence the two lines here.
             m->Add(1000, 1);
             m->Add(800, 0, 1);
             *p = m->Add(1200, kExitRung, kStopRung);
         },
         {{buy, false, false}, {buyExit, true, true}, {buyStop, false, false}, {sh, false, false},
          {shExit, false, false}, {shStop, true, true}, {clear, true, false}}},
        {"another stock's ladder counts for nothing",
         [](TessaroCommandsTest* t, int32_t* p) {
             auto* m = static_cast<MenuTableTest*>(t);
             // This stock has a rung and an exit line, yet the menu matches that of an empty
             // table, with even clear grey, because the ladder is gathered by stock code.
             m->Add(1000, 1, 0, kOther);
             m->Add(1100, kExitRung, 0, kOther);
             *p = m->Add(800);
         },
         {{kTextLadderBuyFirst, true, false}, {buyExit, false, false}, {buyStop, false, false},
          {kTextLadderShortFirst, true, false}, {shExit, false, false}, {shStop, false, false}, {clear, false, false}}},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework runs SetUp once per test, not once per row, so the lines of the row before
        // have to be cleared here.
        SetUp();
        int32_t picked = -1;
        c.setup(this, &picked);
        TessaroMenuItem items[kTessaroItemCount];
        // The items are not initialised, so a refused build has to end the test before the loop
        // reads them.
        ASSERT_TRUE(BuildTessaroMenuItems(*table_, picked, items));
        for (int i = 0; i < kTessaroItemCount; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(items[i].text, c.items[i].text);
            EXPECT_EQ(items[i].enabled, c.items[i].enabled);
            EXPECT_EQ(items[i].checked, c.items[i].checked);
        }
    }
}

TEST_F(TessaroCommandsTest, ASlopedGoneOrNonPriceLineGetsNoMenu)
{
    TessaroMenuItem items[kTessaroItemCount];
    const int32_t sloped = Add(1000);
    Line(sloped).value2 = 1100;
    const int32_t volume = Add(1000);
    Line(volume).paneKind = kPaneVolume;
    // The list is built after both lines were added, so count is 2 here, the first index past the
    // lines in use.
    for (int32_t line : {sloped, volume, -1, table_->count, kMaxTrendLines}) {
        EXPECT_FALSE(BuildTessaroMenuItems(*table_, line, items)) << line;
        // The plan makes the same checks on its own, so a command that arrives for a line changed
        // since the menu was built is refused too.
        TessaroRungPlan plan;
        EXPECT_FALSE(PlanTessaroRung(*table_, line, kLadderBuySide, &plan)) << line;
    }
}

TEST_F(TessaroCommandsTest, RungCommandsPlanANewRungOrTheLinesOwn)
{
    Add(1000, 1);
    const int32_t second = Add(900, 2);
    const int32_t fresh = Add(800);
    TessaroRungPlan plan;
    ASSERT_TRUE(PlanTessaroRung(*table_, fresh, kLadderBuySide, &plan));
    EXPECT_EQ(plan.mode, kRungNew);
    // The plan's index counts from 0 while the record's number counts from 1. Two rungs exist, so
    // the new one has index 2 and would be stored as rung 3.
    EXPECT_EQ(plan.rungIndex, 2);
    ASSERT_TRUE(PlanTessaroRung(*table_, second, kLadderBuySide, &plan));
    EXPECT_EQ(plan.mode, kRungEdit);
    // The same offset the other way: the line holds rung 2, so the index is 1. Release and apply
    // expect this index back and compare it with the line.
    EXPECT_EQ(plan.rungIndex, 1);
    // A buy rung is greyed on the short side: no short rung on top of it.
    EXPECT_FALSE(PlanTessaroRung(*table_, second, kLadderShortSide, &plan));
    // A side value that is neither buy nor short is refused, even for a line that could take a
    // rung on both.
    EXPECT_FALSE(PlanTessaroRung(*table_, fresh, 3, &plan));
}

TEST_F(TessaroCommandsTest, ReleasingRungTwoOfThreeRenumbersTheThirdOnly)
{
    const int32_t a = Add(1000, 1), b = Add(900, 2), c = Add(800, 3);
    const int32_t exit = Add(1200, kExitRung);
    // Numbered above the rung released below, so a renumbering that forgot to compare the stock
    // would turn this 3 into a 2.
    const int32_t other = Add(700, 3, 0, kOther);
    Line(b).orderState = 2;
    // Index 1 means rung 2. The release takes the role off that line and lowers the higher rungs
    // of the same stock and side by one, so 3 becomes 2 and rung 1 is untouched.
    ASSERT_TRUE(ReleaseTessaroRung(table_.get(), b, kLadderBuySide, 1));
    EXPECT_EQ(Line(a).buyRung, 1);
    EXPECT_EQ(Line(b).buyRung, 0);
    // The order state belongs to the rung, so it goes back to 0 with the role and a later rung on
    // this line does not inherit the 2.
    EXPECT_EQ(Line(b).orderState, 0);
    EXPECT_EQ(Line(b).buyShares, 200) << "the shares stay in the record";
    EXPECT_EQ(Line(c).buyRung, 2);
    EXPECT_EQ(Line(exit).buyRung, kExitRung) << "rungs are left: the exit keeps its role";
    EXPECT_EQ(Line(other).buyRung, 3) << "another stock's rung";
    ExpectCleanNumbers(kTessaroStock);
}

TEST_F(TessaroCommandsTest, ReleasingTheLastRungTakesTheExitAndStopRoles)
{
    const int32_t rung = Add(1000, 1), exit = Add(1200, kExitRung), stop = Add(700, kStopRung);
    const int32_t shortRung = Add(1300, 0, 1);
    // With the last rung gone the side is empty, and exit and stop have no meaning without rungs.
    // They are taken off in the same call, which keeps the table in line with the menu, where both
    // need a rung.
    ASSERT_TRUE(ReleaseTessaroRung(table_.get(), rung, kLadderBuySide, 0));
    EXPECT_EQ(Line(exit).buyRung, 0);
    EXPECT_EQ(Line(stop).buyRung, 0);
    EXPECT_EQ(Line(shortRung).shortRung, 1) << "the other side is its own";
}

TEST_F(TessaroCommandsTest, ReleaseRefusesALineWithoutThatRung)
{
    const int32_t a = Add(1000, 1), b = Add(900, 2);
    const int32_t lost = Add(800);   // a line that lost its role, as the order window can pass it
    // A release needs the index to match the line's present number. Line b is rung 2, so index 0
    // is stale. The line without a role has number 0, which plain arithmetic would match to index
    // -1, so the role has to be checked apart from the index.
    struct Case {
        int32_t line, side, rungIndex;
    } cases[] = {{lost, kLadderBuySide, -1}, {lost, kLadderBuySide, 0}, {b, kLadderBuySide, 0},
                 {a, kLadderShortSide, 0}, {a, kLadderBuySide, -1}, {-1, kLadderBuySide, 0},
                 {table_->count, kLadderBuySide, 0}, {a, 0, 0}};
    for (const Case& c : cases) {
        // A copy of the whole table, so that the byte comparison also catches a refusal that had
        // already renumbered some other line.
        const TrendLineTable before = *table_;
        EXPECT_FALSE(ReleaseTessaroRung(table_.get(), c.line, c.side, c.rungIndex)) << c.line << "/" << c.rungIndex;
        EXPECT_EQ(memcmp(&before, table_.get(), sizeof before), 0);
    }
    Line(b).value2 = 950;   // moved sloped meanwhile
    // Index 1 still matches rung 2, so the slope is the one reason left to refuse.
    EXPECT_FALSE(ReleaseTessaroRung(table_.get(), b, kLadderBuySide, 1));
}

TEST_F(TessaroCommandsTest, TogglesKeepTheMenusRules)
{
    const int32_t rung = Add(1000, 1);
    const int32_t second = Add(900, 2);
    const int32_t fresh = Add(1200);
    // A watch on the line, so that taking a role has something to report through the last
    // argument.
    Line(fresh).alertKind = 2;
    bool armed = true;
    // A rung never becomes the exit or stop line: it would leave a gap.
    EXPECT_FALSE(ToggleTessaroRole(table_.get(), rung, kLadderBuySide, kExitRung, &armed));
    // Rung 2 is the last one, so no gap would arise here. It is refused all the same, because what
    // counts is that the line holds a rung, not which one.
    EXPECT_FALSE(ToggleTessaroRole(table_.get(), second, kLadderBuySide, kStopRung, &armed));
    EXPECT_EQ(Line(rung).buyRung, 1);
    ASSERT_TRUE(ToggleTessaroRole(table_.get(), fresh, kLadderBuySide, kExitRung, &armed));
    EXPECT_EQ(Line(fresh).buyRung, kExitRung);
    EXPECT_TRUE(armed) << "the caller clears the watch";
    // A second exit line is refused; the exit line switches back off.
    const int32_t another = Add(1300);
    // The role is held by the earlier line and is not moved over: that line has to be switched off
    // first, as the next call does.
    EXPECT_FALSE(ToggleTessaroRole(table_.get(), another, kLadderBuySide, kExitRung, &armed));
    ASSERT_TRUE(ToggleTessaroRole(table_.get(), fresh, kLadderBuySide, kExitRung, &armed));
    EXPECT_EQ(Line(fresh).buyRung, 0);
    // The line's alertKind was not reset by this test, yet switching the role off reports no
    // watch. The flag concerns a line taking a role, where rung orders and a watch would meet.
    EXPECT_FALSE(armed);
    // No short rungs yet: the short exit is greyed.
    EXPECT_FALSE(ToggleTessaroRole(table_.get(), fresh, kLadderShortSide, kExitRung, &armed));
    // Only the exit and stop roles can be toggled. A rung number such as 3 is refused here, since
    // rungs are given by the apply call, which works out the number itself.
    EXPECT_FALSE(ToggleTessaroRole(table_.get(), fresh, kLadderBuySide, 3, &armed));
    ExpectCleanNumbers(kTessaroStock);
}

TEST_F(TessaroCommandsTest, CommandSequencesNeverRepeatARungNumber)
{
    // rung 1, 2, 3; release 2; add; try to turn a rung into the exit; add
    // up to the limit; release 1; release with a stale index.
    int32_t lines[12];
    // Twelve lines are enough for a released one, ten rungs up to the limit, and one more that has
    // to be refused.
    for (int i = 0; i < 12; ++i) lines[i] = Add(2000 - 10 * i);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(ApplyTessaroRungEdit(table_.get(), lines[i], kLadderBuySide, kRungNew, i, Edit(100, 1000)));
    ASSERT_TRUE(ReleaseTessaroRung(table_.get(), lines[1], kLadderBuySide, 1));
    ExpectCleanNumbers(kTessaroStock);
    // The dialog was opened for rung 3 before the release: it becomes rung 3 anyway, never a twin.
    ASSERT_TRUE(ApplyTessaroRungEdit(table_.get(), lines[3], kLadderBuySide, kRungNew, 3, Edit(100, 1000)));
    // After the release two rungs were left, so the new one is number 3. Taking the passed index 3
    // at its word would have given 4 and left a gap.
    EXPECT_EQ(Line(lines[3]).buyRung, 3);
    ExpectCleanNumbers(kTessaroStock);
    bool armed;
    // This line was rung 3 and is rung 2 since the release, so it still cannot become the exit.
    EXPECT_FALSE(ToggleTessaroRole(table_.get(), lines[2], kLadderBuySide, kExitRung, &armed));
    for (int i = 4; i < 11; ++i)
        ApplyTessaroRungEdit(table_.get(), lines[i], kLadderBuySide, kRungNew, 0, Edit(100, 1000));
    TessaroLadder ladder;
    ComputeTessaroLadder(*table_, kTessaroStock, &ladder);
    EXPECT_EQ(ladder.buy.count, 10);
    EXPECT_FALSE(ApplyTessaroRungEdit(table_.get(), lines[11], kLadderBuySide, kRungNew, 10, Edit(100, 1000)))
        << "no 11th rung";
    EXPECT_EQ(Line(lines[11]).buyRung, 0);
    ASSERT_TRUE(ReleaseTessaroRung(table_.get(), lines[0], kLadderBuySide, 0));
    EXPECT_FALSE(ReleaseTessaroRung(table_.get(), lines[2], kLadderBuySide, 1)) << "its number moved to 1";
    ExpectCleanNumbers(kTessaroStock);
}

TEST_F(TessaroCommandsTest, ApplyWritesTheDialogsValuesOnlyOnTheLineItWasFor)
{
    const int32_t line = Add(1000);
    // The option values run from trade kind to margin kind, and the checks below read them back
    // field by field to catch two that were swapped.
    const TessaroRungEdit edit = {1300, 987, 1, 0, {1, 2, 0, 1, 3}};
    // Starts out reached, so the test can see that an accepted edit takes the hit back. The old
    // hit says nothing about the new price.
    Line(line).hit = 1;
    ASSERT_TRUE(ApplyTessaroRungEdit(table_.get(), line, kLadderShortSide, kRungNew, 0, edit));
    EXPECT_EQ(Line(line).shortRung, 1);
    EXPECT_EQ(Line(line).shortShares, 1300);
    // The price goes to both ends. Writing one alone would slope the line, and each later command
    // on it would be refused.
    EXPECT_EQ(Line(line).value1, 987);
    EXPECT_EQ(Line(line).value2, 987);
    EXPECT_EQ(Line(line).orderState, 1);
    EXPECT_EQ(Line(line).hit, 0);
    EXPECT_EQ(Line(line).tradeKind, 1);
    EXPECT_EQ(Line(line).priceKind, 2);
    EXPECT_EQ(Line(line).routing, 0);
    EXPECT_EQ(Line(line).account, 1);
    EXPECT_EQ(Line(line).marginKind, 3);
    // Edit mode needs the line to hold that rung; a new rung a line without a role.
    const TrendLineTable before = *table_;
    // The line holds short rung 1, so index 0 is the one edit that fits. Each of these calls
    // breaks one condition: a wrong index, a new rung on a line that has a role, an index past the
    // last line, an unknown mode.
    EXPECT_FALSE(ApplyTessaroRungEdit(table_.get(), line, kLadderShortSide, kRungEdit, 1, edit));
    EXPECT_FALSE(ApplyTessaroRungEdit(table_.get(), line, kLadderShortSide, kRungEdit, -1, edit));
    EXPECT_FALSE(ApplyTessaroRungEdit(table_.get(), line, kLadderShortSide, kRungNew, 1, edit));
    // The buy side of this line is free, but its short rung blocks a buy rung, just as the menu
    // greys it.
    EXPECT_FALSE(ApplyTessaroRungEdit(table_.get(), line, kLadderBuySide, kRungNew, 0, edit));
    EXPECT_FALSE(ApplyTessaroRungEdit(table_.get(), line + 1, kLadderShortSide, kRungEdit, 0, edit));
    EXPECT_FALSE(ApplyTessaroRungEdit(table_.get(), line, kLadderShortSide, 3, 0, edit));
    EXPECT_EQ(memcmp(&before, table_.get(), sizeof before), 0);
    // Moved sloped while the dialog was open: nothing written.
    Line(line).value2 = 990;
    // Mode, side and index all fit the line, which leaves the slope as the reason for refusing.
    EXPECT_FALSE(ApplyTessaroRungEdit(table_.get(), line, kLadderShortSide, kRungEdit, 0, Edit(100, 500)));
    EXPECT_EQ(Line(line).shortShares, 1300);
}

TEST_F(TessaroCommandsTest, ClearKeepsSharesOrderStatesAndOptionsOfThatStockOnly)
{
    // Line d has a role on each side but adds one to the result: clearing counts lines, not roles.
    const int32_t a = Add(1000, 1), b = Add(1200, kExitRung), c = Add(1300, 0, 1), d = Add(700, kStopRung, kExitRung);
    const int32_t other = Add(900, 1, 0, kOther);
    // This line has a buy rung but is sloped, so it is not part of the ladder and the expected
    // count of 4 leaves it out.
    const int32_t sloped = Add(800, 2);
    Line(sloped).value2 = 850;
    Line(a).orderState = 2;
    Line(a).tradeKind = 1;
    EXPECT_EQ(ClearTessaroLadderOf(table_.get(), kTessaroStock), 4);
    for (int32_t i : {a, b, c, d}) {
        EXPECT_EQ(Line(i).buyRung, 0) << i;
        EXPECT_EQ(Line(i).shortRung, 0) << i;
    }
    EXPECT_EQ(Line(a).buyShares, 100);
    EXPECT_EQ(Line(c).shortShares, 200);
    // This differs from releasing a single rung, which sets the order state back to 0.
    EXPECT_EQ(Line(a).orderState, 2);
    EXPECT_EQ(Line(a).tradeKind, 1);
    EXPECT_EQ(Line(other).buyRung, 1);
    EXPECT_EQ(table_->count, 6) << "the lines stay";
}

// --- The dialog's values ----------------------------------------------------------

TEST(TessaroValues, NumbersAreReadIn64BitsAndSaturate)
{
    // Leading blanks are skipped and reading stops at the first character that is no digit, so
    // "1249x" gives 1249 and a minus sign gives 0. 4294967297 is 2^32 + 1 and would come out as 1
    // in 32 bits. One past the largest 64-bit number stays at that number and does not turn
    // negative.
    struct Case {
        const char* text;
        int64_t value;
    } cases[] = {{"", 0},
                 {"abc", 0},
                 {"  1250", 1250},
                 {"1249x", 1249},
                 {"4294967297", 4294967297LL},
                 {"9223372036854775807", INT64_MAX},
                 {"9223372036854775808", INT64_MAX},
                 {"99999999999999999999999", INT64_MAX},
                 {"-5", 0}};
    for (const Case& c : cases) EXPECT_EQ(ReadTessaroNumber(c.text), c.value) << c.text;
    EXPECT_EQ(ReadTessaroNumber(nullptr), 0);
}

TEST(TessaroValues, SharesRoundToTheUnitWithinTheRange)
{
    // Half a unit rounds up: 1250 is 12.5 units of 100 and becomes 1300, while 1249 becomes 1200.
    // Anything below one unit becomes one unit, so an order is never for nothing. A unit of zero
    // or less counts as 1.
    struct Case {
        // At the top, 10000001 in units of 3 rounds to 10000002 and is then held at 10000000; a
        // cap before the rounding would give 9999999. 4294967396 is 2^32 + 100 and would pass as a
        // harmless 100 if it were cut to 32 bits first.
        int64_t shares;
        int32_t unit;
        int32_t rounded;
    } cases[] = {{1250, 100, 1300},     {1249, 100, 1200},         {50, 100, 100},
                 {49, 100, 100},        {0, 100, 100},             {0, 1, 1},
                 {7, 0, 7},             {7, -5, 7},                {10000049, 100, 10000000},
                 {INT64_MAX, 100, 10000000}, {4294967396LL, 100, 10000000}, {15, 10, 20},
                 {14, 10, 10},          {10000000, 3, 9999999},    {10000001, 3, 10000000},
                 {5, 32767, 32767},     {-1, 100, 100}};
    for (const Case& c : cases) EXPECT_EQ(RoundTessaroShares(c.shares, c.unit), c.rounded) << c.shares << "/" << c.unit;
    EXPECT_EQ(TessaroUnit(0), 1);
    EXPECT_EQ(TessaroUnit(-100), 1);
    // The unit is capped as well, because one unit is the smallest order and has to fit within the
    // range.
    EXPECT_EQ(TessaroUnit(INT32_MAX), kMaxRungShares);
}

TEST(TessaroValues, PricesStayWithinOneYenAndOneBillion)
{
    EXPECT_EQ(ClampTessaroPrice(0), 1);
    EXPECT_EQ(ClampTessaroPrice(-3), 1);
    EXPECT_EQ(ClampTessaroPrice(1000000000), 1000000000);
    EXPECT_EQ(ClampTessaroPrice(1000000001), 1000000000);
    EXPECT_EQ(ClampTessaroPrice(INT64_MAX), 1000000000);
    // Cut to 32 bits this number would be 1, a price that looks valid. The limits therefore have
    // to be applied while the value still has 64 bits.
    EXPECT_EQ(ClampTessaroPrice(4294967297LL), 1000000000) << "never a wrapped number";
}

TEST(TessaroValues, AmountsUse64Bits)
{
    // Cash is shares times price and margin is 30 percent of it, cut to whole yen: 1300 * 1000
    // gives 1,300,000 and 390,000, and a single yen gives 0. The largest order, 10^7 shares at
    // 10^9 yen, comes to 10^16, far past 32 bits but well within 64.
    struct Case {
        bool index;
        int32_t side;
        int64_t shares, price;
        const char* cashFormat;
        std::string cash, margin;
    } cases[] = {
        {false, kLadderBuySide, 1300, 1000, kTextRungAmountCash, "1,300,000", "390,000"},
        {false, kLadderShortSide, 1300, 1000, kTextRungAmountCashShort, "1,300,000", "390,000"},
        {false, kLadderBuySide, 10000000, 1000000000, kTextRungAmountCash, "10,000,000,000,000,000",
         "3,000,000,000,000,000"},
        {false, kLadderBuySide, 1, 1, kTextRungAmountCash, "1", "0"},
    };
    for (const Case& c : cases) {
        char cash[96], margin[96];
        FormatTessaroAmounts(c.index, c.side, c.shares, c.price, cash, sizeof cash, margin, sizeof margin);
        char expected[96];
        // The cash label differs between buying and selling short while the margin label is
        // shared, so the row brings its own cash format.
        snprintf(expected, sizeof expected, c.cashFormat, c.cash.c_str());
        EXPECT_STREQ(cash, expected);
        snprintf(expected, sizeof expected, kTextRungAmountMargin, c.margin.c_str());
        EXPECT_STREQ(margin, expected);
    }
    char cash[96], margin[96];
    // The product would be 3,000,000, but an index cannot be ordered, so both amounts show a dash.
    FormatTessaroAmounts(true, kLadderBuySide, 100, 30000, cash, sizeof cash, margin, sizeof margin);
    EXPECT_STREQ(cash, " - ");
    EXPECT_STREQ(margin, " - ");
}

TEST(TessaroValues, OptionControlsFollowStateSideAndSwitch)
{
    // Order states 0 and 1 can still be set. States 2 to 5 are closed and offer the reset button.
    // State 9 is none of these: it reads as locked like 5 but gets no reset.
    struct Case {
        bool index, autoOn;
        int32_t side;
        uint8_t state, tradeKind;
        const char* text;
        // The margin choice needs trade kind 1 as well as open radios. On the short side the trade
        // kind itself cannot be chosen, though the margin kind can.
        bool settable, radios, tradeKinds, margins, reset;
    } cases[] = {
        {false, true, kLadderBuySide, 0, 0, kTextOrderSettable, true, true, true, false, false},
        {false, true, kLadderBuySide, 1, 1, kTextOrderSettable, true, true, true, true, false},
        {false, true, kLadderShortSide, 1, 1, kTextOrderSettable, true, true, false, true, false},
        {false, true, kLadderBuySide, 2, 1, kTextOrderDone, false, false, false, false, true},
        {false, true, kLadderBuySide, 3, 0, kTextOrderEndedUnordered, false, false, false, false, true},
        {false, true, kLadderBuySide, 4, 0, kTextOrderEndedError, false, false, false, false, true},
        {false, true, kLadderBuySide, 5, 0, kTextOrderLocked, false, false, false, false, true},
        {false, true, kLadderBuySide, 9, 0, kTextOrderLocked, false, false, false, false, false},
        {true, true, kLadderBuySide, 0, 1, kTextOrderIndex, false, false, false, false, false},
        {false, false, kLadderBuySide, 0, 1, kTextOrderSwitchedOff, true, false, false, false, false},
        {false, false, kLadderBuySide, 2, 1, kTextOrderSwitchedOff, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        const TessaroOptionView view = ComputeTessaroOptionView(c.index, c.autoOn, c.side, c.state, c.tradeKind);
        // The state is an 8-bit number, which a stream would print as a character, hence the cast.
        SCOPED_TRACE(static_cast<int>(c.state));
        // The index text and the switched-off text come before that of the order state: with the
        // switch off, state 2 reads as switched off and not as done.
        EXPECT_STREQ(view.groupText, c.text);
        EXPECT_EQ(view.settable, c.settable);
        EXPECT_EQ(view.orderRadios, c.radios);
        EXPECT_EQ(view.tradeKindRadios, c.tradeKinds);
        EXPECT_EQ(view.marginRadios, c.margins);
        // The reset button goes by the state even when the switch is off, so a finished rung can
        // still be put back. Likewise state 0 stays settable then, with its radios disabled.
        EXPECT_EQ(view.resetButton, c.reset);
    }
}

}  // namespace
