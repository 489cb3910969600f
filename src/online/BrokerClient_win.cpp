// The one HTTP exchange of the broker client over WinINet: one internet
// handle shared by every thread, one connection and request per call.
#include "online/BrokerClient.h"
#include "online/RealtimeFeed.h"

#include "online/CommLog.h"
#include "online/OnlineLinks.h"
#include "online/RequestRun.h"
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

// One exchange, carried out by a worker thread (RequestRun.h) while the
// caller waits within the deadlines: the worker touches only this, and
// frees it when the wait gave up on it.
struct Exchange {
    HINTERNET internet;
    BrokerUrlParts parts;
    char* body;                // copied, null for a GET
    char* reply;
    const char* failedCall;
    uint32_t error;
    // A reply that did not arrive whole: judged by the worker while its
    // request is open, logged by the caller with this note.
    bool replyRefused;
    char refusedNote[192];
};

// The reply to its end in a buffer that doubles from 16 KB, at most
// kBrokerReplyLimit bytes; null when it cannot grow or exceeds the limit
// (the reply is dropped).
char* ReadReply(HINTERNET request, RequestProgress* progress, Exchange* exchange, size_t* replyLength)
{
    size_t size = kBrokerFirstReadBytes, length = 0;
    char* buffer = static_cast<char*>(malloc(size));
    if (!buffer) return nullptr;
    for (;;) {
        if (length >= size - 1) {
            char* grown = size < kBrokerReplyLimit ? static_cast<char*>(realloc(buffer, size * 2)) : nullptr;
            if (!grown) {
                exchange->failedCall = "InternetReadFile";
                exchange->error = size < kBrokerReplyLimit ? kErrorNotEnoughMemory : kNetErrorTooLarge;
                free(buffer);
                return nullptr;
            }
            buffer = grown;
            size *= 2;
        }
        DWORD got = 0;
        if (!InternetReadFile(request, buffer + length, static_cast<DWORD>(size - 1 - length), &got) || got == 0) break;
        length += got;
        NoteRequestBytes(progress, got);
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

// Only a reply that arrived whole is handed on; any other is dropped here,
// while its request is still open to tell its status and length, and the
// caller logs it with its byte counts, so that nothing of it is ever stored.
char* WholeReplyOrNone(HINTERNET request, char* reply, size_t length, Exchange* exchange)
{
    if (!reply) return nullptr;
    const uint32_t status = ReplyStatus(request);
    const int64_t announced = AnnouncedLength(request);
    const BrokerReplyVerdict verdict = JudgeBrokerReply(status, announced, reply, length);
    if (verdict == BrokerReplyVerdict::Whole) return reply;
    free(reply);
    DescribeBrokerReply(verdict, status, announced, length, exchange->refusedNote, sizeof exchange->refusedNote);
    exchange->error = BrokerReplyError(verdict);
    exchange->replyRefused = true;
    return nullptr;
}

void RunExchange(void* context, RequestProgress* progress)
{
    Exchange* exchange = static_cast<Exchange*>(context);
    const BrokerUrlParts& parts = exchange->parts;
    HINTERNET request = nullptr;
    HINTERNET connection = InternetConnectW(exchange->internet, WideFromCp932(parts.host).c_str(), parts.port, nullptr,
                                            nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    if (!connection) exchange->failedCall = "InternetConnect";
    if (connection) {
        const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | (parts.secure ? INTERNET_FLAG_SECURE : 0);
        request = HttpOpenRequestW(connection, exchange->body ? L"POST" : L"GET", WideFromCp932(parts.path).c_str(),
                                   nullptr, nullptr, nullptr, flags, 0);
        if (!request) exchange->failedCall = "HttpOpenRequest";
    }
    if (request) {
        const DWORD bodyLength = exchange->body ? static_cast<DWORD>(strlen(exchange->body)) : 0;
        const BOOL sent = exchange->body
                              ? HttpSendRequestW(request, kFormHeader, static_cast<DWORD>(-1), exchange->body, bodyLength)
                              : HttpSendRequestW(request, nullptr, 0, nullptr, 0);
        if (!sent) {
            exchange->failedCall = "HttpSendRequest";
        } else {
            NoteRequestAnswered(progress);
            size_t length = 0;
            char* read = ReadReply(request, progress, exchange, &length);
            exchange->reply = WholeReplyOrNone(request, read, length, exchange);
        }
    }
    if (exchange->failedCall && !exchange->error) exchange->error = GetLastError();
    if (request) InternetCloseHandle(request);
    if (connection) InternetCloseHandle(connection);
}

void FreeExchange(void* context)
{
    Exchange* exchange = static_cast<Exchange*>(context);
    free(exchange->reply);
    free(exchange->body);
    free(exchange);
}

Exchange* NewExchange(HINTERNET internet, const BrokerUrlParts& parts, const char* body)
{
    Exchange* exchange = static_cast<Exchange*>(calloc(1, sizeof(Exchange)));
    if (!exchange) return nullptr;
    exchange->internet = internet;
    exchange->parts = parts;
    if (body && !(exchange->body = _strdup(body))) {
        free(exchange);
        return nullptr;
    }
    return exchange;
}

// A request's path for the log: the query holds the request's keys, so
// the log keeps the path alone.
void LogPath(const BrokerUrlParts& parts, uint32_t error, const char* note)
{
    char path[sizeof parts.path];
    snprintf(path, sizeof path, "%.*s", static_cast<int>(strcspn(parts.path, "?")), parts.path);
    WriteCommLog(kLogTag, parts.host, parts.port, path, error, 0, note);
    SetLastInternetError(error);
}

// The error of an exchange the wait gave up on, logged with its path.
void LogAbandoned(const BrokerUrlParts& parts, RequestEnd end)
{
    LogPath(parts, ErrorOfRequestEnd(end), nullptr);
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
    Exchange* exchange = NewExchange(internet, parts, body);
    if (!exchange) {
        LogAbandoned(parts, RequestEnd::NotStarted);
        return nullptr;
    }
    // The broker's own time-out bounds the wait for an answer as it bounds
    // WinINet's (which Wine does not apply).
    RequestDeadlines deadlines = GetRequestDeadlines();
    if (deadlines.connectMs > kBrokerTimeoutMs) deadlines.connectMs = kBrokerTimeoutMs;
    const RequestEnd end = RunRequestOffThread(RunExchange, exchange, FreeExchange, deadlines);
    if (end != RequestEnd::Finished) {
        if (end == RequestEnd::NotStarted) FreeExchange(exchange);
        LogAbandoned(parts, end);
        return nullptr;
    }
    char* reply = exchange->reply;
    exchange->reply = nullptr;
    if (exchange->failedCall) {
        WriteCommLog(kLogTag, parts.host, parts.port, exchange->failedCall, exchange->error, 0, nullptr);
        SetLastInternetError(exchange->error);
    } else if (exchange->replyRefused) {
        LogPath(parts, exchange->error, exchange->refusedNote);
    }
    FreeExchange(exchange);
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
