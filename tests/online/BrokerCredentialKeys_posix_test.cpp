// The credential store with keys the test makes with OpenSSL: every key
// format imports with its length, the store round trip, the choice between
// raw files and the store, the two buttons' messages and the OAEP
// decryption the login uses.
#include "CredentialTestSupport.h"
#include "online/BrokerCredentialButtons.h"
#include "observers/PlatformTestHooks.h"
#include "observers/UiEventLog.h"
#include "online/BrokerCredentials.h"
#include "online/BrokerCredentialsTexts.h"
#include "platform/Platform.h"
#include "platform/Ui.h"

#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct TestKey {
    Bytes pkcs1Der, pkcs8Der;
    std::string pkcs1Pem, pkcs8Pem;
    EVP_PKEY* key;
};

std::string Base64(const Bytes& der)
{
    std::string text((der.size() + 2) / 3 * 4 + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), der.data(), static_cast<int>(der.size()));
    text.resize(static_cast<size_t>(length));
    // Broken into lines as a mailed key would be.
    for (size_t at = 64; at < text.size(); at += 66) text.insert(at, "\r\n");
    return text;
}

std::string PemOf(EVP_PKEY* key, bool pkcs8)
{
    BIO* bio = BIO_new(BIO_s_mem());
    if (pkcs8) PEM_write_bio_PKCS8PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    else PEM_write_bio_PrivateKey_traditional(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    std::string text(data, static_cast<size_t>(length));
    BIO_free(bio);
    return text;
}

Bytes DerOf(EVP_PKEY* key, bool pkcs8)
{
    unsigned char* data = nullptr;
    int length = 0;
    if (pkcs8) {
        PKCS8_PRIV_KEY_INFO* info = EVP_PKEY2PKCS8(key);
        length = i2d_PKCS8_PRIV_KEY_INFO(info, &data);
        PKCS8_PRIV_KEY_INFO_free(info);
    } else {
        length = i2d_PrivateKey(key, &data);
    }
    Bytes der(data, data + length);
    OPENSSL_free(data);
    return der;
}

// Keys are slow to make: one per length for the whole run.
const TestKey& KeyOf(unsigned bits)
{
    static TestKey s_keys[2] = {};
    TestKey& slot = s_keys[bits == 1024 ? 0 : 1];
    if (!slot.key) {
        slot.key = EVP_RSA_gen(bits);
        slot.pkcs1Der = DerOf(slot.key, false);
        slot.pkcs8Der = DerOf(slot.key, true);
        slot.pkcs1Pem = PemOf(slot.key, false);
        slot.pkcs8Pem = PemOf(slot.key, true);
    }
    return slot;
}

Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes EncryptOaep(EVP_PKEY* key, const std::string& text)
{
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(key, nullptr);
    EVP_PKEY_encrypt_init(context);
    EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_OAEP_PADDING);
    EVP_PKEY_CTX_set_rsa_oaep_md(context, EVP_sha256());
    EVP_PKEY_CTX_set_rsa_mgf1_md(context, EVP_sha256());
    size_t length = 0;
    EVP_PKEY_encrypt(context, nullptr, &length, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    Bytes out(length);
    EVP_PKEY_encrypt(context, out.data(), &length, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    out.resize(length);
    EVP_PKEY_CTX_free(context);
    return out;
}

}  // namespace

TEST(CredentialKeys, EveryFormOfBothLayoutsImportsWithItsLength)
{
    for (unsigned bits : {1024u, 2048u}) {
        const TestKey& key = KeyOf(bits);
        const struct {
            const char* name;
            Bytes bytes;
        } forms[] = {
            {"PKCS #1 DER", key.pkcs1Der},
            {"PKCS #8 DER", key.pkcs8Der},
            {"PKCS #1 PEM", BytesOf(key.pkcs1Pem)},
            {"PKCS #8 PEM", BytesOf(key.pkcs8Pem)},
            {"PKCS #1 bare Base64", BytesOf(Base64(key.pkcs1Der))},
            {"PKCS #8 bare Base64", BytesOf(Base64(key.pkcs8Der))},
        };
        for (const auto& form : forms) {
            SCOPED_TRACE(testing::Message() << form.name << ", " << bits << " bits");
            CryptoKeyHandle handle = nullptr;
            ASSERT_TRUE(ImportRsaPrivateKey(form.bytes.data(), form.bytes.size(), &handle));
            EXPECT_EQ(GetRsaKeyBits(handle), bits);
            DestroyKeyHandle(handle);
        }
    }
}

TEST(CredentialKeys, ReadPemKeyChoosesTheFormatByItsFirstBytes)
{
    const Bytes der = KeyOf(1024).pkcs1Der;
    struct FormatCase {
        const char* name;
        Bytes bytes;
        bool read;
        Bytes der;
    };
    const Bytes notKey = {'h', 'e', 'l', 'l', 'o'};
    const Bytes base64NotDer = BytesOf("aGVsbG8=");   // "hello"
    const FormatCase cases[] = {
        {"PEM", BytesOf(KeyOf(1024).pkcs1Pem), true, der},
        {"DER as it is", der, true, der},
        {"bare Base64 of DER", BytesOf(Base64(der)), true, der},
        {"Base64 of something else: as it is", base64NotDer, true, base64NotDer},
        {"text: as it is", notKey, true, notKey},
        {"a PEM header without a body", BytesOf("-----BEGIN RSA PRIVATE KEY-----\r\n"), false, {}},
        {"0x30 then a short length: not taken as DER", Bytes{0x30, 0x05}, true, Bytes{0x30, 0x05}},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t* out = nullptr;
        size_t length = 0;
        EXPECT_EQ(ReadPemKey(c.bytes.data(), c.bytes.size(), &out, &length), c.read);
        if (c.read) {
            EXPECT_EQ(Bytes(out, out + length), c.der);
        }
        FreeCryptoBytes(out);
    }
}

TEST(CredentialKeys, WhatIsNoRsaPrivateKeyGivesNoHandle)
{
    EVP_PKEY* ec = EVP_EC_gen("P-256");
    const Bytes ecDer = DerOf(ec, true);
    EVP_PKEY_free(ec);
    Bytes cut = KeyOf(1024).pkcs1Der;
    cut.resize(cut.size() / 2);
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {{"an EC key", ecDer}, {"a cut DER", cut}, {"text", BytesOf("not a key")}, {"one byte", Bytes{0x30}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CryptoKeyHandle handle = reinterpret_cast<CryptoKeyHandle>(1);
        EXPECT_FALSE(ImportRsaPrivateKey(c.bytes.data(), c.bytes.size(), &handle));
        EXPECT_EQ(handle, nullptr);
    }
}

TEST(CredentialKeys, OaepWithSha256DecryptsWhatTheKeysPublicHalfEncrypted)
{
    const TestKey& key = KeyOf(2048);
    CryptoKeyHandle handle = nullptr;
    ASSERT_TRUE(ImportRsaPrivateKey(key.pkcs8Der.data(), key.pkcs8Der.size(), &handle));
    const Bytes sealed = EncryptOaep(key.key, "https://127.0.0.1/e_api_v4r10/request/");
    uint8_t* plain = nullptr;
    size_t length = 0;
    ASSERT_TRUE(DecryptRsaOaepSha256(handle, sealed.data(), sealed.size(), &plain, &length));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(plain), length), "https://127.0.0.1/e_api_v4r10/request/");
    FreeCryptoBytes(plain);
    Bytes altered = sealed;
    altered[10] ^= 1;
    EXPECT_FALSE(DecryptRsaOaepSha256(handle, altered.data(), altered.size(), &plain, &length));
    DestroyKeyHandle(handle);
}

class CredentialStoreTest : public CredentialFoldersTest {
protected:
    // The raw pair in the data folder's tskey, at the given time.
    void PlaceRawFiles(const std::string& authId, const Bytes& key, uint64_t time)
    {
        const std::string auth = Place("Data", "tskey/e_api_authid.txt", authId + "\r\n");
        const std::string der = Place("Data", "tskey/e_api_private_key.der", key);
        SetFileWriteTime(auth, time);
        SetFileWriteTime(der, time);
    }
    std::string Loaded(uint32_t* bits = nullptr)
    {
        char authId[kAuthIdBytes];
        CryptoKeyHandle key = nullptr;
        if (!LoadCredentialStore(authId, sizeof authId, &key)) {
            EXPECT_EQ(key, nullptr);
            return "(none)";
        }
        if (bits) *bits = GetRsaKeyBits(key);
        DestroyKeyHandle(key);
        return authId;
    }
};

TEST_F(CredentialStoreTest, SaveAndLoadGiveTheAuthIdAndTheKeyBack)
{
    const Bytes& key = KeyOf(2048).pkcs1Der;
    ASSERT_TRUE(SaveCredentialStore("AUTH-42", key.data(), key.size()));
    const Bytes file = FileBytes(StorePath());
    ASSERT_GT(file.size(), 140u);
    EXPECT_EQ(memcmp(file.data(), "TSTH", 4), 0);
    EXPECT_EQ(std::search(file.begin(), file.end(), key.begin(), key.begin() + 64) == file.end(), false)
        << "the native body only wraps the bytes (no per-user protection exists natively)";
    uint32_t bits = 0;
    EXPECT_EQ(Loaded(&bits), "AUTH-42");
    EXPECT_EQ(bits, 2048u);
    uint64_t time = 0;
    EXPECT_TRUE(GetCredentialStoreTime(&time));
    EXPECT_GT(time, 0u);
}

TEST_F(CredentialStoreTest, DamagedStoresAreRefusedAndLeftAsTheyAre)
{
    const Bytes& key = KeyOf(1024).pkcs1Der;
    ASSERT_TRUE(SaveCredentialStore("ID", key.data(), key.size()));
    const Bytes good = FileBytes(StorePath());
    struct DamageCase {
        const char* name;
        void (*change)(Bytes&);
        bool loads;
    };
    const DamageCase cases[] = {
        {"an altered protected block", [](Bytes& b) { b[200] ^= 0x40; }, false},
        {"cut by one byte", [](Bytes& b) { b.pop_back(); }, false},
        {"a block length past the end", [](Bytes& b) { b[136] = 0xFF; b[137] = 0xFF; b[138] = 0x0F; }, false},
        {"wrong magic", [](Bytes& b) { b[0] = 'X'; }, false},
        {"version 2 and bytes after the block", [](Bytes& b) { b[4] = 2; b.insert(b.end(), 300, 0xAB); }, true},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes damaged = good;
        c.change(damaged);
        Place("Local", "Velmora22/tsauth.dat", damaged);
        EXPECT_EQ(Loaded() != "(none)", c.loads);
        EXPECT_EQ(FileBytes(StorePath()), damaged) << "a load never writes";
    }
}

TEST_F(CredentialStoreTest, AFailedWriteKeepsTheOldStore)
{
    const Bytes& key = KeyOf(1024).pkcs1Der;
    ASSERT_TRUE(SaveCredentialStore("FIRST", key.data(), key.size()));
    const Bytes before = FileBytes(StorePath());
    InstallFileFault([](FileOperation operation, const char*, void*) -> int32_t {
        return operation == FileOperation::Write ? kErrorWriteFault : 0;
    }, nullptr);
    EXPECT_FALSE(SaveCredentialStore("SECOND", key.data(), key.size()));
    RemoveFileFault();
    EXPECT_EQ(FileBytes(StorePath()), before);
    EXPECT_EQ(Loaded(), "FIRST");
}

TEST_F(CredentialStoreTest, RawFilesOnlyAreImportedAndStored)
{
    PlaceRawFiles("RAW-ID", KeyOf(1024).pkcs8Der, kFileTime2026);
    EXPECT_TRUE(RefreshBrokerCredentials());
    EXPECT_EQ(Loaded(), "RAW-ID");
}

TEST_F(CredentialStoreTest, StoreOnlyIsUsedUnchanged)
{
    const Bytes& key = KeyOf(1024).pkcs1Der;
    ASSERT_TRUE(SaveCredentialStore("STORED", key.data(), key.size()));
    const Bytes before = FileBytes(StorePath());
    char authId[kAuthIdBytes];
    CryptoKeyHandle handle = nullptr;
    ASSERT_TRUE(GetBrokerAuthId(authId, sizeof authId, &handle));
    EXPECT_STREQ(authId, "STORED");
    EXPECT_NE(handle, nullptr);
    ReleaseBrokerKey(handle);
    EXPECT_EQ(FileBytes(StorePath()), before);
}

TEST_F(CredentialStoreTest, NewerRawFilesReplaceTheStoreOlderOnesDoNot)
{
    const Bytes& key = KeyOf(1024).pkcs1Der;
    ASSERT_TRUE(SaveCredentialStore("STORED", key.data(), key.size()));
    uint64_t storeTime = 0;
    ASSERT_TRUE(GetCredentialStoreTime(&storeTime));
    PlaceRawFiles("OLDER-RAW", key, storeTime - kFileTimeSecond);
    EXPECT_TRUE(RefreshBrokerCredentials());
    EXPECT_EQ(Loaded(), "STORED");
    PlaceRawFiles("NEWER-RAW", key, storeTime + kFileTimeSecond);
    EXPECT_TRUE(RefreshBrokerCredentials());
    EXPECT_EQ(Loaded(), "NEWER-RAW");
}

TEST_F(CredentialStoreTest, ADamagedStoreFallsBackToTheRawFiles)
{
    const Bytes& key = KeyOf(1024).pkcs1Der;
    PlaceRawFiles("RAW", key, kFileTime2026);
    Place("Local", "Velmora22/tsauth.dat", Bytes(100, 0));   // newer than the raw files, and damaged
    EXPECT_TRUE(RefreshBrokerCredentials());
    EXPECT_EQ(Loaded(), "RAW");
}

TEST_F(CredentialStoreTest, NothingAtAllGivesFalseAndNoKey)
{
    char authId[kAuthIdBytes] = "x";
    CryptoKeyHandle handle = reinterpret_cast<CryptoKeyHandle>(1);
    EXPECT_FALSE(GetBrokerAuthId(authId, sizeof authId, &handle));
    EXPECT_EQ(handle, nullptr);
    EXPECT_STREQ(authId, "");
    EXPECT_FALSE(GetBrokerAuthId(authId, 0, &handle));
    EXPECT_FALSE(GetBrokerAuthId(nullptr, 10, &handle));
    EXPECT_FALSE(RefreshBrokerCredentials());
    EXPECT_FALSE(PlatformFileExists(StorePath().c_str()));
}

TEST_F(CredentialStoreTest, ImportButtonWithoutFilesNamesTheFolderAndOpensIt)
{
    ImportBrokerCredentials(nullptr);
    const std::string folder = local_ + "\\Velmora22\\tskey";
    std::string message = g_uiEventLog.lastMessage;
    EXPECT_EQ(message.find("API"), 0u);
    EXPECT_NE(message.find(folder), std::string::npos) << message;
    EXPECT_STREQ(g_uiEventLog.lastCaption, kTextImportCaption);
    EXPECT_EQ(g_uiEventLog.lastStyle, kMsgOk | kMsgIconInformation);
    EXPECT_EQ(g_uiEventLog.shellOpens, 1);
    EXPECT_EQ(std::string(g_uiEventLog.lastShellOpen), folder);
    g_platformTestHooks.specialFoldersMissing = true;
    ImportBrokerCredentials(nullptr);
    message = g_uiEventLog.lastMessage;
    EXPECT_NE(message.find("%LOCALAPPDATA%\\Velmora22\\tskey"), std::string::npos) << message;
    EXPECT_EQ(g_uiEventLog.shellOpens, 1) << "no folder to open";
}

TEST_F(CredentialStoreTest, ImportButtonRefusesEachBadFileWithItsMessage)
{
    struct ButtonCase {
        const char* name;
        std::string authId;
        Bytes key;
        const char* begins;
    };
    const ButtonCase cases[] = {
        {"blank auth ID", "  \t\r\n", KeyOf(1024).pkcs1Der, kTextAuthEmpty},
        {"empty key file", "ID", Bytes{}, "\x94\xe9"},   // 秘密鍵ファイルを読めませんでした (first bytes)
        {"no key", "ID", BytesOf("garbage"), kTextKeyUnknown},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        Place("Data", "tskey/e_api_authid.txt", c.authId);
        Place("Data", "tskey/e_api_private_key.der", c.key);
        ResetUiEventLog();
        ImportBrokerCredentials(nullptr);
        EXPECT_EQ(std::string(g_uiEventLog.lastMessage).find(c.begins), 0u) << g_uiEventLog.lastMessage;
        EXPECT_STREQ(g_uiEventLog.lastCaption, kTextAuthCaption);
        EXPECT_EQ(g_uiEventLog.lastStyle, kMsgOk | kMsgIconStop);
        EXPECT_FALSE(PlatformFileExists(StorePath().c_str())) << "nothing stored";
    }
}

TEST_F(CredentialStoreTest, ImportButtonStoresAndReportsTheKeyLengthAndSources)
{
    const std::string auth = Place("Desktop", "e_api_authid.txt", "ABCDEFGHIJKL\r\n");
    const std::string pem = Place("Profile", "Downloads/e_api_private_key.pem", KeyOf(2048).pkcs8Pem);
    ImportBrokerCredentials(nullptr);
    const std::string message = g_uiEventLog.lastMessage;
    EXPECT_EQ(message.find(kTextImportSaved), 0u) << message;
    EXPECT_NE(message.find("= ABCDEFGH...  (len=12)"), std::string::npos) << message;
    EXPECT_NE(message.find("= 2048 bit"), std::string::npos) << message;
    EXPECT_NE(message.find(auth), std::string::npos);
    EXPECT_NE(message.find(pem), std::string::npos);
    EXPECT_EQ(g_uiEventLog.lastStyle, kMsgOk | kMsgIconInformation);
    EXPECT_EQ(Loaded(), "ABCDEFGHIJKL");
}

TEST_F(CredentialStoreTest, ImportButtonSaysWhenTheStoreCouldNotBeWritten)
{
    Place("Data", "tskey/e_api_authid.txt", "ID");
    Place("Data", "tskey/e_api_private_key.der", KeyOf(1024).pkcs1Der);
    InstallFileFault([](FileOperation operation, const char*, void*) -> int32_t {
        return operation == FileOperation::Write ? kErrorWriteFault : 0;
    }, nullptr);
    ImportBrokerCredentials(nullptr);
    RemoveFileFault();
    EXPECT_EQ(std::string(g_uiEventLog.lastMessage).find(kTextImportNotSaved), 0u);
    EXPECT_EQ(g_uiEventLog.lastStyle, kMsgOk | kMsgIconStop);
}

TEST_F(CredentialStoreTest, StatusButtonTellsStoredOrNotAndYesOpensTheFolder)
{
    const std::string auth = Place("Desktop", "e_api_authid.txt", "ID");
    ShowBrokerCredentialStatus(nullptr);
    std::string message = g_uiEventLog.lastMessage;
    EXPECT_NE(message.find(auth), std::string::npos) << message;
    EXPECT_NE(message.find(std::string(" key = ") + kTextNone), std::string::npos) << message;
    EXPECT_STREQ(g_uiEventLog.lastCaption, kTextStatusCaption);
    EXPECT_EQ(g_uiEventLog.lastStyle, kMsgYesNo | kMsgIconInformation);
    EXPECT_EQ(g_uiEventLog.shellOpens, 0) << "the answer was not Yes";

    const Bytes& key = KeyOf(2048).pkcs1Der;
    ASSERT_TRUE(SaveCredentialStore("ABCDEFGHIJ", key.data(), key.size()));
    g_uiEventLog.nextAnswer = kAnswerYes;
    ShowBrokerCredentialStatus(nullptr);
    message = g_uiEventLog.lastMessage;
    EXPECT_NE(message.find("= ABCDEFGH...  (len=10)"), std::string::npos) << message;
    EXPECT_NE(message.find("2048 bit"), std::string::npos);
    EXPECT_NE(message.find("%LOCALAPPDATA%\\Velmora22\\tsauth.dat"), std::string::npos);
    EXPECT_EQ(g_uiEventLog.shellOpens, 1);
    EXPECT_EQ(std::string(g_uiEventLog.lastShellOpen), local_ + "\\Velmora22");
}
