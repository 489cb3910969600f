// The outcome of a thread's last request, and the rules of redirects.
#include "online/TransferEnd.h"

#include "online/CommLog.h"

#include <cstdio>
#include <cstring>

namespace {

// Each waiting thread reads its own requests' outcome only.
thread_local TransferOutcome t_lastOutcome{};

// The 12000 numbers are WinINet's, the 10000 ones Winsock's. Both report the same kinds of
// failure, which the table below brings together under one end.
constexpr uint32_t kInetTimeout = 12002;
constexpr uint32_t kInetNameNotResolved = 12007;
constexpr uint32_t kInetCannotConnect = 12029;
constexpr uint32_t kInetConnectionAborted = 12030;
constexpr uint32_t kInetConnectionReset = 12031;
constexpr uint32_t kInetInvalidServerResponse = 12152;
constexpr uint32_t kSockTimedOut = 10060;
constexpr uint32_t kSockRefused = 10061;
constexpr uint32_t kSockReset = 10054;
constexpr uint32_t kSockAborted = 10053;

struct ErrorEndRow {
    uint32_t error;
    TransferEnd end;
};

// Several numbers may share an end, but each number stands here once; one that is not listed
// becomes Other in TransferEndOfError.
constexpr ErrorEndRow kErrorEnds[] = {
    {0, TransferEnd::Done},
    {kNetErrorUnexpectedReply, TransferEnd::UnexpectedReply},
    {kNetErrorLocalFile, TransferEnd::LocalFile},
    {kNetErrorStopped, TransferEnd::Stopped},
    {kNetErrorTooLarge, TransferEnd::TooLarge},
    {kNetErrorRedirectLoop, TransferEnd::RedirectLoop},
    {kNetErrorRedirectElsewhere, TransferEnd::RedirectElsewhere},
    {kNetErrorCut, TransferEnd::Cut},
    {kInetTimeout, TransferEnd::NoAnswer},
    {kSockTimedOut, TransferEnd::NoAnswer},
    {kInetNameNotResolved, TransferEnd::NameNotFound},
    {kInetCannotConnect, TransferEnd::Refused},
    {kSockRefused, TransferEnd::Refused},
    {kInetConnectionAborted, TransferEnd::Reset},
    {kInetConnectionReset, TransferEnd::Reset},
    {kSockReset, TransferEnd::Reset},
    {kSockAborted, TransferEnd::Reset},
    {kInetInvalidServerResponse, TransferEnd::UnexpectedReply},
};

// Compares without regard to ASCII case. a is a piece of a longer URL with no zero at its end, so
// the length is compared first, which also keeps the loop inside b.
bool SameHost(const char* a, size_t length, const char* b)
{
    if (strlen(b) != length) return false;
    for (size_t i = 0; i < length; ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (x != y) return false;
    }
    return true;
}

// An empty path becomes "/". A path that does not fit is refused rather than cut, as a cut one
// would ask for something else, and the buffer is then left untouched.
bool CopyPath(const char* from, char* path, size_t pathSize)
{
    const char* start = *from ? from : "/";
    if (strlen(start) >= pathSize) return false;
    snprintf(path, pathSize, "%s", start);
    return true;
}

}  // namespace

TransferOutcome LastTransferOutcome() { return t_lastOutcome; }

void NoteTransferOutcome(const TransferOutcome& outcome) { t_lastOutcome = outcome; }

void ForgetTransferOutcome() { t_lastOutcome = TransferOutcome{}; }

TransferEnd TransferEndOfError(uint32_t error)
{
    for (const ErrorEndRow& row : kErrorEnds)
        if (row.error == error) return row.end;
    return TransferEnd::Other;
}

bool IsOutcomeOfFailure(const TransferOutcome& outcome, uint32_t error)
{
    // Without a host there is no address to tell, and without an error no failure to match.
    if (!outcome.host[0] || error == 0 || outcome.end == TransferEnd::None) return false;
    // A whole reply can still be a failure by its status: Done with status 404 matches error 404.
    // Other ends match by kind, so Refused matches both 12029 and 10061.
    if (outcome.end == TransferEnd::Done) return outcome.status == error;
    return outcome.end == TransferEndOfError(error);
}

void FormatTransferAddress(const TransferOutcome& outcome, char* out, size_t size)
{
    if (!out || size == 0) return;
    if (outcome.port)
        snprintf(out, size, "%s:%u", outcome.host, static_cast<unsigned>(outcome.port));
    else
        snprintf(out, size, "%s", outcome.host);
}

// The form of the Location is checked before its address, so a malformed port is Invalid even on
// another host. path is written only when the verdict is Follow.
RedirectVerdict JudgeRedirect(const char* location, const char* host, uint16_t port, char* path, size_t pathSize)
{
    if (!location || !host || !path || pathSize == 0) return RedirectVerdict::Invalid;
    while (*location == ' ') ++location;
    if (*location == 0) return RedirectVerdict::Invalid;
    // A single leading slash is a path on the same address; two slashes name a host and fall
    // through to the scheme test.
    if (location[0] == '/' && location[1] != '/')
        return CopyPath(location, path, pathSize) ? RedirectVerdict::Follow : RedirectVerdict::Invalid;
    constexpr char kScheme[] = "http://";
    // Another scheme (https, ftp), or a network-path reference: another address.
    if (strncmp(location, kScheme, sizeof kScheme - 1) != 0)
        return strchr(location, ':') || location[0] == '/' ? RedirectVerdict::Elsewhere : RedirectVerdict::Invalid;
    const char* start = location + sizeof kScheme - 1;
    const size_t hostLength = strcspn(start, ":/?#");
    if (hostLength == 0) return RedirectVerdict::Invalid;
    const char* at = start + hostLength;
    // A URL without a port means 80, so it is followed only when the request itself went to port
    // 80.
    uint32_t value = 80;
    if (*at == ':') {
        value = 0;
        const char* digits = ++at;
        // Stops as soon as the value passes 65535, so it never exceeds 655359 and a long row of
        // digits cannot overflow it.
        for (; *at >= '0' && *at <= '9' && value <= 65535; ++at) value = value * 10 + static_cast<uint32_t>(*at - '0');
        if (at == digits || value == 0 || value > 65535) return RedirectVerdict::Invalid;
    }
    // Only the end, a path or a query may follow the address: "80x" as a port, or a "#" right
    // after the host, is Invalid.
    if (*at && *at != '/' && *at != '?') return RedirectVerdict::Invalid;
    if (!SameHost(start, hostLength, host) || value != port) return RedirectVerdict::Elsewhere;
    if (*at == '?') {
        // The added slash needs one byte more: "?a=1" becomes "/?a=1", 5 characters and the
        // closing zero, so pathSize must be at least 6.
        if (strlen(at) + 1 >= pathSize) return RedirectVerdict::Invalid;
        snprintf(path, pathSize, "/%s", at);
        return RedirectVerdict::Follow;
    }
    return CopyPath(at, path, pathSize) ? RedirectVerdict::Follow : RedirectVerdict::Invalid;
}
