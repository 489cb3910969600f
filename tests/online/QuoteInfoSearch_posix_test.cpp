// Whole searches of the saved quote-information pages over a ZAZUVEZI
// folder into a recorded stand-in of a stock sheet, with the native record
// of the progress window.
#include "observers/UiEventLog.h"
#include "platform/ProgressWindow_posix.h"
#include "support/DataFolder.h"

#include "online/OnlineLinks.h"
#include "online/QuoteInfoSearch.h"
#include "online/QuoteInfoSearchTexts.h"
#include "platform/ProgressWindow.h"
#include "platform/Ui.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string kWide = kTextFullWidthBlank;

// A stock sheet as the search sees it.
struct FakeSheet {
    // The rows only grow through the append callback, so a test can compare their number with the
    // rows it put in beforehand.
    std::vector<PackedStockCode> rows;
    bool shown = false, destroyed = false;
    // Row indices start at 0, so -1 in both means that the select callback was never called.
    int selectedFirst = -1, selectedLast = -1;
};
FakeSheet g_given, g_made;
bool g_madeOpened = false;
int g_dialogAnswer = 1;
std::string g_dialogText;

// The cast holds because the search hands back only what it was given: the sheet passed by the
// test or the one the create callback returned.
FakeSheet* Of(WindowRef sheet) { return static_cast<FakeSheet*>(sheet); }

class QuoteInfoSearchTest : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no search starts without
        // its download buffers.
        ASSERT_TRUE(AllocateDownloadBuffers());
        g_given = FakeSheet{};
        g_made = FakeSheet{};
        g_madeOpened = false;
        g_dialogAnswer = 1;
        // The callbacks are matched by position: create, count rows, show, append, select a range,
        // destroy, ask for keywords. They capture nothing and record into the globals, which is
        // why those are reset before each test.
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
                // The text is written whatever the answer, so a cancelled dialog also leaves
                // keywords behind and the search has to go by the returned value.
                snprintf(g_qinfoSearch.keywordText, sizeof g_qinfoSearch.keywordText, "%s", g_dialogText.c_str());
                return g_dialogAnswer;
            },
        };
        ResetUiEventLog();
        ResetProgressDisplayLog();
    }
    // The folder is created here and not in SetUp, so a test that writes no page runs without it.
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
    // With ten rows already there, three matches take indices 10 to 12, which tells appending
    // apart from replacing and shows that the selection covers the new rows alone.
    for (int i = 0; i < 10; ++i) g_given.rows.push_back(TextToStockCode("1001"));
    Page("7203.html", "aaa toyota bbb motor");
    // One keyword of the two is not enough for a match, while 9984 below has both in the opposite
    // order and does match.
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
    // Two files are written but four steps are expected, so the folder's "." and ".." entries
    // count as well.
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
    // The new sheet is opened before it is known whether anything matches, so an empty result must
    // close it again without showing it.
    EXPECT_TRUE(g_made.destroyed);
    EXPECT_FALSE(g_made.shown);
    EXPECT_STREQ(g_uiEventLog.lastMessage, kTextSearchNoMatch);

    ResetUiEventLog();
    g_made = FakeSheet{};
    // The dialog is confirmed here, but blanks alone yield no keyword; the second search has a
    // usable keyword and is ended by the answer 2 instead.
    g_dialogText = kWide + " ";
    SearchStockInfoPages(nullptr);
    g_dialogAnswer = 2;
    g_dialogText = "abc";
    SearchStockInfoPages(nullptr);
    // The log was reset before both searches, so this one count covers the two quiet endings.
    EXPECT_EQ(g_uiEventLog.messages, 0);
    EXPECT_TRUE(g_made.rows.empty());
}

}  // namespace
