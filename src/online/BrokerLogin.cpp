/*
 * Logs in to the broker, checks whether a stored session still works, and turns each outcome into
 * a result code and a message box. EnsureBrokerLogin is the way in: it probes a stored session
 * first, and logs in anew when there is none or the broker refuses it. A login fetches the auth ID
 * and key through the credential hooks, sends the request, and deciphers the URLs of the reply
 * into a scratch session that goes live only on success. The reply's codes and text stay in
 * g_brokerLastReply, which the refusal checks and the error box read afterwards.
 */
#include "online/BrokerLogin.h"

#include "online/BrokerClient.h"
#include "online/BrokerCredentials.h"
#include "online/BrokerLoginTexts.h"
#include "online/BrokerPrices.h"
#include "online/BrokerRequest.h"
#include "online/BrokerStop.h"
#include "online/BrokerStopState.h"
#include "online/CommLog.h"
#include "online/TransferEnd.h"
#include "platform/Platform.h"
#include "platform/ProgressWindow.h"
#include "platform/Ui.h"
#include "stockdb/PrivateSettings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// Declared ahead of its body because the hook table below takes its address in its initialiser.
bool StoreDecipher(void* key, const uint8_t* data, size_t length, uint8_t* out, size_t capacity, size_t* plain);
}  // namespace

BrokerCredentialHooks g_brokerCredentialHooks = {GetBrokerAuthId, ReleaseBrokerKey, StoreDecipher};
PackedDate g_brokerLastDocumentNotice = 0;
// The broker's host is configured where the program is set up for an
// account; a name that never resolves keeps an unset program off the net.
char g_brokerBaseUrl[kBrokerUrlBytes] = "https://broker-api.invalid/e_api_v4r10/";

namespace {

constexpr size_t kCipherBytes = 1024;
constexpr size_t kTaxClassChars = 15;
// One less than the 96 bytes of BrokerLastReply::errorText, which leaves room for the NUL.
constexpr size_t kReplyTextChars = 95;
// A base of at most 255 characters plus "auth/" and the NUL takes 261 bytes, so the 8 extra bytes
// keep the login address from being cut.
constexpr int kAuthUrlBytes = kBrokerUrlBytes + 8;
constexpr int32_t kPhoneCodes[] = {10031, 10087, 10088};
constexpr int32_t kPhoneWithin3Minutes = 10089;
constexpr char kJsonFormat[] = "5";
constexpr char kBrokerLogLabel[] = "TS";
constexpr char kProbeRequestName[] = "CLMMfdsGetMarketPrice";

// RSA-OAEP with SHA-256 through the crypto seam, into the caller's room.
bool StoreDecipher(void* key, const uint8_t* data, size_t length, uint8_t* out, size_t capacity, size_t* plain)
{
    uint8_t* bytes = nullptr;
    size_t count = 0;
    if (!DecryptRsaOaepSha256(key, data, length, &bytes, &count)) return false;
    const bool fits = count <= capacity;
    // The length is reported even when the text does not fit, but nothing is copied then. The
    // seam's buffer is freed on both outcomes.
    if (fits) memcpy(out, bytes, count);
    *plain = count;
    FreeCryptoBytes(bytes);
    return fits;
}

int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

// A missing key and a value without leading digits both read as 0, the same as success.
// EvaluateLoginReply therefore checks first that at least one of the two code fields is present.
int32_t ReplyInteger(const RequestParams* reply, const char* key)
{
    const char* text = FindRequestParam(reply, key);
    return text ? static_cast<int32_t>(strtol(text, nullptr, 10)) : 0;
}

const char* NonEmpty(const RequestParams* reply, const char* key)
{
    const char* text = FindRequestParam(reply, key);
    return text && text[0] ? text : nullptr;
}

// Keeps the smaller of limit and size - 1 bytes and always terminates; size must not be 0. A
// 20-byte tax class with limit 15 and an 80-byte field ends up as 15 bytes and a NUL.
void CopyCut(char* out, size_t size, const char* text, size_t limit)
{
    size_t length = strlen(text);
    if (length > limit) length = limit;
    if (length >= size) length = size - 1;
    memcpy(out, text, length);
    out[length] = 0;
}

// The first 95 characters of the raw reply, control characters as blanks:
// what the error box shows of a reply that could not be read.
void KeepReplyStart(const char* reply)
{
    char* text = g_brokerLastReply.errorText;
    size_t i = 0;
    for (; reply[i] && i < kReplyTextChars; ++i) {
        const unsigned char c = static_cast<unsigned char>(reply[i]);
        text[i] = c < 0x20 ? ' ' : static_cast<char>(c);
    }
    text[i] = 0;
}

// Absent or empty text leaves the field as it is, which is the live session's URL that BrokerLogin
// put there. Text that is present but does not decipher empties the field, and the login still
// goes on.
void DecipherOptional(const RequestParams* reply, const char* key, void* handle, char* field)
{
    const char* text = NonEmpty(reply, key);
    if (text) DecryptSessionUrl(text, handle, field, kBrokerUrlBytes);
}

int32_t EvaluateGrantedLogin(const RequestParams* reply, void* key, BrokerSession* login)
{
    // The request URL is the one address a login cannot do without, so its failure ends the
    // evaluation before any other field is touched.
    if (!DecryptSessionUrl(NonEmpty(reply, "sUrlRequest"), key, login->requestUrl, kBrokerUrlBytes))
        return kBrokerLoginFailed;
    DecipherOptional(reply, "sUrlMaster", key, login->masterUrl);
    DecipherOptional(reply, "sUrlPrice", key, login->priceUrl);
    DecipherOptional(reply, "sUrlEvent", key, login->eventUrl);
    const char* tax = FindRequestParam(reply, "sZyoutoekiKazeiC");
    if (tax) CopyCut(login->taxClass, sizeof login->taxClass, tax, kTaxClassChars);
    snprintf(login->jsonFormat, sizeof login->jsonFormat, "%s", kJsonFormat);
    const char* update = FindRequestParam(reply, "sUpdateInformWebDocument");
    g_brokerLastReply.documentUpdate = update ? ParseDocumentUpdateDate(update) : 0;
    const LocalTime now = PlatformGetLocalTime();
    // The remainders bound each number to its 4, 2 and 2 digits, so the date is eight characters:
    // 5 March 2025 gives "20250305".
    snprintf(login->businessDate, sizeof login->businessDate, "%04d%02d%02d", now.year % 10000, now.month % 100,
             now.day % 100);
    return kBrokerOk;
}

// Reads the codes and text that EvaluateLoginReply has just stored, so it must run after them. The
// order matters: the unread-documents flag wins over any code, then the phone codes, then words
// found in the text. The texts about hours and maintenance count only with result code 0, and
// finding one also records a stop.
int32_t EvaluateRefusedLogin(const RequestParams* reply)
{
    const BrokerLastReply& last = g_brokerLastReply;
    const char* unread = FindRequestParam(reply, "sKinsyouhouMidokuFlg");
    if (unread && strcmp(unread, "1") == 0) return kBrokerDocumentsUnread;
    for (const int32_t code : kPhoneCodes)
        if (last.resultCode == code) return kBrokerPhoneAuthentication;
    if (last.resultCode == kPhoneWithin3Minutes) return kBrokerPhoneAuthentication3Minutes;
    if (strstr(last.errorText, "time limit") || strstr(last.errorText, "sd_date")) return kBrokerClockSkew;
    if (last.resultCode == 0 && (strstr(last.errorText, kTextOutOfHours) || strstr(last.errorText, kTextMaintenance) ||
                                 strstr(last.errorText, kTextServiceStopped))) {
        StopBrokerForMaintenance(last.errorNumber, 0, last.errorText);
        return kBrokerStopped;
    }
    return kBrokerLoginFailed;
}

// A request that got no usable reply: what happened to it, told as such.
// Only a server that could not be reached is a question of the
// connection; one that answered cut, overfull or unreadable replies is not.
const char* NetworkErrorMessage(uint32_t internetError)
{
    switch (TransferEndOfError(internetError)) {
    case TransferEnd::NoAnswer: return kTextBrokerNoAnswer;
    case TransferEnd::Reset:
    case TransferEnd::Cut: return kTextBrokerReplyCutOff;
    case TransferEnd::TooLarge: return kTextBrokerReplyTooLarge;
    case TransferEnd::UnexpectedReply: return kTextReplyUnreadable;
    default: return kTextNoConnection;
    }
}

const char* LoginErrorMessage(int32_t result)
{
    // The transfer error is read at this moment, so no other request may run between the failed
    // one and the message.
    if (result == kBrokerNetworkError) return NetworkErrorMessage(GetLastInternetError());
    switch (result) {
    case kBrokerDocumentsUnread: return kTextDocumentsUnread;
    case kBrokerClockSkew: return kTextClockSkew;
    case kBrokerJsonError:
    case kBrokerNoPrices: return kTextReplyUnreadable;
    case kBrokerNetworkError: return kTextNoConnection;
    case kBrokerLoginFailed: return kTextAuthFailed;
    default: return kTextLoginFailed;
    }
}

void SetLinkUsable()
{
    g_brokerLinkState.linkFailed = 0;
    ShowDocumentUpdateNotice();
}

// The flag is set before the stop is handled, so code reached from there already sees it as
// reported.
void ReportStop()
{
    g_brokerLinkState.stopReported = 1;
    HandleBrokerStop();
}

// Steps 5 to 7: the phone authentication's retries, the stop, the box.
bool AnswerLoginFailure(int32_t result)
{
    // Each OK sends a complete new login and judges its new result. The loop goes on while the
    // answer is one of the two phone results; Cancel leaves without a further message. Any other
    // failure drops out to the stop or the error box below.
    while (result == kBrokerPhoneAuthentication || result == kBrokerPhoneAuthentication3Minutes) {
        char text[kBrokerMessageBytes];
        snprintf(text, sizeof text, result == kBrokerPhoneAuthentication ? kTextPhoneAuthPending : kTextPhoneAuth3Minutes,
                 static_cast<long>(result));
        if (ShowMessageText(GetMainWindowRef(), text, kProgramTitle, kMsgOkCancel | kMsgIconExclamation) ==
            kAnswerCancel)
            return false;
        result = OpenBrokerSession();
        if (result == kBrokerOk) {
            SetLinkUsable();
            return true;
        }
    }
    if (result == kBrokerStopped) {
        ReportStop();
        return false;
    }
    char text[kBrokerMessageBytes];
    FormatBrokerLoginError(result, text, sizeof text);
    ShowMessageText(GetMainWindowRef(), text, kProgramTitle, kMsgOk | kMsgIconStop);
    return false;
}

// A probe that got no usable reply keeps the stored session (a new login
// may not be possible where the old one still works): logged and told,
// and the link stays off for this run only.
bool AnswerFailedProbe(int32_t result)
{
    char extra[160];
    snprintf(extra, sizeof extra, kTextProbeFailedExtra, static_cast<long>(result));
    // Logged before the test for a user stop, so a cancelled probe also leaves its entry.
    // brokerFetchAllowed stays set, and the next EnsureBrokerLogin probes the same session again.
    WriteCommLog(kBrokerLogLabel, nullptr, 0, kProbeRequestName, GetLastInternetError(), 0, extra);
    // The user who stopped the probe is told nothing more.
    if (WasBrokerLoginStopped()) return false;
    char text[kBrokerMessageBytes];
    FormatBrokerLoginError(result, text, sizeof text);
    ShowMessageText(GetMainWindowRef(), text, kProgramTitle, kMsgOk | kMsgIconStop);
    return false;
}

}  // namespace

void ResetBrokerCredentialHooks() { g_brokerCredentialHooks = {GetBrokerAuthId, ReleaseBrokerKey, StoreDecipher}; }

// Collects six bits per character and writes a byte whenever eight are held; returns the byte
// count, or -1 for bad text or too little room. For "QUI=" the values 16 and 20 give byte 65 with
// 4 bits left, then 8 gives byte 66 with 2 left, which one '=' matches (2 / 2 = 1). Blanks are
// skipped anywhere, padding may be left out altogether, and no character of data may follow a '='.
// Empty text gives 0.
int64_t DecodeBase64(const char* text, uint8_t* out, size_t capacity)
{
    if (!text || !out) return -1;
    uint32_t bits = 0;
    int held = 0, padding = 0;
    size_t length = 0;
    for (const char* p = text; *p; ++p) {
        if (IsBlank(*p)) continue;
        if (*p == '=') {
            ++padding;
            continue;
        }
        const int value = Base64Value(*p);
        if (value < 0 || padding) return -1;
        bits = (bits << 6) | static_cast<uint32_t>(value);
        held += 6;
        if (held >= 8) {
            held -= 8;
            if (length >= capacity) return -1;
            // The cast keeps the low eight bits. Bits already written stay above them and shift
            // out of the 32-bit word without effect.
            out[length++] = static_cast<uint8_t>(bits >> held);
        }
    }
    // Six bits left over, or padding that does not close a group of four.
    if (held >= 6 || padding > 2 || (padding && (held / 2) != padding)) return -1;
    return static_cast<int64_t>(length);
}

// Decodes the Base64 text, deciphers it into out and accepts the result only when it starts with
// "http". On every false return with a usable buffer out is an empty string, so callers can take
// an empty field as no URL. Passing null text is allowed and fails, which EvaluateGrantedLogin
// relies on.
bool DecryptSessionUrl(const char* text, void* key, char* out, size_t size)
{
    if (!out || size == 0) return false;
    out[0] = 0;
    if (!text || !g_brokerCredentialHooks.decipher) return false;
    while (*text == '"' || IsBlank(*text)) ++text;
    uint8_t* cipher = static_cast<uint8_t*>(malloc(kCipherBytes));
    if (!cipher) return false;
    const int64_t length = DecodeBase64(text, cipher, kCipherBytes);
    size_t plain = 0;
    const bool deciphered = length > 0 &&
                            g_brokerCredentialHooks.decipher(key, cipher, static_cast<size_t>(length),
                                                             reinterpret_cast<uint8_t*>(out), size - 1, &plain) &&
                            plain < size;
    free(cipher);
    if (!deciphered) {
        // The hook writes straight into out and may have left bytes there before it failed.
        out[0] = 0;
        return false;
    }
    // Terminated before the byte order mark is removed, because the move takes the NUL along: with
    // plain 10, it shifts 7 characters and the NUL, 8 bytes or plain - 2.
    out[plain] = 0;
    if (plain >= 3 && memcmp(out, "\xEF\xBB\xBF", 3) == 0) memmove(out, out + 3, plain - 2);
    if (strncmp(out, "http", 4) == 0) return true;
    out[0] = 0;
    return false;
}

// Turns "20250305" into the packed 5 March 2025, and anything unusable into 0, which means no
// date. The digit test comes first because sscanf alone would accept blanks and signs inside the
// fields.
PackedDate ParseDocumentUpdateDate(const char* text)
{
    if (!text || strlen(text) != 8) return 0;
    for (int i = 0; i < 8; ++i)
        if (text[i] < '0' || text[i] > '9') return 0;
    int year = 0, month = 0, day = 0;
    if (sscanf(text, "%4d%2d%2d", &year, &month, &day) != 3) return 0;
    if (year < 2000 || month < 1 || month > 12 || day < 1 || day > 31) return 0;
    return PackDate(year, month, day);
}

// Stores the reply's codes and text in g_brokerLastReply and picks the result; login is filled
// only for a granted login. The caller keeps ownership of reply. A reply holding "404 Not Found"
// is answered before any text is kept.
int32_t EvaluateLoginReply(const char* reply, void* key, BrokerSession* login)
{
    if (!reply || !login) return kBrokerUnknownError;
    if (strstr(reply, "404 Not Found")) return kBrokerNotFound;
    // Done before parsing, so that a reply that fails to parse still has text for the error box.
    // Once parsed, the broker's own text replaces it.
    KeepReplyStart(reply);
    RequestParams* parsed = ParseFlatJsonReply(reply);
    if (!parsed) return kBrokerJsonError;
    if (!FindRequestParam(parsed, "sResultCode") && !FindRequestParam(parsed, "p_errno")) {
        FreeRequestParams(parsed);
        return kBrokerJsonError;
    }
    BrokerLastReply& last = g_brokerLastReply;
    last.resultCode = ReplyInteger(parsed, "sResultCode");
    last.errorNumber = ReplyInteger(parsed, "p_errno");
    const char* text = NonEmpty(parsed, "sResultText");
    if (!text) text = FindRequestParam(parsed, "p_err");
    CopyCut(last.errorText, sizeof last.errorText, text ? text : "", kReplyTextChars);
    int32_t result;
    // Maintenance is tested before success and refusal, so its codes always end as a stop. A grant
    // needs both codes at 0 and a non-empty sUrlRequest; codes of 0 without that URL are treated
    // as a refusal, where the unread-documents flag may explain them.
    if (IsMaintenanceError(last.errorNumber, last.resultCode)) {
        StopBrokerForMaintenance(last.errorNumber, last.resultCode, last.errorText);
        result = kBrokerStopped;
    } else if (last.errorNumber == 0 && last.resultCode == 0 && NonEmpty(parsed, "sUrlRequest")) {
        result = EvaluateGrantedLogin(parsed, key, login);
    } else {
        result = EvaluateRefusedLogin(parsed);
    }
    FreeRequestParams(parsed);
    return result;
}

// Sends one login and, when it is granted, replaces the live session's addresses. It neither marks
// the session open nor saves it; OpenBrokerSession does both. The key is borrowed and must stay
// valid until the reply is evaluated.
int32_t BrokerLogin(const char* base, const char* authId, void* key)
{
    // Cleared first, so a login that gets no reply cannot be reported with the codes of an earlier
    // one.
    g_brokerLastReply = BrokerLastReply{};
    if (!base || !authId) return kBrokerUnknownError;
    ResetRequestNumber();
    char authBase[kAuthUrlBytes];
    snprintf(authBase, sizeof authBase, "%sauth/", base);
    RequestParams* params = BeginBrokerRequest(kBrokerLoginRequest);
    if (!params || AddRequestParam(params, "sAuthId", authId) != 0) {
        FreeRequestParams(params);
        return kBrokerUnknownError;
    }
    char url[kBrokerUrlTextBytes];
    if (!FinishBrokerRequest(params, authBase, url, sizeof url)) return kBrokerUnknownError;
    char* reply = SendBrokerRequest(url, "");
    if (!reply) return MissingReplyResult();
    // The URLs are deciphered into scratch and replace the live ones only
    // when all of the login succeeded.
    BrokerSession login = {};
    // The scratch starts with the live values of whatever a reply may omit, so a reply without
    // sUrlPrice keeps the present price URL. The request URL is not copied, as a granted login
    // must bring its own.
    CopyBrokerSessionUrl(BrokerUrl::Master, login.masterUrl, sizeof login.masterUrl);
    CopyBrokerSessionUrl(BrokerUrl::Price, login.priceUrl, sizeof login.priceUrl);
    CopyBrokerSessionUrl(BrokerUrl::Event, login.eventUrl, sizeof login.eventUrl);
    CopyBrokerSessionTaxClass(&login);
    const int32_t result = EvaluateLoginReply(reply, key, &login);
    free(reply);
    if (result == kBrokerOk) ReplaceBrokerSessionUrls(login);
    return result;
}

// Ends the session at its present request URL and reports how the broker answered. The logged-in
// flag is left to the callers, which treat a failed logout differently: CloseBrokerSession keeps
// the flag, EnsureBrokerLogin clears it anyway.
int32_t BrokerLogout()
{
    RequestParams* params = BeginBrokerRequest(kBrokerLogoutRequest);
    char base[kBrokerUrlBytes], url[kBrokerUrlTextBytes];
    CopyBrokerSessionUrl(BrokerUrl::Request, base, sizeof base);
    if (!FinishBrokerRequest(params, base, url, sizeof url)) return kBrokerUnknownError;
    char* reply = SendBrokerRequest(url, nullptr);
    if (!reply) return kBrokerNetworkError;
    RequestParams* parsed = ParseFlatJsonReply(reply);
    free(reply);
    const char* code = parsed ? FindRequestParam(parsed, "sResultCode") : nullptr;
    if (!code) {
        FreeRequestParams(parsed);
        return kBrokerJsonError;
    }
    g_brokerLastReply.resultCode = static_cast<int32_t>(strtol(code, nullptr, 10));
    FreeRequestParams(parsed);
    return g_brokerLastReply.resultCode == 0 ? kBrokerOk : kBrokerLogoutFailed;
}

int32_t OpenBrokerSession()
{
    if (!g_brokerCredentialHooks.getAuthId) ResetBrokerCredentialHooks();
    char authId[kBrokerAuthIdBytes];
    void* key = nullptr;
    // Without credentials no request is sent, and the result is the same as for a refused login.
    if (!g_brokerCredentialHooks.getAuthId(authId, sizeof authId, &key)) return kBrokerLoginFailed;
    const int32_t result = BrokerLogin(g_brokerBaseUrl, authId, key);
    // Released before the result is looked at, so the key is given back on success and on failure
    // alike.
    g_brokerCredentialHooks.releaseKey(key);
    if (result != kBrokerOk) return result;
    // Must come before the save: the file holds this byte, and SaveBrokerAccessFile declines to
    // replace an unreadable file while it is 0. The save's own result is ignored, so a failed
    // write does not undo the login.
    g_brokerSession.open = 1;
    SaveBrokerAccessFile();
    g_privateSettings.brokerFetchAllowed = 1;
    return kBrokerOk;
}

void CloseBrokerSession()
{
    if (!g_privateSettings.brokerFetchAllowed) return;
    // After a failed logout the flag stays set, so the next EnsureBrokerLogin probes the session
    // instead of opening a new one at once.
    if (BrokerLogout() == kBrokerOk) g_privateSettings.brokerFetchAllowed = 0;
}

// Asks for one price to learn whether the stored session still works; the price itself is dropped.
// kBrokerLoginFailed is the answer that makes EnsureBrokerLogin log in again, so a price error is
// turned into it and other failures keep their own code.
int32_t ProbeBrokerSession()
{
    // The probe waits for the broker up to its deadline: the progress
    // window says what runs and its 中止 ends the wait. Inside an
    // operation's own window the probe shows its text there.
    const bool ownWindow = !IsProgressWindowOpen();
    if (ownWindow) OpenProgressWindow(nullptr, true, 0, 1);
    SetProgressText(kTextLoginInProgress);
    // The reference index "1001" under its API code "101".
    BrokerQuoteEntry entry = {};
    const PackedStockCode apiCode = PackCode('1', '0', '1', 0);
    const int32_t result = FetchMarketPrices(&apiCode, 1, &entry, 1);
    // Closed only when opened here, since a surrounding operation still needs its window.
    if (ownWindow) CloseProgressWindow();
    if (result == kBrokerOk || result == kBrokerStopped) return result;
    // A reply of the broker's own that refuses the request ends the
    // session; a reply that did not arrive whole, or no reply, says nothing
    // about it and is a failed request.
    return result == kBrokerPriceError ? kBrokerLoginFailed : result;
}

// AnswerFailedProbe asks this after the probe's own window has closed, so the cancelled state has
// to be readable then. Both conditions must hold: the transfer ended as stopped, and the user
// cancelled.
bool WasBrokerLoginStopped() { return GetLastInternetError() == kNetErrorStopped && IsProgressCancelled(); }

bool EnsureBrokerLogin()
{
    // The link counts as failed from the outset, and SetLinkUsable is what clears it, so each
    // early return below leaves it off without further work.
    g_brokerLinkState.linkFailed = 1;
    g_brokerLinkState.stopReported = 0;
    // A stop already in force is told before any request goes out.
    if (IsBrokerStopped()) {
        ReportStop();
        return false;
    }
    if (g_privateSettings.brokerFetchAllowed) {
        const int32_t probe = ProbeBrokerSession();
        if (probe == kBrokerOk) {
            SetLinkUsable();
            return true;
        }
        if (probe == kBrokerStopped) {
            ReportStop();
            return false;
        }
        if (probe != kBrokerLoginFailed) return AnswerFailedProbe(probe);
        // The old session is signed off while its request URL is still the live one. The outcome
        // does not matter: the flag is cleared either way and a new login follows.
        BrokerLogout();
        g_privateSettings.brokerFetchAllowed = 0;
    }
    const int32_t result = OpenBrokerSession();
    if (result == kBrokerOk) {
        SetLinkUsable();
        return true;
    }
    return AnswerLoginFailure(result);
}

// Builds the error box text from the result, the last transfer error and g_brokerLastReply. The
// system's error number is added for a network error alone. The long form is used as soon as the
// broker gave a code or any text.
void FormatBrokerLoginError(int32_t result, char* out, size_t size)
{
    if (!out || size == 0) return;
    char system[kBrokerMessageBytes] = "";
    const uint32_t internetError = GetLastInternetError();
    if (result == kBrokerNetworkError && internetError != 0) FormatErrorNumber(system, sizeof system, internetError);
    const BrokerLastReply& last = g_brokerLastReply;
    // The result code comes first and p_errno fills in for it: codes 0 and 8 show 8, codes 10031
    // and 8 show 10031.
    const int32_t brokerCode = last.resultCode != 0 ? last.resultCode : last.errorNumber;
    const char* message = LoginErrorMessage(result);
    if (brokerCode == 0 && last.errorText[0] == 0)
        snprintf(out, size, kTextLoginErrorShort, message, static_cast<long>(result), system);
    else
        snprintf(out, size, kTextLoginErrorLong, message, static_cast<long>(result), static_cast<long>(brokerCode),
                 last.errorText, system);
}

// Tells of a document update once per date. A granted login sets the date and the start of the
// next login clears it, so after a mere probe it is either 0 or one already handled here.
void ShowDocumentUpdateNotice()
{
    const PackedDate date = g_brokerLastReply.documentUpdate;
    if (date == 0 || date == g_brokerLastDocumentNotice) return;
    // Noted and saved before the box opens, and before past dates are dropped, so a past date is
    // also dealt with once. A date equal to today is still shown.
    g_brokerLastDocumentNotice = date;
    SavePrivateSettings();
    if (date < GetTodayPacked()) return;
    char text[kBrokerMessageBytes];
    snprintf(text, sizeof text, kTextDocumentUpdate, DateYear(date), DateMonth(date), DateDay(date), DateMonth(date),
             DateDay(date));
    ShowMessageText(GetMainWindowRef(), text, kProgramTitle, kMsgOk | kMsgIconInformation);
}
