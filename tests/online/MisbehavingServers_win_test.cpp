// The download helpers against servers that misbehave: one that takes the
// request and never answers, one that goes silent in the middle of the
// body, one that closes before the length it announced, and the user's
// stop. Each request ends within its deadline (short ones, through the
// test seam), fails with its error, leaves no temporary file and logs one
// line with its path and what arrived.
#include "OnlineTestSupport.h"
#include "StandIns.h"

#include "observers/PlatformTestHooks.h"
#include "online/CommLog.h"
#include "online/HttpHelpers.h"
#include "online/OnlineLinks.h"
#include "online/RequestRun.h"
#include "online/TransferEnd.h"
#include "platform/ProgressWindow.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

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
        OverrideRequestDeadlines(&kShortDeadlines);
    }
    void TearDown() override
    {
        EXPECT_TRUE(AbandonedRequestsEnded());
        SetRequestWaitHooks(nullptr);
        OverrideRequestDeadlines(nullptr);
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
        char logged[512];
        MaskCommLogSecrets(helper.path, logged, sizeof logged);
        const std::string log = LogText(), head = "  " + HostPort(helper.service) + "  " + logged + "  ";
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
        EXPECT_EQ(helper.run(folder_), kNetErrorCut) << helper.name;
        EXPECT_GE(LinesOf(helper), 1u) << helper.name << "\n" << LogText();
        EXPECT_FALSE(AnyPartFile()) << helper.name;
    }
    EXPECT_NE(LogText().find(" / 10001 "), std::string::npos) << LogText();
}

// --- Endings, each classified with the address it went to -----------------------

int ThreadsOfThisProcess()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
    CloseHandle(snapshot);
    return count;
}

// Points a service at another base URL for the test's time.
class ServiceUrlOverride {
public:
    ServiceUrlOverride(const char* variable, const std::string& url) : variable_(variable)
    {
        const char* old = getenv(variable);
        old_ = old ? old : "";
        _putenv_s(variable, url.c_str());
    }
    ~ServiceUrlOverride() { _putenv_s(variable_, old_.c_str()); }

private:
    const char* variable_;
    std::string old_;
};

struct EndingCase {
    const char* name;
    StandInReply reply;
    bool refused;            // the service points at the port where nothing listens
    TransferEnd end;
    uint32_t error;          // 0: the helper succeeds
};

// Every ending of the classic data service's helper against a stand-in:
// the error it hands back, the kind and address its thread keeps, and the
// log line with both.
TEST_F(MisbehavingServers, EveryEndingIsClassifiedAndLoggedWithTheAddressUsed)
{
    const std::string path = "/data/2026/202611.php";
    const std::string pellido = HostPort("pellido");
    const std::string elsewhere = "Location: " + StandIns::BaseUrl("lantry") + path;
    const std::string body(5000, 'z');
    const EndingCase cases[] = {
        {"refused", {"pellido", path, 200, body}, true, TransferEnd::Refused, 12029},
        {"no answer", {"pellido", path, 200, body, "-", "hang", kSilenceMs}, false, TransferEnd::NoAnswer,
         kNetErrorTimedOut},
        {"reset", {"pellido", path, 200, body, "-", "drop"}, false, TransferEnd::Reset, 12030},
        {"cut", {"pellido", path, 200, body, "-", "cut"}, false, TransferEnd::Cut, kNetErrorCut},
        {"too large", {"pellido", path, 200, "", "-", "huge"}, false, TransferEnd::TooLarge, kNetErrorTooLarge},
        {"redirect loop", {"pellido", path, 302, "", "-", "reply", 0, "Location: " + path}, false,
         TransferEnd::RedirectLoop, kNetErrorRedirectLoop},
        {"redirect elsewhere", {"pellido", path, 302, "", "-", "reply", 0, elsewhere}, false,
         TransferEnd::RedirectElsewhere, kNetErrorRedirectElsewhere},
        // What follows the announced length is not waited for.
        {"longer than announced", {"pellido", path, 200, body, "-", "over", kSilenceMs}, false, TransferEnd::Done, 0},
    };
    for (const EndingCase& c : cases) {
        SCOPED_TRACE(c.name);
        standIns_.SetReplies({c.reply});
        ForgetTransferOutcome();
        const size_t logBefore = LogText().size();
        uint32_t error = 0;
        std::string address = pellido;
        {
            const std::string closed = StandIns::BaseUrl("closed");
            ServiceUrlOverride override("VELMORA_PELLIDO_URL", c.refused ? closed : StandIns::BaseUrl("pellido"));
            if (c.refused) address = closed.substr(strlen("http://"));
            error = RunClassic(folder_);
        }
        EXPECT_EQ(error, c.error);
        const TransferOutcome outcome = LastTransferOutcome();
        EXPECT_EQ(outcome.end, c.end);
        char told[kTransferHostBytes + 8];
        FormatTransferAddress(outcome, told, sizeof told);
        EXPECT_EQ(told, address);
        const std::string lines = LogText().substr(logBefore);
        if (c.error) {
            EXPECT_NE(lines.find("  " + address + "  " + path + "  " + ErrorText(c.error)), std::string::npos) << lines;
        }
        ASSERT_TRUE(AbandonedRequestsEnded());
        ASSERT_TRUE(standIns_.ConnectionsEnded());
    }
}

// A redirect loop ends after a few redirects, each logged; one to another
// port is not followed at all; one on the service's own host is followed.
TEST_F(MisbehavingServers, RedirectsStayOnTheServiceAndEndBeforeTheyLoop)
{
    const std::string path = "/data/2026/202611.php", other = "/data/2026/202611b.php";
    standIns_.SetReplies({{"pellido", path, 302, "", "-", "reply", 0, "Location: " + path}});
    EXPECT_EQ(RunClassic(folder_), kNetErrorRedirectLoop);
    EXPECT_EQ(standIns_.Requests().size(), kMostRedirects + 1);
    EXPECT_GE(LinesOf({"", "pellido", path.c_str(), nullptr, false}), kMostRedirects + 1) << LogText();

    const std::string elsewhere = StandIns::BaseUrl("lantry") + path;
    standIns_.SetReplies({{"pellido", path, 302, "", "-", "reply", 0, "Location: " + elsewhere},
                          {"lantry", path, 200, "moved"}});
    EXPECT_EQ(RunClassic(folder_), kNetErrorRedirectElsewhere);
    ASSERT_EQ(standIns_.Requests().size(), 1u);
    EXPECT_EQ(standIns_.Requests()[0].service, "pellido");
    EXPECT_NE(LogText().find(elsewhere), std::string::npos) << LogText();

    standIns_.SetReplies({{"pellido", path, 302, "", "-", "reply", 0, "Location: " + other},
                          {"pellido", other, 200, "here"}});
    uint32_t length = 0, error = 0;
    const uint8_t* got = HttpGetFromDataService("u", "p", path.c_str(), &length, &error);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(got), length), "here");
    EXPECT_EQ(LastTransferOutcome().redirects, 1u);
    EXPECT_NE(LogText().find(other), std::string::npos) << LogText();
}

// At its bound a transfer closes its connection: of a body of 200 MB the
// server gets rid of little more than the bound and what the sockets hold.
TEST_F(MisbehavingServers, ABoundEndsTheTransfer)
{
    for (const Helper& helper : kHelpers) {
        if (helper.oneRead) continue;
        SCOPED_TRACE(helper.name);
        ASSERT_TRUE(standIns_.ConnectionsEnded());
        standIns_.ForgetConnections();
        standIns_.SetReplies({{helper.service, helper.path, 200, "", "-", "huge"}});
        EXPECT_EQ(helper.run(folder_), kNetErrorTooLarge);
        ASSERT_TRUE(AbandonedRequestsEnded());
        ASSERT_TRUE(standIns_.ConnectionsEnded());
        EXPECT_EQ(standIns_.Requests().size(), 1u);
        EXPECT_LT(standIns_.CountConnections().mostSent, 40000000u);
    }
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
    OverrideRequestDeadlines(&longDeadlines);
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
    EXPECT_NE(LogText().find("  /?userid=u&passwd=***  " + std::string(result)), std::string::npos) << LogText();
    EXPECT_EQ(LogText().find("passwd=p"), std::string::npos) << LogText();
    EXPECT_EQ(LogText().find("  OK  "), std::string::npos) << LogText();
}

// Many stops against a silent server leave nothing behind: the let-go
// requests end, their threads with them, and the server sees every
// connection closed.
int s_stopPumps = 0;
void PressStopSoon()
{
    if (++s_stopPumps == 10) OnProgressButton(kProgressCancelButton);
}

TEST_F(MisbehavingServers, ARunOfStopsHoldsThreadsAndConnectionsFlat)
{
    constexpr int kStops = 50;
    const RequestDeadlines deadlines = {3000, 3000, 6000};
    OverrideRequestDeadlines(&deadlines);
    const RequestWaitHooks hooks = {PressStopSoon, StopPressed};
    SetRequestWaitHooks(&hooks);
    const Helper& classic = kHelpers[1];
    standIns_.SetReplies({{classic.service, classic.path, 200, "", "-", "hang", 120000}});
    ASSERT_TRUE(standIns_.ConnectionsEnded());
    standIns_.ForgetConnections();
    const int threadsBefore = ThreadsOfThisProcess();
    for (int stop = 0; stop < kStops; ++stop) {
        s_stopPumps = 0;
        OpenProgressWindow(nullptr, true, 0, 1);
        EXPECT_EQ(classic.run(folder_), kNetErrorStopped);
        CloseProgressWindow();
        ClearProgressCancel();
    }
    ASSERT_TRUE(AbandonedRequestsEnded());
    ASSERT_TRUE(standIns_.ConnectionsEnded());
    const StandIns::Connections counts = standIns_.CountConnections();
    EXPECT_EQ(counts.opened, kStops);
    EXPECT_EQ(counts.closed, kStops);
    EXPECT_LE(ThreadsOfThisProcess(), threadsBefore + 2);
    EXPECT_EQ(standIns_.Requests().size(), static_cast<size_t>(kStops));
}

}  // namespace
