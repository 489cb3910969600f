// The network diagnosis against the local stand-ins: the four servers, the
// FTP list server and a listening socket as the public reference, each
// reached through its address override; without overrides (inside the
// namespace that has only the loopback) every name fails. Then the dialog:
// its thread, one run at a time, a second dialog while a run is active, and
// the report saved on the desktop.
#include "OnlineTestSupport.h"
#include "StandIns.h"

#include "../../resources/ResourceIds.h"
#include "observers/PlatformTestHooks.h"
#include "observers/UiEventLog.h"
#include "online/CommLogTestTexts.h"
#include "online/NetDiagnosisTestTexts.h"
#include "online/NetDiagnosis_win.h"
#include "online/CommLog.h"
#include "online/RequestRun.h"
#include "platform/Cp932_win.h"
#include "platform/PlatformHooks.h"
#include "platform/Ui.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr char kListPath[] = "/support/download/dl_service/list.php?k=mt47qzv5382";
constexpr char kListAccount[] = "vmsets:Lx7q2Rw9Kp";
constexpr char kNewkenPath[] = "/support/pinfo/newken.txt";
// Nothing listens on the discard port of the loopback.
constexpr char kRefusedUrl[] = "http://127.0.0.1:9";
constexpr const char* kOverrides[] = {"VELMORA_LANTRY_URL", "VELMORA_PELLIDO_URL", "VELMORA_PELLIDO2_URL",
                                      "VELMORA_BROKER_URL", "VELMORA_FTPLIST_URL", "VELMORA_REFERENCE_URL"};
constexpr auto kDialogDeadline = std::chrono::seconds(30);

// "Tue, 01 Dec 2026 00:03:37 GMT" of a moment in seconds since 1970.
std::string HttpDate(int64_t time64)
{
    static const char* const kDays[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const UtcTime utc = UtcTimeOf(time64, 0);
    char text[64];
    snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[(time64 / 86400) % 7], utc.day,
             kMonths[utc.month - 1], utc.year, utc.hour, utc.minute, utc.second);
    return text;
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

std::atomic<bool> s_resolverAnswers{false};
std::atomic<int> s_lookupsStarted{0};

// A resolver that does not answer until the test lets it (within 20 s, so
// that a fault of the deadline cannot hang the test program), then does.
int SilentResolver(const char* host, const addrinfo* hints, addrinfo** list)
{
    ++s_lookupsStarted;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!s_resolverAnswers.load() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return getaddrinfo(host, nullptr, hints, list);
}

std::atomic<int> s_lookupsWaiting{0};
std::atomic<int> s_mostLookupsAtOnce{0};

// A resolver that holds each lookup until every probe's lookup has come
// (or 8 s have passed), noting how many waited at once.
int GatheringResolver(const char* host, const addrinfo* hints, addrinfo** list)
{
    const int waiting = ++s_lookupsWaiting;
    for (int most = s_mostLookupsAtOnce.load(); waiting > most && !s_mostLookupsAtOnce.compare_exchange_weak(most, waiting);) {
    }
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (s_mostLookupsAtOnce.load() < NetDiagProbeCount() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const int error = getaddrinfo(host, nullptr, hints, list);
    --s_lookupsWaiting;
    return error;
}

class NetDiagnosisWin : public UserFoldersTest {
protected:
    void SetUp() override
    {
        UserFoldersTest::SetUp();
        if (!standIns_.Available()) GTEST_SKIP() << "run through tests/online/run_with_standins.sh";
        for (const char* name : kOverrides) {
            const char* value = getenv(name);
            saved_.push_back(value ? value : "");
        }
        ASSERT_TRUE(g_uiRecordOnly) << "every box is only recorded";
        ASSERT_TRUE(AllocateNetDiagReport());
    }
    void TearDown() override
    {
        for (size_t k = 0; k < saved_.size(); ++k) _putenv_s(kOverrides[k], saved_[k].c_str());
        UserFoldersTest::TearDown();
    }
    // The usual answers: server 2 wants a login, the maker's file is there
    // (or not), the list names two packages.
    std::vector<StandInReply> Replies(int newkenStatus = 200, const std::string& pellidoHeaders = "-")
    {
        std::vector<StandInReply> replies = {
            {"pellido", "/", 200, "Pellido top\r\nsecond line"},
            {"pellido2", "/", 401, "login"},
            {"broker", "/", 200, "{}"},
            {"lantry", kNewkenPath, newkenStatus, "1301,20261201,1,2\r\n"},
            {"lantry", kListPath, 200, "a.pw.zip\r\nb.pw.zip\r\n", kListAccount},
        };
        replies[0].headers = pellidoHeaders;
        return replies;
    }
    void Run()
    {
        RunNetDiagOnce(&result_, false);
        code_ = g_netDiagCode;
        report_ = g_netDiagReport;
    }

    StandIns standIns_;
    std::vector<std::string> saved_;
    NetDiagResult result_ = {};
    std::string code_, report_;
};

TEST_F(NetDiagnosisWin, EveryPathAnsweringGivesAllOk)
{
    standIns_.SetReplies(Replies());
    Run();
    EXPECT_EQ(kExpectCodeAllOk, code_) << report_;
    EXPECT_TRUE(Contains(report_, kExpectVerdictAllOk)) << report_;
    EXPECT_TRUE(Contains(report_, kExpect401Marker)) << report_;
    EXPECT_TRUE(Contains(report_, "Pellido top")) << report_;
    EXPECT_FALSE(Contains(report_, "second line"));
    EXPECT_TRUE(result_.servers[1].ok);
    EXPECT_EQ(401u, result_.servers[1].httpStatus);
    EXPECT_FALSE(result_.servers[2].secure) << "the broker's overridden base is http";
    EXPECT_EQ(2, result_.lists[0].result);
    // One GET of each server's path with the probe's agent, the broker's
    // over plain http as its base says.
    int probes = 0;
    for (const StandInRequest& request : standIns_.Requests())
        if (request.agent == "Velmora/NetDiag") {
            ++probes;
            EXPECT_EQ("GET", request.method);
        }
    EXPECT_EQ(4, probes);
    const std::string log = FileText(LogPath());
    EXPECT_TRUE(Contains(log, kExpectLogDiagnosisCode)) << log;
    EXPECT_TRUE(Contains(log, code_.c_str())) << log;
}

TEST_F(NetDiagnosisWin, TheMakersFileMissingIsServer4Ng404)
{
    standIns_.SetReplies(Replies(404));
    Run();
    EXPECT_TRUE(Contains(code_, "4=NG(404)")) << code_;
    EXPECT_TRUE(Contains(report_, kExpectVerdictLantryLocal)) << report_;
}

TEST_F(NetDiagnosisWin, OnlyTheListFailingGivesTheFtpVerdict)
{
    std::vector<StandInReply> replies = Replies();
    replies.pop_back();   // the list answers 404
    standIns_.SetReplies(replies);
    _putenv_s("VELMORA_FTPLIST_URL", kRefusedUrl);
    Run();
    EXPECT_TRUE(Contains(code_, " 1=OK 2=OK 3=OK 4=OK ")) << code_;
    EXPECT_TRUE(Contains(code_, " 5=NG(")) << code_;
    EXPECT_TRUE(Contains(report_, kExpectVerdictFtpOnly)) << report_;
    EXPECT_TRUE(Contains(report_, kExpectListNotPlacedPrefix)) << report_;
    EXPECT_LT(result_.lists[2].result, 0) << "the active way is tried after the passive one failed";
    EXPECT_FALSE(result_.ftp.connectOk);
    EXPECT_EQ(10061u, result_.ftp.error);
}

TEST_F(NetDiagnosisWin, ARefusedPortIsReportedWithItsError)
{
    standIns_.SetReplies(Replies());
    _putenv_s("VELMORA_PELLIDO_URL", kRefusedUrl);
    Run();
    EXPECT_EQ(10061u, result_.servers[0].connectError);
    EXPECT_TRUE(Contains(code_, "1=NG(")) << code_;
    EXPECT_TRUE(Contains(report_, kExpectRefusedPrefix)) << report_;
    EXPECT_TRUE(Contains(report_, kExpectVerdictPartial)) << report_;
}

// Two servers behind one port (as the real ones share port 80): server 1,
// answered at once, ends its own connection only, and server 4, whose
// answer comes later, still reads it (a probe that shut every socket to
// the port would make the other fail as reset).
TEST_F(NetDiagnosisWin, AProbeEndingLeavesTheOtherProbeToItsPortAlone)
{
    std::vector<StandInReply> replies = Replies();
    replies.push_back({"lantry", "/", 200, "Pellido top\r\nsecond line"});
    replies.back().delayMs = 500;
    replies[3].action = "watch";
    replies[3].delayMs = 2000;
    standIns_.SetReplies(replies);
    _putenv_s("VELMORA_PELLIDO_URL", StandIns::BaseUrl("lantry").c_str());
    Run();
    EXPECT_TRUE(result_.servers[0].ok) << report_;
    EXPECT_TRUE(result_.servers[3].ok) << report_;
    EXPECT_EQ(kExpectCodeAllOk, code_) << report_;
}

TEST_F(NetDiagnosisWin, AServerClockBehindGivesTheClockNote)
{
    standIns_.SetReplies(Replies(200, "Date: " + HttpDate(PlatformTime64() - 90)));
    Run();
    EXPECT_TRUE(result_.servers[0].dateSeen);
    EXPECT_EQ(90, result_.servers[0].clockDifference);
    EXPECT_TRUE(Contains(report_, kExpectClockNote90)) << report_;
}

TEST_F(NetDiagnosisWin, WithoutOverridesEveryNameFails)
{
    if (!StandIns::Isolated()) GTEST_SKIP() << "only inside a network namespace of its own";
    for (const char* name : kOverrides) _putenv_s(name, "");
    Run();
    EXPECT_EQ(0u, code_.rfind(kExpectCodeNoNetworkStart, 0)) << code_;
    EXPECT_TRUE(Contains(code_, " 1=NG(11002) 2=NG(11002) 3=NG(11002) 4=NG(11002) ")) << code_;
    EXPECT_TRUE(Contains(code_, " 5=NG(")) << code_;
    for (const NetDiagServerResult& server : result_.servers) EXPECT_NE(0u, server.resolveError);
    EXPECT_TRUE(Contains(report_, kExpectVerdictDns)) << report_;
}

class NetDiagnosisDialog : public NetDiagnosisWin {
protected:
    std::wstring Text(HWND dialog, int control)
    {
        wchar_t text[512] = {};
        GetDlgItemTextW(dialog, control, text, 512);
        return text;
    }
    // Pumps messages until the dialog shows its result, at most kDialogDeadline.
    bool WaitForCode(HWND dialog)
    {
        const auto deadline = std::chrono::steady_clock::now() + kDialogDeadline;
        while (std::chrono::steady_clock::now() < deadline) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                if (!IsDialogMessageW(dialog, &message)) {
                    TranslateMessage(&message);
                    DispatchMessageW(&message);
                }
            }
            // The code field counts the finished probes on the way; the
            // buttons come with the result.
            if (IsWindowEnabled(GetDlgItem(dialog, IDC_NET_DIAG_SAVE))) return true;
            Sleep(20);
        }
        return false;
    }
    HWND Open()
    {
        return CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_NET_DIAGNOSIS), nullptr,
                                  NetDiagDlgProc, 0);
    }
};

TEST_F(NetDiagnosisDialog, OneRunAtATimeAndClosingStopsIt)
{
    // The classic service answers slowly, so that the run is still active
    // while the dialog is pressed and closed.
    std::vector<StandInReply> replies = Replies();
    replies[0].delayMs = 1500;
    standIns_.SetReplies(replies);
    const uint32_t before = NetDiagRunsStarted();
    HWND first = Open();
    ASSERT_TRUE(first);
    EXPECT_EQ(WideFromCp932(kExpectDiagWaiting), Text(first, IDC_NET_DIAG_CODE));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(first, IDC_NET_DIAG_SAVE)));
    SendMessageW(first, WM_COMMAND, IDC_NET_DIAG_AGAIN, 0);
    EXPECT_EQ(before + 1, NetDiagRunsStarted()) << "no second thread while a run is active";
    // Esc (the dialog's cancel) closes the dialog and stops its run, which
    // is logged as stopped and builds nothing.
    g_netDiagCode[0] = 0;
    SendMessageW(first, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(nullptr, GetNetDiagDialog());
    const auto limit = std::chrono::steady_clock::now() + kDialogDeadline;
    while (g_netDiagRunning.load() != 0 && std::chrono::steady_clock::now() < limit) Sleep(20);
    EXPECT_EQ(0, g_netDiagRunning.load()) << "the stopped run ended";
    EXPECT_EQ(0, g_netDiagCode[0]) << "a stopped run builds no code";
    char stopped[256];
    FormatErrorNumber(stopped, sizeof stopped, kNetErrorStopped);
    EXPECT_TRUE(Contains(FileText(LogPath()), stopped)) << FileText(LogPath());
    DestroyWindow(first);

    // A new dialog starts a new run, which ends with its code.
    HWND second = Open();
    ASSERT_TRUE(second);
    EXPECT_EQ(before + 2, NetDiagRunsStarted());
    ASSERT_TRUE(WaitForCode(second)) << "no result within the deadline";
    EXPECT_EQ(WideFromCp932(kExpectCodeAllOk), Text(second, IDC_NET_DIAG_CODE));
    for (int control : {IDC_NET_DIAG_SAVE, IDC_NET_DIAG_COPY, IDC_NET_DIAG_AGAIN})
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(second, control))) << control;

    // Saved on the desktop (the test's folder) as the report is.
    SendMessageW(second, WM_COMMAND, IDC_NET_DIAG_SAVE, 0);
    const std::string saved = FileText(folder_ + "\\" + kExpectReportFileName);
    EXPECT_EQ(std::string(g_netDiagReport), saved);
    EXPECT_TRUE(Contains(g_uiEventLog.lastMessage, kExpectSavedStart)) << g_uiEventLog.lastMessage;
    EXPECT_EQ(kMsgOk | kMsgIconInformation, g_uiEventLog.lastStyle);
    DestroyWindow(second);
}

TEST_F(NetDiagnosisDialog, ASaveThatFailsSaysHowToCopyInstead)
{
    standIns_.SetReplies(Replies());
    HWND dialog = Open();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(WaitForCode(dialog));
    g_platformTestHooks.specialFolders[static_cast<int>(SpecialFolder::Desktop)] = "Z:\\no\\such\\folder";
    SendMessageW(dialog, WM_COMMAND, IDC_NET_DIAG_SAVE, 0);
    EXPECT_STREQ(kExpectSaveFailed, g_uiEventLog.lastMessage);
    EXPECT_EQ(kMsgOk | kMsgIconStop, g_uiEventLog.lastStyle);
    SendMessageW(dialog, WM_COMMAND, IDC_NET_DIAG_LOG_FOLDER, 0);
    EXPECT_TRUE(Contains(g_uiEventLog.lastShellOpen, "Velmora22")) << g_uiEventLog.lastShellOpen;
    DestroyWindow(dialog);
}

// A server and the list that take the request and never answer: each
// probe ends by its deadline with the time-out (under Wine WinINet's own
// time-outs never fire), and the run goes on to its report.
TEST_F(NetDiagnosisWin, SilentServersEndByTheirDeadlines)
{
    const RequestDeadlines shortDeadlines = {1000, 1000, 3000};
    OverrideRequestDeadlines(&shortDeadlines);
    std::vector<StandInReply> replies = Replies();
    for (size_t k : {size_t{0}, size_t{4}}) {
        replies[k].action = "hang";
        replies[k].delayMs = 4000;
    }
    standIns_.SetReplies(replies);
    const auto start = std::chrono::steady_clock::now();
    Run();
    const auto waited = std::chrono::steady_clock::now() - start;
    OverrideRequestDeadlines(nullptr);
    EXPECT_LT(waited, std::chrono::seconds(12));
    EXPECT_EQ(result_.servers[0].httpError, kNetErrorTimedOut) << report_;
    EXPECT_TRUE(result_.servers[1].ok) << report_;
    EXPECT_EQ(result_.lists[0].error, kNetErrorTimedOut) << report_;
    EXPECT_TRUE(Contains(code_, "1=NG(12002)")) << code_;
    EXPECT_TRUE(AbandonedRequestsEnded());
}

// The probes run side by side: the reference host, the four servers and
// the FTP host all wait in their name lookups at once, so that a silent
// network costs the longest probe, not the sum of them; the run still
// ends with every path OK.
TEST_F(NetDiagnosisWin, TheProbesRunSideBySide)
{
    const RequestDeadlines longDeadlines = {15000, 15000, 30000};
    OverrideRequestDeadlines(&longDeadlines);
    standIns_.SetReplies(Replies());
    s_lookupsWaiting = 0;
    s_mostLookupsAtOnce = 0;
    SetNameResolver(GatheringResolver);
    Run();
    SetNameResolver(nullptr);
    OverrideRequestDeadlines(nullptr);
    EXPECT_EQ(NetDiagProbeCount(), s_mostLookupsAtOnce.load());
    EXPECT_EQ(kExpectCodeAllOk, code_) << report_;
}

// A resolver that never answers: every lookup (the reference, the four
// servers, the FTP host, the computer's own name) ends by its deadline as
// the resolver's temporary failure, and the run goes on to its report; the
// lookups let go free their lists when the resolver answers at last.
TEST_F(NetDiagnosisWin, ASilentResolverEndsEachLookupByItsDeadline)
{
    const RequestDeadlines shortDeadlines = {300, 1000, 3000};
    OverrideRequestDeadlines(&shortDeadlines);
    standIns_.SetReplies(Replies());
    s_resolverAnswers = false;
    s_lookupsStarted = 0;
    SetNameResolver(SilentResolver);
    const auto start = std::chrono::steady_clock::now();
    Run();
    const auto waited = std::chrono::steady_clock::now() - start;
    SetNameResolver(nullptr);
    s_resolverAnswers = true;
    OverrideRequestDeadlines(nullptr);
    EXPECT_TRUE(AbandonedRequestsEnded());
    EXPECT_LT(waited, std::chrono::seconds(10));
    EXPECT_EQ(7, s_lookupsStarted.load());
    EXPECT_EQ(static_cast<uint32_t>(WSATRY_AGAIN), result_.reference.resolveError);
    for (const NetDiagServerResult& server : result_.servers) {
        EXPECT_EQ(static_cast<uint32_t>(WSATRY_AGAIN), server.resolveError);
        EXPECT_FALSE(server.ok);
    }
    EXPECT_EQ(static_cast<uint32_t>(WSATRY_AGAIN), result_.ftp.error);
    EXPECT_TRUE(Contains(code_, " 1=NG(11002) 2=NG(11002) 3=NG(11002) 4=NG(11002) ")) << code_;
    EXPECT_TRUE(Contains(report_, kExpectVerdictDns)) << report_;
    EXPECT_TRUE(Contains(FileText(LogPath()), "11002")) << FileText(LogPath());
}

}  // namespace
