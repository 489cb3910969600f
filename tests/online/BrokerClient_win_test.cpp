// The broker client over WinINet against the broker's local stand-in: the
// agent, the methods and headers, the request text, the failures in the
// communication log, the stop that keeps requests off the wire, the price
// requests and the reply files. The stand-in speaks plain HTTP on a port
// of 127.0.0.1 (the product's https is not exercised here).
#include "BrokerTestSupport.h"
#include "OnlineTestSupport.h"
#include "StandIns.h"

#include "observers/PlatformTestHooks.h"
#include "online/BrokerClient.h"
#include "online/BrokerFeeds.h"
#include "online/BrokerFiles.h"
#include "online/BrokerPrices.h"
#include "online/BrokerStop.h"
#include "online/CommLog.h"
#include "online/CommLogTestTexts.h"
#include "online/OnlineLinks.h"
#include "online/RequestRun.h"
#include "online/TransferEnd.h"
#include "platform/ProgressWindow.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/WholeFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

class BrokerWire : public BrokerTest {
protected:
    void SetUp() override
    {
        BrokerTest::SetUp();
        if (!standIns_.Available()) GTEST_SKIP() << "run through tests/online/run_with_standins.sh";
        // The stored session of an earlier run, pointing at the stand-in.
        ASSERT_TRUE(LoadStoredSession(StandIns::BaseUrl("broker"), 10));
    }
    void TearDown() override
    {
        ForgetLocalFolder();
        BrokerTest::TearDown();
    }

    std::string Fetch(const std::string& url, const char* body)
    {
        char* reply = SendBrokerRequest(url.c_str(), body);
        std::string text = reply ? reply : "(none)";
        free(reply);
        return text;
    }
    std::string LogText() const
    {
        int64_t size = 0;
        char* block = LoadWholeFile((root_ + "\\Velmora22\\" + kExpectLogFile).c_str(), &size, true);
        std::string text = block ? std::string(block, static_cast<size_t>(size)) : "";
        FreeWholeFile(block);
        return text;
    }
    static uint32_t RequestNumberOf(const std::string& target)
    {
        const std::string text = DecodedTarget(target);
        const size_t at = text.find("\"p_no\":\"");
        return at == std::string::npos ? 0 : static_cast<uint32_t>(strtoul(text.c_str() + at + 8, nullptr, 10));
    }

    StandIns standIns_;
};

TEST_F(BrokerWire, GetSendsNoHeaderAndPostSendsTheFormBody)
{
    standIns_.SetReplies({{"broker", "/e_api_v4r10/request/*", 200, "{\"p_errno\":\"0\"}"},
                          {"broker", "/e_api_v4r10/request/*", 200, "{\"posted\":\"1\"}", "-", "reply", 0, "-", "POST"}});
    const std::string base = g_brokerSession.requestUrl;
    EXPECT_EQ(Fetch(base + "?{\"a\":\"1\"}", nullptr), "{\"p_errno\":\"0\"}");
    EXPECT_EQ(Fetch(base + "?x", "a=1&b=2"), "{\"posted\":\"1\"}");
    EXPECT_EQ(Fetch(base + "?login", ""), "{\"posted\":\"1\"}");
    const std::vector<StandInRequest> requests = standIns_.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].agent, "TachibanaAPI/1.0");
    EXPECT_EQ(requests[0].contentType, "");
    EXPECT_EQ(requests[0].bodyHex, "");
    EXPECT_EQ(DecodedTarget(requests[0].target), "/e_api_v4r10/request/?{\"a\":\"1\"}");
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[1].bodyHex, "613d3126623d32");
    EXPECT_EQ(requests[2].method, "POST");
    EXPECT_EQ(requests[2].contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[2].bodyHex, "") << "the login's empty body sends no bytes";
    EXPECT_EQ(g_privateSettings.apiCallsToday, 3);
    EXPECT_EQ(GetLastInternetError(), 0u);
}

TEST_F(BrokerWire, RepliesOfAnySizeArriveWhole)
{
    std::string big = "{\"t\":\"" + std::string(100000, 'x') + "\"}";
    standIns_.SetReplies({{"broker", "/e_api_v4r10/request/*", 200, big}});
    EXPECT_EQ(Fetch(std::string(g_brokerSession.requestUrl) + "?big", nullptr), big);
}

TEST_F(BrokerWire, OnlyAWholeReplyIsHandedOnAndEveryOtherIsLoggedWithItsCounts)
{
    const std::string object = "{\"p_errno\":\"0\",\"aCLMMfdsMarketPrice\":[{\"sIssueCode\":\"7203\",\"pDPP\":\"70059\"}]}";
    const struct {
        const char* name;
        StandInReply reply;
        uint32_t error;
    } cases[] = {
        {"a status other than 200", {"broker", "/e_api_v4r10/request/*", 404, "404 Not Found"}, kNetErrorUnexpectedReply},
        {"a 500 with a JSON body", {"broker", "/e_api_v4r10/request/*", 500, object}, kNetErrorUnexpectedReply},
        {"a length larger than the body", {"broker", "/e_api_v4r10/request/*", 200, object, "-", "cut"}, kNetErrorCut},
        {"cut mid-body without a length", {"broker", "/e_api_v4r10/request/*", 200, object, "-", "half"},
         kNetErrorUnexpectedReply},
        {"an HTML page", {"broker", "/e_api_v4r10/request/*", 200, "<html><body>busy</body></html>"},
         kNetErrorUnexpectedReply},
        {"deep nesting never closed", {"broker", "/e_api_v4r10/request/*", 200, std::string(100000, '[')},
         kNetErrorUnexpectedReply},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        standIns_.SetReplies({c.reply});
        const size_t before = LogText().size();
        EXPECT_EQ(Fetch(std::string(g_brokerSession.requestUrl) + "?p", nullptr), "(none)");
        EXPECT_EQ(GetLastInternetError(), c.error);
        const std::string added = LogText().substr(before);
        EXPECT_NE(added.find("/e_api_v4r10/request/"), std::string::npos) << added;
        EXPECT_EQ(added.find("?p"), std::string::npos) << "the query stays out of the log";
        EXPECT_EQ(MissingReplyResult(), kBrokerNetworkError);
    }
    // Deep nesting that does close is whole, however deep.
    const std::string deep = std::string(50000, '[') + std::string(50000, ']');
    standIns_.SetReplies({{"broker", "/e_api_v4r10/request/*", 200, deep}});
    EXPECT_EQ(Fetch(std::string(g_brokerSession.requestUrl) + "?deep", nullptr), deep);
}

TEST_F(BrokerWire, FailuresAreLoggedWithTheCallsName)
{
    // A port of the loopback that nobody listens on.
    const std::string refused = "http://127.0.0.1:1/e_api_v4r10/request/?x";
    EXPECT_EQ(Fetch(refused, nullptr), "(none)");
    EXPECT_NE(GetLastInternetError(), 0u);
    const std::string log = LogText();
    EXPECT_NE(log.find("TS"), std::string::npos) << log;
    EXPECT_NE(log.find("HttpSendRequest"), std::string::npos) << log;
    EXPECT_NE(log.find("127.0.0.1"), std::string::npos) << log;
    EXPECT_EQ(g_privateSettings.apiCallsToday, 1) << "a failed request is counted";
    const std::string tooLong = std::string(g_brokerSession.requestUrl) + "?" + std::string(3000, 'p');
    EXPECT_EQ(Fetch(tooLong, nullptr), "(none)");
    EXPECT_EQ(GetLastInternetError(), 0u);
    EXPECT_EQ(g_privateSettings.apiCallsToday, 1) << "a URL that does not fit is refused before counting";
    standIns_.SetReplies({{"broker", "/e_api_v4r10/request/*", 200, "{}"}});
    EXPECT_EQ(Fetch(std::string(g_brokerSession.requestUrl) + "?again", nullptr), "{}");
    EXPECT_EQ(GetLastInternetError(), 0u);
}

TEST_F(BrokerWire, EveryFiftiethCallOfADayAsksForASave)
{
    standIns_.SetReplies({{"broker", "/e_api_v4r10/request/*", 200, "{}"}});
    for (int call = 1; call <= 50; ++call) {
        ASSERT_EQ(Fetch(std::string(g_brokerSession.requestUrl) + "?n", nullptr), "{}");
        EXPECT_EQ(TakeBrokerSaveDue(), call == 50) << call;
    }
    SetClock(2026, 12, 2, 9, 0, 0);
    Fetch(std::string(g_brokerSession.requestUrl) + "?n", nullptr);
    EXPECT_EQ(g_privateSettings.apiCallsToday, 1);
}

TEST_F(BrokerWire, AMaintenanceReplyKeepsTheNextRequestsOffTheWire)
{
    standIns_.SetReplies({{"broker", "/e_api_v4r10/price/*", 200,
                           "{\"p_errno\":\"0\",\"sResultCode\":\"990004\",\"sResultText\":\"maint\"}"}});
    const PackedStockCode codes[] = {TextToStockCode("7203")};
    BrokerQuoteEntry entries[1];
    EXPECT_EQ(FetchMarketPrices(codes, 1, entries, 1), kBrokerStopped);
    EXPECT_TRUE(IsBrokerStopPending());
    const size_t sent = standIns_.Requests().size();
    const int32_t counted = g_privateSettings.apiCallsToday;
    EXPECT_EQ(FetchMarketPrices(codes, 1, entries, 1), kBrokerStopped);
    auto series = std::make_unique<PriceSeries>();
    EXPECT_EQ(FetchPriceHistory(TextToStockCode("7203"), kBrokerMarketCode, series.get()), kBrokerStopped);
    EXPECT_EQ(standIns_.Requests().size(), sent);
    EXPECT_EQ(g_privateSettings.apiCallsToday, counted);
    EXPECT_EQ(GetLastInternetError(), 0u);
    g_platformTestHooks.clock.minute = 31;   // the half hour is over
    standIns_.SetReplies({{"broker", "/e_api_v4r10/price/*", 200,
                           "{\"p_errno\":\"0\",\"aCLMMfdsMarketPrice\":[{\"sIssueCode\":\"7203\",\"pDPP\":\"5\"}]}"}});
    EXPECT_EQ(FetchMarketPrices(codes, 1, entries, 1), kBrokerOk);
}

TEST_F(BrokerWire, MarketPriceRequestSendsCodesColumnsAndKeysInOrder)
{
    standIns_.SetReplies({{"broker", "/e_api_v4r10/price/*", 200,
                           "{\"p_errno\":\"0\",\"aCLMMfdsMarketPrice\":[{\"sIssueCode\":\"101\",\"pDPP\":\"2500.5\","
                           "\"pDV\":\"1234567.0\"},{\"sIssueCode\":\"7203\",\"pDPP\":\"1234.5\",\"tDPP:T\":\"09:05\"}]}"}});
    const PackedStockCode codes[] = {TextToStockCode("7203"), TextToStockCode("101"), TextToStockCode("8306")};
    BrokerQuoteEntry entries[3];
    EXPECT_EQ(FetchMarketPrices(codes, 3, entries, 3), kBrokerOk);
    EXPECT_EQ(FetchMarketPrices(codes, 3, entries, 3), kBrokerOk);
    EXPECT_EQ(entries[0].current, 1234);
    EXPECT_EQ(entries[0].time, 9u << 16 | 5u << 8);
    EXPECT_EQ(entries[1].volume, 1234);
    EXPECT_EQ(entries[2].date, 0u);
    const std::vector<StandInRequest> requests = standIns_.Requests();
    ASSERT_EQ(requests.size(), 2u);
    const std::string text = DecodedTarget(requests[0].target);
    const char* keys[] = {"\"p_no\":\"11\"", "\"p_sd_date\":\"", "\"sCLMID\":\"CLMMfdsGetMarketPrice\"",
                          "\"sTargetIssueCode\":\"7203,101,8306\"",
                          "\"sTargetColumn\":\"pDPP,pDV,pDOP,pDHP,pDLP,tDPP:T\"", "\"sJsonOfmt\":\"5\"}"};
    size_t at = 0;
    for (const char* key : keys) {
        const size_t found = text.find(key, at);
        ASSERT_NE(found, std::string::npos) << key << " in order in " << text;
        at = found;
    }
    EXPECT_EQ(text.rfind("/e_api_v4r10/price/?{", 0), 0u) << text;
    EXPECT_EQ(RequestNumberOf(requests[1].target), 12u) << "p_no rises";
    EXPECT_EQ(requests[0].method, "GET");
}

TEST_F(BrokerWire, HistoryRepliesAreKeptEvenWhenTheyFail)
{
    const std::string good = "{\"p_errno\":\"0\",\"aCLMMfdsMarketPriceHistory\":[{\"sDate\":\"20261130\",\"pDOP\":\"1\","
                             "\"pDHP\":\"3\",\"pDLP\":\"1\",\"pDPP\":\"2\",\"pDV\":\"10\"}]}";
    const std::string expired = "{\"p_errno\":\"2\",\"p_err\":\"session\"}";
    standIns_.SetReplies({{"broker", "/e_api_v4r10/price/*", 200, good}});
    auto series = std::make_unique<PriceSeries>();
    EXPECT_EQ(FetchPriceHistory(TextToStockCode("7203"), kBrokerMarketCode, series.get()), kBrokerOk);
    EXPECT_EQ(series->count, 1);
    EXPECT_EQ(series->bars[0].close, 2);
    const std::vector<uint8_t> kept = ReadBytes("TMPDOWN\\historical_prices_7203.json");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), good);
    const std::string text = DecodedTarget(standIns_.Requests().at(0).target);
    EXPECT_NE(text.find("\"sCLMID\":\"CLMMfdsGetMarketPriceHistory\",\"sIssueCode\":\"7203\",\"sSizyouC\":\"00\","
                        "\"sJsonOfmt\":\"5\"}"),
              std::string::npos)
        << text;
    standIns_.SetReplies({{"broker", "/e_api_v4r10/price/*", 200, expired}});
    EXPECT_EQ(FetchPriceHistory(TextToStockCode("101"), kBrokerMarketCode, series.get()), kBrokerSessionExpired);
    const std::vector<uint8_t> error = ReadBytes("TMPDOWN\\historical_prices_101.json");
    EXPECT_EQ(std::string(error.begin(), error.end()), expired);
}

TEST_F(BrokerWire, TwoThreadsSendUniqueRequestNumbers)
{
    standIns_.SetReplies({{"broker", "/e_api_v4r10/price/*", 200, "{\"p_errno\":\"0\",\"aCLMMfdsMarketPrice\":[]}"}});
    constexpr int kPerThread = 15;
    auto work = [] {
        const PackedStockCode codes[] = {TextToStockCode("7203")};
        BrokerQuoteEntry entries[1];
        for (int i = 0; i < kPerThread; ++i) FetchMarketPrices(codes, 1, entries, 1);
    };
    std::thread first(work), second(work);
    first.join();
    second.join();
    std::set<uint32_t> numbers;
    for (const StandInRequest& request : standIns_.Requests()) numbers.insert(RequestNumberOf(request.target));
    EXPECT_EQ(numbers.size(), 2u * kPerThread);
    EXPECT_EQ(numbers.count(0), 0u);
    EXPECT_EQ(g_privateSettings.apiCallsToday, 2 * kPerThread);
    EXPECT_EQ(g_brokerSession.requestNumber, 10u + 2 * kPerThread);
}

TEST_F(BrokerWire, ShutdownClosesTheSharedHandleAndALaterRequestOpensItAgain)
{
    standIns_.SetReplies({{"broker", "/e_api_v4r10/request/*", 200, "{}"}});
    EXPECT_EQ(Fetch(std::string(g_brokerSession.requestUrl) + "?1", nullptr), "{}");
    ShutdownBrokerApi();
    ShutdownBrokerApi();
    EXPECT_EQ(Fetch(std::string(g_brokerSession.requestUrl) + "?2", nullptr), "{}");
}

// A stopped request stops talking at once: its connection is shut, its
// worker ends, though the server would hold the connection for minutes.
int s_brokerPumps = 0;
void PressStopAfterAFewLooks()
{
    if (++s_brokerPumps == 10) OnProgressButton(kProgressCancelButton);
}
bool BrokerStopPressed() { return IsProgressCancelled(); }

TEST_F(BrokerWire, AStoppedRequestLetsItsConnectionGoAtOnce)
{
    const RequestDeadlines longDeadlines = {60000, 60000, 60000};
    OverrideRequestDeadlines(&longDeadlines);
    const RequestWaitHooks hooks = {PressStopAfterAFewLooks, BrokerStopPressed};
    SetRequestWaitHooks(&hooks);
    standIns_.SetReplies({{"broker", "/e_api_v4r10/request/*", 200, "", "-", "hang", 120000}});
    // Connections pooled by earlier requests may end meanwhile: they count
    // as closed only.
    standIns_.ForgetConnections();
    constexpr int kStops = 5;
    for (int stop = 0; stop < kStops; ++stop) {
        s_brokerPumps = 0;
        OpenProgressWindow(nullptr, true, 0, 1);
        EXPECT_EQ(Fetch(std::string(g_brokerSession.requestUrl) + "?p", nullptr), "(none)");
        EXPECT_EQ(LastTransferOutcome().end, TransferEnd::Stopped);
        CloseProgressWindow();
        ClearProgressCancel();
    }
    EXPECT_TRUE(AbandonedRequestsEnded());
    EXPECT_TRUE(standIns_.ConnectionsEnded());
    EXPECT_EQ(standIns_.CountConnections().opened, kStops);
    SetRequestWaitHooks(nullptr);
    OverrideRequestDeadlines(nullptr);
}

}  // namespace
