// The columns: headers with the daily periods, the value of each column
// with the market-6 rule, the cell texts and colours, and the sort.
#include "app/SheetColumns.h"
#include "app/SheetRows.h"
#include "analysis/OperandValues.h"
#include "app/SheetSortReference.h"
#include "app/SheetTestTexts.h"
#include "stockdb/DailyPriceFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>

namespace {

// Checks what a sheet's columns show and how its rows are ordered. The fixture puts four codes on
// a sheet and writes single values into their stock records. The tests then read a cell as a
// number, as text with alignment and colour, or as text fitted to a pixel width, and sort the rows
// by such values. Market 6 and a code without a record are the special cases on the way. The last
// test compares the sort with a reference routine on random keys.
TEST(SheetHeaders, EveryColumnShowsItsHeaderWithTheDailyPeriods)
{
    IndicatorParams daily = {};
    const std::pair<int, int> periods[] = {
        {kParamRsi, 9},         {kParamRsi + 1, 14},    {kParamRsi + 2, 22},          {kParamRci, 9},
        {kParamRci + 1, 13},    {kParamRci + 2, 26},    {kParamDeviationAverage, 25}, {kParamDeviationAverage + 1, 13},
        {kParamDeviationAverage + 2, 5}, {kParamDeviationSecond + 1, 75}, {kParamDeviationSecond + 2, 1},
        {kParamPsychological, 12}, {kParamPsychological + 1, 24}, {kParamPsychological + 2, 36},
        {kParamVolumeRatio, 25}, {kParamAdvanceDecline, 20},
    };
    for (auto [entry, value] : periods) daily.entries[entry] = static_cast<uint16_t>(value);
    // The index is the column number that the other tests use directly: 2 is the price, 5 the
    // change, 6 the volume, 7 the trading value and 36 the last column.
    const char* expected[kSheetColumns] = {
        kTestHeaderCode,       kTestHeaderName,        kTestHeaderPrice,          kTestHeaderUnitPrice,
        kTestHeaderVolatility, kTestHeaderChange,      kTestHeaderVolume,         kTestHeaderTradingValue,
        kTestHeaderTradingValue5, kTestHeaderTradingValue10, kTestHeaderRange,    kTestHeaderSwing,
        kTestHeaderRsi1,       kTestHeaderRsi2,        kTestHeaderRsi3,           kTestHeaderRci1,
        kTestHeaderRci2,       kTestHeaderRci3,        kTestHeaderDeviation1,     kTestHeaderDeviation2,
        kTestHeaderDeviation3, kTestHeaderStochK,      kTestHeaderStochD,         kTestHeaderStochSD,
        kTestHeaderMacd,       kTestHeaderMacdSignal,  kTestHeaderPlusDi,         kTestHeaderMinusDi,
        kTestHeaderAdx,        kTestHeaderSroc,        kTestHeaderPsychological1, kTestHeaderPsychological2,
        kTestHeaderPsychological3, kTestHeaderObv,     kTestHeaderObvEma,         kTestHeaderVolumeRatio,
        kTestHeaderAdvanceDecline,
    };
    char text[kSheetCellTextBytes];
    for (int c = 0; c < kSheetColumns; ++c) {
        FormatSheetHeader(c, daily, kTestDayWord, text, sizeof text);
        EXPECT_STREQ(text, expected[c]) << "column " << c;
    }
    // 37 is the first index past the columns. The buffer still holds the last header, so the empty
    // text shows that it was cleared.
    EXPECT_EQ(FormatSheetHeader(37, daily, kTestDayWord, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
}

// Three stocks: 1301 of market 1, 7203 of market 6, the main index 1001 of
// market 6; 9999 is on the sheet but not in the table.
class SheetColumnsTest : public DailyPriceTest {
protected:
    void SetUp() override
    {
        // The base fixture and the table come first, since RecordOf needs the records before a
        // market can be set.
        DailyPriceTest::SetUp();
        FillStockTable({"1001", "1301", "1332", "1605", "7203"});
        RecordOf("7203").info.market = 6;
        RecordOf("1001").info.market = 6;
        sheet_ = std::make_unique<StockSheet>();
        InitSheetBlock(sheet_.get());
        // The tests rely on this order: 1301 is row 0, 7203 row 1, 1001 row 2 and 9999 row 3.
        for (const char* code : {"1301", "7203", "1001", "9999"}) AppendSheetRow(sheet_.get(), Code(code), false);
    }
    // Sets the stored value, before the market-6 scaling a cell applies. It stays until it is set
    // again.
    void SetItem(const char* code, int item, double value) { RecordOf(code).operandValues[kOperandToday][item] = value; }
    std::string Cell(int column, int row, int* alignment = nullptr, double* value = nullptr)
    {
        char text[kSheetCellTextBytes];
        int align = -1;
        const double v = FormatSheetCell(*sheet_, column, row, text, &align);
        if (alignment) *alignment = align;
        if (value) *value = v;
        return text;
    }
    std::unique_ptr<StockSheet> sheet_;
};

TEST_F(SheetColumnsTest, MarketSixScalesVolumeAndTurnover)
{
    struct Case {
        const char* code;
        int row, column, item;
        double stored, shown;
    };
    // In market 6 a stored volume of 5 counts as 5000. Trading value is scaled by 1000 too, except
    // for the main index 1001, where the factor is 100 and 5 gives 500. The averages in columns 8
    // and 9 follow the day's value, while price and column 36 stay as stored.
    const Case cases[] = {
        {"1301", 0, 6, kItemVolume, 5, 5},
        {"7203", 1, 6, kItemVolume, 5, 5000},
        {"1001", 2, 6, kItemVolume, 5, 5000},
        {"1301", 0, 7, kItemTradingValue, 5, 5},
        {"7203", 1, 7, kItemTradingValue, 5, 5000},
        {"7203", 1, 9, kItemTradingValueAverage10, 5, 5000},
        {"1001", 2, 7, kItemTradingValue, 5, 500},
        {"1001", 2, 8, kItemTradingValueAverage5, 5, 500},
        {"7203", 1, 2, kItemClose, 5, 5},
        {"7203", 1, 36, kItemAdvanceDecline, 120, 120},
        {"1301", 0, 4, kItemVolatility, 1.5, 1.5},
        {"1301", 0, 35, kItemVolumeRatio, 80, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " column " << c.column);
        SetItem(c.code, c.item, c.stored);
        EXPECT_DOUBLE_EQ(GetSheetCellValue(*sheet_, c.column, c.row), c.shown);
    }
    // A missing record, a row past the end and a text column give 0 alike, so a 0 does not tell
    // whether there is a value.
    EXPECT_EQ(GetSheetCellValue(*sheet_, 2, 3), 0.0) << "not in the table";
    EXPECT_EQ(GetSheetCellValue(*sheet_, 2, 4), 0.0) << "beyond the rows";
    EXPECT_EQ(GetSheetCellValue(*sheet_, 1, 0), 0.0) << "the name is no value";
}

TEST_F(SheetColumnsTest, CellTextsAndColours)
{
    struct Case {
        int column;
        int item;
        double stored;
        const char* text;
        int colour;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Stock 1301 is of market 1, so no scaling mixes in. A price of 1e30 stops at the largest
    // 64-bit integer, and NaN and infinity show as 0. Colour 7 goes with a negative number as
    // shown, 6 with a rise in the change column. Rounding comes first: -0.004 shows +0.00 and gets
    // 5, while -0.005001 shows -0.01 and gets 7.
    const Case cases[] = {
        {2, kItemClose, 1234567, "1,234,567", 5},
        {2, kItemClose, 3.0e9, "3,000,000,000", 5},            // beyond 32 bits
        {2, kItemClose, -3.0e9, "-3,000,000,000", 7},
        {2, kItemClose, 1e30, "9,223,372,036,854,775,807", 5},
        {2, kItemClose, nan, "0", 5},
        {6, kItemVolume, inf, "0", 5},
        {7, kItemTradingValue, 123456789, kTestOku12, 5},
        {7, kItemTradingValue, 98765432, kTestMan9876, 5},
        {7, kItemTradingValue, 0, kTestMan0, 5},
        {7, kItemTradingValue, -12345678, kTestManNegative, 7},
        {7, kItemTradingValue, -1e40, kTestManHuge, 7},
        {5, kItemCloseChange, 1.5, "+1.50", 6},
        {5, kItemCloseChange, -1.5, "-1.50", 7},
        {5, kItemCloseChange, 0, "+0.00", 5},
        {5, kItemCloseChange, -0.004, "+0.00", 5},     // rounds to no change: never "-0.00"
        {5, kItemCloseChange, -0.005001, "-0.01", 7},
        {12, kItemRsi, -0.04, "0.0", 5},
        {21, kItemStochastics, -0.4, "0", 5},
        {4, kItemVolatility, 1.5, "1.50", 5},
        {12, kItemRsi, 55.54, "55.5", 5},
        {21, kItemStochastics, -1.5, "-2", 7},
        {2, kItemClose, kOperandUnavailable, "", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.column << " value " << c.stored);
        SetItem("1301", c.item, c.stored);
        int alignment;
        double value;
        const std::string text = Cell(c.column, 0, &alignment, &value);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(alignment, kSheetAlignRight);
        EXPECT_EQ(SheetCellColorEntry(value, text.c_str(), alignment), c.colour);
    }
}

// Seven pixels a byte: about the UI font's figures, and a double-byte
// character as wide as two of them.
int SevenPixelsPerByte(const char*, int length, void*) { return 7 * length; }

TEST_F(SheetColumnsTest, ANumberTooWideForItsCellMovesToALargerUnitOrIsMarked)
{
    struct Case {
        const char* code;
        int column, item;
        double stored;
        int width;
        const char* text;
    };
    // The main index keeps its volume in thousands of shares.
    const Case cases[] = {
        {"1001", 6, kItemVolume, 663307530, kSheetDefaultWidth - 4, kTestOku6633},
        {"1301", 6, kItemVolume, 1234567890, 11 * 7, kTestThousand1234},
        {"1301", 6, kItemVolume, 1234567890, 10 * 7, kTestMillion1234},
        {"1301", 6, kItemVolume, 1234567, 9 * 7, "1,234,567"},
        {"1301", 6, kItemVolume, 1e30, kSheetDefaultWidth - 4, "#"},
        {"1301", 5, kItemCloseChange, 123456.25, 3 * 7, "#"},
        {"1301", 7, kItemTradingValue, 1e30, kSheetDefaultWidth - 4, "#"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " column " << c.column << " value " << c.stored);
        SetItem(c.code, c.item, c.stored);
        // The index 1001 is in row 2. Its stored 663307530 is scaled to 663,307,530,000 before
        // fitting, which is 6,633 in units of a hundred million.
        const int row = std::string(c.code) == "1001" ? 2 : 0;
        char text[kSheetCellTextBytes];
        int alignment = -1;
        // At 7 pixels a byte, 1,234,567,890 needs 13 * 7 = 91 pixels. With 77 it moves to
        // thousands and with 70 on to millions. 1,234,567 needs exactly the 63 it is given and
        // stays as it is. What fits in no unit becomes a mark, because a clipped number would read
        // as a smaller one.
        FormatSheetCellToFit(*sheet_, c.column, row, c.width, SevenPixelsPerByte, nullptr, text, &alignment);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(alignment, kSheetAlignRight);
    }
    char text[kSheetCellTextBytes];
    int alignment = -1;
    // The code needs 28 pixels and gets 7, yet the text comes back whole.
    FormatSheetCellToFit(*sheet_, 0, 0, 7, SevenPixelsPerByte, nullptr, text, &alignment);
    EXPECT_STREQ(text, "1301") << "codes and names are clipped by the cell, not marked";
}

TEST_F(SheetColumnsTest, AStockMissingFromTheTableShowsItsCodeAndZeros)
{
    int alignment;
    // The code is kept on the sheet itself and can be shown without a record; the name cannot and
    // stays empty. Numbers fall back to 0 in each column's usual format.
    EXPECT_EQ(Cell(0, 3, &alignment), "9999");
    EXPECT_EQ(alignment, kSheetAlignLeft);
    EXPECT_EQ(SheetCellColorEntry(0, "9999", alignment), -1) << "black";
    EXPECT_EQ(Cell(1, 3), "");
    EXPECT_EQ(Cell(2, 3), "0");
    EXPECT_EQ(Cell(4, 3), "0.00");
    EXPECT_EQ(Cell(5, 3), "+0.00");
    EXPECT_EQ(Cell(7, 3), kTestMan0);
    EXPECT_EQ(Cell(1, 0), "Stock 1301");
    EXPECT_EQ(Cell(2, 4, &alignment), "") << "beyond the rows";
    EXPECT_EQ(alignment, kSheetAlignLeft);
}

TEST_F(SheetColumnsTest, SortingAgainKeepsTheOrderAndEqualKeysKeepTheirs)
{
    SetItem("1301", kItemClose, 300);
    SetItem("7203", kItemClose, 100);
    SetItem("1001", kItemClose, 300);
    // 1301 and 1001 share the key 300, and 1301 stands first on the sheet.
    SortSheetRowsBy(sheet_.get(), 2, true);
    // 9999 is not in the table: key 0.
    const PackedStockCode ascending[] = {Code("9999"), Code("7203"), Code("1301"), Code("1001")};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(sheet_->codes[i], ascending[i]) << i;
    EXPECT_EQ(sheet_->modified, 1);
    SortSheetRowsBy(sheet_.get(), 2, true);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(sheet_->codes[i], ascending[i]) << i;
    // Descending is not the ascending order reversed, which would put 1001 ahead of 1301. Equal
    // keys keep the order they have before the sort.
    SortSheetRowsBy(sheet_.get(), 2, false);
    const PackedStockCode descending[] = {Code("1301"), Code("1001"), Code("7203"), Code("9999")};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(sheet_->codes[i], descending[i]) << i;
}

TEST_F(SheetColumnsTest, SortingClearsTheSelection)
{
    // The sort moves codes to other rows, so flags left in place would mark stocks the user did
    // not select.
    SelectAllSheetRows(sheet_.get());
    SortSheetRowsBy(sheet_.get(), 0, true);
    EXPECT_EQ(CountSelectedRows(*sheet_), 0);
    EXPECT_EQ(sheet_->codes[0], Code("1001"));
    EXPECT_EQ(sheet_->codes[3], Code("9999"));
}

TEST_F(SheetColumnsTest, ByNameTheThirdByteCountsFirst)
{
    snprintf(RecordOf("1301").info.name, kStockNameBytes, "%s", "BAA");
    snprintf(RecordOf("7203").info.name, kStockNameBytes, "%s", "AAB");
    snprintf(RecordOf("1001").info.name, kStockNameBytes, "%s", "AAA");
    // The third bytes of BAA, AAA and AAB are A, A and B, so AAB goes last although the alphabet
    // puts it before BAA. The tie is settled by the remaining bytes, which puts 1001 ahead of 1301
    // against their row order. 9999 has no name and comes first.
    SortSheetRowsBy(sheet_.get(), 1, true);
    const PackedStockCode expected[] = {Code("9999"), Code("1001"), Code("1301"), Code("7203")};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(sheet_->codes[i], expected[i]) << i;
}

// Turnover above 21億 and market-6 volumes x 1000 lie beyond the first
// best key of a selection from 2147483647: they are sorted all the same.
TEST_F(SheetColumnsTest, KeysBeyond32BitsAreSorted)
{
    SetItem("1301", kItemTradingValue, 5.0e9);
    SetItem("7203", kItemTradingValue, 3.0e9);   // x 1000 on market 6
    SetItem("1001", kItemTradingValue, 1.0e3);
    // The keys are 5e9 for 1301, 3e9 * 1000 = 3e12 for 7203, 1e3 * 100 = 1e5 for 1001 and 0 for
    // 9999. By stored values 7203 would come before 1301.
    SortSheetRowsBy(sheet_.get(), 7, true);
    const PackedStockCode expected[] = {Code("9999"), Code("1001"), Code("1301"), Code("7203")};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(sheet_->codes[i], expected[i]) << i;
}

// Wherever the keys fit in 32 bits, the stable sort gives the order of the
// selection from the first row below (above) the running best.
TEST(SheetSort, MatchesTheSelectionOrderWhereverTheKeysFit)
{
    // The fixed seed repeats the same rounds in each run, so a failing round can be found again.
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        auto sheet = std::make_unique<StockSheet>();
        InitSheetBlock(sheet.get());
        const int rows = 1 + static_cast<int>(random() % 300);
        static double keys[kSheetRowSlots];
        for (int i = 0; i < rows; ++i) {
            // The code is the row's starting number, so the sorted codes show where each row went,
            // ties included.
            AppendSheetRow(sheet.get(), static_cast<PackedStockCode>(i), false);
            // Few distinct keys, so that ties are common; some at the ends of the range.
            const int kind = static_cast<int>(random() % 10);
            // The end keys stay one inside 2147483647, where the selection's first best starts; an
            // equal key would not count as below it.
            keys[i] = kind == 0 ? 2147483646.0 : kind == 1 ? -2147483646.0 : static_cast<double>(random() % 7) - 3.0;
        }
        for (bool ascending : {true, false}) {
            // Both orderings start from fresh copies, because keys[i] belongs to row i as appended
            // and no longer matches a sorted sheet.
            auto expected = std::make_unique<StockSheet>(*sheet);
            OrderRowsBySelection(expected.get(), keys, ascending);
            auto actual = std::make_unique<StockSheet>(*sheet);
            OrderSheetRowsByKeys(actual.get(), keys, ascending);
            for (int i = 0; i < rows; ++i) ASSERT_EQ(actual->codes[i], expected->codes[i]) << "round " << round << " row " << i;
        }
    }
}

}  // namespace
