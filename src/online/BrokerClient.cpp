/*
 * Prepares requests to the broker, judges the replies and keeps the counters that all threads
 * share. A request starts in BeginBrokerRequest, gets its own keys from the caller and becomes a
 * URL in FinishBrokerRequest, which also frees the list. AdmitBrokerRequest must be asked before
 * anything is sent, as it honours a stop and counts the call. ClassifyBrokerErrorReply can start
 * such a stop from a reply, and this then changes what AdmitBrokerRequest and MissingReplyResult
 * answer. One lock guards the request number and the daily count; the save-due flag and the last
 * error are atomics.
 */
#include "online/BrokerClient.h"

#include "online/BrokerClientTexts.h"
#include "online/BrokerFiles.h"
#include "online/BrokerStopState.h"
#include "online/CommLog.h"
#include "platform/Platform.h"
#include "platform/PlatformHooks.h"
#include "stockdb/PrivateSettings.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr int64_t kJapanOffsetSeconds = 9 * 3600;
constexpr int kSectorIndexCount = 33;
constexpr int kFirstSectorIndex = 1051;
constexpr int kFirstSectorApiCode = 321;
constexpr int kFirstSectorAlias = 251;
constexpr size_t kReplyFieldBytes = 16;
constexpr size_t kReasonBytes = 96;
constexpr uint32_t kHttpStatusOk = 200;

bool IsJsonBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The p_no and call-count lock is made once, race-free, by the first
// request of any thread (not only while real-time polling runs): two
// threads must never send the same p_no, which the broker refuses.
LazyLock s_counterLock;
std::atomic<uint32_t> s_saveDue{0};
std::atomic<uint32_t> s_lastInternetError{0};

PackedStockCode NumberCode(int number)
{
    // The remainder keeps the number to four digits, and shorter ones are padded: 251 becomes
    // "0251".
    char text[8];
    snprintf(text, sizeof text, "%04d", number % 10000);
    return TextToStockCode(text);
}

PackedStockCode ThreeDigitCode(int number)
{
    char text[8];
    snprintf(text, sizeof text, "%03d", number % 1000);
    // The fourth byte 0 marks a code of three characters, so 321 becomes '3', '2', '1', 0.
    return PackCode(text[0], text[1], text[2], 0);
}

// The 33 sector indices: the n-th of "1051".."1083" (or of the aliases
// "0251".."0283") pairs with the n-th of "321".."353".
int SectorIndexPosition(PackedStockCode code)
{
    for (int i = 0; i < kSectorIndexCount; ++i)
        if (code == NumberCode(kFirstSectorIndex + i) || code == NumberCode(kFirstSectorAlias + i)) return i;
    return -1;
}

int SectorApiPosition(PackedStockCode code)
{
    for (int i = 0; i < kSectorIndexCount; ++i)
        if (code == ThreeDigitCode(kFirstSectorApiCode + i)) return i;
    return -1;
}

int32_t ReplyNumber(const char* reply, const char* key)
{
    char text[kReplyFieldBytes];
    ExtractJsonStringField(reply, key, text, sizeof text);
    // strtol gives 0 for text that does not start with a number, so such a field can't be told
    // from a real 0.
    return static_cast<int32_t>(strtol(text, nullptr, 10));
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

LazyLock& BrokerCounterLock() { return s_counterLock; }

// Follows brackets and strings only and does not parse values. In {"a":"}"} the first closing
// brace lies inside a string and is passed over; the last one brings the depth back to 0.
bool IsClosedJsonText(const char* text, size_t length)
{
    if (!text) return false;
    size_t at = 0;
    while (at < length && IsJsonBlank(text[at])) ++at;
    if (at >= length || (text[at] != '{' && text[at] != '[')) return false;
    // Depth only counts: no recursion, so any nesting is safe to walk.
    uint64_t depth = 0;
    bool inString = false;
    // Starts on the opening bracket itself, so depth is at least 1 before a closing one is met and
    // --depth can't wrap below 0.
    for (; at < length; ++at) {
        const char c = text[at];
        if (inString) {
            // Skips the escaped character, so \" does not end the string. At the end of the text
            // this may step past length, which the check after the loop treats as not closed.
            if (c == '\\') ++at;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '{' || c == '[') ++depth;
        else if ((c == '}' || c == ']') && --depth == 0) break;
    }
    if (at >= length) return false;
    // Only blanks may follow the closing bracket: {} with a line break passes, {} followed by a
    // letter or a second object does not.
    for (++at; at < length; ++at)
        if (!IsJsonBlank(text[at])) return false;
    return true;
}

BrokerReplyVerdict JudgeBrokerReply(uint32_t status, int64_t announcedLength, const char* body, size_t length)
{
    // The checks run from the outside in, and the first that fails names the verdict; a reply with
    // a bad status is not looked at further.
    if (status != kHttpStatusOk) return BrokerReplyVerdict::BadStatus;
    // Any difference counts, a longer body too: 100 bytes announced and 60 received give
    // ShortOfLength.
    if (announcedLength >= 0 && static_cast<uint64_t>(announcedLength) != length) return BrokerReplyVerdict::ShortOfLength;
    return IsClosedJsonText(body, length) ? BrokerReplyVerdict::Whole : BrokerReplyVerdict::NotClosedJson;
}

uint32_t BrokerReplyError(BrokerReplyVerdict verdict)
{
    return verdict == BrokerReplyVerdict::ShortOfLength ? kNetErrorCut : kNetErrorUnexpectedReply;
}

void DescribeBrokerReply(BrokerReplyVerdict verdict, uint32_t status, int64_t announcedLength, size_t length,
                         char* out, size_t size)
{
    // Whole would also get the not-JSON text, so this is meant for rejected replies only.
    const char* what = verdict == BrokerReplyVerdict::BadStatus       ? kTextBrokerReplyStatus
                       : verdict == BrokerReplyVerdict::ShortOfLength ? kTextBrokerReplyCut
                                                                      : kTextBrokerReplyNotJson;
    snprintf(out, size, kTextBrokerReplyCounts, what, static_cast<unsigned>(status), static_cast<long long>(length),
             static_cast<long long>(announcedLength));
}

uint32_t NextRequestNumber()
{
    std::lock_guard<std::mutex> hold(EnsureLazyLock(s_counterLock));
    // The value is raised and read under the same lock, so two threads can't get the same number.
    return ++g_brokerSession.requestNumber;
}

void ResetRequestNumber()
{
    std::lock_guard<std::mutex> hold(EnsureLazyLock(s_counterLock));
    // The next NextRequestNumber returns 2, since it raises the counter before returning it.
    g_brokerSession.requestNumber = 1;
}

void CountBrokerCall()
{
    const PackedDate today = GetTodayPacked();
    std::lock_guard<std::mutex> hold(EnsureLazyLock(s_counterLock));
    // The day is compared and the count raised under one lock, so calls from two threads around
    // midnight can't reset it twice for the same day.
    if (g_privateSettings.apiCounterDay != today) {
        g_privateSettings.apiCounterDay = today;
        g_privateSettings.apiCallsToday = 0;
    }
    // Calls 50, 100, 150 and so on raise the flag. The saving itself is left to whoever takes it
    // with TakeBrokerSaveDue.
    if (++g_privateSettings.apiCallsToday % kBrokerCallsPerSave == 0) s_saveDue.exchange(1);
}

// Clears yesterday's count even when no request is made today, as CountBrokerCall resets it only
// at a call.
void RollBrokerCallDay()
{
    const PackedDate today = GetTodayPacked();
    std::lock_guard<std::mutex> hold(EnsureLazyLock(s_counterLock));
    if (g_privateSettings.apiCounterDay == today) return;
    g_privateSettings.apiCounterDay = today;
    g_privateSettings.apiCallsToday = 0;
}

// Each raise is handed to one caller at most; several raises before a take merge into one.
bool TakeBrokerSaveDue() { return s_saveDue.exchange(0) != 0; }

void FormatRequestTimestamp(char* buffer, size_t size)
{
    if (!buffer || size == 0) return;
    const UtcTime utc = PlatformGetUtcTime();
    const int64_t moment = Time64OfCalendar(utc.year, utc.month, utc.day, utc.hour, utc.minute, utc.second);
    // The offset is added to a running count of seconds, so day, month and year carry over: 31
    // December 2024 20:00 UTC gives 2025.01.01-05:00. The computer's own time zone plays no part.
    const UtcTime japan = UtcTimeOf(moment + kJapanOffsetSeconds, utc.millisecond);
    snprintf(buffer, size, "%04d.%02d.%02d-%02d:%02d:%02d.%03d", japan.year, japan.month, japan.day, japan.hour,
             japan.minute, japan.second, japan.millisecond);
}

RequestParams* BeginBrokerRequest(const char* requestName)
{
    char number[16], stamp[kBrokerTimestampBytes];
    // The number is drawn first, so it is used up even when the list can't be built.
    snprintf(number, sizeof number, "%d", static_cast<int>(NextRequestNumber()));
    FormatRequestTimestamp(stamp, sizeof stamp);
    RequestParams* list = CreateRequestParams();
    if (list && AddRequestParam(list, "p_no", number) == 0 && AddRequestParam(list, "p_sd_date", stamp) == 0 &&
        AddRequestParam(list, "sCLMID", requestName) == 0)
        return list;
    FreeRequestParams(list);
    return nullptr;
}

bool FinishBrokerRequest(RequestParams* list, const char* base, char* url, size_t size)
{
    char* json = (list && base && AddRequestParam(list, "sJsonOfmt", "5") == 0) ? SerializeRequestParams(list) : nullptr;
    // The list is freed on success and failure alike, so the caller must not touch it after this
    // call.
    FreeRequestParams(list);
    if (!json) return false;
    const int length = snprintf(url, size, "%s?%s", base, json);
    free(json);
    // snprintf returns the length the whole text would need. With a size of 1024, 1023 characters
    // fit; 1024 leave no room for the NUL and are refused.
    return length > 0 && static_cast<size_t>(length) < size;
}

bool SplitBrokerUrl(const char* url, BrokerUrlParts* parts)
{
    if (!url || !parts) return false;
    *parts = BrokerUrlParts{};
    parts->port = 443;
    parts->secure = true;
    const char* host = url;
    if (strncmp(url, "https://", 8) == 0) {
        host = url + 8;
    } else if (strncmp(url, "http://", 7) == 0) {
        host = url + 7;
        parts->port = 80;
        parts->secure = false;
    }
    const char* slash = strchr(host, '/');
    const size_t hostLength = slash ? static_cast<size_t>(slash - host) : strlen(host);
    const char* path = slash ? slash : "/";
    // Both copies below rely on this check; >= leaves room for the NUL.
    if (hostLength == 0 || hostLength >= sizeof parts->host || strlen(path) >= sizeof parts->path) return false;
    memcpy(parts->host, host, hostLength);
    strcpy(parts->path, path);
    char* colon = strchr(parts->host, ':');
    if (!colon) return true;
    *colon = 0;
    uint32_t port = 0;
    const char* digit = colon + 1;
    if (*digit == 0 || colon == parts->host) return false;
    for (; *digit; ++digit) {
        if (*digit < '0' || *digit > '9') return false;
        port = port * 10 + static_cast<uint32_t>(*digit - '0');
        // Checked after each digit, so a long row of digits ends here before the 32-bit value can
        // overflow.
        if (port > 65535) return false;
    }
    if (port == 0) return false;
    parts->port = static_cast<uint16_t>(port);
    return true;
}

uint32_t GetLastInternetError() { return s_lastInternetError.load(); }
void SetLastInternetError(uint32_t error) { s_lastInternetError.store(error); }

bool AdmitBrokerRequest()
{
    if (IsBrokerStopped()) {
        SetLastInternetError(0);
        return false;
    }
    // Counted before the traffic, so a request that fails later still counts for the day. Clearing
    // the error keeps an earlier failure from being read as this one's.
    CountBrokerCall();
    SetLastInternetError(0);
    return true;
}

int ClassifyBrokerErrorReply(const char* reply)
{
    if (!reply) return 0;
    const int32_t errorNumber = ReplyNumber(reply, "p_errno");
    const int32_t resultCode = ReplyNumber(reply, "sResultCode");
    if (!IsMaintenanceError(errorNumber, resultCode)) return 0;
    char reason[kReasonBytes];
    // The reason comes from p_err, or from sResultText when p_err is missing or empty.
    if (!ExtractJsonStringField(reply, "p_err", reason, sizeof reason) || reason[0] == 0)
        ExtractJsonStringField(reply, "sResultText", reason, sizeof reason);
    StopBrokerForMaintenance(errorNumber, resultCode, reason);
    return 1;
}

int32_t MissingReplyResult() { return IsBrokerStopped() ? kBrokerStopped : kBrokerNetworkError; }

PackedStockCode MapIndexCodeToApiCode(PackedStockCode code)
{
    const int position = SectorIndexPosition(code);
    // Both "1053" and its alias "0253" give "323"; a code that is no sector index comes back
    // unchanged.
    return position < 0 ? code : ThreeDigitCode(kFirstSectorApiCode + position);
}

PackedStockCode MapApiCodeToIndexCode(PackedStockCode code)
{
    const int position = SectorApiPosition(code);
    // "323" gives "1053" and never the alias, so "0253" mapped there and back becomes "1053".
    return position < 0 ? code : NumberCode(kFirstSectorIndex + position);
}

bool IsApiIndexCode(PackedStockCode code)
{
    return code == ThreeDigitCode(101) || code == ThreeDigitCode(151) || code == ThreeDigitCode(178) ||
           code == ThreeDigitCode(179) || SectorApiPosition(code) >= 0;
}

void BrokerCodeText(PackedStockCode code, char out[5])
{
    StockCodeToBuffer(code, out);
    out[4] = 0;
}

PackedDate PreviousCalendarDayOf(PackedDate date)
{
    // Entry 0 is a filler so that the month is the index; February's 29th is added in the return
    // below.
    static constexpr int kDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int year = DateYear(date), month = DateMonth(date), day = DateDay(date);
    if (day > 1) return PackDate(year, month, day - 1);
    // Reached only on the first of a month: 1 January 2025 gives 31 December 2024, and 1 March
    // 2024 gives 29 February.
    if (--month < 1) {
        month = 12;
        --year;
    }
    return PackDate(year, month, month == 2 && IsLeapYear(year) ? 29 : kDays[month]);
}

PackedDate PreviousCalendarDay() { return PreviousCalendarDayOf(GetTodayPacked()); }
