// What every broker request shares: the result codes, the request number
// p_no and the timestamp p_sd_date, the daily call count, the request URL,
// the one HTTP exchange (BrokerClient_win.cpp), the maintenance check of a
// reply and the index-code mapping. The broker's peers are reached only
// through the session's URLs (BrokerFiles.h).
#pragma once

#include "online/BrokerRequest.h"
#include "stockdb/Codes.h"

#include <cstddef>
#include <cstdint>

enum BrokerResultCode : int32_t {
    kBrokerOk = 0,
    kBrokerUnknownError = -1,
    kBrokerLoginFailed = -2,
    kBrokerLogoutFailed = -3,
    kBrokerMasterFailed = -4,
    kBrokerNoPrices = -5,
    kBrokerInvalidParameter = -6,
    kBrokerNetworkError = -7,
    kBrokerJsonError = -8,
    kBrokerFileError = -9,
    kBrokerNotFound = -10,
    kBrokerPhoneAuthentication = -11,
    kBrokerPhoneAuthentication3Minutes = -12,
    kBrokerPriceError = -13,
    kBrokerSessionExpired = -14,
    kBrokerStopped = -15,
    kBrokerClockSkew = -16,
    kBrokerDocumentsUnread = -17,
};

// The agent and time-outs of every request; the URL buffers of a request.
constexpr char kBrokerAgent[] = "TachibanaAPI/1.0";
constexpr uint32_t kBrokerTimeoutMs = 120000;
constexpr size_t kBrokerUrlTextBytes = 1024;
constexpr size_t kBrokerPriceUrlTextBytes = 4096;
constexpr size_t kBrokerTimestampBytes = 32;
// Every 50th call of a day asks for the settings to be saved.
constexpr int32_t kBrokerCallsPerSave = 50;
constexpr uint32_t kBrokerFirstReadBytes = 16384;
// A reply beyond this is no reply of the API (the largest, an issue
// master of every stock, is a few megabytes).
constexpr size_t kBrokerReplyLimit = 16777216;

// --- Request number and call count --------------------------------------------

// The next p_no (the counter in g_brokerSession), one unique number per
// call whatever thread asks.
uint32_t NextRequestNumber();
// Sets the counter to 1 (the login, before its own request).
void ResetRequestNumber();
// Counts one request of today: a new day starts again at 0 first; every
// kBrokerCallsPerSave-th call raises save-due.
void CountBrokerCall();
// The idle step's day roll-over: a counter of another day starts at 0.
void RollBrokerCallDay();
// Takes the save-due flag (atomic exchange with 0).
bool TakeBrokerSaveDue();
// p_sd_date: Japan time (UTC + 9 h) "YYYY.MM.DD-hh:mm:ss.mmm".
void FormatRequestTimestamp(char* buffer, size_t size);

// --- Building a request --------------------------------------------------------

// A new list holding p_no, p_sd_date and sCLMID, ready for the request's
// own keys; null when memory is short.
RequestParams* BeginBrokerRequest(const char* requestName);
// Appends "sJsonOfmt" "5", serialises and frees the list, and writes
// "<base>?<json>" into url: true, or false when anything failed or the
// text does not fit url (never sent cut).
bool FinishBrokerRequest(RequestParams* list, const char* base, char* url, size_t size);

// --- The exchange -------------------------------------------------------------

struct BrokerUrlParts {
    char host[512];
    char path[2048];
    uint16_t port;
    bool secure;
};
// "https://" gives 443 and secure, "http://" 80, no scheme 443 and secure;
// a ":port" after the host replaces the scheme's port. The host runs to the
// first "/", the path is the rest ("/" when there is none). False when the
// host or the path does not fit, or the port is not 1..65535.
bool SplitBrokerUrl(const char* url, BrokerUrlParts* parts);

// GET (no body) or POST (a body, "" sends none of its bytes) of the URL
// over one shared internet handle; the reply text, NUL-terminated, to be
// freed with free(), or null. While the broker is stopped nothing is sent
// or counted, and the last error is 0.
char* SendBrokerRequest(const char* url, const char* body);
// What a reply must be to be used: status 200, as long as its announced
// length (announcedLength < 0: none announced), and one JSON object or
// array that closes at its end (strings and escapes followed, any depth).
// A reply cut on the way, or one that is no JSON at all (an HTML page),
// is a failed request and nothing of it is stored.
enum class BrokerReplyVerdict { Whole, BadStatus, ShortOfLength, NotClosedJson };
BrokerReplyVerdict JudgeBrokerReply(uint32_t status, int64_t announcedLength, const char* body, size_t length);
bool IsClosedJsonText(const char* text, size_t length);
// The error a judged reply gives as the last error (logged and told):
// the program's "unexpected reply" for all but a cut one, which is an
// aborted connection.
uint32_t BrokerReplyError(BrokerReplyVerdict verdict);
// The log's note of a reply not used: the verdict and the byte counts.
void DescribeBrokerReply(BrokerReplyVerdict verdict, uint32_t status, int64_t announcedLength, size_t length,
                         char* out, size_t size);

// Exit, once no request can be under way: closes the internet handle that
// every request shares (the next request would open it again).
void CloseBrokerInternetHandle();

// The WinINet error of the last failed request, else 0.
uint32_t GetLastInternetError();
// The step both bodies share before any traffic: false when stopped (last
// error 0), else the call is counted.
bool AdmitBrokerRequest();
void SetLastInternetError(uint32_t error);

// True (and the client stopped for 1,800 s) when the reply announces
// maintenance or the service hours.
int ClassifyBrokerErrorReply(const char* reply);
// The result of a missing reply: stopped now, else a network error.
int32_t MissingReplyResult();

// --- Codes ----------------------------------------------------------------------

PackedStockCode MapIndexCodeToApiCode(PackedStockCode code);
PackedStockCode MapApiCodeToIndexCode(PackedStockCode code);
// The API's index codes: "101", "151", "178", "179" and "321".."353".
bool IsApiIndexCode(PackedStockCode code);
// A code's characters: four, or three when the low byte is 0.
void BrokerCodeText(PackedStockCode code, char out[5]);
// Yesterday's date of the calendar.
PackedDate PreviousCalendarDay();
PackedDate PreviousCalendarDayOf(PackedDate date);

// The counter lock (tests check that it is made once).
struct LazyLock;
LazyLock& BrokerCounterLock();
