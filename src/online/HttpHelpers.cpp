// The portable rules and messages of the download helpers.
#include "online/HttpHelpers.h"

#include "online/CommLog.h"
#include "online/FailureCause.h"
#include "online/HttpHelpersTexts.h"
#include "online/JapaneseText.h"
#include "online/OnlineLinks.h"
#include "online/RunReport.h"
#include "online/ServiceAddress.h"
#include "platform/Platform.h"
#include "platform/Ui.h"

#include <cstdio>
#include <cstring>

// Makes the decisions around a download without sending any request itself: whether to try again,
// how much to read, how to take a status or URL apart, and what to tell the user. The numeric
// rules work on their arguments alone. The spacing of data-service requests keeps a tick and a
// flag between calls, and the text conversion works inside the shared download buffer, so it must
// run before the next download refills it. The two error reporters read the outcome of the last
// transfer and must therefore be called before another request replaces it.
uint32_t g_settingsDownloadError = 0;
char g_serviceMessageText[kServiceMessageBytes];

namespace {

// WinINet error numbers. They lie far above 599, so one error value can carry either one of these
// or an HTTP status without confusion.
constexpr uint32_t kErrorTimeout = 12002;
constexpr uint32_t kErrorNameNotResolved = 12007;
constexpr uint32_t kErrorCannotConnect = 12029;
// HTTP statuses have three digits, 1xx to 5xx.
constexpr uint32_t kLowestStatus = 100, kHighestStatus = 599;

// One tick value of the user-interface thread, as the helper itself is.
uint32_t s_lastDataService2Tick = 0;
// Kept apart from the tick because 0 is a valid tick count and cannot mean "no request yet".
bool s_dataService2Requested = false;

// "エラー番号 n（...）" with the longest text of the system.
constexpr size_t kErrorTextBytes = 320;

}  // namespace

bool ShouldStopTrying(bool succeeded, uint32_t error, int tryNumber)
{
    // Success is tested first, so an error left from an earlier try does not matter once a try
    // succeeded.
    if (succeeded || error == kErrorNameNotResolved || error == kErrorCannotConnect || error == kNetErrorStopped ||
        error == kNetErrorTooLarge || error == kNetErrorRedirectLoop || error == kNetErrorRedirectElsewhere)
        return true;
    // The server answered with a status other than 200: asking again
    // gets the same answer.
    if (error >= kLowestStatus && error <= kHighestStatus) return true;
    // A first time-out gets one more chance: error 12002 gives false on try 1 and true on try 2.
    if (error == kErrorTimeout && tryNumber >= 2) return true;
    return tryNumber >= kDownloadTries;
}

uint32_t ReadRoom(uint32_t length, uint32_t capacity, uint32_t perRead)
{
    // Testing for 0 first keeps capacity - 1 from wrapping round. With capacity 1024 and length
    // 1000 the room is 23, and at length 1023 it is 0.
    if (capacity == 0 || length >= capacity - 1) return 0;
    const uint32_t room = capacity - 1 - length;
    return perRead && perRead < room ? perRead : room;
}

size_t NextWorkBufferSize(size_t current, size_t limit)
{
    if (current >= limit) return 0;
    // Comparing with half the limit avoids an overflow in the doubling. With a limit of 1000, 400
    // becomes 800, and 800 becomes 1000.
    return current > limit / 2 ? limit : current * 2;
}

bool ParseStatusText(const char* text, uint32_t* status)
{
    if (!text) return false;
    while (*text == ' ') ++text;
    uint32_t value = 0;
    int digits = 0;
    for (; *text >= '0' && *text <= '9'; ++text, ++digits) value = value * 10 + static_cast<uint32_t>(*text - '0');
    while (*text == ' ') ++text;
    // The digit count also rejects long numbers whose value wrapped round, and "099" fails on the
    // range. *status is written only on success.
    if (digits != 3 || *text || value < kLowestStatus || value > kHighestStatus) return false;
    *status = value;
    return true;
}

bool SplitHttpUrl(const char* url, char* host, size_t hostSize, uint16_t* port, char* path, size_t pathSize)
{
    constexpr char kScheme[] = "http://";
    if (!url || strncmp(url, kScheme, sizeof kScheme - 1) != 0) return false;
    const char* start = url + sizeof kScheme - 1;
    // The host runs to the first colon or slash, or to the end of the text.
    const size_t hostLength = strcspn(start, ":/");
    if (hostLength == 0 || hostLength >= hostSize) return false;
    const char* at = start + hostLength;
    uint32_t value = 80;
    if (*at == ':') {
        value = 0;
        const char* digits = ++at;
        // The loop stops once the value passes 65535, so a long row of digits cannot overflow it;
        // the check below then refuses the port.
        for (; *at >= '0' && *at <= '9' && value <= 65535; ++at) value = value * 10 + static_cast<uint32_t>(*at - '0');
        if (at == digits || value == 0 || value > 65535 || (*at && *at != '/')) return false;
    }
    // The last check before the outputs are written: a refused URL leaves host, port and path
    // untouched. A URL with nothing after the host gives an empty path, not "/".
    if (strlen(at) >= pathSize) return false;
    memcpy(host, start, hostLength);
    host[hostLength] = 0;
    *port = static_cast<uint16_t>(value);
    snprintf(path, pathSize, "%s", at);
    return true;
}

void SpaceDataService2Request()
{
    // Unsigned subtraction gives the right distance even when the tick count has wrapped round. If
    // 1500 ms have passed, the sleep is 2500 ms.
    const uint32_t passed = PlatformTickCount() - s_lastDataService2Tick;
    if (s_dataService2Requested && passed < kDataService2SpacingMs) PlatformSleep(kDataService2SpacingMs - passed);
    // Read again after the sleep, so that the next distance counts from this request and not from
    // before the wait.
    s_lastDataService2Tick = PlatformTickCount();
    s_dataService2Requested = true;
}

void ForgetDataService2Request() { s_dataService2Requested = false; }

const uint8_t* ShiftJisTextOfDownload(uint32_t* outLength, bool convert)
{
    DownloadBuffer& buffer = g_downloadBuffer;
    uint32_t length = buffer.length;
    const uint8_t* text = buffer.raw;
    if (convert) {
        if (length > kShiftJisSourceLimit) return nullptr;
        size_t converted = 0;
        switch (ClassifyJapaneseText(buffer.raw, length)) {
        case TextEncoding::Iso2022Jp:
            if (!ConvertJisToShiftJis(buffer.raw, length, buffer.converted, kDownloadBufferBytes, &converted))
                return nullptr;
            text = buffer.converted;
            break;
        case TextEncoding::EucJp:
            // EUC-JP takes two steps, raw to converted and back to raw, so the downloaded bytes
            // are overwritten and text still points at raw. The second step reads its input length
            // before it stores the new one in the same variable.
            if (!ConvertEucToShiftJis(buffer.raw, length, buffer.converted, kDownloadBufferBytes, &converted) ||
                !ConvertJisToShiftJis(buffer.converted, converted, buffer.raw, kDownloadBufferBytes, &converted))
                return nullptr;
            break;
        default: converted = length; break;
        }
        length = static_cast<uint32_t>(converted);
    }
    // Callers need this length after a conversion, because buffer.length keeps the size of the
    // download. It is not set when null is returned.
    if (outLength) *outLength = length;
    return text;
}

void ShowLantryServerError(const char* label, int32_t error)
{
    // During a run the failure is only noted, with 0 for an error that is not positive, and no
    // message box holds the run up.
    if (IsRunReportOpen()) {
        NoteRunFailure(label, error > 0 ? static_cast<uint32_t>(error) : 0);
        return;
    }
    char errorText[kErrorTextBytes] = "";
    if (error > 0) FormatErrorNumber(errorText, sizeof errorText, static_cast<uint32_t>(error));
    // The server asked, with its port, when the failed request noted it.
    char server[kTransferHostBytes + 8];
    // The noted outcome names the server only if it belongs to this very error; otherwise the
    // configured host is shown, without a port.
    const TransferOutcome outcome = LastTransferOutcome();
    if (error > 0 && IsOutcomeOfFailure(outcome, static_cast<uint32_t>(error)))
        FormatTransferAddress(outcome, server, sizeof server);
    else
        snprintf(server, sizeof server, "%s", GetServiceAddress(Service::Lantry).host);
    char message[kServiceMessageBytes];
    snprintf(message, sizeof message, kTextLantryServerError, server, label ? label : "", errorText);
    ShowMessageText(GetMainWindowRef(), message, kProgramTitle, kMsgOk | kMsgIconStop);
}

// The address the request went to, with the port in use (as the failed
// request noted it; else the given host on the service's port, an
// override's port included), and what happened in words.
void ShowDataService2Error(int32_t error, const char* host)
{
    char errorText[kErrorTextBytes];
    FormatFailureCause(static_cast<uint32_t>(error), errorText, sizeof errorText);
    const ServiceAddress address = GetServiceAddress(Service::Pellido2);
    const TransferOutcome outcome = LastTransferOutcome();
    const bool noted = error > 0 && IsOutcomeOfFailure(outcome, static_cast<uint32_t>(error));
    // The host is chosen in the order noted, given, configured. The port falls back on its own, so
    // a noted host with port 0 is shown with the service's port.
    snprintf(g_serviceMessageText, sizeof g_serviceMessageText, kTextDataService2Error,
             noted ? outcome.host : host && host[0] ? host : address.host,
             static_cast<unsigned>(noted && outcome.port ? outcome.port : address.port), errorText);
}

// No message of a data service is left over from before the start for a
// caller to show.
void ClearServicePassText() { g_serviceMessageText[0] = 0; }

bool GetDesktopFolder(char* out, size_t size)
{
    return PlatformGetSpecialFolder(SpecialFolder::Desktop, out, size);
}
