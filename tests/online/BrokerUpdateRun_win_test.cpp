// The online update with the broker as data source, end to end against the
// local stand-ins, from a session stored by an earlier run (tb_access.dat
// with the stand-in's URLs and the fetch-allowed flag): the probe, both
// masters built from a demo market of more than 3,000 issues, today's
// prices of every stock, the recomputation and the update-complete dialog.
// A failed probe logs out once and logs in, which without credentials ends
// in the authentication message and changes nothing.
#include "BrokerTestSupport.h"
#include "OnlineTestSupport.h"
#include "StandIns.h"

#include "app/LayerHooks.h"
#include "demodata/DemoChart.h"
#include "observers/PlatformTestHooks.h"
#include "observers/UiEventLog.h"
#include "observers/UpdateDialogRecord.h"
#include "online/BrokerClient.h"
#include "online/BrokerLoginTexts.h"
#include "online/BrokerFiles.h"
#include "online/BrokerMasterTexts.h"
#include "online/BrokerMaster.h"
#include "online/OnlineLinks.h"
#include "online/OnlineUpdate.h"
#include "online/OnlineUpdateTexts.h"
#include "online/RefusedRowsTestTexts.h"
#include "online/RealtimeBatch.h"
#include "online/TodayPrices.h"
#include "platform/Ui.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr char kLantryAccount[] = "vm2002:lantry-files";
constexpr PackedDate kLastHeld = PackDate(2026, 12, 3);
constexpr PackedDate kToday = PackDate(2026, 12, 4);
// The masters and today's prices come in batches: the whole run needs a
// market of more than 3,000 issues, a probe that fails before them a few.
constexpr int kDemoStocks = 3200;
constexpr int kProbeStocks = 60;

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The quote the broker gives a code today.
DailyBar Quote(PackedStockCode code)
{
    const int base = 2000 + static_cast<int>(code % 89) * 10;
    return DailyBar{kToday, base, base + 30, base - 20, base + 7, 50000 + static_cast<int>(code % 1000)};
}

class BrokerUpdateRun : public UserFoldersTest {
protected:
    void SetUp() override
    {
        UserFoldersTest::SetUp();
        if (!standIns_.Available()) GTEST_SKIP() << "run through tests/online/run_with_standins.sh";
        // The credential store's folders too: nothing outside the test's folder.
        for (int kind = 0; kind < kSpecialFolderKinds; ++kind) g_platformTestHooks.specialFolders[kind] = folder_.c_str();
        InstallLayerHooks();
        ResetTodayPriceHooks();
        ASSERT_TRUE(AllocateDownloadBuffers());
    }
    // The market of the earlier run, its settings and the stored session.
    void OpenMarket(int stocks)
    {
        DemoMarketOptions options;
        options.stocks = stocks;
        options.years = 1;
        options.lastDate = kLastHeld;
        demo_ = OpenDemoMarket(options);
        ASSERT_FALSE(demo_.empty());
        g_settings.lastPriceDate = kLastHeld;
        g_platformTestHooks.clock = {2026, 12, 4, 18, 0, 0, 5};
        wasRecordOnly_ = g_uiRecordOnly;
        g_uiRecordOnly = true;
        g_updateDialogRecord = {};
        g_updateDialogRecord.noticeAnswer = 2;
        memset(&g_privateSettings, 0, sizeof g_privateSettings);
        g_privateSettings.dataSource = 2;
        g_privateSettings.brokerFetchAllowed = 1;
        // The session an earlier run left.
        UseBrokerSession(StandIns::BaseUrl("broker"));
        SaveBrokerAccessFile();
        accessFile_ = FileBytes(demo_ + "/" + kBrokerAccessFile);
        for (int i = 0; i < g_stockTable->count; ++i) {
            const StockInfoRecord& info = g_stockTable->records[i].info;
            codes_.push_back(info.code);
            // The broker's masters list issues, not the indices.
            if (IsStockCodeInRange(info.code) && info.market != kIndexMarket) issues_.push_back(info.code);
        }
        // A listed issue that the table does not hold yet.
        for (int number = 9999; number > 1300 && !added_; --number) {
            char text[8];
            snprintf(text, sizeof text, "%04d", number);
            if (FindStockIndex(TextToStockCode(text)) < 0) added_ = TextToStockCode(text);
        }
    }
    void TearDown() override
    {
        g_uiRecordOnly = wasRecordOnly_;
        for (int kind = 0; kind < kSpecialFolderKinds; ++kind) g_platformTestHooks.specialFolders[kind] = nullptr;
        g_brokerSession = BrokerSession{};
        if (!demo_.empty()) CloseDemoMarket(demo_);
        FreeDownloadBuffers();
        UserFoldersTest::TearDown();
    }

    static bool IsMainIndex(PackedStockCode code)
    {
        return code >= PackCode('1', '0', '0', '1') && code <= PackCode('1', '0', '0', '4');
    }
    static std::string ApiText(PackedStockCode code)
    {
        char text[5];
        BrokerCodeText(code, text);
        return text;
    }
    static std::string ApiCodeOf(PackedStockCode code) { return ApiText(ToBrokerCode(code)); }

    // Every stock listed on the Prime market; the last one delisted on
    // Monday; one issue that the table does not hold yet.
    std::string MarketMaster() const
    {
        std::string text = "{\"p_errno\":\"0\",\"sCLMID\":\"CLMStkGetIssueSizyouMstKabu\",\"aList\":[";
        for (PackedStockCode code : issues_) {
            const bool delisted = code == Delisted();
            text += "{\"sIssueCode\":\"" + ApiText(code) +
                    "\",\"sZyouzyouSizyou\":\"00\",\"sZyouzyouKubun\":\"01\",\"sIssueKubunC\":\"01\","
                    "\"sZyouzyouHaisiDay\":\"" + (delisted ? "20261130" : "0") + "\"},";
        }
        text += "{\"sIssueCode\":\"" + ApiText(Added()) +
                "\",\"sZyouzyouSizyou\":\"00\",\"sZyouzyouKubun\":\"09\",\"sIssueKubunC\":\"01\",\"sZyouzyouHaisiDay\":\"0\"}]}";
        return text;
    }
    std::string IssueMaster() const
    {
        std::string text = "{\"p_errno\":\"0\",\"sCLMID\":\"CLMStkGetIssueMstKabu\",\"aList\":[";
        for (PackedStockCode code : issues_) {
            text += "{\"sIssueCode\":\"" + ApiText(code) + "\",\"sIssueName\":\"Broker " + ApiText(code) +
                    "\",\"sIssueNameKana\":\"BROKER\",\"sBaibaiTani\":\"100\",\"sGyousyuCode\":\"3700\"},";
        }
        text += "{\"sIssueCode\":\"" + ApiText(Added()) +
                "\",\"sIssueName\":\"Newcomer\",\"sIssueNameKana\":\"NEW\",\"sBaibaiTani\":\"100\",\"sGyousyuCode\":"
                "\"5050\"}]}";
        return text;
    }
    // impossible: codes whose close is no price at all (beyond any number kept)
    std::string MarketPrices(const std::vector<PackedStockCode>& impossible = {}) const
    {
        std::vector<PackedStockCode> quoted = codes_;
        quoted.push_back(Added());
        std::string text = "{\"p_errno\":\"0\",\"sCLMID\":\"CLMMfdsGetMarketPrice\",\"aCLMMfdsMarketPrice\":[";
        char numbers[160];
        for (size_t i = 0; i < quoted.size(); ++i) {
            const DailyBar bar = Quote(quoted[i]);
            snprintf(numbers, sizeof numbers,
                     "\",\"pDOP\":\"%d\",\"pDHP\":\"%d\",\"pDLP\":\"%d\",\"pDPP\":\"%d\",\"pDV\":\"%d\",\"tDPP:T\":\"15:00\"}",
                     bar.open, bar.high, bar.low, bar.close, bar.volume);
            if (std::find(impossible.begin(), impossible.end(), quoted[i]) != impossible.end())
                snprintf(numbers, sizeof numbers, "\",\"pDOP\":\"1\",\"pDHP\":\"1\",\"pDLP\":\"1\",\"pDPP\":"
                                                  "\"99999999999\",\"pDV\":\"1\",\"tDPP:T\":\"15:00\"}");
            text += std::string(i ? "," : "") + "{\"sIssueCode\":\"" + ApiCodeOf(quoted[i]) + numbers;
        }
        return text + "]}";
    }
    PackedStockCode Delisted() const { return issues_.back(); }
    PackedStockCode Added() const { return added_; }

    void ServeEverything(const std::string& prices, const std::string& pricesAction = "reply")
    {
        standIns_.SetReplies({
            {"lantry", "/support/onlineupdate/newvers.txt", 200, "21\t0\t0\tx\t21\t0\t1\ty\t2026\t1\t5\nnotes\n-\n"},
            {"lantry", "/support/pinfo/newken.txt", 200, "20261204,0\r\n", kLantryAccount},
            {"broker", "/e_api_v4r10/master/*CLMStkGetIssueSizyouMstKabu*", 200, MarketMaster()},
            {"broker", "/e_api_v4r10/master/*CLMStkGetIssueMstKabu*", 200, IssueMaster()},
            {"broker", "/e_api_v4r10/price/*", 200, prices, "-", pricesAction},
            {"broker", "/e_api_v4r10/request/*CLMAuthLogoutRequest*", 200,
             "{\"p_no\":\"3\",\"sResultCode\":\"0\",\"p_errno\":\"0\"}"},
        });
    }
    int CountTargets(const char* piece) const
    {
        int count = 0;
        for (const StandInRequest& request : standIns_.Requests())
            count += request.target.find(piece) != std::string::npos;
        return count;
    }
    std::string DayPath(PackedStockCode code) const { return demo_ + "/DAY/" + StockCodeToText(code); }
    DailyBar LastBarOnDisk(PackedStockCode code) const
    {
        const std::string bytes = FileBytes(DayPath(code));
        DailyBar bar = {};
        if (bytes.size() >= 8 + sizeof bar) memcpy(&bar, bytes.data() + bytes.size() - sizeof bar, sizeof bar);
        return bar;
    }

    StandIns standIns_;
    std::string demo_;
    std::string accessFile_;
    std::vector<PackedStockCode> codes_;
    std::vector<PackedStockCode> issues_;
    PackedStockCode added_ = 0;
    bool wasRecordOnly_ = true;
};

TEST_F(BrokerUpdateRun, AStoredSessionBringsTheMastersAndTodaysPricesThroughToTheDialog)
{
    ASSERT_NO_FATAL_FAILURE(OpenMarket(kDemoStocks));
    ServeEverything(MarketPrices());
    RunOnlineUpdate();

    EXPECT_EQ(CountTargets("auth/"), 0) << "the stored session was used";
    EXPECT_EQ(CountTargets("CLMAuthLogoutRequest"), 0);
    EXPECT_EQ(CountTargets("CLMStkGetIssueSizyouMstKabu"), 1);
    EXPECT_EQ(CountTargets("CLMStkGetIssueMstKabu"), 1);
    int valid = 0;
    for (int i = 0; i < g_stockTable->count; ++i) valid += IsStockCodeInRange(g_stockTable->records[i].info.code);
    EXPECT_EQ(CountTargets("CLMMfdsGetMarketPrice"), 1 + TodayPriceStages(valid)) << "the probe, then the batches";
    ASSERT_EQ(g_updateDialogRecord.doneShown, 1);
    EXPECT_STREQ(g_updateDialogRecord.doneTexts[0], "2026/12/4  * new *");
    EXPECT_EQ(g_settings.lastPriceDate, kToday);
    EXPECT_EQ(g_privateSettings.lastBrokerMasterDate, kToday);
    EXPECT_EQ(g_onlineUpdateRunning, 0u);

    EXPECT_LT(FindStockIndex(Delisted()), 0);
    EXPECT_LT(FindStockIndex(PackCode('1', '0', '0', '4')), 0);
    const int added = FindStockIndex(Added());
    ASSERT_GE(added, 0);
    EXPECT_STREQ(g_stockTable->records[added].info.name, "Newcomer");
    EXPECT_EQ(g_stockTable->records[added].info.market, 3);
    int checked = 0;
    for (PackedStockCode code : codes_) {
        const int index = FindStockIndex(code);
        if (index < 0 || !IsStockCodeInRange(code)) continue;
        SCOPED_TRACE(StockCodeToText(code));
        const DailyBar expected = Quote(code);
        const DailyBar stored = LastBarOnDisk(code);
        EXPECT_EQ(stored.date, kToday);
        EXPECT_EQ(stored.close, expected.close);
        EXPECT_EQ(stored.high, expected.high);
        EXPECT_EQ(g_stockTable->records[index].lastBarDate, kToday);
        if (g_stockTable->records[index].info.market == kIndexMarket) continue;
        // An index's volume comes in thousands; a stock's as it is.
        EXPECT_EQ(stored.volume, expected.volume);
        EXPECT_EQ(std::string(g_stockTable->records[index].info.name), "Broker " + ApiText(code));
        ++checked;
    }
    EXPECT_GT(checked, 3000);
    const DailyBar newcomer = LastBarOnDisk(Added());
    EXPECT_EQ(newcomer.close, Quote(Added()).close);
    EXPECT_FALSE(FileBytes(demo_ + "/" + kBrokerMarketFile).empty());
    EXPECT_FALSE(FileBytes(demo_ + "/" + kBrokerIssueFile).empty());
}

// Rows of the price reply with impossible numbers are not stored; the user
// is told how many before the dialog, whose head does not call the update
// complete, and the log keeps the line.
TEST_F(BrokerUpdateRun, RefusedPriceRowsAreToldAndTheUpdateIsNotCalledComplete)
{
    ASSERT_NO_FATAL_FAILURE(OpenMarket(kDemoStocks));
    const std::vector<PackedStockCode> impossible = {issues_[0], issues_[1], issues_[2]};
    const DailyBar before = LastBarOnDisk(impossible[0]);
    ServeEverything(MarketPrices(impossible));
    ResetUiEventLog();
    RunOnlineUpdate();

    EXPECT_EQ(LastBarOnDisk(impossible[0]).date, before.date);
    EXPECT_EQ(LastBarOnDisk(issues_[3]).date, kToday);
    ASSERT_EQ(g_uiEventLog.messages, 1);
    EXPECT_NE(strstr(g_uiEventLog.lastMessage, kExpectRefusedThreeRows), nullptr) << g_uiEventLog.lastMessage;
    ASSERT_EQ(g_updateDialogRecord.doneShown, 1);
    EXPECT_EQ(strstr(g_updateDialogRecord.doneTitle, kTextDoneTitle), nullptr) << g_updateDialogRecord.doneTitle;
    EXPECT_STREQ(g_updateDialogRecord.doneTitle, kTextDoneRowsRefused);
    EXPECT_NE(FileBytes(LogPath()).find(kExpectRefusedRowsLog), std::string::npos);
}

TEST_F(BrokerUpdateRun, AFailedProbeLogsOutOnceAndWithoutCredentialsChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(OpenMarket(kProbeStocks));
    ServeEverything("{\"p_errno\":\"2\",\"p_err\":\"session expired\"}");
    const std::string stockTable = FileBytes(demo_ + "/stock.dat");
    const std::string reference = FileBytes(DayPath(kReferenceIndexCode));

    RunOnlineUpdate();

    EXPECT_EQ(CountTargets("CLMMfdsGetMarketPrice"), 1) << "the probe alone";
    EXPECT_EQ(CountTargets("CLMAuthLogoutRequest"), 1);
    EXPECT_EQ(CountTargets("auth/"), 0) << "no credentials: no login request";
    EXPECT_EQ(g_privateSettings.brokerFetchAllowed, 0);
    EXPECT_EQ(g_uiEventLog.messages, 2) << "the login's error box, then the build's";
    EXPECT_STREQ(g_uiEventLog.lastMessage, kTextLoginAbandoned);
    EXPECT_EQ(g_updateDialogRecord.doneShown, 0);
    EXPECT_EQ(g_onlineUpdateRunning, 0u);
    EXPECT_EQ(FileBytes(demo_ + "/stock.dat"), stockTable);
    EXPECT_EQ(FileBytes(DayPath(kReferenceIndexCode)), reference);
    EXPECT_EQ(FileBytes(demo_ + "/" + kBrokerAccessFile), accessFile_);
}

// Only a reply that refuses the session ends it: a probe whose reply is
// malformed, cut or missing keeps the stored session and its fetch, says
// that the request failed (not that the credentials are wrong) and logs it.
TEST_F(BrokerUpdateRun, AMalformedOrCutProbeReplyKeepsTheSessionAndSaysTheRequestFailed)
{
    ASSERT_NO_FATAL_FAILURE(OpenMarket(kProbeStocks));
    const std::string whole = "{\"p_errno\":\"0\",\"aCLMMfdsMarketPrice\":[{\"sIssueCode\":\"101\",\"pDPP\":\"70059\"}]}";
    const struct {
        const char* name;
        std::string body;
        const char* action;
    } cases[] = {
        {"an HTML page", "<html><body>busy</body></html>", "reply"},
        {"deep nesting", std::string(200000, '['), "reply"},
        {"cut mid-body", whole, "half"},
        {"a length larger than the body", whole, "cut"},
        {"a reset", "", "drop"},
    };
    const std::string stockTable = FileBytes(demo_ + "/stock.dat");
    const std::string reference = FileBytes(DayPath(kReferenceIndexCode));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_privateSettings.brokerFetchAllowed = 1;
        ResetUiEventLog();
        ServeEverything(c.body, c.action);
        const size_t logBefore = FileText(LogPath()).size();

        RunOnlineUpdate();

        EXPECT_EQ(CountTargets("CLMAuthLogoutRequest"), 0);
        EXPECT_EQ(CountTargets("auth/"), 0);
        EXPECT_EQ(g_privateSettings.brokerFetchAllowed, 1);
        EXPECT_EQ(g_uiEventLog.messages, 2) << "the failed request's box, then the build's";
        const std::string added = FileText(LogPath()).substr(logBefore);
        EXPECT_NE(added.find("CLMMfdsGetMarketPrice"), std::string::npos) << added;
        // The log's note ends in its last words: the session was kept.
        EXPECT_NE(added.find(strrchr(kTextProbeFailedExtra, ')') + 1), std::string::npos) << added;
        EXPECT_EQ(g_updateDialogRecord.doneShown, 0);
        EXPECT_EQ(FileBytes(demo_ + "/stock.dat"), stockTable);
        EXPECT_EQ(FileBytes(DayPath(kReferenceIndexCode)), reference);
    }
}

}  // namespace
