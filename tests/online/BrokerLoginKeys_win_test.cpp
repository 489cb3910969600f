// The login's deciphering through CNG against the broker's local stand-in.
// The test makes an RSA key with CNG and tries to encipher with OAEP:
// where the system can, the stand-in serves real ciphertexts and the login
// must succeed; where it cannot (Wine 8 answers STATUS_NOT_IMPLEMENTED for
// OAEP), the login must fail with -2, name BCryptDecrypt and its status in
// the communication log, and leave the session and tb_access.dat alone.
#include "BrokerTestSupport.h"
#include "StandIns.h"

#include "online/BrokerClient.h"
#include "online/BrokerFiles.h"
#include "online/BrokerLogin.h"
#include "online/CommLog.h"
#include "online/CommLogTestTexts.h"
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

struct CngKey {
    BCRYPT_ALG_HANDLE provider = nullptr;
    BCRYPT_KEY_HANDLE key = nullptr;
    ~CngKey()
    {
        if (key) BCryptDestroyKey(key);
        if (provider) BCryptCloseAlgorithmProvider(provider, 0);
    }
};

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
    auto* plain = reinterpret_cast<PUCHAR>(const_cast<char*>(text.data()));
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
        if (!standIns_.Available()) GTEST_SKIP() << "run through tests/online/run_with_standins.sh";
        g_platformTestHooks.specialFolders[static_cast<int>(SpecialFolder::LocalAppData)] = root_.c_str();
        ResetBrokerCredentialHooks();
        ASSERT_TRUE(MakeKey(&key_));
        // The session of an earlier run, kept in tb_access.dat.
        UseSession("http://127.0.0.1:9");
        SaveBrokerAccessFile();
        sessionBefore_ = g_brokerSession;
        fileBefore_ = ReadBytes(kBrokerAccessFile);
        snprintf(g_brokerBaseUrl, sizeof g_brokerBaseUrl, "%s/e_api_v4r10/", StandIns::BaseUrl("broker").c_str());
    }
    void TearDown() override
    {
        g_platformTestHooks.specialFolders[static_cast<int>(SpecialFolder::LocalAppData)] = nullptr;
        BrokerTest::TearDown();
    }
    std::string LogText() const
    {
        int64_t size = 0;
        char* block = LoadWholeFile((root_ + "\\Velmora22\\" + kExpectLogFile).c_str(), &size, true);
        std::string text = block ? std::string(block, static_cast<size_t>(size)) : "";
        FreeWholeFile(block);
        return text;
    }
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
};

TEST_F(BrokerLoginCng, TheLoginDeciphersWhereTheSystemHasOaepAndOtherwiseFailsAndSaysWhy)
{
    const std::string url = StandIns::BaseUrl("broker") + "/e_api_v4r10/request/";
    const std::vector<uint8_t> cipher = EncipherOaep(key_.key, url);
    if (!cipher.empty()) {
        ServeLogin(Base64(cipher));
        ASSERT_EQ(BrokerLogin(g_brokerBaseUrl, "auth-id", key_.key), kBrokerOk);
        char live[kBrokerUrlBytes];
        CopyBrokerSessionUrl(BrokerUrl::Request, live, sizeof live);
        EXPECT_EQ(std::string(live), url);
        return;
    }
    // No OAEP here: any ciphertext of the key's length goes to BCryptDecrypt.
    printf("no OAEP encryption on this system: the login's failure is checked\n");
    ServeLogin(Base64(std::vector<uint8_t>(256, 0x41)));
    EXPECT_EQ(BrokerLogin(g_brokerBaseUrl, "auth-id", key_.key), kBrokerLoginFailed);
    const std::string log = LogText();
    EXPECT_NE(log.find("BCryptDecrypt"), std::string::npos) << log;
    EXPECT_NE(log.find("TS"), std::string::npos) << log;
    for (const BrokerUrl which : {BrokerUrl::Request, BrokerUrl::Master, BrokerUrl::Price, BrokerUrl::Event}) {
        char live[kBrokerUrlBytes];
        CopyBrokerSessionUrl(which, live, sizeof live);
        EXPECT_STREQ(live, which == BrokerUrl::Request  ? sessionBefore_.requestUrl
                           : which == BrokerUrl::Master ? sessionBefore_.masterUrl
                           : which == BrokerUrl::Price  ? sessionBefore_.priceUrl
                                                        : sessionBefore_.eventUrl)
            << "the session is untouched";
    }
    EXPECT_EQ(ReadBytes(kBrokerAccessFile), fileBefore_);
    ASSERT_EQ(standIns_.Requests().size(), 1u);
    EXPECT_EQ(standIns_.Requests()[0].method, "POST");
}

}  // namespace
