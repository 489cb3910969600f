// The broker's cryptography behind a few calls: Base64 and PEM decoding,
// the import of an RSA private key, RSA-OAEP decryption with SHA-256, the
// key's length, and the per-user protection of the stored key bytes. The
// Windows body (CryptoSeam_win.cpp) uses crypt32 and CNG; the native body
// (CryptoSeam_posix.cpp) uses OpenSSL. Every buffer handed out is freed
// with FreeCryptoBytes.
#pragma once

#include <cstddef>
#include <cstdint>

// A CNG key (Windows) or an OpenSSL key (native); null when there is none.
using CryptoKeyHandle = void*;

void FreeCryptoBytes(uint8_t* bytes);

// Base64 text (blanks and line breaks allowed) to bytes; with header the
// text is a PEM block "-----BEGIN ...-----" .. "-----END ...-----" and only
// its body is decoded. False when the text is not that.
bool DecodeBase64Text(const uint8_t* text, size_t length, bool withHeader, uint8_t** out, size_t* outLength);

// The DER of an RSA private key (PKCS #1, or PKCS #8 holding one) as the
// blob that ImportRsaKeyBlob takes; false when the DER is not such a key.
bool DecodeRsaKeyDer(const uint8_t* der, size_t length, uint8_t** blob, size_t* blobLength);
// A key from the blob of DecodeRsaKeyDer; the RSA provider is opened once
// per process, whatever thread asks first.
bool ImportRsaKeyBlob(const uint8_t* blob, size_t length, CryptoKeyHandle* key);
// Destroys the key when it is set.
void DestroyKeyHandle(CryptoKeyHandle key);
// The key's length in bits; 0 when it cannot be read.
uint32_t GetRsaKeyBits(CryptoKeyHandle key);
// RSA-OAEP with SHA-256 (the login's session URLs).
bool DecryptRsaOaepSha256(CryptoKeyHandle key, const uint8_t* in, size_t length, uint8_t** out, size_t* outLength);

// The description the stored key's protection carries.
constexpr char kCredentialProtectionName[] = "Velmora22 TS auth";
// Protection for the current user (no extra entropy, no prompt, no flags)
// and its reverse; unprotecting fails for another user or an altered block.
bool ProtectForUser(const uint8_t* in, size_t length, uint8_t** out, size_t* outLength);
bool UnprotectForUser(const uint8_t* in, size_t length, uint8_t** out, size_t* outLength);
