// The quote page's market over WinINet against the local stand-in of the
// quote server: pages in Shift-JIS and in EUC-JP, and a download that
// fails.
#include "OnlineTestSupport.h"
#include "StandIns.h"

#include "observers/UiEventLog.h"
#include "online/OnlineLinks.h"
#include "online/StockMasterTools.h"
#include "online/StockMasterToolsTexts.h"
#include "platform/Ui.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// "<p>市場 東京</p>【ご注意】 マザーズ" in EUC-JP: only the words before the
// notes count.
constexpr char kEucPage[] = "<html><body><p>\xbb\xd4\xbe\xec \xc5\xec\xb5\xfe</p>"
                            "\xa1\xda\xa4\xb4\xc3\xed\xb0\xd5\xa1\xdb \xa5\xde\xa5\xb6\xa1\xbc\xa5\xba</body></html>";

// The method, status and delay keep their defaults: GET, 200 and none.
StandInReply Reply(const char* path, const std::string& body, const char* action = "reply")
{
    StandInReply reply;
    reply.service = "quote";
    reply.path = path;
    reply.body = body;
    reply.action = action;
    return reply;
}

class QuotePageWin : public UserFoldersTest {
protected:
    void SetUp() override
    {
        UserFoldersTest::SetUp();
        // The skip leaves SetUp at once, but TearDown still runs, so the buffers are then freed
        // without having been allocated here.
        if (!standIns_.Available()) GTEST_SKIP() << "run through tests/online/run_with_standins.sh";
        ASSERT_TRUE(AllocateDownloadBuffers());
        ResetUiEventLog();
        g_stockMasterToolCalls = DefaultStockMasterToolCalls();
    }
    void TearDown() override
    {
        FreeDownloadBuffers();
        UserFoldersTest::TearDown();
    }
    StandIns standIns_;
};

TEST_F(QuotePageWin, ShiftJisAndEucPagesGiveTheirMarketAMissingPageGivesNone)
{
    const std::string sjisPage = std::string("<html><p>") + kTextWordTokyo + " " + kTextWordTokyo1 + "</p></html>";
    // The paths must match what the lookup asks for, and "drop" makes the third request fail
    // without a page.
    standIns_.SetReplies({Reply("/q?s=7203", sjisPage), Reply("/q?s=6758", kEucPage), Reply("/q?s=9984", "", "drop")});
    // The page holds both words, and kTextWordTokyo1 wins with 7 although it comes second.
    EXPECT_EQ(LookUpStockMarketOnQuotePage(TextToStockCode("7203")), 7);
    // Only the word before the notes counts in the EUC-JP page, so this is 4.
    EXPECT_EQ(LookUpStockMarketOnQuotePage(TextToStockCode("6758")), 4);
    // Checked before the failing lookup, so the one message counted afterwards belongs to 9984.
    EXPECT_EQ(g_uiEventLog.messages, 0);
    EXPECT_EQ(LookUpStockMarketOnQuotePage(TextToStockCode("9984")), 0);
    EXPECT_EQ(g_uiEventLog.messages, 1);
    const std::vector<StandInRequest> requests = standIns_.Requests();
    // A lower bound, as the dropped request may be logged more than once; the first two places
    // stay fixed.
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests[0].target, "/q?s=7203");
    EXPECT_EQ(requests[1].target, "/q?s=6758");
}

}  // namespace
