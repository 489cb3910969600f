// The rows: appends up to 4999, delete, copy and paste through the shared
// clipboard sheet, duplicates, selections clamped to the rows, the keys'
// single selection, the clipboard text and the group exchange.
#include "app/SheetRows.h"
#include "analysis/GroupExtraction.h"
#include "analysis/Groups.h"
#include "stockdb/DailyPriceFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Builds a sheet through the program's own append and then zeroes modified, so a value of 1 seen
// later comes from the call under test and not from the setup.
std::unique_ptr<StockSheet> SheetOf(const std::vector<const char*>& codes)
{
    auto sheet = std::make_unique<StockSheet>();
    InitSheetBlock(sheet.get());
    for (const char* code : codes) AppendSheetRow(sheet.get(), Code(code), false);
    sheet->modified = 0;
    return sheet;
}

std::vector<std::string> CodesOf(const StockSheet& sheet)
{
    std::vector<std::string> codes;
    for (int row = 0; row < sheet.rowCount; ++row) codes.push_back(StockCodeToText(sheet.codes[row]));
    return codes;
}

// Scans all the flag slots rather than stopping at rowCount, so a flag written beyond the last row
// shows up in the result as well.
std::vector<int> SelectedOf(const StockSheet& sheet)
{
    std::vector<int> rows;
    for (int row = 0; row < kSheetRowSlots; ++row)
        if (sheet.selected[row]) rows.push_back(row);
    return rows;
}

TEST(SheetRows, AppendsStopAt4999Rows)
{
    auto sheet = SheetOf({});
    // Asks for one append per flag slot, which is more than the 4999 rows allowed. The remainder
    // keeps the number within four digits.
    for (int i = 0; i < kSheetRowSlots; ++i) AppendSheetRow(sheet.get(), NumberToStockCode(i % 10000), false);
    EXPECT_EQ(sheet->rowCount, 4999);
    // The refused append passes true, unlike the ones before it, and must still leave the flag
    // slot just past the last row at zero.
    EXPECT_FALSE(AppendSheetRow(sheet.get(), Code("1301"), true));
    EXPECT_EQ(sheet->selected[4999], 0);
}

TEST(SheetRows, RemoveDuplicatesKeepsEachFirstOccurrence)
{
    auto sheet = SheetOf({"1301", "7203", "1301", "6758", "7203"});
    // Marks the second 7203, one of the two rows to be removed. The other one is row 2, so 6758
    // moves up from row 3 to row 2, and no flag may be left behind on a row that moved.
    sheet->selected[4] = 1;
    EXPECT_EQ(RemoveDuplicateRows(sheet.get()), 2);
    EXPECT_EQ(CodesOf(*sheet), (std::vector<std::string>{"1301", "7203", "6758"}));
    EXPECT_TRUE(SelectedOf(*sheet).empty());
    EXPECT_EQ(sheet->modified, 1);
}

TEST(SheetRows, CutThenPasteInAnotherSheetMovesTheRows)
{
    auto first = SheetOf({"1301", "7203", "6758", "9984"});
    auto second = SheetOf({"8306"});
    auto clipboard = SheetOf({});
    // Gives the target an old selection, which the paste has to replace: afterwards only the
    // pasted rows 1 and 2 are selected.
    second->selected[0] = 1;
    first->selected[1] = first->selected[3] = 1;
    // The copy has to come before the delete, because the delete takes the selected rows, 7203 and
    // 9984, out of the sheet.
    CopySelectedRows(*first, clipboard.get());
    EXPECT_EQ(DeleteSelectedRows(first.get()), 2);
    EXPECT_EQ(CodesOf(*first), (std::vector<std::string>{"1301", "6758"}));
    // Pasted rows go after the existing ones. With one row already there, the first pasted row is
    // 1, and that index is returned.
    EXPECT_EQ(PasteSheetRows(second.get(), *clipboard), 1) << "the first pasted row";
    EXPECT_EQ(CodesOf(*second), (std::vector<std::string>{"8306", "7203", "9984"}));
    EXPECT_EQ(SelectedOf(*second), (std::vector<int>{1, 2}));
    EXPECT_EQ(second->modified, 1);
}

TEST(SheetRows, PasteStopsAt4999Rows)
{
    auto sheet = SheetOf({});
    // Leaves room for a single row: 7203 from the clipboard lands in row 4998 and 6758 is dropped.
    for (int i = 0; i < 4998; ++i) AppendSheetRow(sheet.get(), Code("1301"), false);
    auto clipboard = SheetOf({"7203", "6758"});
    PasteSheetRows(sheet.get(), *clipboard);
    EXPECT_EQ(sheet->rowCount, 4999);
    EXPECT_EQ(sheet->codes[4998], Code("7203"));
    EXPECT_EQ(sheet->selected[4999], 0);
}

// Rows from the pointer may lie anywhere; no flag beyond the rows is ever written.
TEST(SheetRows, RangesAreClampedToTheRows)
{
    struct Case {
        int rows, a, b;
        std::vector<int> selected;
    };
    // Both ends are clamped and may come in either order. With 5 rows, 2..9000 ends at row 4,
    // while 9000..7000 has both ends pulled to row 4 and selects just that one. A sheet without
    // rows selects nothing.
    const Case cases[] = {
        {5, 1, 3, {1, 2, 3}},
        {5, 3, 1, {1, 2, 3}},
        {5, 2, 9000, {2, 3, 4}},
        {5, 9000, 7000, {4}},
        {5, -4, 0, {0}},
        {0, 0, 9000, {}},
        {4999, 4990, 100000, {4990, 4991, 4992, 4993, 4994, 4995, 4996, 4997, 4998}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, " << c.a << ".." << c.b);
        auto sheet = SheetOf({});
        for (int i = 0; i < c.rows; ++i) AppendSheetRow(sheet.get(), Code("1301"), false);
        SelectSheetRowRange(sheet.get(), c.a, c.b);
        EXPECT_EQ(SelectedOf(*sheet), c.selected);
    }
}

TEST(SheetRows, ClicksBeyondTheRowsSelectNothingButSetTheAnchor)
{
    auto sheet = SheetOf({"1301", "7203"});
    SelectOnlySheetRow(sheet.get(), 0);
    SelectOnlySheetRow(sheet.get(), 4999);
    EXPECT_TRUE(SelectedOf(*sheet).empty());
    EXPECT_EQ(sheet->anchorRow, 4999);
    // With two rows, row 2 is the first one outside, so the toggle reports false and row 1 is the
    // highest that can be toggled.
    EXPECT_FALSE(ToggleSheetRow(sheet.get(), 2));
    EXPECT_TRUE(ToggleSheetRow(sheet.get(), 1));
    EXPECT_EQ(SelectedOf(*sheet), (std::vector<int>{1}));
    // An anchor beyond the rows is clamped like any other end: 4999 becomes row 1, and the range
    // to 0 takes both rows.
    SelectSheetRowRange(sheet.get(), sheet->anchorRow, 0);
    EXPECT_EQ(SelectedOf(*sheet), (std::vector<int>{0, 1}));
}

TEST(SheetRows, UpAndDownMoveASingleSelection)
{
    struct Case {
        int rows;
        std::vector<int> selected;
        bool down;
        int expected;
    };
    // With nothing selected, down starts at the first row and up at the last. A single selection
    // wraps round at both ends: from row 2 of 3, down gives 0. Several selected rows, or no rows
    // at all, give -1.
    const Case cases[] = {
        {3, {}, true, 0},     {3, {}, false, 2},     {3, {0}, false, 2}, {3, {2}, true, 0},
        {3, {1}, true, 2},    {3, {1}, false, 0},    {3, {0, 1, 2}, true, -1}, {0, {}, true, -1},
        {0, {}, false, -1},
    };
    for (const Case& c : cases) {
        auto sheet = SheetOf({});
        for (int i = 0; i < c.rows; ++i) AppendSheetRow(sheet.get(), Code("1301"), false);
        for (int row : c.selected) sheet->selected[row] = 1;
        EXPECT_EQ(NextSingleSelection(*sheet, c.down), c.expected) << c.rows << " rows, down " << c.down;
    }
}

// Adds a stock table of five codes to the price fixture. The code 9999 is left out of it, so tests
// can use it as an unknown stock.
class SheetTableTest : public DailyPriceTest {
protected:
    void SetUp() override
    {
        DailyPriceTest::SetUp();
        FillStockTable({"1301", "1332", "1605", "6758", "7203"});
    }
};

TEST_F(SheetTableTest, ClipboardTextEndsEveryLineEvenForUnknownStocks)
{
    auto sheet = SheetOf({"1301", "9999", "7203", "6758"});
    sheet->selected[0] = sheet->selected[1] = sheet->selected[2] = 1;
    // The call with no buffer only measures. The three selected lines take 17, 7 and 17 bytes, so
    // with the closing zero the size is 42; the unselected 6758 adds nothing.
    const size_t needed = FormatSheetRowsText(*sheet, nullptr, 0);
    std::string text(needed, '?');
    EXPECT_EQ(FormatSheetRowsText(*sheet, text.data(), text.size()), needed);
    EXPECT_STREQ(text.c_str(), "1301,Stock 1301\r\n9999,\r\n7203,Stock 7203\r\n");
    EXPECT_EQ(needed, strlen(text.c_str()) + 1);
    // Without a selection the text is still closed by its zero, so the size is 1 and not 0.
    ClearSheetSelection(sheet.get());
    EXPECT_EQ(FormatSheetRowsText(*sheet, text.data(), text.size()), 1u) << "an empty text";
    EXPECT_STREQ(text.c_str(), "");
}

TEST_F(SheetTableTest, AllStocksFillTheSheetInTableOrder)
{
    auto sheet = SheetOf({"9999"});
    sheet->selected[0] = 1;
    FillSheetWithAllStocks(sheet.get());
    EXPECT_EQ(CodesOf(*sheet), (std::vector<std::string>{"1301", "1332", "1605", "6758", "7203"}));
    EXPECT_TRUE(SelectedOf(*sheet).empty());
}

class SheetGroupTest : public SheetTableTest {
protected:
    void SetUp() override
    {
        SheetTableTest::SetUp();
        ASSERT_TRUE(AllocateGroupTables());
    }
    // Frees in the reverse order of SetUp: the group tables go before the base fixture takes down
    // what lies under them.
    void TearDown() override
    {
        FreeGroupTables();
        SheetTableTest::TearDown();
    }
};

TEST_F(SheetGroupTest, AGroupOf5000MembersGives4999Rows)
{
    StockGroup& group = g_groupTable->groups[20];
    group.memberCount = kMaxGroupMembers;
    // Member m gets the code with number m, so row 4998 must hold 4998 and the last member, 4999,
    // is the one that finds no row.
    for (int m = 0; m < kMaxGroupMembers; ++m) group.members[m] = NumberToStockCode(m);
    auto sheet = SheetOf({"1301"});
    LoadGroupRows(sheet.get(), group);
    EXPECT_EQ(sheet->rowCount, 4999);
    EXPECT_EQ(sheet->codes[0], Code("0000"));
    EXPECT_EQ(sheet->codes[4998], Code("4998"));
    EXPECT_EQ(sheet->modified, 1);
}

TEST_F(SheetGroupTest, StoringRowsIntoAGroupKeepsTheMembershipBits)
{
    const int g = 20;
    g_groupTable->groups[g].automatic = 0;
    // Puts in a member that the new rows lack, so the replacement has to take it out of the list
    // and clear its bit too.
    AddStockToGroup(Code("1605"), g);
    auto sheet = SheetOf({"7203", "1301", "7203", "9999"});
    // Four rows give three members because 7203 occurs twice. The code 9999 counts as a member
    // although the stock table does not hold it.
    EXPECT_EQ(ReplaceGroupMembers(g, sheet->codes, sheet->rowCount), 3);
    const StockGroup& group = g_groupTable->groups[g];
    EXPECT_EQ(IndexOfStockInGroup(g_groupTable, g, Code("1605")), -1);
    EXPECT_GE(IndexOfStockInGroup(g_groupTable, g, Code("9999")), 0);
    EXPECT_EQ(group.memberCount, 3);
    // Checks the two records of membership against each other for each stock in the table: the bit
    // must be set for 1301 and 7203 and clear for 1332, 1605 and 6758.
    for (const char* code : {"1301", "1332", "1605", "6758", "7203"}) {
        const int index = FindStockIndex(Code(code));
        EXPECT_EQ(HasMembershipBit(index, g), IndexOfStockInGroup(g_groupTable, g, Code(code)) >= 0) << code;
    }
}

}  // namespace
