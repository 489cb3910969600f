// The login's deciphering through CNG against the broker's local stand-in,
// and the whole login with its boxes where the credentials are the test's.
// The test makes an RSA key with CNG and tries to encipher with OAEP:
// where the system can, the stand-in serves real ciphertexts and the login
// must succeed; where it cannot (Wine 8 answers STATUS_NOT_IMPLEMENTED for
// OAEP), the login must fail with -2, name BCryptDecrypt and its status in
// the communication log, and leave the session and tb_access.dat alone.
#include "BrokerTestSupport.h"
#include "StandIns.h"

#include "observers/PlatformTestHooks.h"
#include "observers/UiEventLog.h"
#include "online/BrokerClient.h"
#include "online/BrokerFiles.h"
#include "online/BrokerLogin.h"
#include "online/CommLog.h"
#include "online/CommLogTestTexts.h"
#include "online/BrokerLoginTexts.h"
#include "platform/Ui.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/WholeFile.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <wincrypt.h>
#include <bcrypt.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Owns both CNG handles and releases the key before its provider. It must not be copied, since
// each copy would release the same handles; it is filled through a pointer instead.
struct CngKey {
    BCRYPT_ALG_HANDLE provider = nullptr;
    BCRYPT_KEY_HANDLE key = nullptr;
    ~CngKey()
    {
        if (key) BCryptDestroyKey(key);
        if (provider) BCryptCloseAlgorithmProvider(provider, 0);
    }
};

// The steps run in order and stop at the first failure. Handles opened until then stay in made,
// where the destructor releases them. A pair cannot be used before BCryptFinalizeKeyPair.
bool MakeKey(CngKey* made)
{
    return BCryptOpenAlgorithmProvider(&made->provider, BCRYPT_RSA_ALGORITHM, nullptr, 0) == 0 &&
           BCryptGenerateKeyPair(made->provider, &made->key, 2048, 0) == 0 && BCryptFinalizeKeyPair(made->key, 0) == 0;
}

// The ciphertext, or empty when the system has no OAEP encryption.
std::vector<uint8_t> EncipherOaep(BCRYPT_KEY_HANDLE key, const std::string& text)
{
    BCRYPT_OAEP_PADDING_INFO padding = {BCRYPT_SHA256_ALGORITHM, nullptr, 0};
    ULONG needed = 0;
    // The API takes a non-const pointer although it only reads the text.
    auto* plain = reinterpret_cast<PUCHAR>(const_cast<char*>(text.data()));
    // Without an output buffer this asks for the size. It is also where a system lacking OAEP is
    // expected to answer with an error, which becomes the empty result the test branches on.
    if (BCryptEncrypt(key, plain, static_cast<ULONG>(text.size()), &padding, nullptr, 0, nullptr, 0, &needed,
                      BCRYPT_PAD_OAEP) != 0)
        return {};
    std::vector<uint8_t> out(needed);
    if (BCryptEncrypt(key, plain, static_cast<ULONG>(text.size()), &padding, nullptr, 0, out.data(), needed, &needed,
                      BCRYPT_PAD_OAEP) != 0)
        return {};
    out.resize(needed);
    return out;
}

std::string Base64(const std::vector<uint8_t>& bytes)
{
    DWORD length = 0;
    const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    // The first call reports the length with the terminating zero, the second sets it without, so
    // the resize afterwards drops the zero. Line breaks are turned off because the text goes into
    // a JSON string.
    CryptBinaryToStringA(bytes.data(), static_cast<DWORD>(bytes.size()), flags, nullptr, &length);
    std::string text(length, '\0');
    CryptBinaryToStringA(bytes.data(), static_cast<DWORD>(bytes.size()), flags, text.data(), &length);
    text.resize(length);
    return text;
}

class BrokerLoginCng : public BrokerTest {
protected:
    void SetUp() override
    {
        BrokerTest::SetUp();
        // Leaves before g_brokerBaseUrl has been saved, so savedBase_ stays empty and TearDown can
        // tell.
        if (!standIns_.Available()) GTEST_SKIP() << "run through tests/online/run_with_standins.sh";
        // The communication log then lands under the test's own folder, where LogText looks for
        // it. The hook holds a pointer into root_, so TearDown clears it before the base class
        // cleans up.
        g_platformTestHooks.specialFolders[static_cast<int>(SpecialFolder::LocalAppData)] = root_.c_str();
        ResetBrokerCredentialHooks();
        ASSERT_TRUE(MakeKey(&key_));
        // The session of an earlier run, kept in tb_access.dat.
        UseSession("http://127.0.0.1:9");
        SaveBrokerAccessFile();
        // Both copies are taken after the save, so they describe the state that a failed login has
        // to leave as it was, in memory and on disk.
        sessionBefore_ = g_brokerSession;
        fileBefore_ = ReadBytes(kBrokerAccessFile);
        snprintf(savedBase_, sizeof savedBase_, "%s", g_brokerBaseUrl);
        snprintf(g_brokerBaseUrl, sizeof g_brokerBaseUrl, "%s/e_api_v4r10/", StandIns::BaseUrl("broker").c_str());
    }
    void TearDown() override
    {
        g_platformTestHooks.specialFolders[static_cast<int>(SpecialFolder::LocalAppData)] = nullptr;
        ResetBrokerCredentialHooks();
        // Empty after a skipped or broken-off SetUp; copying it back then would wipe the real base
        // URL.
        if (savedBase_[0]) snprintf(g_brokerBaseUrl, sizeof g_brokerBaseUrl, "%s", savedBase_);
        BrokerTest::TearDown();
    }
    std::string LogText() const
    {
        int64_t size = 0;
        char* block = LoadWholeFile((root_ + "\\Velmora22\\" + kExpectLogFile).c_str(), &size, true);
        // A log that cannot be loaded gives an empty text, so a search in it simply finds nothing.
        std::string text = block ? std::string(block, static_cast<size_t>(size)) : "";
        FreeWholeFile(block);
        return text;
    }
    // One ciphertext serves for both the request and the price URL. Only a POST below auth/ gets
    // the reply, so a login sent as GET would not find it.
    void ServeLogin(const std::string& requestUrl)
    {
        const std::string reply = "{\"p_no\":\"1\",\"sResultCode\":\"0\",\"p_errno\":\"0\",\"sUrlRequest\":\"" +
                                  requestUrl + "\",\"sUrlPrice\":\"" + requestUrl + "\"}";
        StandInReply login{"broker", "/e_api_v4r10/auth/*", 200, reply};
        login.method = "POST";
        standIns_.SetReplies({login});
    }

    StandIns standIns_;
    CngKey key_;
    BrokerSession sessionBefore_ = {};
    std::vector<uint8_t> fileBefore_;
    char savedBase_[kBrokerUrlBytes] = "";
};

TEST_F(BrokerLoginCng, TheLoginDeciphersWhereTheSystemHasOaepAndOtherwiseFailsAndSaysWhy)
{
    const std::string url = StandIns::BaseUrl("broker") + "/e_api_v4r10/request/";
    const std::vector<uint8_t> cipher = EncipherOaep(key_.key, url);
    if (!cipher.empty()) {
        ServeLogin(Base64(cipher));
        ASSERT_EQ(BrokerLogin(g_brokerBaseUrl, "auth-id", key_.key), kBrokerOk);
        char live[kBrokerUrlBytes];
        // Read back through the session's own accessor, which shows that the deciphered URL became
        // the live one and not just a scratch value.
        CopyBrokerSessionUrl(BrokerUrl::Request, live, sizeof live);
        EXPECT_EQ(std::string(live), url);
        return;
    }
    // No OAEP here: any ciphertext of the key's length goes to BCryptDecrypt.
    printf("no OAEP encryption on this system: the login's failure is checked\n");
    // 2048 bits are 256 bytes, so the length alone gives no reason to refuse the block before the
    // cipher call is made.
    ServeLogin(Base64(std::vector<uint8_t>(256, 0x41)));
    EXPECT_EQ(BrokerLogin(g_brokerBaseUrl, "auth-id", key_.key), kBrokerLoginFailed);
    const std::string log = LogText();
    EXPECT_NE(log.find("BCryptDecrypt"), std::string::npos) << log;
    EXPECT_NE(log.find("TS"), std::string::npos) << log;
    // All four URLs are compared, although the reply named only two: a failed login must not
    // replace part of a session.
    for (const BrokerUrl which : {BrokerUrl::Request, BrokerUrl::Master, BrokerUrl::Price, BrokerUrl::Event}) {
        char live[kBrokerUrlBytes];
        CopyBrokerSessionUrl(which, live, sizeof live);
        EXPECT_STREQ(live, which == BrokerUrl::Request  ? sessionBefore_.requestUrl
                           : which == BrokerUrl::Master ? sessionBefore_.masterUrl
                           : which == BrokerUrl::Price  ? sessionBefore_.priceUrl
                                                        : sessionBefore_.eventUrl)
            << "the session is untouched";
    }
    // Byte for byte the file saved in SetUp, so the failed login neither rewrote nor removed it.
    EXPECT_EQ(ReadBytes(kBrokerAccessFile), fileBefore_);
    // Checked first because the next line reads element 0. One request also means that the failure
    // was not retried.
    ASSERT_EQ(standIns_.Requests().size(), 1u);
    EXPECT_EQ(standIns_.Requests()[0].method, "POST");
}

// The whole login with real boxes, where only the credentials and the
// cipher are the test's (no RSA private key imports under Wine 8): the
// auth ID names the attempt, so that the stand-in can answer a retry
// otherwise; the cipher is every byte xor 0x5A.
int s_authAttempts = 0;

// The counter rises on each call: the first gives attempt-first, later ones attempt-again. The key
// points at the counter just to be non-null, as XorDecipher here never looks at it.
bool AttemptAuthId(char* authId, size_t size, void** key)
{
    snprintf(authId, size, "%s", s_authAttempts++ == 0 ? "attempt-first" : "attempt-again");
    *key = &s_authAttempts;
    return true;
}
// The key handed out is the address of a static variable, so there is nothing to free.
void NoRelease(void*) {}
bool XorDecipher(void*, const uint8_t* in, size_t length, uint8_t* out, size_t capacity, size_t* plain)
{
    // Checked before a byte is written, so a text that is too long leaves the buffer as it was. No
    // terminating zero is added; the length in plain marks the end.
    if (length > capacity) return false;
    for (size_t i = 0; i < length; ++i) out[i] = in[i] ^ 0x5A;
    *plain = length;
    return true;
}

// Xor with the same byte undoes itself, so XorDecipher restores the text: h is 0x68, goes out as
// 0x32 and comes back as 0x68.
std::string XorEnciphered(const std::string& text)
{
    std::vector<uint8_t> bytes(text.begin(), text.end());
    for (uint8_t& byte : bytes) byte ^= 0x5A;
    return Base64(bytes);
}

// One path through the login. The field usable is the expected return value and also decides the
// fetch setting and the price URL looked for at the end; attempts counts how often the auth ID was
// asked for.
struct LoginCase {
    const char* name;
    std::string first;    // the reply to the first attempt
    int answer;           // the first box's answer
    bool usable;
    const char* message;  // the start of the last box's text
    int attempts;
};

TEST_F(BrokerLoginCng, EnsureBrokerLoginWithItsBoxes)
{
    const std::string base = StandIns::BaseUrl("broker") + "/e_api_v4r10/";
    const std::string granted = "{\"p_no\":\"2\",\"sResultCode\":\"0\",\"p_errno\":\"0\",\"sUrlRequest\":\"" +
                                XorEnciphered(base + "request/") + "\",\"sUrlPrice\":\"" +
                                XorEnciphered(base + "price/") + "\"}";
    const std::string phone = "{\"p_no\":\"2\",\"sResultCode\":\"10089\",\"p_errno\":\"0\",\"sResultText\":\"phone\"}";
    const LoginCase cases[] = {
        {"granted", granted, kAnswerOk, true, nullptr, 1},
        {"phone, Cancel", phone, kAnswerCancel, false, kTextPhoneAuth3Minutes, 1},
        {"phone, OK retries", phone, kAnswerOk, true, kTextPhoneAuth3Minutes, 2},
        {"unread documents", "{\"sResultCode\":\"0\",\"p_errno\":\"0\",\"sKinsyouhouMidokuFlg\":\"1\"}", kAnswerOk,
         false, kTextDocumentsUnread, 1},
        {"clock", "{\"sResultCode\":\"10001\",\"p_errno\":\"0\",\"sResultText\":\"bad p_sd_date\"}", kAnswerOk, false,
         kTextClockSkew, 1},
    };
    for (const LoginCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetUiEventLog();
        // Set after the reset, so the answer is in place whatever the reset clears.
        g_uiEventLog.nextAnswer = c.answer;
        s_authAttempts = 0;
        g_brokerCredentialHooks = {AttemptAuthId, NoRelease, XorDecipher};
        // Starts at 0 so that the 1 expected after a usable login must have been set by it.
        g_privateSettings.brokerFetchAllowed = 0;
        // Old URLs on another port: the price URL read at the end shows whether the login replaced
        // them.
        UseSession("http://127.0.0.1:9");
        // The auth ID is part of the request's target, so each attempt is matched to its own
        // reply.
        StandInReply first{"broker", "/e_api_v4r10/auth/*attempt-first*", 200, c.first};
        StandInReply again{"broker", "/e_api_v4r10/auth/*attempt-again*", 200, granted};
        first.method = again.method = "POST";
        standIns_.SetReplies({first, again});
        EXPECT_EQ(EnsureBrokerLogin(), c.usable);
        EXPECT_EQ(s_authAttempts, c.attempts);
        EXPECT_EQ(g_privateSettings.brokerFetchAllowed, c.usable ? 1 : 0);
        // A text shorter than 40 characters has to match up to and including its end, as strncmp
        // stops at the terminating zero.
        if (c.message) { EXPECT_EQ(strncmp(g_uiEventLog.lastMessage, c.message, 40), 0) << g_uiEventLog.lastMessage; }
        char live[kBrokerUrlBytes];
        CopyBrokerSessionUrl(BrokerUrl::Price, live, sizeof live);
        EXPECT_EQ(std::string(live), c.usable ? base + "price/" : std::string("http://127.0.0.1:9/e_api_v4r10/price/"));
    }
}

TEST_F(BrokerLoginCng, AClosedPortGivesTheConnectionBoxWithTheSystemsText)
{
    g_brokerCredentialHooks = {AttemptAuthId, NoRelease, XorDecipher};
    s_authAttempts = 0;
    snprintf(g_brokerBaseUrl, sizeof g_brokerBaseUrl, "http://127.0.0.1:9/e_api_v4r10/");
    EXPECT_FALSE(EnsureBrokerLogin());
    EXPECT_EQ(strncmp(g_uiEventLog.lastMessage, kTextNoConnection, 40), 0) << g_uiEventLog.lastMessage;
    EXPECT_NE(GetLastInternetError(), 0u);
    // The box names the code -7 beside the text, so the user can tell a failed connection from a
    // refused login.
    EXPECT_NE(strstr(g_uiEventLog.lastMessage, "-7"), nullptr) << g_uiEventLog.lastMessage;
}

}  // namespace
