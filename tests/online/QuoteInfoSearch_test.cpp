// The search of the saved quote-information pages: the keyword split, the
// codes of the page names, and whole searches over a ZAZUVEZI folder into
// a recorded stand-in of a stock sheet.
#include "support/DataFolder.h"

#include "online/OnlineLinks.h"
#include "online/QuoteInfoSearch.h"
#include "online/QuoteInfoSearchTexts.h"
#include "platform/ProgressWindow.h"
#include "platform/ProgressWindowDisplay.h"
#include "platform/Ui.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string kWide = kTextFullWidthBlank;

std::vector<std::string> Split(const std::string& text)
{
    QInfoSearchState state{};
    snprintf(state.keywordText, sizeof state.keywordText, "%s", text.c_str());
    std::vector<std::string> out;
    for (int i = 0; i < SplitSearchKeywords(&state); ++i) out.push_back(state.keywords[i]);
    return out;
}

TEST(SearchKeywords, BlanksAndFullWidthBlanksSeparateAtMostFive)
{
    const std::string toyota = "\x83\x67\x83\x88\x83\x5e", car = "\x8e\xa9\x93\xae\x8e\xd4";
    struct Case {
        std::string text;
        std::vector<std::string> keywords;
    } cases[] = {
        {kWide + toyota + "  " + car + " ", {toyota, car}},
        {"a b c d e f", {"a", "b", "c", "d", "e"}},
        {"  " + kWide + " ", {}},
        {"one", {"one"}},
        // A trail byte 0x81 before '@' is no full-width blank.
        {"\x8b\x81@x y", {"\x8b\x81@x", "y"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Split(c.text), c.keywords) << c.text;
}

TEST(SearchPageNames, OneToFourLeadingDigitsAreTheCode)
{
    struct Case {
        const char* name;
        bool ok;
        const char* code;
    } cases[] = {
        {"7203.html", true, "7203"}, {"12.htm", true, "0012"}, {"0000", true, "0000"},
        {"index.html", false, ""},   {"72030.html", false, ""},
        {"99999999999999999999999.html", false, ""},
    };
    for (const Case& c : cases) {
        PackedStockCode code = 0;
        EXPECT_EQ(PageCodeFromName(c.name, &code), c.ok) << c.name;
        if (c.ok) EXPECT_EQ(code, TextToStockCode(c.code)) << c.name;
    }
}

// A stock sheet as the search sees it.
struct FakeSheet {
    std::vector<PackedStockCode> rows;
    bool shown = false, destroyed = false;
    int selectedFirst = -1, selectedLast = -1;
};
FakeSheet g_given, g_made;
bool g_madeOpened = false;
int g_dialogAnswer = 1;
std::string g_dialogText;

FakeSheet* Of(WindowRef sheet) { return static_cast<FakeSheet*>(sheet); }

class QuoteInfoSearchTest : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        ASSERT_TRUE(AllocateDownloadBuffers());
        g_given = FakeSheet{};
        g_made = FakeSheet{};
        g_madeOpened = false;
        g_dialogAnswer = 1;
        g_quoteSearchCalls = {
            []() -> WindowRef {
                g_madeOpened = true;
                return &g_made;
            },
            [](WindowRef sheet) { return static_cast<int>(Of(sheet)->rows.size()); },
            [](WindowRef sheet) { Of(sheet)->shown = true; },
            [](WindowRef sheet, PackedStockCode code) { Of(sheet)->rows.push_back(code); },
            [](WindowRef sheet, int first, int last) {
                Of(sheet)->selectedFirst = first;
                Of(sheet)->selectedLast = last;
            },
            [](WindowRef sheet) { Of(sheet)->destroyed = true; },
            []() {
                snprintf(g_qinfoSearch.keywordText, sizeof g_qinfoSearch.keywordText, "%s", g_dialogText.c_str());
                return g_dialogAnswer;
            },
        };
        ResetUiEventLog();
        ResetProgressDisplayLog();
    }
    void Page(const std::string& name, const std::string& text)
    {
        std::filesystem::create_directories(FullPath("ZAZUVEZI"));
        WriteBytes("ZAZUVEZI/" + name, text.data(), text.size());
    }
};

TEST_F(QuoteInfoSearchTest, NoFolderIsToldAndNothingElseHappens)
{
    g_dialogText = "x";
    SearchStockInfoPages(&g_given);
    EXPECT_EQ(g_uiEventLog.messages, 1);
    EXPECT_STREQ(g_uiEventLog.lastMessage, kTextSearchNoPages);
    EXPECT_FALSE(g_madeOpened);
}

TEST_F(QuoteInfoSearchTest, MatchesAreAppendedToTheGivenSheetSelectedAndCounted)
{
    for (int i = 0; i < 10; ++i) g_given.rows.push_back(TextToStockCode("1001"));
    Page("7203.html", "aaa toyota bbb motor");
    Page("6758.html", "motor only");
    Page("9984.htm", "xx motor toyota");     // the keyword ends the page
    Page("1301.htm", "toyota motor");
    Page("notes.txt", "toyota motor");       // no code in the name
    g_dialogText = "toyota motor";
    SearchStockInfoPages(&g_given);
    ASSERT_EQ(g_given.rows.size(), 13u);
    EXPECT_EQ(g_given.selectedFirst, 10);
    EXPECT_EQ(g_given.selectedLast, 12);
    char expected[64];
    snprintf(expected, sizeof expected, kTextSearchFound, 3);
    EXPECT_STREQ(g_uiEventLog.lastMessage, expected);
    EXPECT_FALSE(g_madeOpened);
}

TEST_F(QuoteInfoSearchTest, StepsCountTheFolderOwnEntries)
{
    Page("7203.html", "abc");
    Page("6758.html", "abc");
    g_dialogText = "abc";
    SearchStockInfoPages(nullptr);
    EXPECT_TRUE(g_madeOpened);
    EXPECT_TRUE(g_made.shown);
    EXPECT_EQ(g_made.rows.size(), 2u);
    // The last detail line names the last of the four entries.
    EXPECT_NE(strstr(g_progressDisplayLog.lowerText, "4 / 4"), nullptr) << g_progressDisplayLog.lowerText;
}

TEST_F(QuoteInfoSearchTest, ANewSheetWithoutMatchIsDestroyedAndCancelOrEmptyEndsQuietly)
{
    Page("7203.html", "abc");
    g_dialogText = "zzz";
    SearchStockInfoPages(nullptr);
    EXPECT_TRUE(g_made.destroyed);
    EXPECT_FALSE(g_made.shown);
    EXPECT_STREQ(g_uiEventLog.lastMessage, kTextSearchNoMatch);

    ResetUiEventLog();
    g_made = FakeSheet{};
    g_dialogText = kWide + " ";
    SearchStockInfoPages(nullptr);
    g_dialogAnswer = 2;
    g_dialogText = "abc";
    SearchStockInfoPages(nullptr);
    EXPECT_EQ(g_uiEventLog.messages, 0);
    EXPECT_TRUE(g_made.rows.empty());
}

}  // namespace
