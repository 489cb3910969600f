// The online-update run end to end against the local stand-in servers: a
// demo market whose prices end in the previous month, the maker's server
// with the version list and the stock-information files, the classic data
// service (Basic authentication) or the second one (login, file list,
// files by name) with one month archive and the day archives of this
// month. Checked: every DAY file byte for byte, LastPriceDate, the three
// texts of the update-complete dialog, and the requests in their order.
#include "OnlineTestSupport.h"
#include "StandIns.h"

#include "app/LayerHooks.h"
#include "app/PriceImportRun.h"
#include "demodata/DemoChart.h"
#include "observers/PlatformTestHooks.h"
#include "observers/UiEventLog.h"
#include "observers/UpdateDialogRecord.h"
#include "online/HttpHelpers.h"
#include "online/OnlineLinks.h"
#include "online/OnlineUpdate.h"
#include "online/PriceDownload.h"
#include "online/PriceDownloadTexts.h"
#include "online/RequestRun.h"
#include "online/RunReportTexts.h"
#include "online/CommLog.h"
#include "online/FailureCause.h"
#include "online/FailureCauseTexts.h"
#include "online/OnlineUpdateTexts.h"
#include "platform/ProgressWindow.h"
#include "online/RefusedRowsTestTexts.h"
#include "platform/Ui.h"
#include "stockdb/ProgramVersion.h"
#include "stockdb/MarketCalendar.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"
#include "stockdb/WholeFile.h"
#include "stockdb/ZipArchive.h"

#include "fixtures/ZipWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr char kUser[] = "user@mail.example";
constexpr char kPassword[] = "p&ss";
constexpr char kHash[] = "0123456789abcdef0123456789ABCDEF";
constexpr char kLantryAccount[] = "vm2002:lantry-files";
constexpr PackedDate kLastHeld = PackDate(2026, 11, 20);
constexpr PackedDate kToday = PackDate(2026, 12, 4);

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class OnlineUpdateRun : public UserFoldersTest {
protected:
    void SetUp() override
    {
        UserFoldersTest::SetUp();
        if (!standIns_.Available()) GTEST_SKIP() << "run through tests/online/run_with_standins.sh";
        InstallLayerHooks();
        ASSERT_TRUE(AllocateDownloadBuffers());
        ForgetDataService2Request();
        ForgetDataService2Login();
        DemoMarketOptions options;
        options.stocks = 12;
        options.years = 1;
        options.lastDate = kLastHeld;
        folder_ = OpenDemoMarket(options);
        ASSERT_FALSE(folder_.empty());
        g_settings.lastPriceDate = kLastHeld;
        g_platformTestHooks.clock = {2026, 12, 4, 18, 0, 0, 5};
        wasRecordOnly_ = g_uiRecordOnly;
        g_uiRecordOnly = true;
        g_updateDialogRecord = {};
        g_updateDialogRecord.noticeAnswer = 2;
        memset(&g_privateSettings, 0, sizeof g_privateSettings);
        strcpy(g_privateSettings.dataService2.userId, kUser);
        strcpy(g_privateSettings.dataService2.password, kPassword);
        strcpy(g_privateSettings.classicService.userId, kUser);
        strcpy(g_privateSettings.classicService.password, kPassword);
        for (int i = 0; i < g_stockTable->count; ++i) {
            const PackedStockCode code = g_stockTable->records[i].info.code;
            before_[code] = ReadFileBytes(DayPath(code));
        }
    }
    void TearDown() override
    {
        g_uiRecordOnly = wasRecordOnly_;
        if (!folder_.empty()) CloseDemoMarket(folder_);
        FreeDownloadBuffers();
        UserFoldersTest::TearDown();
    }

    std::string DayPath(PackedStockCode code) const
    {
        return folder_ + "/DAY/" + StockCodeToText(code);
    }

    // The bar that the archives bring for a stock on a day.
    static DailyBar NewBar(PackedStockCode code, PackedDate date)
    {
        const int base = 1000 + static_cast<int>(code % 97) * 10 + DateDay(date);
        return DailyBar{date, base, base + 20, base - 10, base + 5, 10000 + DateDay(date)};
    }

    // The price list of some days in the text layout of the data service:
    // date, code, market, open, high, low, close, volume. The reference
    // index is written as "0101" with its volume in thousandths.
    // prices: the open, high, low and close of every line instead (volume 1).
    std::string PriceList(const std::vector<PackedDate>& days, int32_t prices = 0) const
    {
        std::string text;
        char line[160];
        for (PackedDate date : days) {
            for (int i = 0; i < g_stockTable->count; ++i) {
                const PackedStockCode code = g_stockTable->records[i].info.code;
                const bool index = code == kReferenceIndexCode;
                if (!index && !IsStockCodeInRange(code)) continue;
                if (!index && code >= PackCode('1', '0', '0', '1') && code <= PackCode('1', '0', '0', '4')) continue;
                DailyBar bar = NewBar(code, date);
                if (prices) bar = DailyBar{date, prices, prices, prices, prices, 1};
                snprintf(line, sizeof line, "%04d%02d%02d,%s,%s,%d,%d,%d,%d,%d%s\r\n", DateYear(date), DateMonth(date),
                         DateDay(date), index ? "0101" : StockCodeToText(code), index ? "i" : "tp", bar.open, bar.high,
                         bar.low, bar.close, bar.volume, index ? "000" : "");
                text += line;
            }
        }
        return text;
    }

    std::string Zip(const std::string& member, const std::string& text) const
    {
        const std::string path = folder_ + "/fixture.zip";
        std::filesystem::remove(path);
        EXPECT_TRUE(WriteZipArchive(path, {{member, text}}));
        std::string bytes = ReadFileBytes(path);
        std::filesystem::remove(path);
        return bytes;
    }

    std::vector<PackedDate> MonthDays() const
    {
        std::vector<PackedDate> days;
        for (int day = 21; day <= 30; ++day)
            if (IsDemoTradingDay(PackDate(2026, 11, day))) days.push_back(PackDate(2026, 11, day));
        return days;
    }
    std::vector<PackedDate> ThisMonthDays() const
    {
        return {PackDate(2026, 12, 1), PackDate(2026, 12, 2), PackDate(2026, 12, 3), PackDate(2026, 12, 4)};
    }

    // The maker's server: a version list without a matching entry, the
    // split list and the stock master.
    std::vector<StandInReply> LantryReplies() const
    {
        const std::string versions = "21\t0\t0\tx\t21\t0\t1\ty\t2026\t1\t5\nolder notes\n-\n";
        return {
            {"lantry", "/support/onlineupdate/newvers.txt", 200, versions},
            {"lantry", "/support/pinfo/newken.txt", 200, "20261204,0\r\n20260401,1301,1:2\r\n", kLantryAccount},
            {"lantry", "/support/pinfo/pinfo.txt", 200, "20261204,0\r\n", kLantryAccount},
        };
    }

    // Every stock's file is the old one with the new bars behind it: the
    // month's and this month's days, or only the days given.
    void ExpectDayFilesGrown() { ExpectDayFilesGrownBy(AllNewDays()); }
    std::vector<PackedDate> AllNewDays() const
    {
        std::vector<PackedDate> days = MonthDays();
        for (PackedDate day : ThisMonthDays()) days.push_back(day);
        return days;
    }
    // disputed: the reference index lacks the last of the days.
    void ExpectDayFilesGrownBy(const std::vector<PackedDate>& days, bool disputed = false)
    {
        int checked = 0;
        for (const auto& [code, old] : before_) {
            SCOPED_TRACE(StockCodeToText(code));
            std::string expected = old;
            const bool index = code == kReferenceIndexCode;
            const bool served = index || (IsStockCodeInRange(code) &&
                                          !(code >= PackCode('1', '0', '0', '1') && code <= PackCode('1', '0', '0', '4')));
            if (served && !old.empty()) {
                const size_t taken = days.size() - (disputed && index ? 1 : 0);
                int32_t count = 0;
                memcpy(&count, expected.data() + 4, 4);
                count += static_cast<int32_t>(taken);
                memcpy(&expected[4], &count, 4);
                for (size_t k = 0; k < taken; ++k) {
                    const PackedDate day = days[k];
                    DailyBar bar = NewBar(code, day);
                    expected.append(reinterpret_cast<const char*>(&bar), sizeof bar);
                }
                ++checked;
            }
            EXPECT_EQ(ReadFileBytes(DayPath(code)), expected);
        }
        EXPECT_GT(checked, 5);
    }

    // The maker's server and the classic data service: the month's text
    // (or its whole reply) given, the days of this month as PriceList
    // makes them.
    void ServeClassicService(const std::string& month)
    {
        ServeClassicService(StandInReply{"pellido", "/data/2026/202611.php", 200, Zip("n2611.txt", month), Account()});
    }
    void ServeClassicService(const StandInReply& month)
    {
        std::vector<StandInReply> replies = LantryReplies();
        replies.push_back(month);
        for (PackedDate day : ThisMonthDays()) {
            char path[64], member[32];
            snprintf(path, sizeof path, "/data/2026/202612%02d.php", DateDay(day));
            snprintf(member, sizeof member, "d2612%02d.txt", DateDay(day));
            replies.push_back({"pellido", path, 200, Zip(member, PriceList({day})), Account()});
        }
        standIns_.SetReplies(replies);
    }
    static std::string Account() { return std::string(kUser) + ":" + kPassword; }

    // The last day's archive as the second service once sent it: the day
    // before again with prices of 1 yen, and the index's day twice.
    std::string LastDayWithOtherDaysAndTwins() const
    {
        const PackedDate last = ThisMonthDays().back();
        char twin[96];
        snprintf(twin, sizeof twin, "%04d%02d%02d,0101,i,1,1,1,1,1000\r\n", DateYear(last), DateMonth(last), DateDay(last));
        return PriceList({PackDate(2026, 12, 3)}, 1) + PriceList({last}) + twin;
    }
    // Nothing of the other day nor of the disputed index day is stored, the
    // newest price date stays before it, and the rows are told.
    void ExpectOtherDaysAndTwinsRefused()
    {
        EXPECT_EQ(g_settings.lastPriceDate, PackDate(2026, 12, 3));
        ExpectDayFilesGrownBy(AllNewDays(), true);
        EXPECT_NE(strstr(g_uiEventLog.lastMessage, kExpectRefusedOtherDays), nullptr) << g_uiEventLog.lastMessage;
        EXPECT_NE(strstr(g_uiEventLog.lastMessage, kExpectRefusedTwins), nullptr) << g_uiEventLog.lastMessage;
        EXPECT_NE(FileText(LogPath()).find(kExpectRefusedRowsLog), std::string::npos);
    }

    std::vector<std::string> Targets(const char* service) const
    {
        std::vector<std::string> targets;
        for (const StandInRequest& request : standIns_.Requests())
            if (request.service == service) targets.push_back(request.target);
        return targets;
    }

    StandIns standIns_;
    std::string folder_;
    bool wasRecordOnly_ = true;
    std::map<PackedStockCode, std::string> before_;
};

TEST_F(OnlineUpdateRun, ClassicServiceBringsTheMissingDays)
{
    ServeClassicService(PriceList(MonthDays()));
    const std::string account = std::string(kUser) + ":" + kPassword;

    RunOnlineUpdate();

    EXPECT_EQ(g_settings.lastPriceDate, kToday);
    ExpectDayFilesGrown();
    EXPECT_EQ(g_updateDialogRecord.noticesShown, 0);
    ASSERT_EQ(g_updateDialogRecord.doneShown, 1);
    EXPECT_STREQ(g_updateDialogRecord.doneTexts[0], "2026/12/4  * new *");
    EXPECT_FALSE(g_updateDialogRecord.robotButtonEnabled);
    EXPECT_EQ(g_onlineUpdateRunning, 0u);
    EXPECT_EQ(g_updateReady, 0u);

    // The maker's server: the list, then the two stock-information files.
    std::vector<std::string> lantry;
    for (const std::string& target : Targets("lantry"))
        if (lantry.empty() || lantry.back() != target) lantry.push_back(target);
    EXPECT_EQ(lantry, (std::vector<std::string>{"/support/onlineupdate/newvers.txt", "/support/pinfo/newken.txt",
                                                "/support/pinfo/pinfo.txt"}));
    // The data service: each archive in order, HTTP/1.0, the account sent
    // once the server asked for it.
    std::vector<std::string> pellido;
    bool challenged = false, answered = false;
    for (const StandInRequest& request : standIns_.Requests()) {
        if (request.service != "pellido") continue;
        EXPECT_EQ(request.agent, "Velmora/1.0");
        // The helper's own request goes out as HTTP/1.0; Wine repeats it
        // as HTTP/1.1 when it answers the server's challenge.
        if (request.authorization.empty() || request.authorization == "-") {
            EXPECT_EQ(request.version, "HTTP/1.0");
            challenged = true;
        } else if (challenged) {
            answered = request.authorization == BasicAuthorization(account);
        }
        if (pellido.empty() || pellido.back() != request.target) pellido.push_back(request.target);
    }
    EXPECT_TRUE(challenged);
    EXPECT_TRUE(answered);
    EXPECT_EQ(pellido, (std::vector<std::string>{"/data/2026/202611.php", "/data/2026/20261201.php",
                                                 "/data/2026/20261202.php", "/data/2026/20261203.php",
                                                 "/data/2026/20261204.php"}));
}

TEST_F(OnlineUpdateRun, ImpossibleAndFutureRowsAreToldOnceAndNothingOfThemIsStored)
{
    // The month as some servers save it: a byte-order mark, LF alone.
    std::string month = "\xEF\xBB\xBF";
    for (char c : PriceList(MonthDays()))
        if (c != '\r') month += c;
    std::string stock;
    for (int i = 0; i < g_stockTable->count && stock.empty(); ++i) {
        const PackedStockCode code = g_stockTable->records[i].info.code;
        if (IsStockCodeInRange(code) && code > PackCode('1', '0', '0', '4')) stock = StockCodeToText(code);
    }
    month += "20991231," + stock + ",tp,1000,1010,990,1005,10\n";   // after the archive's month and today
    month += "20261125," + stock + ",tp,1000,1010,990,1005,-1\n";   // a negative volume
    month += "20261125," + stock + ",tp,1000,990,1010,1005,10\n";   // high below low
    ServeClassicService(month);
    ResetUiEventLog();

    RunOnlineUpdate();

    EXPECT_EQ(g_settings.lastPriceDate, kToday);
    ExpectDayFilesGrown();
    EXPECT_EQ(g_uiEventLog.messages, 1);
    EXPECT_NE(strstr(g_uiEventLog.lastMessage, kExpectRefusedThreeRows), nullptr) << g_uiEventLog.lastMessage;
    const std::string log = FileText(LogPath());
    EXPECT_NE(log.find(kExpectRefusedRowsLog), std::string::npos) << log;
    EXPECT_NE(log.find("202611.php.zip"), std::string::npos) << log;
    ASSERT_EQ(g_updateDialogRecord.doneShown, 1);
}

TEST_F(OnlineUpdateRun, AClassicDayArchiveRewritesNoOtherDayAndTakesNeitherOfTwoRowsOfADay)
{
    std::vector<StandInReply> replies = LantryReplies();
    replies.push_back({"pellido", "/data/2026/202611.php", 200, Zip("n2611.txt", PriceList(MonthDays())), Account()});
    for (PackedDate day : ThisMonthDays()) {
        char path[64];
        snprintf(path, sizeof path, "/data/2026/202612%02d.php", DateDay(day));
        const bool last = day == ThisMonthDays().back();
        replies.push_back({"pellido", path, 200, Zip("d.txt", last ? LastDayWithOtherDaysAndTwins() : PriceList({day})),
                           Account()});
    }
    standIns_.SetReplies(replies);
    ResetUiEventLog();

    RunOnlineUpdate();

    ExpectOtherDaysAndTwinsRefused();
}

TEST_F(OnlineUpdateRun, ASecondServiceDayArchiveRewritesNoOtherDayAndTakesNeitherOfTwoRowsOfADay)
{
    g_privateSettings.dataService2.selected = 1;
    g_privateSettings.dataSource = 1;
    std::vector<StandInReply> replies = LantryReplies();
    replies.push_back({"pellido2", "/?userid=user@mail.example&passwd=p%26ss", 200, std::string(kHash) + "\t127.0.0.1"});
    replies.push_back({"pellido2", std::string("/?hashcd=") + kHash + "&datamd=20", 200,
                       "dmo20261100g\r\nday20261201g\r\nday20261202g\r\nday20261203g\r\nday20261204g\r\n"});
    replies.push_back({"pellido2", std::string("/?hashcd=") + kHash + "&dlname=dmo20261100g", 200,
                       Zip("n2611.txt", PriceList(MonthDays()))});
    for (PackedDate day : ThisMonthDays()) {
        char suffix[64];
        snprintf(suffix, sizeof suffix, "&dlname=day202612%02dg", DateDay(day));
        const bool last = day == ThisMonthDays().back();
        replies.push_back({"pellido2", std::string("/?hashcd=") + kHash + suffix, 200,
                           Zip("d.txt", last ? LastDayWithOtherDaysAndTwins() : PriceList({day}))});
    }
    standIns_.SetReplies(replies);
    ResetUiEventLog();

    RunOnlineUpdate();

    ExpectOtherDaysAndTwinsRefused();
}

TEST_F(OnlineUpdateRun, SecondServiceLogsInListsAndAsksByName)
{
    g_privateSettings.dataService2.selected = 1;
    g_privateSettings.dataSource = 1;
    std::vector<StandInReply> replies = LantryReplies();
    const std::string list = "dmo20261100g\r\nday20261201g\r\nday20261202g\r\nday20261203g\r\nday20261204g\r\n";
    replies.push_back({"pellido2", "/?userid=user@mail.example&passwd=p%26ss", 200, std::string(kHash) + "\t127.0.0.1"});
    replies.push_back({"pellido2", std::string("/?hashcd=") + kHash + "&datamd=20", 200, list});
    replies.push_back({"pellido2", std::string("/?hashcd=") + kHash + "&dlname=dmo20261100g", 200,
                       Zip("n2611.txt", PriceList(MonthDays()))});
    for (PackedDate day : ThisMonthDays()) {
        char suffix[64], member[32];
        snprintf(suffix, sizeof suffix, "&dlname=day202612%02dg", DateDay(day));
        snprintf(member, sizeof member, "d2612%02d.txt", DateDay(day));
        replies.push_back({"pellido2", std::string("/?hashcd=") + kHash + suffix, 200, Zip(member, PriceList({day}))});
    }
    // The split list and the stock master are not offered: the list names
    // neither, so they are skipped without a message.
    standIns_.SetReplies(replies);
    g_platformTestHooks.sleptMilliseconds = 0;

    RunOnlineUpdate();

    EXPECT_EQ(g_settings.lastPriceDate, kToday);
    ExpectDayFilesGrown();
    ASSERT_EQ(g_updateDialogRecord.doneShown, 1);
    EXPECT_STREQ(g_updateDialogRecord.doneTexts[0], "2026/12/4  * new *");
    EXPECT_STREQ(g_privateSettings.dataService2.loginHash, kHash);

    const std::vector<std::string> targets = Targets("pellido2");
    const std::string byHash = std::string("/?hashcd=") + kHash;
    // No stored hash: the list is not asked for before the login.
    const std::vector<std::string> expected = {
        "/?userid=user@mail.example&passwd=p%26ss",
        byHash + "&datamd=20",
        byHash + "&dlname=devstksplitg",
        byHash + "&dlname=dmo20261100g",
        byHash + "&dlname=day20261201g",
        byHash + "&dlname=day20261202g",
        byHash + "&dlname=day20261203g",
        byHash + "&dlname=day20261204g",
    };
    EXPECT_EQ(targets, expected);
    for (const StandInRequest& request : standIns_.Requests())
        if (request.service == "pellido2") { EXPECT_EQ(request.version, "HTTP/1.0"); }
    // The test clock stands still: every request by hash after the first
    // waited the whole 4,000 ms (the login request is not spaced).
    EXPECT_EQ(g_platformTestHooks.sleptMilliseconds.load(), 4000u * (expected.size() - 2));
}

// A month archive from a server that misbehaves, through the whole run:
// the run ends by its deadlines, the days that came whole and valid are
// imported and nothing of the month, TMPDOWN keeps no part of it (nor the
// archive the import refused), one
// summary names the month (or its file) and the log's folder, and the log
// holds the failure's line with its path.
enum class MonthFault { Silent, Cut, Oversized, ZipBomb, Half };

struct MonthFaultCase {
    const char* name;
    MonthFault fault;
};

class MisbehavingMonthRun : public OnlineUpdateRun, public ::testing::WithParamInterface<MonthFaultCase> {
protected:
    void TearDown() override
    {
        OverrideRequestDeadlines(nullptr);
        EXPECT_TRUE(AbandonedRequestsEnded());
        OnlineUpdateRun::TearDown();
    }
    // The month's reply and the stand-in's action for the fault.
    StandInReply MonthReply(MonthFault fault) const
    {
        const std::string month = Zip("n2611.txt", PriceList(MonthDays()));
        StandInReply reply = {"pellido", "/data/2026/202611.php", 200, month, Account()};
        switch (fault) {
        case MonthFault::Silent: reply.action = "hang"; reply.delayMs = 3000; break;
        case MonthFault::Cut: reply.action = "cut"; break;
        case MonthFault::Oversized: reply.body = std::string(2 * 1024 * 1024, 'x'); break;
        case MonthFault::ZipBomb:
            reply.body = Zip("n2611.txt", std::string(static_cast<size_t>(kMaxPriceListBytes) + 1, '0'));
            break;
        case MonthFault::Half: reply.action = "half"; break;
        }
        return reply;
    }
    std::vector<std::string> DownloadFolderFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_ + "/TMPDOWN"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_P(MisbehavingMonthRun, FailsAloneAndIsToldOnce)
{
    const MonthFault fault = GetParam().fault;
    const RequestDeadlines shortDeadlines = {1200, 1200, 6000};
    OverrideRequestDeadlines(&shortDeadlines);
    ServeClassicService(MonthReply(fault));
    ResetUiEventLog();
    const auto start = std::chrono::steady_clock::now();

    RunOnlineUpdate();

    // Three tries of the month, each within its deadlines, the pauses skipped.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(g_settings.lastPriceDate, kToday);
    ExpectDayFilesGrownBy(ThisMonthDays());
    // The days' archives stay for the import as always; nothing of the
    // month is there, not even an archive that arrived whole and was then
    // refused by the import.
    const std::vector<std::string> expected = {"20261201.php.zip", "20261202.php.zip", "20261203.php.zip",
                                               "20261204.php.zip"};
    const bool stored = fault == MonthFault::ZipBomb || fault == MonthFault::Half;
    EXPECT_EQ(DownloadFolderFiles(), expected);
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/" + kMemoryZipFile));
    EXPECT_EQ(g_uiEventLog.messages, 1);
    char label[128];
    snprintf(label, sizeof label, kTextMonthLabel, 2026, 11);
    EXPECT_NE(strstr(g_uiEventLog.lastMessage, stored ? "202611.php.zip" : label), nullptr) << g_uiEventLog.lastMessage;
    char logFolder[512];
    ASSERT_TRUE(GetCommLogFolder(logFolder, sizeof logFolder));
    EXPECT_NE(strstr(g_uiEventLog.lastMessage, logFolder), nullptr) << g_uiEventLog.lastMessage;
    const std::string log = FileText(LogPath());
    EXPECT_NE(log.find(stored ? "  202611.php.zip  " : "  /data/2026/202611.php  "), std::string::npos) << log;
    ASSERT_EQ(g_updateDialogRecord.doneShown, 1);
}

INSTANTIATE_TEST_SUITE_P(Faults, MisbehavingMonthRun,
                         ::testing::Values(MonthFaultCase{"Silent", MonthFault::Silent},
                                           MonthFaultCase{"Cut", MonthFault::Cut},
                                           MonthFaultCase{"Oversized", MonthFault::Oversized},
                                           MonthFaultCase{"ZipBomb", MonthFault::ZipBomb},
                                           MonthFaultCase{"Half", MonthFault::Half}),
                         [](const ::testing::TestParamInfo<MonthFaultCase>& info) { return std::string(info.param.name); });

// Every request of the data service fails the same way: the run ends with
// one box (never "no new data"), which counts the month and the four days
// and names the first cause in words with its number, and the log holds
// each request's line with its path. Nothing is imported.
enum class ServerFault { Refused, Silent, Reset, Stalled, Oversized, LengthMismatch, RedirectLoop, RedirectElsewhere };

struct ServerFaultCase {
    const char* name;
    ServerFault fault;
    // The words of the cause the box names (null: the no-answer words).
    const char* words;
};

class FailingServiceRun : public OnlineUpdateRun, public ::testing::WithParamInterface<ServerFaultCase> {
protected:
    void TearDown() override
    {
        _putenv_s("VELMORA_PELLIDO_URL", savedAddress_.c_str());
        OverrideRequestDeadlines(nullptr);
        EXPECT_TRUE(AbandonedRequestsEnded());
        OnlineUpdateRun::TearDown();
    }
    // Every archive of the run answered with the fault.
    void ServeFault(ServerFault fault)
    {
        const char* address = getenv("VELMORA_PELLIDO_URL");
        savedAddress_ = address ? address : "";
        std::vector<StandInReply> replies = LantryReplies();
        StandInReply reply = {"pellido", "/data/2026/*", 200, Zip("n.txt", PriceList(MonthDays())), Account()};
        switch (fault) {
        // Nothing listens on port 1 of the loopback: the connection is refused.
        case ServerFault::Refused: _putenv_s("VELMORA_PELLIDO_URL", "http://127.0.0.1:1"); break;
        case ServerFault::Silent: reply.action = "hang"; reply.delayMs = 3000; break;
        // Without the account's challenge: the connection breaks on the
        // first request itself.
        case ServerFault::Reset:
            reply.action = "drop";
            reply.auth = "-";
            break;
        case ServerFault::Stalled: reply.action = "stall"; reply.delayMs = 3000; break;
        case ServerFault::Oversized: reply.body = std::string(2 * 1024 * 1024, 'x'); break;
        case ServerFault::LengthMismatch: reply.action = "cut"; break;
        // Every archive is sent on to one more page of the service, which
        // is sent on again: round and round.
        case ServerFault::RedirectLoop:
            reply.status = 302;
            reply.body.clear();
            reply.headers = "Location: /data/2026/moved.php";
            break;
        // Every archive is sent on to the maker's server: not followed.
        case ServerFault::RedirectElsewhere:
            reply.status = 302;
            reply.body.clear();
            reply.headers = "Location: " + StandIns::BaseUrl("lantry") + "/data/2026/moved.php";
            break;
        }
        replies.push_back(reply);
        standIns_.SetReplies(replies);
    }
    std::string savedAddress_;
};

TEST_P(FailingServiceRun, EndsWithOneBoxThatSaysWhatHappened)
{
    const ServerFaultCase& row = GetParam();
    const RequestDeadlines shortDeadlines = {1200, 1200, 6000};
    OverrideRequestDeadlines(&shortDeadlines);
    ServeFault(row.fault);
    ResetUiEventLog();

    RunOnlineUpdate();

    EXPECT_EQ(g_settings.lastPriceDate, kLastHeld);
    ExpectDayFilesGrownBy({});
    EXPECT_EQ(g_updateDialogRecord.doneShown, 0) << "no dialog says that there was no new data";
    std::string captions;
    for (int i = 0; i < g_uiEventLog.captionCount && i < 8; ++i) captions += std::string(g_uiEventLog.captions[i]) + "|";
    ASSERT_EQ(g_uiEventLog.messages, 1) << captions << "\n" << g_uiEventLog.lastMessage;
    const std::string box = g_uiEventLog.lastMessage;
    char head[128];
    snprintf(head, sizeof head, kTextRunFailedHead, 5);
    EXPECT_NE(box.find(head), std::string::npos) << box << "\n" << FileText(LogPath());
    char noAnswer[128];
    snprintf(noAnswer, sizeof noAnswer, kTextCauseNoAnswer, 2u);
    const std::string words = row.words ? row.words : noAnswer;
    EXPECT_NE(box.find(words), std::string::npos) << box;
    // The server named is the one asked: the stand-in's port (the refused
    // row's port where nothing listens), not the service's built-in one.
    const std::string asked = std::string(getenv("VELMORA_PELLIDO_URL")).substr(strlen("http://"));
    char address[128];
    snprintf(address, sizeof address, kTextRunErrorAddress, asked.c_str());
    EXPECT_NE(box.find(address), std::string::npos) << box;
    EXPECT_EQ(box.find(kTextDoneNothing), std::string::npos);
    EXPECT_EQ(box.find(kTextDoneTitle), std::string::npos);
    char logFolder[512];
    ASSERT_TRUE(GetCommLogFolder(logFolder, sizeof logFolder));
    EXPECT_NE(box.find(logFolder), std::string::npos) << box;
    const std::string log = FileText(LogPath());
    for (const char* path : {"/data/2026/202611.php", "/data/2026/20261204.php"})
        EXPECT_NE(log.find(std::string("  ") + path + "  "), std::string::npos) << path << "\n" << log;
    printf("[ending %s] %s\n", row.name, box.c_str());
}

INSTANTIATE_TEST_SUITE_P(Faults, FailingServiceRun,
                         ::testing::Values(ServerFaultCase{"Refused", ServerFault::Refused, kTextCauseUnreachable},
                                           ServerFaultCase{"Silent", ServerFault::Silent, nullptr},
                                           ServerFaultCase{"Reset", ServerFault::Reset, kTextCauseReset},
                                           ServerFaultCase{"Stalled", ServerFault::Stalled, nullptr},
                                           ServerFaultCase{"Oversized", ServerFault::Oversized, kTextCauseTooLarge},
                                           ServerFaultCase{"LengthMismatch", ServerFault::LengthMismatch, kTextCauseCut},
                                           ServerFaultCase{"RedirectLoop", ServerFault::RedirectLoop,
                                                           kTextCauseRedirectLoop},
                                           ServerFaultCase{"RedirectElsewhere", ServerFault::RedirectElsewhere,
                                                           kTextCauseRedirectElsewhere}),
                         [](const ::testing::TestParamInfo<ServerFaultCase>& info) { return std::string(info.param.name); });

// The 中止 of the download's progress window while the month's server is
// silent ends the run at once: nothing is imported (the data folder and the
// price date as they were), TMPDOWN is empty, one summary says that the
// user stopped, and so does the log.
int s_pumpsSinceMonthAsked = 0;
StandIns* s_standIns = nullptr;
void PressStopWhileTheMonthWaits()
{
    if (s_pumpsSinceMonthAsked == 0) {
        for (const StandInRequest& request : s_standIns->Requests())
            if (request.target == "/data/2026/202611.php") s_pumpsSinceMonthAsked = 1;
        return;
    }
    if (++s_pumpsSinceMonthAsked == 10) OnProgressButton(kProgressCancelButton);
}
bool StopPressed() { return IsProgressCancelled(); }

TEST_F(OnlineUpdateRun, TheUsersStopDuringASilentMonthKeepsEverythingAsItWas)
{
    const RequestDeadlines longDeadlines = {60000, 60000, 60000};
    OverrideRequestDeadlines(&longDeadlines);
    ServeClassicService(StandInReply{"pellido", "/data/2026/202611.php", 200, "", Account(), "hang", 3000});
    s_standIns = &standIns_;
    s_pumpsSinceMonthAsked = 0;
    const RequestWaitHooks hooks = {PressStopWhileTheMonthWaits, StopPressed};
    SetRequestWaitHooks(&hooks);
    ResetUiEventLog();
    const auto start = std::chrono::steady_clock::now();

    RunOnlineUpdate();

    const auto waited = std::chrono::steady_clock::now() - start;
    SetRequestWaitHooks(nullptr);
    OverrideRequestDeadlines(nullptr);
    ClearProgressCancel();
    EXPECT_LT(waited, std::chrono::seconds(20));
    EXPECT_EQ(g_settings.lastPriceDate, kLastHeld);
    ExpectDayFilesGrownBy({});
    EXPECT_TRUE(std::filesystem::is_empty(folder_ + "/TMPDOWN"));
    EXPECT_EQ(g_updateDialogRecord.doneShown, 0);
    EXPECT_EQ(g_uiEventLog.messages, 1);
    EXPECT_NE(strstr(g_uiEventLog.lastMessage, kTextRunStoppedSummary), nullptr) << g_uiEventLog.lastMessage;
    char stopped[256];
    FormatErrorNumber(stopped, sizeof stopped, kNetErrorStopped);
    EXPECT_NE(FileText(LogPath()).find(std::string("  /data/2026/202611.php  ") + stopped), std::string::npos)
        << FileText(LogPath());
    EXPECT_TRUE(AbandonedRequestsEnded());
}

// The version list in each of its three encodings: the notes of the
// matching entry reach dialog 212 in code page 932; "しない" goes on.
TEST_F(OnlineUpdateRun, VersionListInEveryEncodingShowsItsNotes)
{
    const char kNotesCp932[] = "\x90\x56\x82\xb5\x82\xa2\x94\xc5\x82\xc5\x82\xb7\x81\x42";
    const std::pair<const char*, std::string> encodings[] = {
        {"Shift-JIS", kNotesCp932},
        {"EUC-JP", "\xbf\xb7\xa4\xb7\xa4\xa4\xc8\xc7\xa4\xc7\xa4\xb9\xa1\xa3"},
        {"ISO-2022-JP", "\x1b\x24\x42\x3f\x37\x24\x37\x24\x24\x48\x47\x24\x47\x24\x39\x21\x23\x1b\x28\x42"},
    };
    g_settings.lastPriceDate = kToday;
    for (const auto& [name, notes] : encodings) {
        char entry[64];
        const uint32_t own = g_programVersion;
        snprintf(entry, sizeof entry, "%u\t%u\t%u\tx\t%u\t%u\t%u\ty\t2026\t12\t1\r\n", own >> 24, own >> 16 & 255,
                 own >> 8 & 255, own >> 24, own >> 16 & 255, (own >> 8 & 255) + 1);
        std::vector<StandInReply> replies = LantryReplies();
        replies[0].body = std::string(entry) + notes + "\r\n-\r\n";
        standIns_.SetReplies(replies);
        g_updateDialogRecord = {};
        g_updateDialogRecord.noticeAnswer = 2;
        RunOnlineUpdate();
        EXPECT_EQ(g_updateDialogRecord.noticesShown, 1) << name;
        EXPECT_EQ(std::string(g_updateDialogRecord.notes), std::string(kNotesCp932) + "\r\n") << name;
        EXPECT_EQ(g_updateDialogRecord.doneShown, 1) << name;
        EXPECT_EQ(g_updateReady, 0u) << name;
    }
}

// Not part of the test run (--gtest_also_run_disabled_tests runs it): the
// seconds of the download, of the import with its recomputation, for one
// month archive and twenty day archives of the 5,000-stock demo market.
class OnlineUpdateTiming : public UserFoldersTest {};

TEST_F(OnlineUpdateTiming, DISABLED_FullMarketMonthAndTwentyDays)
{
    StandIns standIns;
    if (!standIns.Available()) GTEST_SKIP() << "run through tests/online/run_with_standins.sh";
    InstallLayerHooks();
    ASSERT_TRUE(AllocateDownloadBuffers());
    DemoMarketOptions options;
    options.stocks = kDemoFullStocks;
    options.years = 2;
    options.lastDate = PackDate(2026, 10, 30);
    const std::string folder = OpenDemoMarket(options);
    ASSERT_FALSE(folder.empty());
    g_settings.lastPriceDate = options.lastDate;
    g_platformTestHooks.clock = {2026, 12, 28, 18, 0, 0, 1};
    memset(&g_privateSettings, 0, sizeof g_privateSettings);
    strcpy(g_privateSettings.dataService2.userId, kUser);
    strcpy(g_privateSettings.dataService2.password, kPassword);
    strcpy(g_privateSettings.classicService.userId, kUser);
    strcpy(g_privateSettings.classicService.password, kPassword);
    auto list = [](PackedDate date) {
        std::string text;
        char line[160];
        for (int i = 0; i < g_stockTable->count; ++i) {
            const PackedStockCode code = g_stockTable->records[i].info.code;
            const bool index = code == kReferenceIndexCode;
            const int base = 1000 + static_cast<int>(code % 97) * 10 + DateDay(date);
            snprintf(line, sizeof line, "%04d%02d%02d,%s,%s,%d,%d,%d,%d,%d%s\r\n", DateYear(date), DateMonth(date),
                     DateDay(date), index ? "0101" : StockCodeToText(code), index ? "i" : "tp", base, base + 20,
                     base - 10, base + 5, 10000 + DateDay(date), index ? "000" : "");
            text += line;
        }
        return text;
    };
    auto zip = [&](const std::string& text) {
        const std::string path = folder + "/fixture.zip";
        std::filesystem::remove(path);
        EXPECT_TRUE(WriteZipArchive(path, {{"p.txt", text}}));
        return ReadFileBytes(path);
    };
    const std::string account = std::string(kUser) + ":" + kPassword;
    std::string month;
    for (int day = 1; day <= 30; ++day)
        if (IsDemoTradingDay(PackDate(2026, 11, day))) month += list(PackDate(2026, 11, day));
    std::vector<StandInReply> replies = {{"pellido", "/data/2026/202611.php", 200, zip(month), account}};
    int days = 0;
    for (int day = 1; day <= 28; ++day) {
        if (!IsDemoTradingDay(PackDate(2026, 12, day))) continue;
        char path[64];
        snprintf(path, sizeof path, "/data/2026/202612%02d.php", day);
        replies.push_back({"pellido", path, 200, zip(list(PackDate(2026, 12, day))), account});
        ++days;
    }
    standIns.SetReplies(replies);
    const auto start = std::chrono::steady_clock::now();
    int32_t count = 0;
    EXPECT_EQ(DownloadPriceFiles(&count), 0);
    const auto downloaded = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadDownloadedPriceZips(), count);
    const auto imported = std::chrono::steady_clock::now();
    const double download = std::chrono::duration<double>(downloaded - start).count();
    const double import = std::chrono::duration<double>(imported - downloaded).count();
    printf("stocks %d, archives %d (1 month, %d days): download %.2f s, import and recomputation %.2f s\n",
           g_stockTable->count, count, days, download, import);
    EXPECT_EQ(count, 1 + days);
    EXPECT_EQ(g_settings.lastPriceDate, PackDate(2026, 12, 28));
    CloseDemoMarket(folder);
    FreeDownloadBuffers();
}

}  // namespace
