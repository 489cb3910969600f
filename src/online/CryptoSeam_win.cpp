// The Windows body of the crypto seam: crypt32 for Base64, PEM, DER and the
// data protection, CNG for the key.
#include "online/CryptoSeam.h"

#include "online/CommLog.h"

#include <windows.h>
#include <wincrypt.h>
#include <bcrypt.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
constexpr wchar_t kProtectionName[] = L"Velmora22 TS auth";

// The provider is opened by the first caller and then only read: the login
// runs on the user-interface thread and on the past-price thread.
std::atomic<BCRYPT_ALG_HANDLE> s_rsaProvider{nullptr};
std::mutex s_rsaProviderLock;

// A session URL that does not decipher fails the login with the user's
// key files blamed; the log keeps what the system answered (a system
// without OAEP says STATUS_NOT_IMPLEMENTED here). False, always.
bool LogDecryptFailure(NTSTATUS status)
{
    // NTSTATUS is signed and its errors are negative; the cast keeps the bit pattern, so
    // -1073741822 is passed on as 0xC0000002.
    WriteCommLog("TS", nullptr, 0, "BCryptDecrypt", static_cast<uint32_t>(status), 0, "RSA-OAEP SHA256");
    return false;
}

// Double-checked opening: the first load is the quick way for later callers, and the second one,
// under the lock, catches a thread that opened the provider while this one waited. A failed open
// stores nothing, so the next call tries again.
BCRYPT_ALG_HANDLE RsaProvider()
{
    BCRYPT_ALG_HANDLE provider = s_rsaProvider.load(std::memory_order_acquire);
    if (provider) return provider;
    std::lock_guard<std::mutex> hold(s_rsaProviderLock);
    // Relaxed is enough here, since the lock already orders this load after the store of an
    // earlier holder.
    provider = s_rsaProvider.load(std::memory_order_relaxed);
    if (provider) return provider;
    if (BCryptOpenAlgorithmProvider(&provider, BCRYPT_RSA_ALGORITHM, nullptr, 0) != 0) return nullptr;
    // Release pairs with the acquire load above, so a thread that sees the handle also sees the
    // opened provider behind it.
    s_rsaProvider.store(provider, std::memory_order_release);
    return provider;
}

// FreeCryptoBytes releases with free, so results must live in malloc memory; one byte is allocated
// for an empty input, which keeps a success apart from a failed allocation.
bool CopyOut(const void* bytes, size_t length, uint8_t** out, size_t* outLength)
{
    *out = static_cast<uint8_t*>(malloc(length ? length : 1));
    if (!*out) return false;
    if (length) memcpy(*out, bytes, length);
    *outLength = length;
    return true;
}

// CryptDecodeObjectEx with its own allocation; LocalFree the result.
bool DecodeObject(LPCSTR type, const uint8_t* der, size_t length, BYTE** out, DWORD* outLength)
{
    *out = nullptr;
    *outLength = 0;
    // The Windows call takes a 32-bit length; without the limit the cast would cut a larger
    // size_t.
    if (length > 0x7FFFFFFF) return false;
    return CryptDecodeObjectEx(kEncoding, type, der, static_cast<DWORD>(length), CRYPT_DECODE_ALLOC_FLAG, nullptr,
                               out, outLength) != FALSE;
}

// Takes over a block that Windows allocated: it is freed here whether or not the copy succeeded,
// so callers must not touch local afterwards.
bool LocalToMalloc(BYTE* local, DWORD length, uint8_t** out, size_t* outLength)
{
    const bool copied = CopyOut(local, length, out, outLength);
    LocalFree(local);
    return copied;
}

}  // namespace

void FreeCryptoBytes(uint8_t* bytes) { free(bytes); }

bool DecodeBase64Text(const uint8_t* text, size_t length, bool withHeader, uint8_t** out, size_t* outLength)
{
    *out = nullptr;
    *outLength = 0;
    if (!text || length == 0 || length > 0x7FFFFFFF) return false;
    const DWORD flags = withHeader ? CRYPT_STRING_BASE64HEADER : CRYPT_STRING_BASE64;
    const char* chars = reinterpret_cast<const char*>(text);
    DWORD needed = 0;
    // The first call, without a buffer, only reports the size; the second decodes and sets needed
    // to the bytes written.
    if (!CryptStringToBinaryA(chars, static_cast<DWORD>(length), flags, nullptr, &needed, nullptr, nullptr)) return false;
    uint8_t* bytes = static_cast<uint8_t*>(malloc(needed ? needed : 1));
    if (!bytes) return false;
    if (!CryptStringToBinaryA(chars, static_cast<DWORD>(length), flags, bytes, &needed, nullptr, nullptr)) {
        free(bytes);
        return false;
    }
    *out = bytes;
    *outLength = needed;
    return true;
}

bool DecodeRsaKeyDer(const uint8_t* der, size_t length, uint8_t** blob, size_t* blobLength)
{
    *blob = nullptr;
    *blobLength = 0;
    BYTE* decoded = nullptr;
    DWORD decodedLength = 0;
    // PKCS #1 is tried directly. Failing that, the DER is opened as a PKCS #8 wrapper and the key
    // inside it is decoded the same way.
    if (DecodeObject(CNG_RSA_PRIVATE_KEY_BLOB, der, length, &decoded, &decodedLength))
        return LocalToMalloc(decoded, decodedLength, blob, blobLength);
    BYTE* info = nullptr;
    DWORD infoLength = 0;
    if (!DecodeObject(PKCS_PRIVATE_KEY_INFO, der, length, &info, &infoLength)) return false;
    const auto* keyInfo = reinterpret_cast<const CRYPT_PRIVATE_KEY_INFO*>(info);
    const bool inner = DecodeObject(CNG_RSA_PRIVATE_KEY_BLOB, keyInfo->PrivateKey.pbData, keyInfo->PrivateKey.cbData,
                                    &decoded, &decodedLength);
    // keyInfo and its PrivateKey bytes lie inside info, so the wrapper is freed only after the
    // inner decoding.
    LocalFree(info);
    return inner && LocalToMalloc(decoded, decodedLength, blob, blobLength);
}

bool ImportRsaKeyBlob(const uint8_t* blob, size_t length, CryptoKeyHandle* key)
{
    *key = nullptr;
    // Four bytes are the least that the comparison of the blob's opening mark reads.
    if (!blob || length < 4 || length > 0x7FFFFFFF) return false;
    BCRYPT_ALG_HANDLE provider = RsaProvider();
    if (!provider) return false;
    // The blob states its own kind in its first four bytes: RSA2 marks the shorter private blob.
    // Otherwise the full private form is assumed, and a blob that is neither is left to
    // BCryptImportKeyPair to refuse.
    const wchar_t* type = memcmp(blob, "RSA2", 4) == 0 ? BCRYPT_RSAPRIVATE_BLOB : BCRYPT_RSAFULLPRIVATE_BLOB;
    BCRYPT_KEY_HANDLE handle = nullptr;
    if (BCryptImportKeyPair(provider, nullptr, type, &handle, const_cast<PUCHAR>(blob), static_cast<ULONG>(length), 0) != 0)
        return false;
    *key = handle;
    return true;
}

void DestroyKeyHandle(CryptoKeyHandle key)
{
    if (key) BCryptDestroyKey(static_cast<BCRYPT_KEY_HANDLE>(key));
}

uint32_t GetRsaKeyBits(CryptoKeyHandle key)
{
    DWORD bits = 0;
    ULONG got = 0;
    if (!key || BCryptGetProperty(static_cast<BCRYPT_KEY_HANDLE>(key), BCRYPT_KEY_LENGTH, reinterpret_cast<PUCHAR>(&bits),
                                  sizeof bits, &got, 0) != 0)
        return 0;
    return bits;
}

bool DecryptRsaOaepSha256(CryptoKeyHandle key, const uint8_t* in, size_t length, uint8_t** out, size_t* outLength)
{
    *out = nullptr;
    *outLength = 0;
    if (!key || !in || length == 0 || length > 0x7FFFFFFF) return false;
    // CNG uses this hash for the mask generation as well, which the OpenSSL body has to set by a
    // call of its own.
    BCRYPT_OAEP_PADDING_INFO padding = {BCRYPT_SHA256_ALGORITHM, nullptr, 0};
    auto handle = static_cast<BCRYPT_KEY_HANDLE>(key);
    ULONG needed = 0;
    // Without an output buffer the call reports the size to allocate; the second call then sets
    // needed to the length of the plain text, which may be smaller.
    NTSTATUS status = BCryptDecrypt(handle, const_cast<PUCHAR>(in), static_cast<ULONG>(length), &padding, nullptr, 0,
                                    nullptr, 0, &needed, BCRYPT_PAD_OAEP);
    if (status != 0) return LogDecryptFailure(status);
    uint8_t* bytes = static_cast<uint8_t*>(malloc(needed ? needed : 1));
    if (!bytes) return false;
    status = BCryptDecrypt(handle, const_cast<PUCHAR>(in), static_cast<ULONG>(length), &padding, nullptr, 0, bytes,
                           needed, &needed, BCRYPT_PAD_OAEP);
    if (status != 0) {
        free(bytes);
        return LogDecryptFailure(status);
    }
    *out = bytes;
    *outLength = needed;
    return true;
}

bool ProtectForUser(const uint8_t* in, size_t length, uint8_t** out, size_t* outLength)
{
    *out = nullptr;
    *outLength = 0;
    if (!in || length > 0x7FFFFFFF) return false;
    DATA_BLOB plain = {static_cast<DWORD>(length), const_cast<BYTE*>(in)};
    DATA_BLOB sealed = {};
    if (!CryptProtectData(&plain, kProtectionName, nullptr, nullptr, nullptr, 0, &sealed)) return false;
    return LocalToMalloc(sealed.pbData, sealed.cbData, out, outLength);
}

bool UnprotectForUser(const uint8_t* in, size_t length, uint8_t** out, size_t* outLength)
{
    *out = nullptr;
    *outLength = 0;
    if (!in || length > 0x7FFFFFFF) return false;
    DATA_BLOB sealed = {static_cast<DWORD>(length), const_cast<BYTE*>(in)};
    DATA_BLOB plain = {};
    if (!CryptUnprotectData(&sealed, nullptr, nullptr, nullptr, nullptr, 0, &plain)) return false;
    const bool copied = CopyOut(plain.pbData, plain.cbData, out, outLength);
    // The wipe comes after the copy and before LocalFree, so the plain bytes do not stay behind in
    // the released block. It runs also when the copy failed.
    SecureZeroMemory(plain.pbData, plain.cbData);
    LocalFree(plain.pbData);
    return copied;
}
