// What the search box makes of a typed text: a stock code in its four
// characters (full-width ones folded), or a part of a stock's name.
#include "app/StockSearch.h"
#include "app/StockSearchTexts.h"
#include "stockdb/StockTable.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The limit of eight counts bytes, not characters: a full-width digit takes two bytes in code page
// 932, so four of them fill it. Blanks, hyphens and katakana are dropped, and what remains must be
// exactly four characters with a digit in first and third place. "72034" therefore fails on its
// five characters, while "7-2-0-3" passes with seven bytes.
TEST(ParseStockCode, TakesFourCodeCharactersOfFourToEightBytes)
{
    struct Case {
        const char* text;
        bool code;
        // Null in the rows that are no code; it is read just where code is true.
        const char* packed;
    };
    const Case cases[] = {
        {"7203", true, "7203"},
        {"\x82\x56\x82\x51\x82\x4f\x82\x52", true, "7203"},   // full-width digits
        {"130A", true, "130A"},
        {"1\x82\x52\x82\x4f" "A", true, "130A"},            // mixed widths
        {" 7203 ", true, "7203"},                           // blanks drop out
        {"7-2-0-3", true, "7203"},
        {"72034", false, nullptr},                          // five remain: a name
        {"A130", false, nullptr},                           // the first must be a digit
        {"13A0", false, nullptr},                           // so must the third
        {"130a", false, nullptr},                           // lower case lies past 'Z'
        {"720", false, nullptr},                            // too short
        {"7 2 0 3 X", false, nullptr},                      // nine bytes
        {"\x83\x67\x83\x88\x83\x5e", false, nullptr},       // katakana drop out: nothing left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PackedStockCode code = 0;
        EXPECT_EQ(ParseStockCode(c.text, static_cast<int>(strlen(c.text)), &code), c.code ? 1 : 0);
        if (c.code) {
            // A full-width text must pack to the same value as its plain form, since the packed
            // value is what the stock table's records carry.
            EXPECT_EQ(code, TextToStockCode(c.packed));
        }
    }
    // A null text is refused even with a plausible length, and the null result pointer must not be
    // written to.
    EXPECT_EQ(ParseStockCode(nullptr, 4, nullptr), 0);
}

class StockSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(InitStockTable());
        Add(0, "1001", "\x93\xfa\x8c\x6f\x95\xbd\x8b\xcf");   // 日経平均
        Add(1, "6758", "\x83\x5c\x83\x6a\x81\x5b");           // ソニー
        Add(2, "7203", "\x83\x67\x83\x88\x83\x5e");           // トヨタ
        Add(3, "7267", "\x83\x7a\x83\x93\x83\x5f");           // ホンダ
        Add(4, "7270", "\x83\x67\x83\x88\x83\x5e\x8e\xa9\x93\xae");  // トヨタ自動
        // Add writes by index and leaves the count alone, so the count is set by hand after the
        // last record and before the sort.
        g_stockTable->count = 5;
        SortStockTable();
    }
    void TearDown() override { FreeStockTable(); }
    void Add(int index, const char* code, const char* name)
    {
        ClearStockRecord(index);
        g_stockTable->records[index].info.code = TextToStockCode(code);
        strcpy(g_stockTable->records[index].info.name, name);
    }
};

TEST_F(StockSearchTest, TellsCodesAndNamesApart)
{
    struct Case {
        const char* text;
        StockSearchKind kind;
        // Null where the result's code is not checked: an empty text, several matching names or
        // none.
        const char* code;
    };
    const Case cases[] = {
        {"", StockSearchKind::Empty, nullptr},
        {"7203", StockSearchKind::Code, "7203"},
        {"\x82\x55\x82\x56\x82\x54\x82\x57", StockSearchKind::Code, "6758"},
        {"9999", StockSearchKind::UnknownCode, "9999"},
        {"\x83\x5c\x83\x6a", StockSearchKind::Name, "6758"},                 // ソニ
        {"\x83\x67\x83\x88\x83\x5e", StockSearchKind::ManyNames, nullptr},   // トヨタ: two
        {"\x83\x7d\x83\x63\x83\x5f", StockSearchKind::NoName, nullptr},      // マツダ
        {"72034", StockSearchKind::NoName, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const StockSearchResult result = ClassifyStockSearch(c.text);
        EXPECT_EQ(result.kind, c.kind);
        if (c.code) {
            // An unknown code is still handed back, so that the message can name it: "9999" is in
            // no record, yet its packed value is expected here.
            EXPECT_EQ(result.code, TextToStockCode(c.code));
        }
    }
}

TEST_F(StockSearchTest, AnswersNameTheCodeOrTheText)
{
    char text[256];
    FormatUnknownCodeMessage(TextToStockCode("9999"), text, sizeof text);
    char expected[256];
    // The expected text is built from the same format constant, so this checks how the code is
    // filled in and not the wording.
    snprintf(expected, sizeof expected, kTextUnknownCode, "9999");
    EXPECT_STREQ(text, expected);
    FormatUnknownNameMessage("abc", text, sizeof text);
    snprintf(expected, sizeof expected, kTextUnknownName, "abc");
    EXPECT_STREQ(text, expected);
    // The caption is compared with literal bytes, so a change to its wording or its encoding fails
    // here.
    EXPECT_STREQ(kSearchErrorCaption, "\x8c\x9f\x8d\xf5\x83\x47\x83\x89\x81\x5b");
}

}  // namespace
