// The native body of the crypto seam, on OpenSSL. The native build is for
// tests and tools only: it has no per-user protection, so its "protection"
// is a wrapper that keeps the store's layout and refuses an altered block
// (a digest over the bytes), not a secret.
#include "online/CryptoSeam.h"

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kBeginMark[] = "-----BEGIN ";
constexpr char kEndMark[] = "-----END ";
constexpr char kWrapMagic[4] = {'V', 'M', 'N', 'P'};
constexpr size_t kDigestBytes = 32;

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

const uint8_t* FindText(const uint8_t* from, const uint8_t* end, const char* text)
{
    const size_t length = strlen(text);
    for (const uint8_t* at = from; at + length <= end; ++at)
        if (memcmp(at, text, length) == 0) return at;
    return nullptr;
}

// Plain Base64 with blanks and line breaks between the characters.
bool DecodePlainBase64(const uint8_t* text, size_t length, uint8_t** out, size_t* outLength)
{
    // A PEM body may be empty (the footer right after the header); the extra byte keeps the
    // allocation above zero, and the test on used then refuses the text.
    uint8_t* compact = static_cast<uint8_t*>(malloc(length + 1));
    if (!compact) return false;
    size_t used = 0;
    for (size_t i = 0; i < length; ++i)
        if (!IsBlank(text[i])) compact[used++] = text[i];
    // Base64 comes in groups of four characters. A count of at least 4 also makes the two reads
    // from the end of compact valid, and the INT_MAX limit covers the cast for EVP_DecodeBlock.
    if (used == 0 || used % 4 != 0 || used > INT_MAX) {
        free(compact);
        return false;
    }
    uint8_t* bytes = static_cast<uint8_t*>(malloc(used / 4 * 3 + 1));
    const int decoded = bytes ? EVP_DecodeBlock(bytes, compact, static_cast<int>(used)) : -1;
    // EVP_DecodeBlock counts the padding as decoded zero bytes, so it is taken off here: "TWE="
    // gives 3 decoded bytes, 1 padding character and a length of 2.
    const size_t padding = (compact[used - 1] == '=') + (compact[used - 2] == '=');
    free(compact);
    if (decoded < 0 || static_cast<size_t>(decoded) < padding) {
        free(bytes);
        return false;
    }
    *out = bytes;
    *outLength = static_cast<size_t>(decoded) - padding;
    return true;
}

bool Sha256(const uint8_t* bytes, size_t length, uint8_t (&digest)[kDigestBytes])
{
    unsigned int size = 0;
    return EVP_Digest(bytes, length, digest, &size, EVP_sha256(), nullptr) == 1 && size == kDigestBytes;
}

// Copies into malloc memory, which FreeCryptoBytes can release. An empty input still gets one
// byte, so null in out means that the allocation failed.
bool CopyOut(const void* bytes, size_t length, uint8_t** out, size_t* outLength)
{
    *out = static_cast<uint8_t*>(malloc(length ? length : 1));
    if (!*out) return false;
    if (length) memcpy(*out, bytes, length);
    *outLength = length;
    return true;
}

// Reads the DER as a plain RSA key first and as PKCS #8 second. The caller owns the returned key;
// null means that neither form gave an RSA key.
EVP_PKEY* ReadRsaKey(const uint8_t* der, size_t length)
{
    if (!der || length == 0 || length > LONG_MAX) return nullptr;
    const unsigned char* at = der;
    EVP_PKEY* key = d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &at, static_cast<long>(length));
    if (!key) {
        // The parser takes the address of at and may move it, so the second try starts again from
        // der.
        at = der;
        PKCS8_PRIV_KEY_INFO* info = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &at, static_cast<long>(length));
        if (info) key = EVP_PKCS82PKEY(info);
        PKCS8_PRIV_KEY_INFO_free(info);
    }
    // PKCS #8 names its own algorithm and may hold, for instance, an elliptic-curve key; such a
    // key is released and refused.
    if (key && EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) {
        EVP_PKEY_free(key);
        key = nullptr;
    }
    return key;
}

}  // namespace

void FreeCryptoBytes(uint8_t* bytes) { free(bytes); }

bool DecodeBase64Text(const uint8_t* text, size_t length, bool withHeader, uint8_t** out, size_t* outLength)
{
    *out = nullptr;
    *outLength = 0;
    if (!text || length == 0) return false;
    if (!withHeader) return DecodePlainBase64(text, length, out, outLength);
    const uint8_t* end = text + length;
    const uint8_t* begin = FindText(text, end, kBeginMark);
    if (!begin) return false;
    // The search starts behind the begin mark, because the mark itself opens with the same five
    // dashes.
    const uint8_t* headerEnd = FindText(begin + strlen(kBeginMark), end, "-----");
    if (!headerEnd) return false;
    const uint8_t* body = headerEnd + 5;
    const uint8_t* footer = FindText(body, end, kEndMark);
    if (!footer) return false;
    return DecodePlainBase64(body, static_cast<size_t>(footer - body), out, outLength);
}

bool DecodeRsaKeyDer(const uint8_t* der, size_t length, uint8_t** blob, size_t* blobLength)
{
    *blob = nullptr;
    *blobLength = 0;
    EVP_PKEY* key = ReadRsaKey(der, length);
    if (!key) return false;
    unsigned char* encoded = nullptr;
    // With encoded null, OpenSSL allocates the buffer itself; it therefore goes back through
    // OPENSSL_clear_free, which also wipes the key bytes.
    const int size = i2d_PrivateKey(key, &encoded);
    EVP_PKEY_free(key);
    if (size <= 0) return false;
    const bool copied = CopyOut(encoded, static_cast<size_t>(size), blob, blobLength);
    OPENSSL_clear_free(encoded, static_cast<size_t>(size));
    return copied;
}

// The blob is again DER on this side, so the reader of DecodeRsaKeyDer serves here too.
bool ImportRsaKeyBlob(const uint8_t* blob, size_t length, CryptoKeyHandle* key)
{
    *key = ReadRsaKey(blob, length);
    return *key != nullptr;
}

void DestroyKeyHandle(CryptoKeyHandle key)
{
    if (key) EVP_PKEY_free(static_cast<EVP_PKEY*>(key));
}

uint32_t GetRsaKeyBits(CryptoKeyHandle key)
{
    if (!key) return 0;
    const int bits = EVP_PKEY_get_bits(static_cast<EVP_PKEY*>(key));
    return bits > 0 ? static_cast<uint32_t>(bits) : 0;
}

bool DecryptRsaOaepSha256(CryptoKeyHandle key, const uint8_t* in, size_t length, uint8_t** out, size_t* outLength)
{
    *out = nullptr;
    *outLength = 0;
    if (!key || !in || length == 0) return false;
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(static_cast<EVP_PKEY*>(key), nullptr);
    size_t needed = 0;
    // Padding and digests can be set only after decrypt_init, so the chain's order matters. The
    // last call, without an output buffer, asks for the largest size: 256 bytes for a 2048-bit
    // key.
    bool ok = context && EVP_PKEY_decrypt_init(context) == 1 &&
              EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_OAEP_PADDING) == 1 &&
              EVP_PKEY_CTX_set_rsa_oaep_md(context, EVP_sha256()) == 1 &&
              EVP_PKEY_CTX_set_rsa_mgf1_md(context, EVP_sha256()) == 1 &&
              EVP_PKEY_decrypt(context, nullptr, &needed, in, length) == 1;
    uint8_t* bytes = ok ? static_cast<uint8_t*>(malloc(needed ? needed : 1)) : nullptr;
    // needed goes in as the buffer's capacity and comes back as the real length, at most 190 for a
    // 2048-bit key (256 - 2 * 32 - 2).
    ok = bytes && EVP_PKEY_decrypt(context, bytes, &needed, in, length) == 1;
    EVP_PKEY_CTX_free(context);
    if (!ok) {
        free(bytes);
        return false;
    }
    *out = bytes;
    *outLength = needed;
    return true;
}

bool ProtectForUser(const uint8_t* in, size_t length, uint8_t** out, size_t* outLength)
{
    *out = nullptr;
    *outLength = 0;
    uint8_t digest[kDigestBytes];
    if (!in || !Sha256(in, length, digest)) return false;
    // Layout: 4 magic bytes, 32 digest bytes, then the data; 10 bytes in become 46 bytes out.
    uint8_t* bytes = static_cast<uint8_t*>(malloc(sizeof kWrapMagic + kDigestBytes + length));
    if (!bytes) return false;
    memcpy(bytes, kWrapMagic, sizeof kWrapMagic);
    memcpy(bytes + sizeof kWrapMagic, digest, kDigestBytes);
    if (length) memcpy(bytes + sizeof kWrapMagic + kDigestBytes, in, length);
    *out = bytes;
    *outLength = sizeof kWrapMagic + kDigestBytes + length;
    return true;
}

bool UnprotectForUser(const uint8_t* in, size_t length, uint8_t** out, size_t* outLength)
{
    *out = nullptr;
    *outLength = 0;
    constexpr size_t kHead = sizeof kWrapMagic + kDigestBytes;
    // Exactly 36 bytes is a valid block of empty data; anything shorter could not hold the magic
    // and the digest that are compared next.
    if (!in || length < kHead || memcmp(in, kWrapMagic, sizeof kWrapMagic) != 0) return false;
    uint8_t digest[kDigestBytes];
    if (!Sha256(in + kHead, length - kHead, digest) || memcmp(digest, in + sizeof kWrapMagic, kDigestBytes) != 0)
        return false;
    return CopyOut(in + kHead, length - kHead, out, outLength);
}
