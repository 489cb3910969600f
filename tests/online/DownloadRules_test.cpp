// The portable rules of the download helpers: when to stop trying, how much
// a read may ask for, the work buffer's growth, the status text, the data
// services' spacing, the addresses, and the messages and shortcut.
#include "OnlineTestSupport.h"

#include "observers/PlatformTestHooks.h"
#include "observers/UiEventLog.h"
#include "online/CommLogTestTexts.h"
#include "online/HttpHelpers.h"
#include "online/OnlineServices.h"
#include "online/ServiceAddress.h"
#include "online/TransferEnd.h"
#include "platform/Ui.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The rows fix three groups: errors that would only repeat themselves stop after the first try, a
// time-out gets two tries, and the rest get five. Success stops at once.
TEST(DownloadTries, StopRule)
{
    struct Case {
        bool succeeded;
        uint32_t error;
        int tryNumber;
        bool stops;
    };
    // Error 12030 is asked at tries 1, 4 and 5 to pin the limit on both sides. 99 and 600 lie just
    // outside the HTTP numbers 100 to 599, so they do not count as an answer of the server and are
    // tried again.
    const Case cases[] = {
        {true, 0, 1, true},
        {false, 12007, 1, true},   // the name cannot be resolved
        {false, 12029, 1, true},   // no connection can be made
        {false, 12002, 1, false},  // a time-out gets a second try
        {false, 12002, 2, true},
        {false, 12030, 1, false},
        {false, 12030, 4, false},
        {false, 12030, 5, true},
        {false, 0, 4, false},
        {false, 12152, 5, true},
        {false, 3, 1, true},       // the user stopped
        {false, 4, 1, true},       // the body exceeds what it can hold
        {false, 5, 1, true},       // a redirect loop loops again
        {false, 6, 1, true},       // a redirect elsewhere is refused again
        {false, 7, 1, false},      // a cut body is tried again
        {false, 7, 5, true},
        {false, 404, 1, true},     // the server answered: a page of an error stays one
        {false, 500, 1, true},
        {false, 503, 1, true},
        {false, 1, 1, false},      // an unexpected reply is tried again
        {false, 99, 1, false},
        {false, 600, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShouldStopTrying(c.succeeded, c.error, c.tryNumber), c.stops)
            << c.error << " after try " << c.tryNumber;
}

// A URL's parts name the log line's host, port and path.
TEST(DownloadTries, UrlParts)
{
    struct Case {
        const char* url;
        bool valid;
        const char* host;
        uint16_t port;
        const char* path;
    };
    // A missing port means 80 and a missing path stays empty. Port 65536 would become 0 in 16
    // bits, and 99999999999 does not even fit 32, so both catch a parser that lets the number wrap
    // round.
    const Case cases[] = {
        {"http://127.0.0.1:8080/list.txt", true, "127.0.0.1", 8080, "/list.txt"},
        {"http://lantry.example/a/b?c=1", true, "lantry.example", 80, "/a/b?c=1"},
        {"http://host:1", true, "host", 1, ""},
        {"http://host:0/x", false, "", 0, ""},
        {"http://host:65536/x", false, "", 0, ""},
        {"http://host:99999999999/x", false, "", 0, ""},
        {"http://host:/x", false, "", 0, ""},
        {"http://:80/x", false, "", 0, ""},
        {"https://host/x", false, "", 0, ""},
        {"http://a-host-name-longer-than-the-room-of-sixteen/x", false, "", 0, ""},
    };
    for (const Case& c : cases) {
        // The host buffer holds 15 characters and the terminating zero. "lantry.example" fits with
        // its 14, and the long name in the last row must be refused, not cut to another host's
        // name.
        char host[16] = "", path[32] = "";
        uint16_t port = 0;
        EXPECT_EQ(SplitHttpUrl(c.url, host, sizeof host, &port, path, sizeof path), c.valid) << c.url;
        // For a refused URL only the return value is checked; the empty host and path in those
        // rows are never compared.
        if (!c.valid) continue;
        EXPECT_STREQ(host, c.host) << c.url;
        EXPECT_EQ(port, c.port) << c.url;
        EXPECT_STREQ(path, c.path) << c.url;
    }
}

// Every read leaves room for the terminating zero.
TEST(DownloadReads, RoomLeavesTheTerminatingZero)
{
    struct Case {
        uint32_t length, capacity, perRead, room;
    };
    // The room is capacity - 1 - length, and a perRead other than 0 caps it: 1730150 - 1 - 1730000
    // gives 149, below the cap of 1023. A full buffer or a capacity of 0 must give 0, since the
    // unsigned subtraction would otherwise wrap to a huge room.
    const Case cases[] = {
        {0, 1730150, 0, 1730149},      {1730148, 1730150, 0, 1},   {1730149, 1730150, 0, 0},
        {1730150, 1730150, 0, 0},      {0, 1730150, 1023, 1023},   {1730000, 1730150, 1023, 149},
        {0, 0, 0, 0},                  {0, 1, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadRoom(c.length, c.capacity, c.perRead), c.room) << c.length << " of " << c.capacity;
}

// The work buffer doubles up to the limit and then stops.
TEST(DownloadReads, WorkBufferGrowsToTheLimitAndNoFurther)
{
    const size_t limit = 1730149;
    size_t size = 8192, steps = 0;
    // A result of 0 means that the buffer can grow no further, and it ends the loop.
    while (size_t next = NextWorkBufferSize(size, limit)) {
        EXPECT_GT(next, size);
        EXPECT_LE(next, limit);
        size = next;
        ++steps;
    }
    EXPECT_EQ(size, limit);
    // Seven doublings take 8192 to 1048576. The next would be 2097152, above the limit, so the
    // eighth step goes to the limit itself.
    EXPECT_EQ(steps, 8u);
    EXPECT_EQ(NextWorkBufferSize(8192, 8192 * 4), 16384u);
    // A buffer already above the limit is reported as unable to grow and is not made smaller.
    EXPECT_EQ(NextWorkBufferSize(limit + 1, limit), 0u);
}

TEST(DownloadStatus, OnlyANumberIsAStatus)
{
    struct Case {
        const char* text;
        bool ok;
        uint32_t status;
    };
    // Blanks around the number are accepted, but not inside it, and the value must lie between 100
    // and 599. A number followed by letters is refused as a whole and not read up to the first
    // letter.
    const Case cases[] = {
        {"200", true, 200}, {"401", true, 401}, {" 404 ", true, 404}, {"100", true, 100},
        {"599", true, 599}, {"0", false, 0},   {"099", false, 0},   {"600", false, 0},
        {"", false, 0},     {"abc", false, 0},  {"20x", false, 0},    {"-200", false, 0},
        {"2000", false, 0}, {"4 04", false, 0}, {nullptr, false, 0},
    };
    for (const Case& c : cases) {
        // The odd starting value shows that a refused text leaves the caller's status untouched.
        uint32_t status = 12345;
        EXPECT_EQ(ParseStatusText(c.text, &status), c.ok) << (c.text ? c.text : "(null)");
        EXPECT_EQ(status, c.ok ? c.status : 12345u) << (c.text ? c.text : "(null)");
    }
}

// --- The data services' spacing, through the platform's sleep and tick count ---

using DataServiceSpacing = UserFoldersTest;

TEST_F(DataServiceSpacing, ASecondRequestWaitsForTheRestOfFourSeconds)
{
    struct Case {
        uint32_t after;
        uint64_t slept;
    };
    // The wait is what remains of 4000 milliseconds since the last request: 1000 after it, 3000
    // are slept. The cases 3999 and 4000 pin the end of the wait, and 5000 shows that the
    // difference does not go below zero.
    for (const Case& c : {Case{1000, 3000}, Case{3999, 1}, Case{4000, 0}, Case{5000, 0}, Case{0, 4000}}) {
        // Each case begins as a new session, so the first request sets the starting moment without
        // regard to the case before it.
        ForgetDataService2Request();
        SpaceDataService2Request();
        // Cleared after the first request, so that only the second one's sleep is counted.
        g_platformTestHooks.sleptMilliseconds = 0;
        g_platformTestHooks.tickCount += c.after;
        SpaceDataService2Request();
        EXPECT_EQ(g_platformTestHooks.sleptMilliseconds.load(), c.slept) << "after " << c.after;
    }
    // The first request of the session waits for nothing, and the tick
    // count wraps without a long wait.
    ForgetDataService2Request();
    // Adding 0x200 carries the 32-bit count past its end to 0x100. The unsigned difference is
    // still 512, so 3488 milliseconds are slept. The counter is not cleared between the two
    // requests, so a wait by the first would show as well.
    g_platformTestHooks.tickCount = 0xFFFFFF00u;
    g_platformTestHooks.sleptMilliseconds = 0;
    SpaceDataService2Request();
    g_platformTestHooks.tickCount += 0x200;
    SpaceDataService2Request();
    EXPECT_EQ(g_platformTestHooks.sleptMilliseconds.load(), 4000u - 0x200);
}

// --- Addresses --------------------------------------------------------------------

TEST(ServiceAddresses, DefaultsLieUnderTheReservedDomain)
{
    for (Service service : {Service::Lantry, Service::Pellido, Service::Pellido2, Service::Broker}) {
        const char* variable = ServiceOverrideVariable(service);
        const char* saved = getenv(variable);
        // The value is copied before the variable is removed, since the pointer from getenv need
        // not stay valid after that.
        const std::string keep = saved ? saved : "";
#ifdef _WIN32
        // On Windows an empty value removes the variable, which matches unsetenv in the other
        // branch.
        _putenv_s(variable, "");
#else
        unsetenv(variable);
#endif
        const ServiceAddress address = GetServiceAddress(service);
        const std::string host = address.host;
        // The name .example is reserved for documentation, so a default address cannot reach a
        // real server.
        EXPECT_EQ(host.substr(host.size() - 8), ".example") << host;
        if (saved) {
#ifdef _WIN32
            _putenv_s(variable, keep.c_str());
#else
            setenv(variable, keep.c_str(), 1);
#endif
        }
    }
    EXPECT_STREQ(ServiceOverrideVariable(Service::Lantry), "VELMORA_LANTRY_URL");
    EXPECT_STREQ(ServiceOverrideVariable(Service::Pellido), "VELMORA_PELLIDO_URL");
    EXPECT_STREQ(ServiceOverrideVariable(Service::Pellido2), "VELMORA_PELLIDO2_URL");
    EXPECT_STREQ(ServiceOverrideVariable(Service::Broker), "VELMORA_BROKER_URL");
}

TEST(ServiceAddresses, OnlyAWellFormedOverrideReplacesHostAndPort)
{
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        uint16_t port;
    };
    // An override must name its port, while a URL without one passes in the UrlParts test. A
    // single slash may follow the port, but no path, and a user name before the host is refused.
    const Case cases[] = {
        {"http://127.0.0.1:8080", true, "127.0.0.1", 8080},
        {"http://127.0.0.1:51066/", true, "127.0.0.1", 51066},
        {"http://localhost:1", true, "localhost", 1},
        {"http://127.0.0.1:65535", true, "127.0.0.1", 65535},
        {"http://127.0.0.1:65536", false, "", 0},
        {"http://127.0.0.1:0", false, "", 0},
        {"http://127.0.0.1", false, "", 0},
        {"http://127.0.0.1:", false, "", 0},
        {"http://:8080", false, "", 0},
        {"https://127.0.0.1:8080", false, "", 0},
        {"http://127.0.0.1:8080/path", false, "", 0},
        {"http://127.0.0.1:80x", false, "", 0},
        {"http://user@127.0.0.1:80", false, "", 0},
        {"", false, "", 0},
        {nullptr, false, "", 0},
    };
    for (const Case& c : cases) {
        // Host, port and secure start with values that no row expects from a success, so a refused
        // text that changed just one of them would be noticed. An accepted one turns secure off,
        // as it is plain http.
        ServiceAddress address = {"unchanged", 7, true};
        EXPECT_EQ(ParseServiceOverride(c.text, &address), c.ok) << (c.text ? c.text : "(null)");
        EXPECT_STREQ(address.host, c.ok ? c.host : "unchanged");
        EXPECT_EQ(address.port, c.ok ? c.port : 7);
        EXPECT_EQ(address.secure, !c.ok);
    }
    // A host that leaves no room for its terminating zero must be refused and not shortened.
    const std::string longHost = "http://" + std::string(kServiceHostBytes, 'a') + ":80";
    ServiceAddress address = {};
    EXPECT_FALSE(ParseServiceOverride(longHost.c_str(), &address));
}

// --- Messages ----------------------------------------------------------------------

class ServiceMessages : public UserFoldersTest {
protected:
    void SetUp() override
    {
        UserFoldersTest::SetUp();
        Override("VELMORA_LANTRY_URL", "http://127.0.0.1:8080");
        Override("VELMORA_PELLIDO2_URL", "http://127.0.0.1:8081");
        // An outcome noted by an earlier test could otherwise put its own address into the
        // messages checked here.
        ForgetTransferOutcome();
    }
    void TearDown() override
    {
        for (auto& [name, value] : saved_) Override(name.c_str(), value.c_str());
        UserFoldersTest::TearDown();
    }
    void Override(const char* name, const char* value)
    {
        // Only the two calls from SetUp save a value. TearDown calls this function while it walks
        // through saved_, so nothing may be added then; a test that overrides a third variable
        // needs a higher limit here to have it put back.
        if (saved_.size() < 2) saved_.emplace_back(name, getenv(name) ? getenv(name) : "");
#ifdef _WIN32
        _putenv_s(name, value);
#else
        setenv(name, value, 1);
#endif
    }
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(ServiceMessages, LantryErrorIsShownWithItsExactText)
{
    ShowLantryServerError(kTestLabelStockInfo, 12029);
    EXPECT_EQ(g_uiEventLog.messages, 1);
    EXPECT_STREQ(g_uiEventLog.lastMessage, kExpectLantryMessage);
    EXPECT_STREQ(g_uiEventLog.lastCaption, "Velmora22");
    EXPECT_EQ(g_uiEventLog.lastStyle, kMsgOk | kMsgIconStop);
    // Neither 0 nor -1 is an error number to show, so both give the message without one.
    for (int32_t none : {0, -1}) {
        ShowLantryServerError(kTestLabelStockInfo, none);
        EXPECT_STREQ(g_uiEventLog.lastMessage, kExpectLantryMessageNoError);
    }
}

// The message names the address in use: the override's port, not the
// service's built-in one.
TEST_F(ServiceMessages, DataService2ErrorIsLeftForTheCaller)
{
    // Emptied first, so that a text left by an earlier test cannot satisfy the comparison.
    g_serviceMessageText[0] = 0;
    ShowDataService2Error(403);
    EXPECT_EQ(g_uiEventLog.messages, 0);
    EXPECT_STREQ(g_serviceMessageText, kExpectDataService2Message);
}

// A box names the address that the failed request noted (a data host the
// login handed out, on its own port); an outcome of another cause, left
// from an earlier request, is not taken for it.
TEST_F(ServiceMessages, TheAddressTheFailedRequestWentToIsNamed)
{
    TransferOutcome outcome{};
    outcome.end = TransferEnd::Refused;
    outcome.error = 12029;
    snprintf(outcome.host, sizeof outcome.host, "127.0.0.2");
    outcome.port = 50123;
    NoteTransferOutcome(outcome);
    ShowDataService2Error(12029, "127.0.0.3");
    EXPECT_NE(strstr(g_serviceMessageText, kExpectService2NotedAddress), nullptr) << g_serviceMessageText;
    ShowLantryServerError(kTestLabelStockInfo, 12029);
    EXPECT_NE(strstr(g_uiEventLog.lastMessage, kExpectLantryNotedAddress), nullptr) << g_uiEventLog.lastMessage;

    // 12002 differs from the noted 12029, so the note is passed over and the caller's host is
    // named. The Lantry message takes no host, so for 404 it goes back to the service's own
    // address.
    ShowDataService2Error(12002, "127.0.0.3");
    EXPECT_NE(strstr(g_serviceMessageText, kExpectService2GivenHost), nullptr) << g_serviceMessageText;
    ShowLantryServerError(kTestLabelStockInfo, 404);
    EXPECT_NE(strstr(g_uiEventLog.lastMessage, kExpectLantryBuiltInHost), nullptr) << g_uiEventLog.lastMessage;
    // The noted outcome is shared by the whole program and would otherwise outlast this test.
    ForgetTransferOutcome();
}

// --- The desktop and the old reset shortcut ---------------------------------------

using ResetShortcut = UserFoldersTest;

TEST_F(ResetShortcut, DeletedWhenPresentOtherFilesStay)
{
    char desktop[512];
    ASSERT_TRUE(GetDesktopFolder(desktop, sizeof desktop));
    EXPECT_EQ(std::string(desktop), folder_);
    // The second shortcut lies in the same folder, to show that the file is deleted by its full
    // name and not by its ending.
    const std::string shortcut = folder_ + "\\" + kTestResetShortcut, other = folder_ + "\\Velmora.lnk";
    WriteFile(shortcut, "shortcut");
    WriteFile(other, "another shortcut");
    DeleteResetShortcut();
    EXPECT_FALSE(PlatformFileExists(shortcut.c_str()));
    EXPECT_TRUE(PlatformFileExists(other.c_str()));
    DeleteResetShortcut();   // nothing left to delete
    EXPECT_TRUE(PlatformFileExists(other.c_str()));
}

TEST_F(ResetShortcut, WithoutADesktopNothingHappens)
{
    g_platformTestHooks.specialFoldersMissing = true;
    char desktop[512] = "x";
    EXPECT_FALSE(GetDesktopFolder(desktop, sizeof desktop));
    EXPECT_STREQ(desktop, "");
    // There is no result to compare: the call only has to return when no desktop folder can be
    // found.
    DeleteResetShortcut();
}

}  // namespace
