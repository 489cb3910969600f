// The broker session: the login that receives the session URLs enciphered
// with the user's key, the reuse of a stored session, the logout, and the
// messages that tell the user what went wrong in the broker's own terms.
#pragma once

#include "online/BrokerFiles.h"
#include "online/BrokerSessionUrls.h"
#include "stockdb/Codes.h"

#include <cstddef>
#include <cstdint>

constexpr size_t kBrokerAuthIdBytes = 128;
constexpr size_t kBrokerLoginTextBytes = 96;
constexpr char kBrokerLoginRequest[] = "CLMAuthLoginRequest";
constexpr char kBrokerLogoutRequest[] = "CLMAuthLogoutRequest";

// What the login needs of the credential store: the auth ID with the
// user's key (an opaque handle), its release, and the RSA-OAEP (SHA-256)
// deciphering with that key. They are the store's and the crypto seam's
// own; tests may put others in and ResetBrokerCredentialHooks puts the
// store's back.
struct BrokerCredentialHooks {
    bool (*getAuthId)(char* authId, size_t size, void** key);
    void (*releaseKey)(void* key);
    // Deciphers length bytes into out (room for capacity bytes): true and
    // the plain length, or false.
    bool (*decipher)(void* key, const uint8_t* data, size_t length, uint8_t* out, size_t capacity, size_t* plain);
};
extern BrokerCredentialHooks g_brokerCredentialHooks;
void ResetBrokerCredentialHooks();

// The base URL of the broker's API (https, its host, /e_api_v4r10/).
extern char g_brokerBaseUrl[kBrokerUrlBytes];

// --- The login ---------------------------------------------------------------

// Base64 text (leading quotes and blanks skipped) deciphered with key into
// out: true only for a text beginning with "http" (a leading UTF-8 mark
// dropped); otherwise out is empty.
bool DecryptSessionUrl(const char* text, void* key, char* out, size_t size);
// Plain Base64 without header (blanks and line ends skipped): the byte
// count, or -1 for a bad text or a too small out.
int64_t DecodeBase64(const char* text, uint8_t* out, size_t capacity);
// Steps 4 to 9 of the login on its reply: the codes into g_brokerLastReply,
// the URLs deciphered into login (nothing else is touched); a result code.
int32_t EvaluateLoginReply(const char* reply, void* key, BrokerSession* login);
// The login request at base: on 0 the session URLs are replaced.
int32_t BrokerLogin(const char* base, const char* authId, void* key);
int32_t BrokerLogout();
// Credentials, login, then open flag, tb_access.dat and fetch-allowed.
int32_t OpenBrokerSession();
void CloseBrokerSession();
// One market-price request for "1001" under the login banner: 0, -15 or -2.
int32_t ProbeBrokerSession();
// True when a session is usable; otherwise the user has been told why.
bool EnsureBrokerLogin();
// Informs once per announced document-update date.
void ShowDocumentUpdateNotice();
// The error box text of a login result (the codes of g_brokerLastReply).
void FormatBrokerLoginError(int32_t result, char* out, size_t size);
// "YYYYMMDD" with a possible date (year 2000 on): the packed date, else 0.
PackedDate ParseDocumentUpdateDate(const char* text);

// The last notice's date (kept until the settings store holds it).
extern PackedDate g_brokerLastDocumentNotice;

// True when the last login or probe ended because the user pressed 中止
// of its progress window.
bool WasBrokerLoginStopped();
