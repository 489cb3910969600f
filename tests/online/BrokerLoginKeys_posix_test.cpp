// The login's reply evaluation end to end with the store's own deciphering:
// the session URLs are enciphered here with RSA-OAEP (SHA-256) under a key
// the test makes, and deciphered by the crypto seam as at a real login.
#include "BrokerTestSupport.h"

#include "online/BrokerClient.h"
#include "online/BrokerFiles.h"
#include "online/BrokerLogin.h"
#include "online/BrokerStop.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Slot 0 is the key the login is given, slot 1 the wrong one. Each key is made at its first use
// and kept until the process ends, so callers must not free it. Nothing guards the first use
// against a second thread.
EVP_PKEY* SharedKey(int slot)
{
    // Keys are slow to make: two for the whole run (the second is the wrong one).
    static EVP_PKEY* s_keys[2] = {};
    if (!s_keys[slot]) s_keys[slot] = EVP_RSA_gen(2048);
    return s_keys[slot];
}

std::string KeyBase64(const std::vector<unsigned char>& bytes)
{
    // Three bytes become four characters, rounded up, and one more place holds the zero that
    // EVP_EncodeBlock writes. A 256-byte ciphertext gives 258 / 3 * 4 + 1 = 345, cut to 344 below
    // once the zero is dropped.
    std::string text((bytes.size() + 2) / 3 * 4 + 1, '\0');
    const int length =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(), static_cast<int>(bytes.size()));
    text.resize(static_cast<size_t>(length));
    return text;
}

// With a 2048-bit key and SHA-256, OAEP takes at most 256 - 2 * 32 - 2 = 190 bytes of text, which
// the URLs here stay well under.
std::string KeyEncipher(const std::string& plain, int slot = 0)
{
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(SharedKey(slot), nullptr);
    EVP_PKEY_encrypt_init(context);
    // The padding mode has to be chosen before the OAEP digest can be set. Both digests are named
    // outright because OpenSSL would otherwise use SHA-1, and the deciphering side would then
    // reject the text.
    EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_OAEP_PADDING);
    EVP_PKEY_CTX_set_rsa_oaep_md(context, EVP_sha256());
    EVP_PKEY_CTX_set_rsa_mgf1_md(context, EVP_sha256());
    const auto* in = reinterpret_cast<const unsigned char*>(plain.data());
    size_t length = 0;
    // Without an output buffer the call only reports the room needed; the second call enciphers
    // and sets the length really used.
    EVP_PKEY_encrypt(context, nullptr, &length, in, plain.size());
    std::vector<unsigned char> out(length);
    EVP_PKEY_encrypt(context, out.data(), &length, in, plain.size());
    out.resize(length);
    EVP_PKEY_CTX_free(context);
    return KeyBase64(out);
}

std::string Reply(const std::string& members) { return "{\"p_no\":\"2\"," + members + "}"; }

// Nothing is escaped, so a value must not contain a quotation mark or a backslash. Base64 and the
// URLs never do.
std::string Member(const char* key, const std::string& value) { return std::string("\"") + key + "\":\"" + value + "\""; }

class BrokerLoginKeysTest : public BrokerTest {
protected:
    void SetUp() override
    {
        BrokerTest::SetUp();
        // Removes a cipher hook left by another test, so that the real RSA deciphering runs.
        ResetBrokerCredentialHooks();
        g_brokerLastReply = BrokerLastReply{};
    }
    void* Key() { return SharedKey(0); }
};

TEST_F(BrokerLoginKeysTest, GrantedReplyDeciphersEveryUrl)
{
    // Two URLs are disturbed on purpose: the master URL has a UTF-8 byte-order mark inside the
    // ciphertext, and the event URL has two blanks before its Base64. Both must come out as plain
    // URLs.
    const std::string reply =
        Reply(Member("sResultCode", "0") + "," + Member("p_errno", "0") + "," +
              Member("sUrlRequest", KeyEncipher("http://127.0.0.1:8/e_api_v4r10/request/")) + "," +
              Member("sUrlMaster", KeyEncipher("\xEF\xBB\xBFhttp://127.0.0.1:8/e_api_v4r10/master/")) + "," +
              Member("sUrlPrice", KeyEncipher("http://127.0.0.1:8/e_api_v4r10/price/")) + "," +
              Member("sUrlEvent", "  " + KeyEncipher("http://127.0.0.1:8/e_api_v4r10/event/")));
    BrokerSession login = {};
    ASSERT_EQ(EvaluateLoginReply(reply.c_str(), Key(), &login), kBrokerOk);
    EXPECT_STREQ(login.requestUrl, "http://127.0.0.1:8/e_api_v4r10/request/");
    EXPECT_STREQ(login.masterUrl, "http://127.0.0.1:8/e_api_v4r10/master/") << "the byte-order mark is dropped";
    EXPECT_STREQ(login.priceUrl, "http://127.0.0.1:8/e_api_v4r10/price/");
    EXPECT_STREQ(login.eventUrl, "http://127.0.0.1:8/e_api_v4r10/event/");
}

struct KeyedCase {
    const char* name;
    std::string reply;
    int32_t result;
};

TEST_F(BrokerLoginKeysTest, EveryCodeOfTheEvaluation)
{
    // Cases that begin with these two members pass the checks of the codes, so their refusal has
    // to come from what follows.
    const std::string granted = Member("sResultCode", "0") + "," + Member("p_errno", "0");
    // The number in each name is the expected code. The wrong-key case enciphers under slot 1, and
    // the cut one keeps 40 Base64 characters, which is 30 bytes where the key needs 256.
    const KeyedCase cases[] = {
        {"unread documents -17",
         Reply(granted + "," + Member("sKinsyouhouMidokuFlg", "1") + "," + Member("sUrlRequest", "")),
         kBrokerDocumentsUnread},
        {"phone -11", Reply(Member("sResultCode", "10087") + "," + Member("p_errno", "0")), kBrokerPhoneAuthentication},
        {"phone 3 minutes -12", Reply(Member("sResultCode", "10089") + "," + Member("p_errno", "0")),
         kBrokerPhoneAuthentication3Minutes},
        {"clock -16", Reply(Member("sResultCode", "10001") + "," + Member("sResultText", "p_sd_date is wrong")),
         kBrokerClockSkew},
        {"maintenance -15", Reply(Member("sResultCode", "990005") + "," + Member("p_errno", "0")), kBrokerStopped},
        {"unreadable -8", "<html>Service Unavailable</html>", kBrokerJsonError},
        {"404 -10", "<html><h1>404 Not Found</h1></html>", kBrokerNotFound},
        {"request url not http -2", Reply(granted + "," + Member("sUrlRequest", KeyEncipher("ftp://127.0.0.1/"))),
         kBrokerLoginFailed},
        {"wrong key -2", Reply(granted + "," + Member("sUrlRequest", KeyEncipher("http://127.0.0.1/", 1))),
         kBrokerLoginFailed},
        {"bad Base64 -2", Reply(granted + "," + Member("sUrlRequest", "%%not-base64%%")), kBrokerLoginFailed},
        {"cut ciphertext -2", Reply(granted + "," + Member("sUrlRequest", KeyEncipher("http://127.0.0.1/").substr(0, 40))),
         kBrokerLoginFailed},
    };
    for (const KeyedCase& c : cases) {
        // The maintenance case stops the client. The reset keeps that state from reaching the
        // cases after it.
        ResetBrokerStopState();
        BrokerSession login = {};
        EXPECT_EQ(EvaluateLoginReply(c.reply.c_str(), Key(), &login), c.result) << c.name;
        // No refusal may leave a request URL behind, even where one was sent.
        EXPECT_EQ(login.requestUrl[0], 0) << c.name;
    }
}

TEST_F(BrokerLoginKeysTest, TooSmallRoomAndMissingKeyGiveNoUrl)
{
    const std::string text = KeyEncipher("http://127.0.0.1:8/e_api_v4r10/request/");
    // Filled beforehand so that the empty string afterwards proves the refusal cleared the buffer.
    // The URL has 39 characters and cannot fit in 16 bytes.
    char small[16] = "old";
    EXPECT_FALSE(DecryptSessionUrl(text.c_str(), Key(), small, sizeof small));
    EXPECT_STREQ(small, "");
    char room[kBrokerUrlBytes] = "old";
    EXPECT_FALSE(DecryptSessionUrl(text.c_str(), nullptr, room, sizeof room));
    EXPECT_STREQ(room, "");
    // The same text and buffer succeed with the key, so the refusal just before came from the null
    // key alone.
    EXPECT_TRUE(DecryptSessionUrl(text.c_str(), Key(), room, sizeof room));
    EXPECT_STREQ(room, "http://127.0.0.1:8/e_api_v4r10/request/");
}

}  // namespace
