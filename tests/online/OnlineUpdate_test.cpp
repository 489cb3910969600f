// The online-update run against recording stand-ins of the request helpers:
// the program-update check (notice, archive, patch program, failures), the
// end of the run for the broker, the refused account and its dialog, the
// date commands and the texts of the update-complete dialog.
#include "PriceDownloadFixture.h"

#include "observers/UiEventLog.h"
#include "observers/UpdateDialogRecord.h"
#include "online/BrokerMasterTexts.h"
#include "online/OnlineHooks.h"
#include "online/OnlineUpdate.h"
#include "online/OnlineUpdateTexts.h"
#include "online/ServiceReplies.h"
#include "platform/Ui.h"
#include "stockdb/ProgramVersion.h"
#include "stockdb/SettingsImage.h"

#include "fixtures/ZipWriter.h"

#include <gtest/gtest.h>

namespace {

// Counters written by the hooks below and answers the tests preset for them. The hook lambdas
// capture nothing, so they reach this state through one namespace-scope object.
struct HookLog {
    int imports = 0;
    int dataSourceDialogs = 0;
    int dataSourceAnswer = 0;
    int ends = 0;
    // Nonzero lets an accepted update proceed; a test sets 0 to act as a sheet that refuses to
    // close.
    int sheetsClosed = 1;
    bool robot = false;
};
HookLog s_hooks;

// Puts recording hooks in place of the program's own and gives each test the same version and
// dates. Tests change these presets before calling the run, then check the records it left.
class OnlineUpdateTest : public PriceDownloadTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first so that the values assigned below stand, whatever it has set
        // itself.
        PriceDownloadTest::SetUp();
        s_hooks = HookLog{};
        // Kept before the hooks are cleared; TearDown puts them back, otherwise the lambdas of
        // this fixture would stay installed for later tests.
        saved_ = g_onlineRunHooks;
        g_onlineRunHooks = {};
        g_onlineRunHooks.readDownloadedPriceZips = [] { return ++s_hooks.imports; };
        g_onlineRunHooks.runDataSourceDialog = [] {
            ++s_hooks.dataSourceDialogs;
            return s_hooks.dataSourceAnswer;
        };
        g_onlineRunHooks.closeAllSheets = [] { return s_hooks.sheetsClosed; };
        g_onlineRunHooks.endProgram = [] { ++s_hooks.ends; };
        g_onlineRunHooks.robotLinkScenarioExists = [] { return s_hooks.robot; };
        g_updateDialogRecord = {};
        g_updateReady = 0;
        // Must equal the first three fields of kMatching, or the update tests would find no entry
        // for the running version.
        g_programVersion = PackProgramVersion(22, 0, 0);
        // Three different dates, so that a mix-up between the three dialog texts shows.
        g_settings.lastPriceDate = PackDate(2026, 12, 4);
        g_settings.stockInfoDate = PackDate(2026, 11, 2);
        g_settings.splitListDate = PackDate(2026, 10, 3);
    }
    void TearDown() override
    {
        g_onlineRunHooks = saved_;
        PriceDownloadTest::TearDown();
    }

    // The list is an entry line, the notes for the notice and a line with a dash that ends them:
    // the notice is expected to show "new features" without the dash. The two stock-information
    // files are served as well.
    void ServeVersionList(const std::string& entryLine)
    {
        Serve("lantryUrl", "/support/onlineupdate/newvers.txt", entryLine + "\r\nnew features\r\n-\r\n");
        Serve("lantry", "/support/pinfo/newken.txt", "20261204,0\r\n");
        Serve("lantry", "/support/pinfo/pinfo.txt", "20261204,0\r\n");
    }

    OnlineRunHooks saved_;
};

// Tab-separated: the version the entry applies to (22, 0, 0), a text, the version it leads to (22,
// 0, 1), a text, then year, month and day of the update.
const std::string kMatching = "22\t0\t0\tx\t22\t0\t1\ty\t2026\t12\t1";

TEST_F(OnlineUpdateTest, WithoutAMatchingEntryTheRunGoesToTheDialog)
{
    ServeVersionList("21\t0\t0\tx\t21\t0\t1\ty\t2026\t12\t1");
    RunOnlineUpdate();
    EXPECT_EQ(g_updateDialogRecord.noticesShown, 0);
    ASSERT_EQ(g_updateDialogRecord.doneShown, 1);
    // Month and day are not padded with zeros, and two spaces follow the date.
    EXPECT_STREQ(g_updateDialogRecord.doneTexts[0], "2026/12/4  ");
    EXPECT_STREQ(g_updateDialogRecord.doneTexts[1], "2026/11/2  ");
    EXPECT_STREQ(g_updateDialogRecord.doneTexts[2], "2026/10/3  ");
    EXPECT_FALSE(g_updateDialogRecord.robotButtonEnabled);
    EXPECT_EQ(g_onlineUpdateRunning, 0u);
    EXPECT_EQ(s_hooks.imports, 0) << "nothing was downloaded";
    // The list, then the maker's two stock-information files.
    ASSERT_GE(requests_.size(), 3u);
    EXPECT_EQ(requests_[0].path, "/support/onlineupdate/newvers.txt");
    EXPECT_EQ(requests_[1].path, "/support/pinfo/newken.txt");
    EXPECT_EQ(requests_[2].path, "/support/pinfo/pinfo.txt");
}

TEST_F(OnlineUpdateTest, RobotLinkButtonFollowsTheScenarioMark)
{
    // Nothing is served in this test, so the mark has to reach the dialog even when the requests
    // bring no files.
    s_hooks.robot = true;
    RunOnlineUpdate();
    EXPECT_TRUE(g_updateDialogRecord.robotButtonEnabled);
}

TEST_F(OnlineUpdateTest, DeclinedNoticeGoesOnWithThePrices)
{
    ServeVersionList(kMatching);
    // 2 declines the notice, 1 accepts it.
    g_updateDialogRecord.noticeAnswer = 2;
    RunOnlineUpdate();
    EXPECT_EQ(g_updateDialogRecord.noticesShown, 1);
    EXPECT_STREQ(g_updateDialogRecord.notes, "new features\r\n");
    EXPECT_EQ(g_updateDialogRecord.doneShown, 1);
    EXPECT_EQ(g_updateReady, 0u);
    // The archive's name starts with VM, so a path containing it would mean the patch was fetched
    // despite the refusal.
    for (const Request& request : requests_) EXPECT_EQ(request.path.find("VM"), std::string::npos) << request.path;
}

TEST_F(OnlineUpdateTest, AcceptedUpdateUnpacksAndEndsTheProgram)
{
    ServeVersionList(kMatching);
    // The name carries the target version with two digits for each part: 22, 0, 1 gives VM220001.
    Serve("lantryUrl", "/support/onlineupdate/VM220001.zip", ZipOf("DEDovor.exe", "MZ patch"));
    g_updateDialogRecord.noticeAnswer = 1;
    RunOnlineUpdate();
    EXPECT_EQ(g_updateReady, 1u);
    // The price date moves back from 4 to 1 December.
    EXPECT_EQ(g_settings.lastPriceDate, PackDate(2026, 12, 1)) << "the entry's date";
    EXPECT_EQ(FileText("TMPDOWN/DEDovor.exe"), "MZ patch");
    EXPECT_EQ(s_hooks.ends, 1);
    EXPECT_EQ(g_updateDialogRecord.doneShown, 0) << "the run stops for the patch program";
}

TEST_F(OnlineUpdateTest, AnUpdateWithoutADateKeepsThePriceDate)
{
    // A year of -1 marks an entry without a date, so the 4 December from SetUp has to survive the
    // update.
    ServeVersionList("22\t0\t0\tx\t22\t0\t1\ty\t-1\t0\t0");
    Serve("lantryUrl", "/support/onlineupdate/VM220001.zip", ZipOf("DEDovor.exe", "MZ"));
    g_updateDialogRecord.noticeAnswer = 1;
    RunOnlineUpdate();
    EXPECT_EQ(g_updateReady, 1u);
    EXPECT_EQ(g_settings.lastPriceDate, PackDate(2026, 12, 4));
}

TEST_F(OnlineUpdateTest, AFailedUpdateNeverSetsTheFlag)
{
    struct Row {
        const char* name;
        std::string archive;   // empty: not served
    };
    std::string damaged = ZipOf("DEDovor.exe", std::string(3000, 'p'));
    // XOR with a nonzero value is sure to change the byte, so the archive keeps its length but
    // differs from the valid one in a single place.
    damaged[damaged.size() / 3] ^= 0x5a;
    const Row rows[] = {
        {"no archive", ""},
        {"not a zip", "<html>error</html>"},
        {"damaged", damaged},
        {"escaping name", ZipOf("..\\DEDovor.exe", "MZ")},
        {"no patch program", ZipOf("readme.txt", "text")},
    };
    for (const Row& row : rows) {
        // All rows share one fixture, so replies, dialog record and event log are reset by hand.
        // The ready flag and the count of program ends are not: they must stay 0 through all rows.
        replies_.clear();
        ServeVersionList(kMatching);
        if (!row.archive.empty()) Serve("lantryUrl", "/support/onlineupdate/VM220001.zip", row.archive);
        g_updateDialogRecord = {};
        g_updateDialogRecord.noticeAnswer = 1;
        ResetUiEventLog();
        RunOnlineUpdate();
        EXPECT_EQ(g_updateReady, 0u) << row.name;
        EXPECT_EQ(s_hooks.ends, 0) << row.name;
        EXPECT_STREQ(g_uiEventLog.lastMessage, kTextUpdateFailed) << row.name;
        EXPECT_EQ(g_updateDialogRecord.doneShown, 1) << row.name << ": the run goes on";
        // An entry named "..\DEDovor.exe" would land one level above TMPDOWN, hence the check here
        // besides the one in the unpack folder.
        EXPECT_FALSE(Exists("DEDovor.exe")) << row.name;
        EXPECT_FALSE(Exists("TMPDOWN/DEDovor.exe")) << row.name;
    }
}

TEST_F(OnlineUpdateTest, ASheetThatStaysOpenAbandonsTheUpdate)
{
    ServeVersionList(kMatching);
    Serve("lantryUrl", "/support/onlineupdate/VM220001.zip", ZipOf("DEDovor.exe", "MZ"));
    g_updateDialogRecord.noticeAnswer = 1;
    s_hooks.sheetsClosed = 0;
    // Answers the message that the open sheet brings up.
    g_uiEventLog.nextAnswer = kAnswerOk;
    RunOnlineUpdate();
    EXPECT_EQ(g_updateReady, 0u);
    EXPECT_EQ(s_hooks.ends, 0);
    EXPECT_EQ(g_updateDialogRecord.doneShown, 1) << "OK goes on with the prices";
}

TEST_F(OnlineUpdateTest, RefusedAccountOffersTheDataSourceDialog)
{
    // One day before the archive served below, so the run has to ask for 4 December and meets the
    // 401.
    g_settings.lastPriceDate = PackDate(2026, 12, 3);
    Serve("classic", "/data/2026/20261204.php", "", 401);
    s_hooks.dataSourceAnswer = 0;
    RunOnlineUpdate();
    EXPECT_EQ(s_hooks.dataSourceDialogs, 1);
    // The refusal is told at once; the run's summary of the other failures
    // (the maker's files are not served here) follows at its end.
    bool refusalTold = false;
    // All captions are searched because later messages replace the last one; the bound keeps the
    // index within the first eight entries.
    for (int i = 0; i < g_uiEventLog.captionCount && i < 8; ++i)
        refusalTold = refusalTold || strcmp(g_uiEventLog.captions[i], kTextClassicCheckCaption) == 0;
    EXPECT_TRUE(refusalTold);
    EXPECT_EQ(g_updateDialogRecord.doneShown, 0) << "Cancel ends the run without the dialog";
    EXPECT_EQ(g_onlineUpdateRunning, 0u);

    // OK asks again; the second time the archive comes.
    s_hooks = HookLog{};
    s_hooks.dataSourceAnswer = 1;
    g_onlineRunHooks.runDataSourceDialog = [] {
        ++s_hooks.dataSourceDialogs;
        // The archive replaces the 401 while the dialog is open, so the request repeated after OK
        // succeeds. The lambda has no fixture pointer of its own and goes through current_.
        current_->Serve("classic", "/data/2026/20261204.php", "PK archive");
        return 1;
    };
    RunOnlineUpdate();
    EXPECT_EQ(s_hooks.dataSourceDialogs, 1);
    EXPECT_EQ(s_hooks.imports, 1);
    EXPECT_EQ(g_updateDialogRecord.doneShown, 1);
}

// Without the broker's credentials no login happens: the build says so and
// the run ends before the dialog.
TEST_F(OnlineUpdateTest, BrokerSourceWithoutLoginEndsBeforeTheDialog)
{
    // 2 selects the broker as the price source.
    g_privateSettings.dataSource = 2;
    g_settings.lastPriceDate = PackDate(2026, 11, 1);
    RunOnlineUpdate();
    EXPECT_EQ(g_updateDialogRecord.doneShown, 0);
    EXPECT_EQ(g_onlineUpdateRunning, 0u);
    EXPECT_STREQ(g_uiEventLog.lastMessage, kTextLoginAbandoned);
    // The run must not fall back to the classic service when the login is missing.
    for (const Request& request : requests_) EXPECT_NE(request.service, "classic");
}

TEST_F(OnlineUpdateTest, DateCommands)
{
    // The result is the first day of the month three months earlier, whatever the day: 31 January
    // 2026 goes to 1 October 2025, across the year's end.
    const std::pair<PackedDate, PackedDate> threeMonths[] = {
        {PackDate(2026, 3, 15), PackDate(2025, 12, 1)},
        {PackDate(2026, 1, 31), PackDate(2025, 10, 1)},
        {PackDate(2026, 4, 1), PackDate(2026, 1, 1)},
        {PackDate(2026, 12, 4), PackDate(2026, 9, 1)},
    };
    for (const auto& [today, expected] : threeMonths) EXPECT_EQ(ThreeMonthsBack(today), expected);
    EXPECT_EQ(TwentyYearsBack(PackDate(2026, 12, 4)), PackDate(2006, 12, 1));

    SetToday(2026, 3, 10);
    // Prices are one day old, so a request for December can come from the command's own start date
    // and not from the stored one.
    g_settings.lastPriceDate = PackDate(2026, 3, 9);
    UpdateFromThreeMonthsAgo();
    ASSERT_FALSE(requests_.empty());
    bool askedDecember = false;
    for (const Request& request : requests_) askedDecember |= request.path == "/data/2025/202512.php";
    EXPECT_TRUE(askedDecember) << "in March the walk starts with December";
}

TEST_F(OnlineUpdateTest, StockInformationFromTheMakerWhateverTheSource)
{
    // Another price source is selected, yet no request may go to it.
    SelectService2();
    Serve("lantry", "/support/pinfo/newken.txt", "20261204,0\r\n");
    UpdateStockInfoFromLantry();
    EXPECT_EQ(FileText("NEWDATA2026/newken.txt"), "20261204,0\r\n");
    EXPECT_EQ(g_updateDialogRecord.doneShown, 1);
    EXPECT_STREQ(g_updateDialogRecord.doneTexts[0], "2026/12/4  ");
    for (const Request& request : requests_) EXPECT_NE(request.service, "service2");
}

TEST_F(OnlineUpdateTest, FirstStartDownloadReadsWhatArrived)
{
    g_settings.lastPriceDate = PackDate(2026, 12, 3);
    Serve("classic", "/data/2026/20261204.php", "PK archive");
    EXPECT_EQ(DownloadAndReadPrices(), 0);
    EXPECT_EQ(s_hooks.imports, 1);
    Serve("classic", "/data/2026/20261204.php", "", 401);
    // 0 above stands for a completed download, 1 for a refused account. The import count stays at
    // 1, so nothing is read after the refusal.
    EXPECT_EQ(DownloadAndReadPrices(), 1);
    EXPECT_EQ(s_hooks.imports, 1);
}

}  // namespace
