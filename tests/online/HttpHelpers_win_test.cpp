// The download helpers over WinINet, against the local stand-in servers:
// agents, protocol versions, paths, Basic authentication answered by
// WinINet, bodies read to their end and cut to the buffer, statuses, tries
// and what each leaves in the communication log.
#include "OnlineTestSupport.h"
#include "StandIns.h"

#include "observers/PlatformTestHooks.h"
#include "online/CommLog.h"
#include "online/CommLogTestTexts.h"
#include "online/HttpHelpers.h"
#include "online/HttpHelpersTexts.h"
#include "online/OnlineLinks.h"
#include "online/OnlineUpdateTexts.h"
#include "online/PriceDownload.h"
#include "online/ServiceAddress.h"
#include "platform/ProgressWindow.h"

#include "fixtures/ZipWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kAccount[] = "vm2002:lantry-files";

class HttpHelpers : public UserFoldersTest {
protected:
    void SetUp() override
    {
        UserFoldersTest::SetUp();
        if (!standIns_.Available()) GTEST_SKIP() << "run through tests/online/run_with_standins.sh";
        ASSERT_TRUE(AllocateDownloadBuffers());
        // The second data service spaces its requests by the time of the one before. Forgetting
        // that time lets a test's first request go out without a wait left over from an earlier
        // test.
        ForgetDataService2Request();
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown after a skipped SetUp too, so this call is also reached when no
        // buffers were allocated.
        FreeDownloadBuffers();
        UserFoldersTest::TearDown();
    }

    std::string LogText() const { return FileText(LogPath()); }
    // Counts overlapping hits, because the search resumes one character after the last one: "aa"
    // is found twice in "aaa". The log searches use parts long enough that this makes no
    // difference.
    static size_t Count(const std::string& text, const std::string& part)
    {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
        return count;
    }
    // Copies by length and not up to a zero, so binary bodies compare in full. The length has to
    // be the one the helper just reported.
    static std::string Raw(uint32_t length)
    {
        return std::string(reinterpret_cast<const char*>(g_downloadBuffer.raw), length);
    }
    // Fills the text from a linear congruential generator whose 32-bit state wraps, taking the top
    // byte of each state. The first state is 3554416254, so the first byte is 0xD3. The fixed seed
    // gives the same bytes on each run, and because the bytes vary, a lost, doubled or swapped
    // chunk shows up where a body of one repeated letter would hide it.
    static std::string Pattern(size_t bytes)
    {
        std::string text(bytes, 0);
        uint32_t state = 12345;
        for (char& c : text) {
            state = state * 1103515245 + 12345;
            c = static_cast<char>(state >> 24);
        }
        return text;
    }
    bool AnyPartFile() const { return AnyFileEndingIn(folder_, ".part"); }
    static std::string HostPort(const char* service)
    {
        return StandIns::BaseUrl(service).substr(strlen("http://"));
    }

    // The tests count on SetReplies starting a new record of requests: loops that set a reply in
    // each round expect exactly one request again.
    StandIns standIns_;
};

// --- The maker's server ------------------------------------------------------------

TEST_F(HttpHelpers, LantryAnswersTheChallengeWithTheServiceAccount)
{
    standIns_.SetReplies({{"lantry", "/list/stockinfo.txt", 200, "1301,abc\r\n", kAccount}});
    uint32_t length = 0, error = 0;
    const uint8_t* body = HttpGetFromLantryServer("/list/stockinfo.txt", &length, &error);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(error, 200u);
    EXPECT_EQ(Raw(length), "1301,abc\r\n");
    // The helper puts a zero behind the counted bytes, so callers may read the body as a C string.
    EXPECT_EQ(body[length], 0);
    const std::vector<StandInRequest> requests = standIns_.Requests();
    ASSERT_FALSE(requests.empty());
    // WinINet asks without the account first and repeats the request after the 401 challenge. Only
    // the last request is sure to carry the authorization, so the checks look there and leave the
    // number of requests open.
    const StandInRequest& last = requests.back();
    EXPECT_EQ(last.target, "/list/stockinfo.txt");
    EXPECT_EQ(last.agent, "VM 2002");
    EXPECT_EQ(last.version, "HTTP/1.1");
    EXPECT_EQ(last.authorization, BasicAuthorization(kAccount));
    EXPECT_EQ(LogText(), "");   // success leaves no line
}

TEST_F(HttpHelpers, LantryBodyLongerThanOneReadArrivesWhole)
{
    const std::string archive = Pattern(1200000);
    standIns_.SetReplies({{"lantry", "/update/patch.zip", 200, archive, kAccount}});
    uint32_t length = 0, error = 0;
    ASSERT_NE(HttpGetFromLantryServer("/update/patch.zip", &length, &error), nullptr);
    EXPECT_EQ(length, archive.size());
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts, over a megabyte of
    // binary, on a failure.
    EXPECT_TRUE(Raw(length) == archive);
}

// A body beyond what the helper can hold is refused, not cut.
TEST_F(HttpHelpers, LantryBodyBeyondItsLimitIsRefused)
{
    standIns_.SetReplies({{"lantry", "/big", 200, std::string(kLantryBodyLimit + 5000, 'b'), kAccount}});
    uint32_t length = 0, error = 0;
    EXPECT_EQ(HttpGetFromLantryServer("/big", &length, &error), nullptr);
    EXPECT_EQ(error, kNetErrorTooLarge);
    // A refusal also sets the length to 0, so a caller that looks only at the length finds nothing
    // to read.
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(Count(LogText(), "] Lantry  " + HostPort("lantry") + "  /big  "), 1u) << LogText();
    // The same path with exactly the limit must pass, which fixes the limit as inclusive. The
    // terminating zero then stands at raw[kLantryBodyLimit], so the buffer must be at least one
    // byte longer than the limit.
    standIns_.SetReplies({{"lantry", "/big", 200, std::string(kLantryBodyLimit, 'b'), kAccount}});
    ASSERT_NE(HttpGetFromLantryServer("/big", &length, &error), nullptr);
    EXPECT_EQ(length, kLantryBodyLimit);
    EXPECT_EQ(g_downloadBuffer.raw[length], 0);
}

// The server wants another account, so WinINet's answer to the challenge is refused and the 401
// page is what remains. This helper hands that page over as a body, so callers must check the
// error for 401 and not rely on a non-null pointer.
TEST_F(HttpHelpers, LantryStatus401StillGivesTheBody)
{
    standIns_.SetReplies({{"lantry", "/list/*", 200, "never", "someone:else"}});
    uint32_t length = 0, error = 0;
    ASSERT_NE(HttpGetFromLantryServer("/list/a.txt", &length, &error), nullptr);
    EXPECT_EQ(error, 401u);
    EXPECT_EQ(Raw(length), "authorization required");
}

TEST_F(HttpHelpers, LantryOtherStatusIsLoggedAndGivesNothing)
{
    standIns_.SetReplies({{"lantry", "/missing", 404, "gone", kAccount}});
    uint32_t length = 77, error = 0;
    EXPECT_EQ(HttpGetFromLantryServer("/missing", &length, &error), nullptr);
    EXPECT_EQ(error, 404u);
    // The expected text is built with the program's own formatter, so the test fixes where the
    // error stands in the log line and not how it is worded.
    char result[256];
    FormatErrorNumber(result, sizeof result, 404);
    const std::string expected = "] Lantry  " + HostPort("lantry") + "  /missing  " + result;
    EXPECT_NE(LogText().find(expected), std::string::npos) << LogText();
    // The line break right after the extra text shows that it ends its log line.
    EXPECT_NE(LogText().find(std::string(kTestHttpStatusExtra) + "\r\n"), std::string::npos);
}

// A status line whose code is no number is an unexpected reply, not status 0.
TEST_F(HttpHelpers, LantryStatusThatIsNoNumberIsAnError)
{
    standIns_.SetReplies({{"lantry", "/odd", 200, "body", "-", "badstatus"}});
    uint32_t length = 0, error = 0;
    EXPECT_EQ(HttpGetFromLantryServer("/odd", &length, &error), nullptr);
    // Which error number is reported is left open. It must only be neither 0 nor 200, the two
    // values a caller could take for success.
    EXPECT_NE(error, 0u);
    EXPECT_NE(error, 200u);
    EXPECT_NE(LogText(), "");
}

// --- Any URL ---------------------------------------------------------------------

TEST_F(HttpHelpers, DownloadUrlReadsAnArchiveWhole)
{
    const std::string zipPath = folder_ + "\\update.zip";
    ASSERT_TRUE(WriteZipArchive(zipPath, {{"DEDovor.exe", Pattern(900000)}, {"readme.txt", "update\r\n"}}, 0));
    const std::string archive = FileText(zipPath);
    // Makes sure the archive did not shrink when packed. A small file might arrive in a single
    // read and would no longer test the reading loop.
    ASSERT_GT(archive.size(), 900000u);
    standIns_.SetReplies({{"lantry", "/update/velmora.zip", 200, archive}});
    const std::string url = StandIns::BaseUrl("lantry") + "/update/velmora.zip";
    EXPECT_NE(DownloadUrlToBuffer(url.c_str(), false), 0u);
    EXPECT_EQ(g_downloadBuffer.length, archive.size());
    EXPECT_TRUE(Raw(g_downloadBuffer.length) == archive);
    const std::vector<StandInRequest> requests = standIns_.Requests();
    // No account is asked for here, so there is no challenge to answer and one request is the
    // exact number.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].agent, "VM 2002");
}

// A body that fills the buffer but for its zero arrives; a longer one is
// refused after one try, and the buffer stays terminated.
TEST_F(HttpHelpers, DownloadUrlRefusesABodyBeyondTheBuffer)
{
    // The sizes stand on both sides of the edge. One byte less than the buffer fits, with the zero
    // in the last byte; a body as long as the buffer leaves no room for the zero and is already
    // refused; the third runs well past the end.
    for (size_t bytes : {kDownloadBufferBytes - 1, kDownloadBufferBytes, kDownloadBufferBytes + 70000}) {
        standIns_.SetReplies({{"pellido", "/big.csv", 200, std::string(bytes, 'x')}});
        const std::string url = StandIns::BaseUrl("pellido") + "/big.csv";
        const bool fits = bytes < kDownloadBufferBytes;
        // Overwrites what the round before left, so a zero found in the last byte was written by
        // this download.
        memset(g_downloadBuffer.raw, 'y', kDownloadBufferBytes);
        EXPECT_EQ(DownloadUrlToBuffer(url.c_str(), true) != 0, fits) << bytes;
        EXPECT_EQ(g_downloadBuffer.lastError, fits ? 0u : kNetErrorTooLarge) << bytes;
        EXPECT_EQ(g_downloadBuffer.length, fits ? bytes : 0u) << bytes;
        if (fits) { EXPECT_EQ(g_downloadBuffer.raw[kDownloadBufferBytes - 1], 0) << bytes; }
        if (!fits) { EXPECT_EQ(standIns_.Requests().size(), 1u) << bytes; }
    }
}

// A page of any status but 200 is no file.
TEST_F(HttpHelpers, DownloadUrlTakesOnlyStatus200)
{
    standIns_.SetReplies({{"lantry", "/VM220001.zip", 404, "<html>not found</html>"}});
    const std::string url = StandIns::BaseUrl("lantry") + "/VM220001.zip";
    EXPECT_EQ(DownloadUrlToBuffer(url.c_str(), true), 0u);
    EXPECT_EQ(g_downloadBuffer.lastError, 404u);
    EXPECT_GE(Count(LogText(), "] download_url  " + HostPort("lantry") + "  /VM220001.zip  "), 1u) << LogText();
}

// A connection that cannot be opened is final, unlike one that breaks off after opening, which is
// tried again. 12029 is WinINet's ERROR_INTERNET_CANNOT_CONNECT. Port 1 is used because nothing is
// expected to listen there.
TEST_F(HttpHelpers, DownloadUrlGivesUpOnAClosedPortAfterOneTry)
{
    EXPECT_EQ(DownloadUrlToBuffer("http://127.0.0.1:1/list.txt", true), 0u);
    EXPECT_EQ(g_downloadBuffer.lastError, 12029u);
    const std::string log = LogText();
    EXPECT_EQ(Count(log, "] download_url  127.0.0.1:1  /list.txt  "), 1u) << log;
    EXPECT_EQ(Count(log, "InternetOpenUrl  "), 1u) << log;
}

TEST_F(HttpHelpers, DownloadUrlTriesADroppedConnectionFiveTimes)
{
    standIns_.SetReplies({{"pellido", "/drop", 200, "", "-", "drop"}});
    const std::string url = StandIns::BaseUrl("pellido") + "/drop";
    EXPECT_EQ(DownloadUrlToBuffer(url.c_str(), true), 0u);
    // Only some error is demanded, since the number WinINet reports for a broken connection is not
    // what this test is about.
    EXPECT_NE(g_downloadBuffer.lastError, 0u);
    // Five tries, each logged; the server may see one request more when
    // WinINet first sent one over a kept connection of an earlier test and
    // repeated it on a fresh one after the reset.
    EXPECT_GE(standIns_.Requests().size(), 5u);
    EXPECT_LE(standIns_.Requests().size(), 6u);
    EXPECT_EQ(Count(LogText(), "] download_url  " + HostPort("pellido") + "  /drop  "), 5u) << LogText();
}

// The server sends the kanji as EUC-JP 0xB4 0xC1 and the helper returns it as Shift-JIS 0x8A 0xBF.
// Both forms take two bytes, so the length stays 9. A download that fails gives null and no
// leftover of the text before.
TEST_F(HttpHelpers, DownloadUrlAsShiftJisConvertsEucText)
{
    standIns_.SetReplies({{"pellido", "/names.txt", 200, "1301,\xb4\xc1\r\n"}});
    const std::string url = StandIns::BaseUrl("pellido") + "/names.txt";
    uint32_t length = 0;
    const uint8_t* text = DownloadUrlAsShiftJis(url.c_str(), &length, true, true);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text), length), "1301,\x8a\xbf\r\n");
    EXPECT_EQ(DownloadUrlAsShiftJis("http://127.0.0.1:1/x", &length, true, true), nullptr);
}

// The progress window's cancel flag ends the download before a session opens.
TEST_F(HttpHelpers, DownloadUrlHonoursTheProgressWindowsCancel)
{
    standIns_.SetReplies({{"pellido", "/list.txt", 200, "list"}});
    // The order matters: the window must be open and its cancel button enabled before the press
    // can count as a cancel.
    OpenProgressWindow(nullptr, true, 0, 1);
    ASSERT_TRUE(IsProgressWindowOpen());
    EnableProgressCancel();
    OnProgressButton(kProgressCancelButton);
    const std::string url = StandIns::BaseUrl("pellido") + "/list.txt";
    EXPECT_EQ(DownloadUrlToBuffer(url.c_str(), true), 0u);
    CloseProgressWindow();
    // The flag is cleared on its own after the window is closed. The download at the end of the
    // test shows that the helper works again from then on.
    ClearProgressCancel();
    EXPECT_TRUE(standIns_.Requests().empty());
    // A cancel is the user's choice and not a failure, so it leaves no line in the log.
    EXPECT_EQ(LogText(), "");
    EXPECT_NE(DownloadUrlToBuffer(url.c_str(), true), 0u);
}

// --- The settings package ----------------------------------------------------------

TEST_F(HttpHelpers, SettingsPackageReplacesTheFileOnlyWhenComplete)
{
    const std::string target = folder_ + "\\package.zip";
    const std::string package = Pattern(300000);
    WriteFile(target, "the package before");

    standIns_.SetReplies({{"lantry", "/pkg/a.zip", 200, package, kAccount, "cut"}});
    EXPECT_FALSE(HttpGetSettingsPackage("/pkg/a.zip", target.c_str()));
    EXPECT_NE(g_settingsDownloadError, 0u);
    EXPECT_TRUE(FileText(target) == "the package before");
    EXPECT_FALSE(AnyPartFile());

    standIns_.SetReplies({{"lantry", "/pkg/a.zip", 404, "gone", kAccount}});
    EXPECT_FALSE(HttpGetSettingsPackage("/pkg/a.zip", target.c_str()));
    EXPECT_EQ(g_settingsDownloadError, 404u);
    EXPECT_TRUE(FileText(target) == "the package before");

    standIns_.SetReplies({{"lantry", "/pkg/a.zip", 200, package, kAccount}});
    EXPECT_TRUE(HttpGetSettingsPackage("/pkg/a.zip", target.c_str()));
    EXPECT_EQ(g_settingsDownloadError, 0u);
    EXPECT_TRUE(FileText(target) == package);
    EXPECT_FALSE(AnyPartFile());
    const StandInRequest last = standIns_.Requests().back();
    EXPECT_EQ(last.agent, "VM 2002");
    EXPECT_EQ(last.version, "HTTP/1.1");
    EXPECT_EQ(last.authorization, BasicAuthorization(kAccount));
    // The log covers all three rounds, so this line may come from one of the two failures.
    EXPECT_NE(LogText().find(std::string("] ") + kTextLabelSettingsPackage), std::string::npos);
}

// The result true means that the reply was saved, not that the account was accepted. After a 401
// the target holds the server's refusal text in place of an archive, and the extra text in the log
// is the trace of it.
TEST_F(HttpHelpers, SettingsPackageWith401IsSavedAndLogged)
{
    const std::string target = folder_ + "\\package.zip";
    standIns_.SetReplies({{"lantry", "/pkg/b.zip", 200, "never", "someone:else"}});
    EXPECT_TRUE(HttpGetSettingsPackage("/pkg/b.zip", target.c_str()));
    EXPECT_EQ(FileText(target), "authorization required");
    EXPECT_NE(LogText().find(std::string(kTestSettings401Extra) + "\r\n"), std::string::npos) << LogText();
}

// The server answers 200 with the right account, so the failure can only come from the missing
// folder. The helper reports it through the same error variable as network failures.
TEST_F(HttpHelpers, SettingsPackageThatCannotBeWrittenIsError2)
{
    standIns_.SetReplies({{"lantry", "/pkg/c.zip", 200, "zip", kAccount}});
    const std::string target = folder_ + "\\no such folder\\package.zip";
    EXPECT_FALSE(HttpGetSettingsPackage("/pkg/c.zip", target.c_str()));
    EXPECT_EQ(g_settingsDownloadError, 2u);
    EXPECT_NE(LogText().find("  /pkg/c.zip  "), std::string::npos) << LogText();
    EXPECT_FALSE(AnyPartFile());
}

// --- The data services -------------------------------------------------------------

TEST_F(HttpHelpers, DataServiceSendsTheUsersAccount)
{
    standIns_.SetReplies({{"pellido", "/cgi/list?d=20261201", 200, "a,b\r\n", "user1:pw1"}});
    uint32_t length = 0, error = 99;
    const uint8_t* body = HttpGetFromDataService("user1", "pw1", "/cgi/list?d=20261201", &length, &error);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(Raw(length), "a,b\r\n");
    EXPECT_EQ(body[length], 0);
    // The first request goes out as the helper asks; Wine's answer to the
    // challenge repeats it as HTTP/1.1 after the server's HTTP/1.1 reply.
    const std::vector<StandInRequest> requests = standIns_.Requests();
    // The request without the account comes first and the one answering the challenge second. An
    // exact count is needed here because both are looked at by index.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].agent, "Velmora/1.0");
    EXPECT_EQ(requests[0].version, "HTTP/1.0");
    EXPECT_EQ(requests[0].authorization, "");
    EXPECT_EQ(requests[1].agent, "Velmora/1.0");
    EXPECT_EQ(requests[1].authorization, BasicAuthorization("user1:pw1"));

    // Reset so that the 401 below must come from the second call. Unlike the Lantry helper, this
    // one gives null for a refused account and drops the server's page.
    error = 0;
    EXPECT_EQ(HttpGetFromDataService("user1", "wrong", "/cgi/list?d=20261201", &length, &error), nullptr);
    EXPECT_EQ(error, 401u);
}

TEST_F(HttpHelpers, DataServiceStatusesAndEmptyBodies)
{
    standIns_.SetReplies({{"pellido", "/forbidden", 403, "no"}, {"pellido", "/empty", 200, ""}});
    uint32_t length = 0, error = 0;
    EXPECT_EQ(HttpGetFromDataService("u", "p", "/forbidden", &length, &error), nullptr);
    EXPECT_EQ(error, 403u);
    EXPECT_NE(LogText().find("] Pellido  " + HostPort("pellido") + "  /forbidden  "), std::string::npos);
    // An empty body with status 200 gives null as well, so the pointer alone does not tell an
    // empty list from a failure.
    EXPECT_EQ(HttpGetFromDataService("u", "p", "/empty", &length, &error), nullptr);
}

// The data-source dialog's check of the classic account over the wire: the
// test page with the typed account, and the four answers it tells apart.
TEST_F(HttpHelpers, ClassicAccountCheckTellsItsFourOutcomes)
{
    const ClassicServiceAccount typed = {"typed@mail.example", "pw&1"}, wrong = {"typed@mail.example", "nope"};
    const char* page = "/data/2025/20250805.php";
    // One server reply, the account to try and the expected outcome. Result and passed are kept
    // apart because a 404 passes: the server took the account and only the page is missing.
    struct Row {
        StandInReply reply;
        const ClassicServiceAccount* account;
        int32_t result;
        bool passed;
    };
    // In the second row the server still wants the right password while the check sends the other
    // one, which makes the refusal real. The last row asks for no account, so the 500 arrives
    // whatever was typed.
    const Row rows[] = {
        {{"pellido", page, 200, "ok", "typed@mail.example:pw&1"}, &typed, kAccountReachable, true},
        {{"pellido", page, 200, "ok", "typed@mail.example:pw&1"}, &wrong, kAccountRefused, false},
        {{"pellido", page, 404, "gone", "typed@mail.example:pw&1"}, &typed, kAccountNotFound, true},
        {{"pellido", page, 500, "down"}, &typed, kAccountOtherFailure, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reply.status);
        standIns_.SetReplies({row.reply});
        const ClassicAccountCheck check = CheckClassicServiceAccount(*row.account);
        EXPECT_EQ(check.result, row.result);
        EXPECT_EQ(check.passed, row.passed);
        // The message is empty exactly when the check passed, so a caller can show it without
        // looking at the result.
        EXPECT_EQ(check.message[0] == 0, row.passed) << check.message;
        if (row.result == kAccountRefused) { EXPECT_STREQ(check.message, kTextClassicRefused); }
        const std::vector<StandInRequest> requests = standIns_.Requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back().target, page);
    }
}

// The work buffer stops growing at the limit: a longer body is cut, and the
// text stays terminated.
TEST_F(HttpHelpers, DataServiceBodyIsCutAtTheBuffer)
{
    standIns_.SetReplies({{"pellido2", "/?hashcd=*", 200, std::string(2500000, 'z')}});
    uint32_t length = 0, error = 0;
    // The body of 2,500,000 bytes gives null and kNetErrorTooLarge, so no shortened text reaches
    // the caller. The hash is the user's key to the service, and the log shows asterisks in its
    // place.
    EXPECT_EQ(HttpGetFromDataService2("127.0.0.1", "h", "", &length, &error), nullptr);
    EXPECT_EQ(error, kNetErrorTooLarge);
    EXPECT_NE(LogText().find("] Pellido2  " + HostPort("pellido2") + "  /?hashcd=***  "), std::string::npos) << LogText();
}

// The login names the data host; the second service's port applies to it.
TEST_F(HttpHelpers, DataService2AsksWithTheHashAndKeepsItsSpacing)
{
    standIns_.SetReplies({{"pellido2", "/?hashcd=abc123&kind=list", 200, "ok"}});
    uint32_t length = 0, error = 0;
    // The hook adds up the sleeps asked for, also those of earlier tests, so it starts from zero
    // here.
    g_platformTestHooks.sleptMilliseconds = 0;
    ASSERT_NE(HttpGetFromDataService2("127.0.0.1", "abc123", "&kind=list", &length, &error), nullptr);
    EXPECT_EQ(Raw(length), "ok");
    EXPECT_EQ(g_platformTestHooks.sleptMilliseconds.load(), 0u);
    // Moves the test clock on by one second. Requests are kept 4000 ms apart, so the second one
    // must wait 4000 - 1000 = 3000 ms, and the hook records that sleep.
    g_platformTestHooks.tickCount += 1000;
    ASSERT_NE(HttpGetFromDataService2("127.0.0.1", "abc123", "&kind=list", &length, &error), nullptr);
    EXPECT_EQ(g_platformTestHooks.sleptMilliseconds.load(), 3000u);
    const std::vector<StandInRequest> requests = standIns_.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/?hashcd=abc123&kind=list");
    EXPECT_EQ(requests[0].agent, "Velmora/1.0");
    EXPECT_EQ(requests[0].version, "HTTP/1.0");
    EXPECT_EQ(requests[0].authorization, "");
}

// A login reply is a 32-character hash, a tab and the data host. The error page holds just such a
// text, to show that the status decides and not the content. This helper returns the error number
// itself, so 0 means success.
TEST_F(HttpHelpers, ALoginPageOfAnErrorIsNoLoginWhateverItHolds)
{
    const std::string hash(32, 'a');
    standIns_.SetReplies({{"pellido2", "/?userid=*", 500, hash + "\tdata.example.jp"}});
    char reply[256] = "";
    uint32_t length = 0;
    EXPECT_EQ(HttpGetDataService2Login("/?userid=u&passwd=p", reply, sizeof reply, &length), 500u);
    EXPECT_EQ(length, 0u);
    // The password never reaches the log.
    EXPECT_EQ(Count(LogText(), "/?userid=u&passwd=***"), 1u) << LogText();
    EXPECT_EQ(Count(LogText(), "passwd=p"), 0u) << LogText();
    standIns_.SetReplies({{"pellido2", "/?userid=*", 200, hash + "\tdata.example.jp"}});
    EXPECT_EQ(HttpGetDataService2Login("/?userid=u&passwd=p", reply, sizeof reply, &length), 0u);
    // The same text with status 200 arrives whole: 32 + 1 + 15 = 48 characters.
    EXPECT_EQ(std::string(reply, length), hash + "\tdata.example.jp");
}

TEST_F(HttpHelpers, DownloadUrlKeepsNothingOfAnErrorPageAndAsksOnce)
{
    for (int status : {404, 500}) {
        SCOPED_TRACE(status);
        // The status is part of the path because the log keeps growing over both rounds. With one
        // shared path the count of log lines would be 2 in the second round.
        const std::string path = "/support/onlineupdate/VM22" + std::to_string(status) + ".zip";
        standIns_.SetReplies({{"lantry", path, status, "<html>Not Found</html>"}});
        const std::string url = StandIns::BaseUrl("lantry") + path;
        EXPECT_EQ(DownloadUrlToBuffer(url.c_str(), false), 0u);
        EXPECT_EQ(g_downloadBuffer.lastError, static_cast<uint32_t>(status));
        EXPECT_EQ(g_downloadBuffer.length, 0u);
        EXPECT_EQ(standIns_.Requests().size(), 1u);
        EXPECT_EQ(Count(LogText(), "] download_url  " + HostPort("lantry") + "  " + path + "  "), 1u) << LogText();
        // Comes last because it downloads the page again, which adds to the requests and log lines
        // counted above.
        EXPECT_EQ(DownloadUrlAsShiftJis(url.c_str(), nullptr, false, false), nullptr);
    }
}

// Without its override a service's reserved default name never resolves:
// the request fails at once instead of reaching out.
TEST_F(HttpHelpers, AForgottenOverrideFailsInsideTheNamespace)
{
    // Outside its own network namespace the lookup of the default name would go to the machine's
    // real resolver.
    if (!StandIns::Isolated()) GTEST_SKIP() << "only inside a network namespace of its own";
    // Copied into a string before the variable is changed, since the pointer from getenv may not
    // outlive that. If the variable was not set, putting back an empty value removes it again on
    // Windows.
    const std::string saved = getenv("VELMORA_PELLIDO_URL") ? getenv("VELMORA_PELLIDO_URL") : "";
    _putenv_s("VELMORA_PELLIDO_URL", "");
    uint32_t length = 0, error = 0;
    EXPECT_EQ(HttpGetFromDataService("u", "p", "/list", &length, &error), nullptr);
    // Restored before the checks, so that later tests find the override whatever the outcome here.
    _putenv_s("VELMORA_PELLIDO_URL", saved.c_str());
    EXPECT_NE(error, 0u);
    EXPECT_NE(LogText().find("] Pellido  pellido.velmora.example:80  "), std::string::npos) << LogText();
}

}  // namespace
