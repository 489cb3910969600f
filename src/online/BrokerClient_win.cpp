// The one HTTP exchange of the broker client over WinINet: one internet
// handle shared by every thread, one connection and request per call.
#include "online/BrokerClient.h"
#include "online/RealtimeFeed.h"

#include "online/CommLog.h"
#include "online/OnlineLinks.h"
#include "platform/Cp932_win.h"

#include <windows.h>
#include <wininet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

constexpr char kLogTag[] = "TS";
constexpr wchar_t kFormHeader[] = L"Content-Type: application/x-www-form-urlencoded\r\n";

// Made once by the first request of any thread, closed at exit.
LazyLock s_handleLock;
HINTERNET s_internet = nullptr;

HINTERNET SharedInternetHandle(const BrokerUrlParts& parts)
{
    std::lock_guard<std::mutex> hold(EnsureLazyLock(s_handleLock));
    if (s_internet) return s_internet;
    s_internet = InternetOpenW(WideFromCp932(kBrokerAgent).c_str(), INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    if (!s_internet) {
        SetLastInternetError(LogLastNetError(kLogTag, parts.host, parts.port, "InternetOpen", 0));
        return nullptr;
    }
    DWORD timeout = kBrokerTimeoutMs;
    InternetSetOptionW(s_internet, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof timeout);
    InternetSetOptionW(s_internet, INTERNET_OPTION_SEND_TIMEOUT, &timeout, sizeof timeout);
    InternetSetOptionW(s_internet, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout);
    return s_internet;
}

// The reply to its end in a buffer that doubles from 16 KB; null when it
// cannot grow (the reply is dropped).
char* ReadReply(HINTERNET request, size_t* replyLength)
{
    size_t size = kBrokerFirstReadBytes, length = 0;
    char* buffer = static_cast<char*>(malloc(size));
    if (!buffer) return nullptr;
    for (;;) {
        if (length >= size - 1) {
            char* grown = static_cast<char*>(realloc(buffer, size * 2));
            if (!grown) {
                free(buffer);
                return nullptr;
            }
            buffer = grown;
            size *= 2;
        }
        DWORD got = 0;
        if (!InternetReadFile(request, buffer + length, static_cast<DWORD>(size - 1 - length), &got) || got == 0) break;
        length += got;
    }
    buffer[length] = 0;
    *replyLength = length;
    return buffer;
}

uint32_t ReplyStatus(HINTERNET request)
{
    DWORD status = 0, size = sizeof status;
    return HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) ? status : 0;
}

// The Content-Length the server announced, -1 when it announced none.
int64_t AnnouncedLength(HINTERNET request)
{
    wchar_t text[32];
    DWORD size = sizeof text;
    if (!HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH, text, &size, nullptr)) return -1;
    return static_cast<int64_t>(wcstoull(text, nullptr, 10));
}

// Only a reply that arrived whole is handed on; any other is logged with
// its byte counts and dropped, so that nothing of it is ever stored.
char* WholeReplyOrNone(HINTERNET request, char* reply, size_t length, const BrokerUrlParts& parts)
{
    if (!reply) return nullptr;
    const uint32_t status = ReplyStatus(request);
    const int64_t announced = AnnouncedLength(request);
    const BrokerReplyVerdict verdict = JudgeBrokerReply(status, announced, reply, length);
    if (verdict == BrokerReplyVerdict::Whole) return reply;
    free(reply);
    char note[192];
    DescribeBrokerReply(verdict, status, announced, length, note, sizeof note);
    const uint32_t error = BrokerReplyError(verdict);
    // The query holds the request's keys: the log keeps the path alone.
    char path[sizeof parts.path];
    snprintf(path, sizeof path, "%.*s", static_cast<int>(strcspn(parts.path, "?")), parts.path);
    WriteCommLog(kLogTag, parts.host, parts.port, path, error, 0, note);
    SetLastInternetError(error);
    return nullptr;
}

}  // namespace

char* SendBrokerRequest(const char* url, const char* body)
{
    BrokerUrlParts parts;
    if (!url || !SplitBrokerUrl(url, &parts)) {
        SetLastInternetError(0);   // refused, never sent cut
        return nullptr;
    }
    if (!AdmitBrokerRequest()) return nullptr;
    HINTERNET internet = SharedInternetHandle(parts);
    if (!internet) return nullptr;
    const char* failedCall = nullptr;
    char* reply = nullptr;
    HINTERNET request = nullptr;
    HINTERNET connection = InternetConnectW(internet, WideFromCp932(parts.host).c_str(), parts.port, nullptr, nullptr,
                                            INTERNET_SERVICE_HTTP, 0, 0);
    if (!connection) failedCall = "InternetConnect";
    if (connection) {
        const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | (parts.secure ? INTERNET_FLAG_SECURE : 0);
        request = HttpOpenRequestW(connection, body ? L"POST" : L"GET", WideFromCp932(parts.path).c_str(), nullptr,
                                   nullptr, nullptr, flags, 0);
        if (!request) failedCall = "HttpOpenRequest";
    }
    if (request) {
        const DWORD bodyLength = body ? static_cast<DWORD>(strlen(body)) : 0;
        const BOOL sent = body ? HttpSendRequestW(request, kFormHeader, static_cast<DWORD>(-1), const_cast<char*>(body),
                                                  bodyLength)
                               : HttpSendRequestW(request, nullptr, 0, nullptr, 0);
        if (!sent) {
            failedCall = "HttpSendRequest";
        } else {
            size_t length = 0;
            char* read = ReadReply(request, &length);
            reply = WholeReplyOrNone(request, read, length, parts);
        }
    }
    if (failedCall) SetLastInternetError(LogLastNetError(kLogTag, parts.host, parts.port, failedCall, 0));
    if (request) InternetCloseHandle(request);
    if (connection) InternetCloseHandle(connection);
    return reply;
}

// The exit's broker shutdown: the polling thread first (it may be in a
// request on the shared handle), then the handle.
void ShutdownBrokerApi()
{
    ShutdownRealtimePolling();
    std::lock_guard<std::mutex> hold(EnsureLazyLock(s_handleLock));
    if (s_internet) InternetCloseHandle(s_internet);
    s_internet = nullptr;
}
