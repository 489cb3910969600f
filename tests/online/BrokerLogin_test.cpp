/*
 * Checks how a login reply becomes a session or an error code and what the user is then told, with
 * reply texts written in the tests instead of a server. GrantedReply and Encipher build what the
 * hooked XorDecipher undoes, so each URL passes through Base64 and a cipher on its way into
 * EvaluateLoginReply. Later tests cover the document notice, the error boxes and
 * EnsureBrokerLogin, and read the outcome from the global session, link state, settings and UI
 * event log. Those globals outlive a test, so the fixture renews the hooks and the last reply, and
 * the table of refusals resets the stop state for each case.
 */
#include "BrokerTestSupport.h"

#include "observers/UiEventLog.h"
#include "online/BrokerClient.h"
#include "online/BrokerFiles.h"
#include "online/BrokerLogin.h"
#include "online/CommLog.h"
#include "online/BrokerLoginTexts.h"
#include "online/CommLogTestTexts.h"
#include "online/BrokerStop.h"
#include "platform/Ui.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/WholeFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

namespace {

// The test's cipher: every byte xor the key's byte. What matters here is
// the reply's evaluation around it, not the cipher.
struct LoginTestKey {
    // Kept in the key so that a text enciphered under another mask acts as a wrong key: g_key has
    // 0x5A, the wrong-key case uses 0x33.
    uint8_t mask;
};

bool XorDecipher(void* key, const uint8_t* data, size_t length, uint8_t* out, size_t capacity, size_t* plain)
{
    // A null key and a text longer than the room are refused before anything is written.
    if (!key || length > capacity) return false;
    const uint8_t mask = static_cast<LoginTestKey*>(key)->mask;
    for (size_t i = 0; i < length; ++i) out[i] = data[i] ^ mask;
    *plain = length;
    return true;
}

std::string Base64(const std::string& bytes)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for an input of fewer than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts matter: enciphered bytes can be above 0x7F, and a signed char would spread its
        // sign over the neighbouring bytes.
        const uint32_t v = uint8_t(bytes[i]) << 16 | uint8_t(bytes[i + 1]) << 8 | uint8_t(bytes[i + 2]);
        out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], kAlphabet[v & 63]};
    }
    // One byte is left: h is 0x68, shifted 0x680000, whose top six bits are 26 (a) and the next
    // six 0 (A), giving aA==.
    if (i + 1 == bytes.size()) {
        const uint32_t v = uint8_t(bytes[i]) << 16;
        out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        // Two bytes are left and fill three characters: hi becomes aGk=. An input whose length
        // divides by three, or an empty one, reaches neither branch.
        const uint32_t v = uint8_t(bytes[i]) << 16 | uint8_t(bytes[i + 1]) << 8;
        out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], '='};
    }
    return out;
}

LoginTestKey g_key{0x5A};

// Xor is its own inverse, so the same mask restores the text. A mask other than g_key's makes a
// text that deciphers to rubbish.
std::string Encipher(const std::string& plain, uint8_t mask = 0x5A)
{
    std::string bytes = plain;
    for (char& c : bytes) c = static_cast<char>(c ^ mask);
    return Base64(bytes);
}

// The extra members go in just before the closing brace, so they have to start with a comma.
std::string GrantedReply(const std::string& extra = "")
{
    return "{\"p_no\":\"2\",\"sResultCode\":\"0\",\"p_errno\":\"0\",\"sUrlRequest\":\"" +
           Encipher("http://127.0.0.1/e_api_v4r10/request/") + "\",\"sUrlMaster\":\"" +
           Encipher("http://127.0.0.1/e_api_v4r10/master/") + "\",\"sUrlPrice\":\"" +
           Encipher("http://127.0.0.1/e_api_v4r10/price/") + "\",\"sUrlEvent\":\"" +
           Encipher("http://127.0.0.1/e_api_v4r10/event/") + "\",\"sZyoutoekiKazeiC\":\"1\"" + extra + "}";
}

class BrokerLoginTest : public BrokerTest {
protected:
    void SetUp() override
    {
        BrokerTest::SetUp();
        // Only the deciphering is replaced. EvaluateLoginReply is handed its key directly, so
        // these tests need no source of credentials.
        g_brokerCredentialHooks = {nullptr, nullptr, XorDecipher};
        g_brokerLastReply = BrokerLastReply{};
    }
    void TearDown() override
    {
        // The hooks are global; without the reset the xor cipher would stay in force for later
        // tests in the same process.
        ResetBrokerCredentialHooks();
        BrokerTest::TearDown();
    }
};

TEST_F(BrokerLoginTest, GrantedReplyDeciphersEveryUrlIntoScratchOnly)
{
    BrokerSession login = {};
    ASSERT_EQ(EvaluateLoginReply(GrantedReply(",\"sUpdateInformWebDocument\":\"20261215\"").c_str(), &g_key, &login),
              kBrokerOk);
    EXPECT_STREQ(login.requestUrl, "http://127.0.0.1/e_api_v4r10/request/");
    EXPECT_STREQ(login.masterUrl, "http://127.0.0.1/e_api_v4r10/master/");
    EXPECT_STREQ(login.priceUrl, "http://127.0.0.1/e_api_v4r10/price/");
    EXPECT_STREQ(login.eventUrl, "http://127.0.0.1/e_api_v4r10/event/");
    EXPECT_STREQ(login.taxClass, "1");
    // Neither this format nor the business date below is in the reply; the evaluation supplies
    // both itself.
    EXPECT_STREQ(login.jsonFormat, "5");
    EXPECT_STREQ(login.businessDate, "20261201");
    // The document date is kept with the last reply and not in the session;
    // ShowDocumentUpdateNotice reads it there.
    EXPECT_EQ(g_brokerLastReply.documentUpdate, PackDate(2026, 12, 15));
    EXPECT_EQ(g_brokerSession.requestUrl[0], 0) << "the live session is replaced only by the login itself";
}

// The field stops tells whether the refusal must also stop the client, beyond returning its code.
struct RefusedCase {
    const char* name;
    std::string reply;
    int32_t result;
    bool stops;
};

TEST_F(BrokerLoginTest, EveryRefusalHasItsCode)
{
    // Several cases differ in one detail. Code 10001 with p_sd_date in its text is a clock error,
    // and so is error number 2 with a time limit. JSON without any code counts as unreadable just
    // like HTML, but a page with 404 has its own result. Accepted codes without a request URL
    // still fail.
    const RefusedCase cases[] = {
        {"unread documents", R"({"sResultCode":"0","p_errno":"0","sKinsyouhouMidokuFlg":"1"})", kBrokerDocumentsUnread,
         false},
        {"phone 10031", R"({"sResultCode":"10031","p_errno":"0","sResultText":"x"})", kBrokerPhoneAuthentication, false},
        {"phone 10088", R"({"sResultCode":"10088","p_errno":"0"})", kBrokerPhoneAuthentication, false},
        {"phone 3 minutes", R"({"sResultCode":"10089","p_errno":"0"})", kBrokerPhoneAuthentication3Minutes, false},
        {"clock", R"({"sResultCode":"10001","p_errno":"0","sResultText":"bad p_sd_date"})", kBrokerClockSkew, false},
        {"time limit", R"({"sResultCode":"0","p_errno":"2","p_err":"time limit over"})", kBrokerClockSkew, false},
        {"out of hours", std::string(R"({"sResultCode":"0","p_errno":"3","p_err":")") + kTextMaintenance + "\"}",
         kBrokerStopped, true},
        {"maintenance code", R"({"sResultCode":"990003","p_errno":"0"})", kBrokerStopped, true},
        {"maintenance errno", R"({"sResultCode":"0","p_errno":"9"})", kBrokerStopped, true},
        {"no request url", R"({"sResultCode":"0","p_errno":"0"})", kBrokerLoginFailed, false},
        {"other code", R"({"sResultCode":"10002","p_errno":"0"})", kBrokerLoginFailed, false},
        {"not json", "<html>busy</html>", kBrokerJsonError, false},
        {"no codes", R"({"p_no":"2"})", kBrokerJsonError, false},
        {"404", "<h1>404 Not Found</h1>", kBrokerNotFound, false},
    };
    for (const RefusedCase& c : cases) {
        // A stop lasts until it is reset, so without this the cases after a maintenance reply
        // would also read as stopped.
        ResetBrokerStopState();
        BrokerSession login = {};
        EXPECT_EQ(EvaluateLoginReply(c.reply.c_str(), &g_key, &login), c.result) << c.name;
        EXPECT_EQ(IsBrokerStopped(), c.stops) << c.name;
        EXPECT_EQ(login.requestUrl[0], 0) << c.name;
    }
}

TEST_F(BrokerLoginTest, UnreadableReplyKeepsItsStartWithBlanksForControls)
{
    BrokerSession login = {};
    EXPECT_EQ(EvaluateLoginReply("<html>\r\n\tdown</html>", &g_key, &login), kBrokerJsonError);
    // Carriage return, line feed and tab each become one blank, hence three blanks before the
    // word.
    EXPECT_STREQ(g_brokerLastReply.errorText, "<html>   down</html>");
}

struct DecipherCase {
    const char* name;
    std::string text;
    bool accepted;
    const char* url;
};

TEST_F(BrokerLoginTest, DecipheringAcceptsOnlyUrls)
{
    // With 0x33 instead of 0x5A the h comes out as 0x01, so the text no longer starts like a URL.
    // The five characters abcde make three whole bytes and leave six bits over, which is no valid
    // Base64.
    const DecipherCase cases[] = {
        {"plain", Encipher("http://a/"), true, "http://a/"},
        {"quoted and blank", "\" \r\n\t" + Encipher("https://b/"), true, "https://b/"},
        {"byte-order mark", Encipher("\xEF\xBB\xBFhttp://c/"), true, "http://c/"},
        {"not http", Encipher("ftp://d/"), false, ""},
        {"wrong key", Encipher("http://e/", 0x33), false, ""},
        {"bad base64", "ab$d", false, ""},
        {"dangling bits", "abcde", false, ""},
        {"empty", "", false, ""},
    };
    for (const DecipherCase& c : cases) {
        // Starts as old, so the empty string expected from a refusal proves that the buffer was
        // cleared and not merely left alone.
        char out[64] = "old";
        EXPECT_EQ(DecryptSessionUrl(c.text.c_str(), &g_key, out, sizeof out), c.accepted) << c.name;
        EXPECT_STREQ(out, c.url) << c.name;
    }
    // The URL is in order but 20 characters long, so only the room of 8 bytes can be the reason
    // for the refusal.
    char small[8] = "old";
    EXPECT_FALSE(DecryptSessionUrl(Encipher("http://long.example/").c_str(), &g_key, small, sizeof small));
    EXPECT_STREQ(small, "");
}

TEST_F(BrokerLoginTest, GrantedReplyWithBadRequestUrlFailsAndOtherBadUrlsStayEmpty)
{
    const std::string badRequest = R"({"sResultCode":"0","p_errno":"0","sUrlRequest":")" + Encipher("ftp://x/") + "\"}";
    BrokerSession login = {};
    EXPECT_EQ(EvaluateLoginReply(badRequest.c_str(), &g_key, &login), kBrokerLoginFailed);
    // The request URL is the one a login cannot do without. A price URL that is not Base64 is left
    // empty and the login still succeeds.
    const std::string badPrice = R"({"sResultCode":"0","p_errno":"0","sUrlRequest":")" + Encipher("http://r/") +
                                 R"(","sUrlPrice":"###"})";
    // Set on the same structure the next call fills, to show that the evaluation writes field by
    // field and does not clear the rest.
    snprintf(login.masterUrl, sizeof login.masterUrl, "http://kept/");
    EXPECT_EQ(EvaluateLoginReply(badPrice.c_str(), &g_key, &login), kBrokerOk);
    EXPECT_STREQ(login.priceUrl, "");
    EXPECT_STREQ(login.masterUrl, "http://kept/") << "a field absent from the reply keeps its value";
}

TEST_F(BrokerLoginTest, DocumentDatesOutsideTheCalendarGiveNone)
{
    // The refused texts are a month 13, a year before 2000, seven digits, and eight characters
    // that are not all digits. Each gives 0, which stands for no date.
    EXPECT_EQ(ParseDocumentUpdateDate("20261301"), 0u);
    EXPECT_EQ(ParseDocumentUpdateDate("19991201"), 0u);
    EXPECT_EQ(ParseDocumentUpdateDate("2026121"), 0u);
    EXPECT_EQ(ParseDocumentUpdateDate("2026-1-1"), 0u);
    EXPECT_EQ(ParseDocumentUpdateDate("20260131"), PackDate(2026, 1, 31));
}

TEST_F(BrokerLoginTest, DocumentNoticeShowsOncePerDateAndNotForThePast)
{
    // With 0 no date has been announced yet, so the first call shows its box; the second finds the
    // same date noted and stays quiet.
    g_brokerLastDocumentNotice = 0;
    g_brokerLastReply.documentUpdate = PackDate(2026, 12, 20);
    ShowDocumentUpdateNotice();
    EXPECT_EQ(g_uiEventLog.messages, 1);
    ShowDocumentUpdateNotice();
    EXPECT_EQ(g_uiEventLog.messages, 1);
    g_brokerLastReply.documentUpdate = PackDate(2026, 11, 20);
    ShowDocumentUpdateNotice();
    EXPECT_EQ(g_uiEventLog.messages, 1);
    // The past date is noted although no box appeared.
    EXPECT_EQ(g_brokerLastDocumentNotice, PackDate(2026, 11, 20));
}

TEST_F(BrokerLoginTest, ErrorBoxTextsInBothForms)
{
    char text[kBrokerMessageBytes];
    g_brokerLastReply = BrokerLastReply{};
    FormatBrokerLoginError(kBrokerLoginFailed, text, sizeof text);
    char expected[kBrokerMessageBytes];
    // Without an error number or text in the last reply the short form is used. The expected text
    // is built from the same format, so the test checks the form and its values, not the wording.
    snprintf(expected, sizeof expected, kTextLoginErrorShort, kTextAuthFailed, -2L, "");
    EXPECT_STREQ(text, expected);
    g_brokerLastReply.errorNumber = 7;
    snprintf(g_brokerLastReply.errorText, sizeof g_brokerLastReply.errorText, "busy");
    // -99 has no text of its own and falls back to the general one. The error number and text now
    // set bring in the long form.
    FormatBrokerLoginError(-99, text, sizeof text);
    snprintf(expected, sizeof expected, kTextLoginErrorLong, kTextLoginFailed, -99L, 7L, "busy", "");
    EXPECT_STREQ(text, expected);
    const struct {
        int32_t code;
        const char* message;
    } rows[] = {{-17, kTextDocumentsUnread}, {-16, kTextClockSkew}, {-8, kTextReplyUnreadable},
                {-7, kTextNoConnection}, {-2, kTextAuthFailed}, {-10, kTextLoginFailed}};
    // The last reply still holds 7 and busy, so these are long forms too and only their beginning
    // is compared. -10 shares the general text with -99.
    for (const auto& row : rows) {
        FormatBrokerLoginError(row.code, text, sizeof text);
        EXPECT_EQ(strncmp(text, row.message, strlen(row.message)), 0) << row.code;
    }
}

// A request without a usable reply is told by what happened to it: only a
// server that could not be reached is a question of the connection and
// the firewall; a server that answered late, cut, overfull or unreadable
// is told so.
TEST_F(BrokerLoginTest, ANetworkFailureIsToldByItsCause)
{
    g_brokerLastReply = BrokerLastReply{};
    const struct {
        uint32_t error;
        const char* message;
    } rows[] = {{12029, kTextNoConnection},        {12007, kTextNoConnection},
                {12002, kTextBrokerNoAnswer},      {12030, kTextBrokerReplyCutOff},
                {kNetErrorCut, kTextBrokerReplyCutOff}, {kNetErrorTooLarge, kTextBrokerReplyTooLarge},
                {kNetErrorUnexpectedReply, kTextReplyUnreadable}};
    for (const auto& row : rows) {
        // The formatter is given the same network code for each row, so the cause has to be stored
        // before the call.
        SetLastInternetError(row.error);
        char text[kBrokerMessageBytes];
        FormatBrokerLoginError(kBrokerNetworkError, text, sizeof text);
        EXPECT_EQ(strncmp(text, row.message, strlen(row.message)), 0) << row.error << ": " << text;
    }
    // The error is global; left set, it would colour the network messages of later tests.
    SetLastInternetError(0);
}

TEST_F(BrokerLoginTest, WithoutCredentialsTheLoginFailsWithoutTrafficAndSaysSo)
{
    // Takes away the xor cipher that SetUp installed, which leaves the login with the default
    // hooks.
    ResetBrokerCredentialHooks();
    const int32_t callsBefore = g_privateSettings.apiCallsToday;
    EXPECT_FALSE(EnsureBrokerLogin());
    // The call counter has not moved, so the login gave up before sending anything.
    EXPECT_EQ(g_privateSettings.apiCallsToday, callsBefore);
    EXPECT_EQ(g_brokerLinkState.linkFailed, 1);
    EXPECT_NE(strstr(g_uiEventLog.lastMessage, kTextAuthFailed), nullptr);
    EXPECT_EQ(g_brokerSession.open, 0);
}

TEST_F(BrokerLoginTest, AProbeWithoutAUsableReplyKeepsTheStoredSessionLogsAndSaysSo)
{
    // The native build's client gets no reply, as a reset or a cut reply gives none.
    ASSERT_TRUE(LoadStoredSession("http://127.0.0.1:9/e_api_v4r10/", 10));
    g_privateSettings.brokerFetchAllowed = 1;
    const int32_t callsBefore = g_privateSettings.apiCallsToday;
    EXPECT_FALSE(EnsureBrokerLogin());
    EXPECT_EQ(g_privateSettings.apiCallsToday, callsBefore + 1) << "the probe alone: no logout, no new login";
    // Still allowed: a probe that got no answer says nothing about the session, so it is not given
    // up.
    EXPECT_EQ(g_privateSettings.brokerFetchAllowed, 1);
    EXPECT_EQ(g_brokerLinkState.linkFailed, 1);
    EXPECT_EQ(g_uiEventLog.messages, 1);
    EXPECT_NE(strstr(g_uiEventLog.lastMessage, kTextNoConnection), nullptr);
    // The failure must read as a connection problem and not as refused credentials, which would
    // send the user looking in the wrong place.
    EXPECT_EQ(strstr(g_uiEventLog.lastMessage, kTextAuthFailed), nullptr);
    int64_t size = 0;
    char* block = LoadWholeFile((root_ + "\\Velmora22\\" + kExpectLogFile).c_str(), &size, true);
    const std::string log = block ? std::string(block, static_cast<size_t>(size)) : "";
    FreeWholeFile(block);
    // The name of the probing request is in the log, so the failed attempt can be traced
    // afterwards.
    EXPECT_NE(log.find("CLMMfdsGetMarketPrice"), std::string::npos) << log;
    ForgetLocalFolder();
}

TEST_F(BrokerLoginTest, StoppedClientReportsTheStopAndLogsNothingIn)
{
    StopBrokerForMaintenance(9, 0, "maintenance");
    EXPECT_FALSE(EnsureBrokerLogin());
    // The flag shows that the stop itself was reported, in contrast to the failed link that the
    // tests above expect.
    EXPECT_EQ(g_brokerLinkState.stopReported, 1);
}

// Readers copy the URLs under the same lock that a login replaces them
// with: a reader never sees half of one session and half of another.
TEST_F(BrokerLoginTest, ConcurrentReadersNeverSeeAHalfReplacedSession)
{
    // Zeroed first, then filled up to the last byte but one, so both URLs are full length and
    // still end in a zero.
    BrokerSession a = {}, b = {};
    memset(a.priceUrl, 'a', kBrokerUrlBytes - 1);
    memset(b.priceUrl, 'b', kBrokerUrlBytes - 1);
    // Put in place before the reader starts, so its first copy is already one of the two known
    // URLs.
    ReplaceBrokerSessionUrls(a);
    std::atomic<bool> done{false};
    std::atomic<int> mixed{0};
    std::thread reader([&] {
        char url[kBrokerUrlBytes];
        while (!done.load()) {
            CopyBrokerSessionUrl(BrokerUrl::Price, url, sizeof url);
            // Compares the first letter with the last one before the zero. A copy taken in the
            // middle of a replacement would start with one letter and end with the other.
            if (url[0] != url[kBrokerUrlBytes - 2]) mixed.fetch_add(1);
        }
    });
    // The two sessions alternate, b on even and a on odd turns, so each replacement changes the
    // whole URL.
    for (int i = 0; i < 2000; ++i) ReplaceBrokerSessionUrls(i % 2 ? a : b);
    // Has to come before the join, since the reader loops until it sees the flag.
    done.store(true);
    reader.join();
    EXPECT_EQ(mixed.load(), 0);
}

}  // namespace
