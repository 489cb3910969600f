// The credential store on the real Win32 calls, under Wine as on Windows:
// Base64 and PEM through CryptStringToBinary, the store's protection through
// CryptProtectData, and the key import through CryptDecodeObjectEx and CNG.
// Wine 8 has no decoder for the CNG key blob nor for PKCS #8, so there the
// import fails cleanly; on Windows it succeeds. Keys are made by the test
// with CNG and written as PKCS #1 DER by a small encoder here.
#include "CredentialTestSupport.h"
#include "online/BrokerCredentialButtons.h"
#include "observers/UiEventLog.h"
#include "online/BrokerCredentials.h"
#include "online/BrokerCredentialsTexts.h"
#include "platform/Platform.h"
#include "platform/Ui.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <wincrypt.h>
#include <bcrypt.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

bool UnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

void AppendLength(Bytes& out, size_t length)
{
    if (length < 0x80) {
        out.push_back(static_cast<uint8_t>(length));
        return;
    }
    Bytes digits;
    for (size_t rest = length; rest; rest >>= 8) digits.insert(digits.begin(), static_cast<uint8_t>(rest));
    out.push_back(static_cast<uint8_t>(0x80 | digits.size()));
    out.insert(out.end(), digits.begin(), digits.end());
}

// An unsigned big-endian number as a DER INTEGER.
void AppendInteger(Bytes& out, const uint8_t* bytes, size_t length)
{
    while (length > 1 && bytes[0] == 0) ++bytes, --length;
    Bytes value(bytes, bytes + length);
    if (value.empty() || (value[0] & 0x80)) value.insert(value.begin(), 0);
    out.push_back(0x02);
    AppendLength(out, value.size());
    out.insert(out.end(), value.begin(), value.end());
}

struct MadeKey {
    BCRYPT_ALG_HANDLE provider;
    BCRYPT_KEY_HANDLE handle;
    Bytes pkcs1Der;
};

// A CNG key of 1024 bits and its PKCS #1 DER from the full private blob.
MadeKey MakeKey()
{
    MadeKey made = {};
    EXPECT_EQ(BCryptOpenAlgorithmProvider(&made.provider, BCRYPT_RSA_ALGORITHM, nullptr, 0), 0);
    EXPECT_EQ(BCryptGenerateKeyPair(made.provider, &made.handle, 1024, 0), 0);
    EXPECT_EQ(BCryptFinalizeKeyPair(made.handle, 0), 0);
    ULONG size = 0;
    BCryptExportKey(made.handle, nullptr, BCRYPT_RSAFULLPRIVATE_BLOB, nullptr, 0, &size, 0);
    Bytes blob(size);
    EXPECT_EQ(BCryptExportKey(made.handle, nullptr, BCRYPT_RSAFULLPRIVATE_BLOB, blob.data(), size, &size, 0), 0);
    BCRYPT_RSAKEY_BLOB header;
    memcpy(&header, blob.data(), sizeof header);
    const uint8_t* at = blob.data() + sizeof header;
    const uint8_t* e = at;
    const uint8_t* n = e + header.cbPublicExp;
    const uint8_t* p = n + header.cbModulus;
    const uint8_t* q = p + header.cbPrime1;
    const uint8_t* dp = q + header.cbPrime2;
    const uint8_t* dq = dp + header.cbPrime1;
    const uint8_t* qi = dq + header.cbPrime2;
    const uint8_t* d = qi + header.cbPrime1;
    Bytes body;
    const uint8_t zero = 0;
    AppendInteger(body, &zero, 1);
    AppendInteger(body, n, header.cbModulus);
    AppendInteger(body, e, header.cbPublicExp);
    AppendInteger(body, d, header.cbModulus);
    AppendInteger(body, p, header.cbPrime1);
    AppendInteger(body, q, header.cbPrime2);
    AppendInteger(body, dp, header.cbPrime1);
    AppendInteger(body, dq, header.cbPrime2);
    AppendInteger(body, qi, header.cbPrime1);
    made.pkcs1Der.push_back(0x30);
    AppendLength(made.pkcs1Der, body.size());
    made.pkcs1Der.insert(made.pkcs1Der.end(), body.begin(), body.end());
    return made;
}

void FreeKey(MadeKey& made)
{
    if (made.handle) BCryptDestroyKey(made.handle);
    if (made.provider) BCryptCloseAlgorithmProvider(made.provider, 0);
}

std::string Base64Lines(const Bytes& der)
{
    DWORD length = 0;
    CryptBinaryToStringA(der.data(), static_cast<DWORD>(der.size()), CRYPT_STRING_BASE64, nullptr, &length);
    std::string text(length, '\0');
    CryptBinaryToStringA(der.data(), static_cast<DWORD>(der.size()), CRYPT_STRING_BASE64, text.data(), &length);
    text.resize(length);
    return text;
}

Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

}  // namespace

TEST(CredentialSeamWin, Base64DecodesWithAndWithoutThePemHeader)
{
    MadeKey key = MakeKey();
    const std::string base64 = Base64Lines(key.pkcs1Der);
    const std::string pem = "-----BEGIN RSA PRIVATE KEY-----\r\n" + base64 + "-----END RSA PRIVATE KEY-----\r\n";
    for (const std::string& text : {pem, base64}) {
        uint8_t* der = nullptr;
        size_t length = 0;
        ASSERT_TRUE(ReadPemKey(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &der, &length));
        EXPECT_EQ(Bytes(der, der + length), key.pkcs1Der);
        FreeCryptoBytes(der);
    }
    FreeKey(key);
}

TEST(CredentialSeamWin, ProtectionRoundTripsAndRefusesAnAlteredBlock)
{
    const Bytes secret = BytesOf("the key file's bytes");
    uint8_t* sealed = nullptr;
    size_t sealedLength = 0;
    ASSERT_TRUE(ProtectForUser(secret.data(), secret.size(), &sealed, &sealedLength));
    EXPECT_EQ(std::search(sealed, sealed + sealedLength, secret.begin(), secret.end()), sealed + sealedLength)
        << "the bytes never stand in the clear";
    uint8_t* plain = nullptr;
    size_t plainLength = 0;
    ASSERT_TRUE(UnprotectForUser(sealed, sealedLength, &plain, &plainLength));
    EXPECT_EQ(Bytes(plain, plain + plainLength), secret);
    FreeCryptoBytes(plain);
    sealed[sealedLength - 3] ^= 0x10;
    EXPECT_FALSE(UnprotectForUser(sealed, sealedLength, &plain, &plainLength));
    EXPECT_EQ(plain, nullptr);
    FreeCryptoBytes(sealed);
}

// Wine 8's CNG has no RSA-OAEP (BCryptEncrypt answers STATUS_NOT_IMPLEMENTED
// on a key it made itself) and no "KeyLength" property of an RSA key: there
// the decryption fails cleanly and the length reads 0; on Windows the text
// comes back and the length is 1024.
TEST(CredentialSeamWin, OaepDecryptionWorksOnWindowsAndFailsCleanlyUnderWine)
{
    MadeKey key = MakeKey();
    EXPECT_EQ(GetRsaKeyBits(key.handle), UnderWine() ? 0u : 1024u);
    BCRYPT_OAEP_PADDING_INFO padding = {BCRYPT_SHA256_ALGORITHM, nullptr, 0};
    const std::string url = "http://127.0.0.1/e_api_v4r10/request/";
    uint8_t sealed[128] = {};
    ULONG sealedLength = sizeof sealed;
    const NTSTATUS encrypted = BCryptEncrypt(key.handle, reinterpret_cast<PUCHAR>(const_cast<char*>(url.data())),
                                             static_cast<ULONG>(url.size()), &padding, nullptr, 0, sealed, sizeof sealed,
                                             &sealedLength, BCRYPT_PAD_OAEP);
    uint8_t* plain = reinterpret_cast<uint8_t*>(1);
    size_t plainLength = 7;
    if (UnderWine()) {
        EXPECT_EQ(static_cast<uint32_t>(encrypted), 0xC0000002u) << "Wine gained OAEP: assert the round trip";
        EXPECT_FALSE(DecryptRsaOaepSha256(key.handle, sealed, sizeof sealed, &plain, &plainLength));
        EXPECT_EQ(plain, nullptr);
        EXPECT_EQ(plainLength, 0u);
    } else {
        ASSERT_EQ(encrypted, 0);
        ASSERT_TRUE(DecryptRsaOaepSha256(key.handle, sealed, sealedLength, &plain, &plainLength));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(plain), plainLength), url);
        FreeCryptoBytes(plain);
    }
    FreeKey(key);
}

// The probe of the CryptoAPI road: Wine 8 decodes a PKCS #1 key as the
// legacy private-key blob, but its CNG does not import that blob type, so
// the key import does not try that pair. Should a later Wine import it,
// this test says so.
TEST(CredentialSeamWin, WineDecodesTheLegacyBlobButCngDoesNotImportIt)
{
    if (!UnderWine()) GTEST_SKIP() << "a probe of Wine";
    MadeKey key = MakeKey();
    BYTE* legacy = nullptr;
    DWORD legacyLength = 0;
    ASSERT_TRUE(CryptDecodeObjectEx(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, PKCS_RSA_PRIVATE_KEY, key.pkcs1Der.data(),
                                    static_cast<DWORD>(key.pkcs1Der.size()), CRYPT_DECODE_ALLOC_FLAG, nullptr, &legacy,
                                    &legacyLength));
    BCRYPT_KEY_HANDLE imported = nullptr;
    EXPECT_NE(BCryptImportKeyPair(key.provider, nullptr, LEGACY_RSAPRIVATE_BLOB, &imported, legacy, legacyLength, 0), 0);
    LocalFree(legacy);
    FreeKey(key);
}

TEST(CredentialSeamWin, KeyImportSucceedsOnWindowsAndFailsCleanlyUnderWine)
{
    MadeKey key = MakeKey();
    CryptoKeyHandle handle = reinterpret_cast<CryptoKeyHandle>(1);
    const bool imported = ImportRsaPrivateKey(key.pkcs1Der.data(), key.pkcs1Der.size(), &handle);
    if (UnderWine()) {
        EXPECT_FALSE(imported);
        EXPECT_EQ(handle, nullptr);
    } else {
        ASSERT_TRUE(imported);
        EXPECT_EQ(GetRsaKeyBits(handle), 1024u);
    }
    DestroyKeyHandle(handle);
    FreeKey(key);
}

class CredentialStoreWinTest : public CredentialFoldersTest {};

TEST_F(CredentialStoreWinTest, StoreIsWrittenProtectedAndUnprotectsToTheKeyBytes)
{
    MadeKey key = MakeKey();
    ASSERT_TRUE(SaveCredentialStore("AUTH-WINE", key.pkcs1Der.data(), key.pkcs1Der.size()));
    const Bytes file = FileBytes(StorePath());
    BrokerCredentials header;
    const uint8_t* block = nullptr;
    ASSERT_TRUE(ReadCredentialStoreImage(file.data(), static_cast<int64_t>(file.size()), &header, &block));
    EXPECT_EQ(header.version, 1u);
    EXPECT_STREQ(header.authId, "AUTH-WINE");
    EXPECT_EQ(file.size(), 140u + header.keyLength);
    uint8_t* plain = nullptr;
    size_t plainLength = 0;
    ASSERT_TRUE(UnprotectForUser(block, header.keyLength, &plain, &plainLength));
    EXPECT_EQ(Bytes(plain, plain + plainLength), key.pkcs1Der);
    FreeCryptoBytes(plain);

    char authId[kAuthIdBytes] = "x";
    CryptoKeyHandle handle = reinterpret_cast<CryptoKeyHandle>(1);
    const bool loaded = LoadCredentialStore(authId, sizeof authId, &handle);
    if (UnderWine()) {
        EXPECT_FALSE(loaded) << "unprotected, then the import fails";
        EXPECT_EQ(handle, nullptr);
    } else {
        EXPECT_TRUE(loaded);
        EXPECT_STREQ(authId, "AUTH-WINE");
    }
    DestroyKeyHandle(handle);

    Bytes altered = file;
    altered[140 + header.keyLength / 2] ^= 0x01;
    Place("Local", "Velmora22\\tsauth.dat", altered);
    EXPECT_FALSE(LoadCredentialStore(authId, sizeof authId, &handle));
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(FileBytes(StorePath()), altered) << "a refused store is left as it is";
    FreeKey(key);
}

TEST_F(CredentialStoreWinTest, ImportButtonUnderWineSaysTheKeyIsNotRecognisedAndStoresNothing)
{
    if (!UnderWine()) GTEST_SKIP() << "Windows imports the key";
    MadeKey key = MakeKey();
    Place("Data", "tskey\\e_api_authid.txt", "WINE-ID\r\n");
    Place("Data", "tskey\\e_api_private_key.der", key.pkcs1Der);
    ImportBrokerCredentials(nullptr);
    EXPECT_STREQ(g_uiEventLog.lastMessage, kTextKeyUnknown);
    EXPECT_STREQ(g_uiEventLog.lastCaption, kTextAuthCaption);
    EXPECT_EQ(g_uiEventLog.lastStyle, kMsgOk | kMsgIconStop);
    EXPECT_FALSE(PlatformFileExists(StorePath().c_str()));
    EXPECT_FALSE(RefreshBrokerCredentials());
    EXPECT_FALSE(PlatformFileExists(StorePath().c_str()));
    FreeKey(key);
}

TEST_F(CredentialStoreWinTest, FileTimesAndAnOpenFileAreSeenThroughWin32)
{
    const std::string older = Place("Desktop", "e_api_authid.txt", "A");
    const std::string newer = Place("Profile", "Downloads\\e_api_authid.txt", "B");
    SetFileWriteTime(older, kFileTime2026 + kFileTimeSecond);
    SetFileWriteTime(newer, kFileTime2026);
    char path[kCredentialPathBytes];
    uint64_t time = 0;
    ASSERT_TRUE(FindNewestCredentialFile(kAuthIdPatterns, 1, path, sizeof path, &time));
    EXPECT_EQ(std::string(path), older);
    EXPECT_EQ(time, kFileTime2026 + kFileTimeSecond);
    // Held open without sharing by another program: skipped, and explained.
    HANDLE held = CreateFileA(older.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(FindNewestCredentialFile(kAuthIdPatterns, 1, path, sizeof path, &time));
    EXPECT_EQ(std::string(path), newer);
    char text[1024];
    ExplainFileOpenError(older.c_str(), text, sizeof text);
    EXPECT_EQ(std::string(text).find(kTextFileErrorSharing), 0u) << text;
    EXPECT_NE(std::string(text).find("[GetLastError=32, size=1, attr=0x"), std::string::npos) << text;
    CloseHandle(held);
}
