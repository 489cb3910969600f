// The download helpers against servers that misbehave: one that takes the
// request and never answers, one that goes silent in the middle of the
// body, one that closes before the length it announced, and the user's
// stop. Each request ends within its deadline (short ones, through the
// test seam), fails with its error, leaves no temporary file and logs one
// line with its path and what arrived.
#include "OnlineTestSupport.h"
#include "StandIns.h"

#include "online/CommLog.h"
#include "online/HttpHelpers.h"
#include "online/OnlineLinks.h"
#include "online/RequestRun.h"
#include "platform/ProgressWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kAccount[] = "vm2002:lantry-files";
// The deadlines of these tests, and how long the stand-in stays silent
// before it closes the connection (after which the let-go worker ends).
constexpr RequestDeadlines kShortDeadlines = {1200, 1200, 6000};
constexpr int kSilenceMs = 2500;
// A wait ends within its deadline plus the looks between and the pump.
constexpr int64_t kSlackMs = 1500;

std::string ErrorText(uint32_t error)
{
    char text[256];
    FormatErrorNumber(text, sizeof text, error);
    return text;
}

int64_t Since(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The helpers under one signature: the error they end with.
struct Helper {
    const char* name;
    const char* service;
    const char* path;            // as the stand-in sees it
    uint32_t (*run)(const std::string& folder);
    bool oneRead;
};

uint32_t RunLantry(const std::string&)
{
    uint32_t length = 0, error = 0;
    HttpGetFromLantryServer("/support/pinfo/pinfo.txt", &length, &error);
    return error;
}

uint32_t RunClassic(const std::string&)
{
    uint32_t length = 0, error = 0;
    HttpGetFromDataService("u", "p", "/data/2026/202611.php", &length, &error);
    return error;
}

uint32_t RunService2(const std::string&)
{
    uint32_t length = 0, error = 0;
    HttpGetFromDataService2("127.0.0.1", "h", "&dlname=day20261201g", &length, &error);
    return error;
}

uint32_t RunLogin(const std::string&)
{
    char reply[256];
    uint32_t length = 0;
    return HttpGetDataService2Login("/?userid=u&passwd=p", reply, sizeof reply, &length);
}

uint32_t RunUrl(const std::string&)
{
    const std::string url = StandIns::BaseUrl("lantry") + "/support/onlineupdate/newvers.txt";
    DownloadUrlToBuffer(url.c_str(), true);
    return g_downloadBuffer.lastError;
}

uint32_t RunPackage(const std::string& folder)
{
    const std::string target = folder + "\\package.zip";
    HttpGetSettingsPackage("/pkg/a.zip", target.c_str());
    return g_settingsDownloadError;
}

const Helper kHelpers[] = {
    {"maker's file", "lantry", "/support/pinfo/pinfo.txt", RunLantry, false},
    {"classic archive", "pellido", "/data/2026/202611.php", RunClassic, false},
    {"second service's archive", "pellido2", "/?hashcd=h&dlname=day20261201g", RunService2, false},
    {"second service's login", "pellido2", "/?userid=u&passwd=p", RunLogin, true},
    {"any URL", "lantry", "/support/onlineupdate/newvers.txt", RunUrl, false},
    {"settings package", "lantry", "/pkg/a.zip", RunPackage, false},
};

class MisbehavingServers : public UserFoldersTest {
protected:
    void SetUp() override
    {
        UserFoldersTest::SetUp();
        if (!standIns_.Available()) GTEST_SKIP() << "run through tests/online/run_with_standins.sh";
        ASSERT_TRUE(AllocateDownloadBuffers());
        ForgetDataService2Request();
        g_platformTestHooks.skipSleeps = true;
        SetRequestDeadlinesForTest(&kShortDeadlines);
    }
    void TearDown() override
    {
        EXPECT_TRUE(AbandonedRequestsEnded());
        SetRequestWaitHooks(nullptr);
        SetRequestDeadlinesForTest(nullptr);
        FreeDownloadBuffers();
        UserFoldersTest::TearDown();
    }

    std::string LogText() const { return FileText(LogPath()); }
    static std::string HostPort(const char* service)
    {
        return StandIns::BaseUrl(service).substr(strlen("http://"));
    }
    // The log lines of a request (path column), counted.
    size_t LinesOf(const Helper& helper) const
    {
        const std::string log = LogText(), head = "  " + HostPort(helper.service) + "  " + helper.path + "  ";
        size_t count = 0;
        for (size_t at = log.find(head); at != std::string::npos; at = log.find(head, at + 1)) ++count;
        return count;
    }
    bool AnyPartFile() const { return AnyFileEndingIn(folder_, ".part"); }

    StandIns standIns_;
};

// Accepted and never answered, or silent after half the body: every helper
// ends by its deadline with the time-out, once, and says so in the log.
TEST_F(MisbehavingServers, ASilentServerEndsEveryHelperByItsDeadline)
{
    for (const char* action : {"hang", "stall"}) {
        for (const Helper& helper : kHelpers) {
            // The login reads once, and takes the half that came.
            if (strcmp(action, "stall") == 0 && helper.oneRead) continue;
            const std::string what = std::string(action) + " " + helper.name;
            const std::string body(200000, 'b');
            standIns_.SetReplies({{helper.service, helper.path, 200, body, "-", action, kSilenceMs}});
            const size_t linesBefore = LinesOf(helper);
            const Clock::time_point start = Clock::now();
            EXPECT_EQ(helper.run(folder_), kNetErrorTimedOut) << what;
            const int64_t waited = Since(start);
            EXPECT_GE(waited, kShortDeadlines.connectMs) << what;
            // The URL helper tries again after a time-out, once.
            EXPECT_LT(waited, 2 * kShortDeadlines.readMs + kSlackMs) << what;
            EXPECT_GE(LinesOf(helper) - linesBefore, 1u) << what << "\n" << LogText();
            EXPECT_LE(LinesOf(helper) - linesBefore, 2u) << what << "\n" << LogText();
            ASSERT_TRUE(AbandonedRequestsEnded()) << what;
            EXPECT_FALSE(AnyPartFile()) << what;
        }
    }
    EXPECT_NE(LogText().find(ErrorText(kNetErrorTimedOut)), std::string::npos);
}

// A body cut before the announced length is a failed read: logged with
// the bytes that came and those announced; no temporary file stays.
TEST_F(MisbehavingServers, ABodyCutBeforeItsLengthFails)
{
    for (const Helper& helper : kHelpers) {
        if (helper.oneRead) continue;   // one read, whatever came
        standIns_.SetReplies({{helper.service, helper.path, 200, std::string(5000, 'c'), "-", "cut"}});
        EXPECT_EQ(helper.run(folder_), 12030u) << helper.name;
        EXPECT_GE(LinesOf(helper), 1u) << helper.name << "\n" << LogText();
        EXPECT_FALSE(AnyPartFile()) << helper.name;
    }
    EXPECT_NE(LogText().find(" / 10001 "), std::string::npos) << LogText();
}

// The progress window's 中止 ends a request that waits for a silent
// server within a moment, long before its deadline.
int s_pumps = 0;
void PressStopAfterAWhile()
{
    if (++s_pumps == 20) OnProgressButton(kProgressCancelButton);
}
bool StopPressed() { return IsProgressCancelled(); }

TEST_F(MisbehavingServers, TheUsersStopEndsAWaitingRequest)
{
    const RequestDeadlines longDeadlines = {60000, 60000, 60000};
    SetRequestDeadlinesForTest(&longDeadlines);
    const RequestWaitHooks hooks = {PressStopAfterAWhile, StopPressed};
    SetRequestWaitHooks(&hooks);
    for (const Helper& helper : kHelpers) {
        s_pumps = 0;
        standIns_.SetReplies({{helper.service, helper.path, 200, "", "-", "hang", kSilenceMs}});
        OpenProgressWindow(nullptr, true, 0, 1);
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(helper.run(folder_), kNetErrorStopped) << helper.name;
        EXPECT_LT(Since(start), 2000) << helper.name;
        CloseProgressWindow();
        ClearProgressCancel();
        EXPECT_EQ(LinesOf(helper), 1u) << helper.name << "\n" << LogText();
        ASSERT_TRUE(AbandonedRequestsEnded()) << helper.name;
        EXPECT_FALSE(AnyPartFile()) << helper.name;
    }
    EXPECT_NE(LogText().find(ErrorText(kNetErrorStopped)), std::string::npos) << LogText();
}

// A login read that brings nothing is logged with the error the caller
// tells, never as "OK".
TEST_F(MisbehavingServers, AnEmptyLoginReadIsLoggedWithItsError)
{
    standIns_.SetReplies({{"pellido2", "/?userid=u&passwd=p", 200, ""}});
    EXPECT_EQ(RunLogin(folder_), kDataServiceDefaultError);
    char result[256];
    FormatErrorNumber(result, sizeof result, kDataServiceDefaultError);
    EXPECT_NE(LogText().find("  /?userid=u&passwd=p  " + std::string(result)), std::string::npos) << LogText();
    EXPECT_EQ(LogText().find("  OK  "), std::string::npos) << LogText();
}

}  // namespace
