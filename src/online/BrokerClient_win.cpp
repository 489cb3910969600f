// The one HTTP exchange of the broker client over WinINet: one internet
// handle shared by every thread, one connection and request per call.
#include "online/BrokerClient.h"

#include "online/CommLog.h"
#include "online/InternetHandles_win.h"
#include "online/RequestRun.h"
#include "online/RequestSockets_win.h"
#include "online/TransferEnd.h"
#include "platform/Cp932_win.h"

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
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
// frees it when the wait gave up on it. Its handles are shared: the wait
// closes them when it lets the worker go, so that nothing more is sent.
struct Exchange {
    HINTERNET internet = nullptr;
    BrokerUrlParts parts{};
    char* body = nullptr;      // copied, null for a GET
    char* reply = nullptr;
    const char* failedCall = nullptr;
    uint32_t error = 0;
    uint32_t status = 0;
    uint64_t received = 0;
    uint32_t started = 0;
    // A reply that did not arrive whole: judged by the worker while its
    // request is open, logged by the caller with this note.
    bool replyRefused = false;
    char refusedNote[192] = "";

    LetGoHandles handles;   // the connection and request (the internet handle is shared)
    std::shared_ptr<PortClaim> claim = std::make_shared<PortClaim>();
};

uint32_t ElapsedOf(const Exchange& exchange) { return GetTickCount() - exchange.started; }

// A let-go exchange's sockets are shut as soon as no wanted request to the
// broker's port may own one (the feeds' threads and the window's thread
// may each have one in flight); otherwise the call it waits in ends at the
// system's time-out.
void AbortExchange(void* context)
{
    Exchange* exchange = static_cast<Exchange*>(context);
    ShutDownSocketsWhileAlive(exchange->claim);
    exchange->handles.LetGo();
}

bool FailExchange(Exchange* exchange, const char* call, uint32_t error)
{
    exchange->failedCall = call;
    exchange->error = error;
    return false;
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

// The reply in a buffer that doubles from 16 KB: exactly the announced
// length, or to its end when none was announced; at most kBrokerReplyLimit
// bytes (an announced length beyond it is refused before anything is
// read). Null when it cannot grow or exceeds the limit (the reply is
// dropped, the connection closed with nothing more read).
char* ReadReply(HINTERNET request, RequestProgress* progress, Exchange* exchange, int64_t announced,
                size_t* replyLength)
{
    if (announced > static_cast<int64_t>(kBrokerReplyLimit)) {
        FailExchange(exchange, "InternetReadFile", kNetErrorTooLarge);
        return nullptr;
    }
    size_t size = kBrokerFirstReadBytes, length = 0;
    char* buffer = static_cast<char*>(malloc(size));
    if (!buffer) return nullptr;
    for (;;) {
        if (length >= size - 1) {
            char* grown = size < kBrokerReplyLimit ? static_cast<char*>(realloc(buffer, size * 2)) : nullptr;
            if (!grown) {
                FailExchange(exchange, "InternetReadFile", size < kBrokerReplyLimit ? kErrorNotEnoughMemory : kNetErrorTooLarge);
                free(buffer);
                return nullptr;
            }
            buffer = grown;
            size *= 2;
        }
        size_t ask = size - 1 - length;
        if (announced >= 0) ask = std::min(ask, static_cast<size_t>(announced) - std::min(static_cast<size_t>(announced), length));
        DWORD got = 0;
        if (ask == 0 || !InternetReadFile(request, buffer + length, static_cast<DWORD>(ask), &got) || got == 0) break;
        length += got;
        exchange->received = length;
        NoteRequestBytes(progress, got);
    }
    buffer[length] = 0;
    *replyLength = length;
    return buffer;
}

// Only a reply that arrived whole is handed on; any other is dropped here,
// while its request is still open to tell its status and length, and the
// caller logs it with its byte counts, so that nothing of it is ever stored.
char* WholeReplyOrNone(char* reply, size_t length, uint32_t status, int64_t announced, Exchange* exchange)
{
    if (!reply) return nullptr;
    const BrokerReplyVerdict verdict = JudgeBrokerReply(status, announced, reply, length);
    if (verdict == BrokerReplyVerdict::Whole) return reply;
    free(reply);
    DescribeBrokerReply(verdict, status, announced, length, exchange->refusedNote, sizeof exchange->refusedNote);
    exchange->error = BrokerReplyError(verdict);
    exchange->replyRefused = true;
    return nullptr;
}

bool OpenExchange(Exchange* exchange)
{
    const BrokerUrlParts& parts = exchange->parts;
    HINTERNET connection = InternetConnectW(exchange->internet, WideFromCp932(parts.host).c_str(), parts.port, nullptr,
                                            nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    if (!connection) return FailExchange(exchange, "InternetConnect", GetLastError());
    if (!exchange->handles.Keep(&InternetHandles::connection, connection)) return FailExchange(exchange, "InternetConnect", kNetErrorStopped);
    // The broker's session URLs are where its requests go: a redirect is
    // never followed, its status refuses the reply.
    const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_AUTO_REDIRECT |
                        (parts.secure ? INTERNET_FLAG_SECURE : 0);
    HINTERNET request = HttpOpenRequestW(connection, exchange->body ? L"POST" : L"GET", WideFromCp932(parts.path).c_str(),
                                         nullptr, nullptr, nullptr, flags, 0);
    if (!request) return FailExchange(exchange, "HttpOpenRequest", GetLastError());
    if (!exchange->handles.Keep(&InternetHandles::request, request)) return FailExchange(exchange, "HttpOpenRequest", kNetErrorStopped);
    const DWORD bodyLength = exchange->body ? static_cast<DWORD>(strlen(exchange->body)) : 0;
    const BOOL sent = exchange->body
                          ? HttpSendRequestW(request, kFormHeader, static_cast<DWORD>(-1), exchange->body, bodyLength)
                          : HttpSendRequestW(request, nullptr, 0, nullptr, 0);
    if (!sent) return FailExchange(exchange, "HttpSendRequest", exchange->handles.WasLetGo() ? kNetErrorStopped : GetLastError());
    return true;
}

void RunExchange(void* context, RequestProgress* progress)
{
    Exchange* exchange = static_cast<Exchange*>(context);
    TakePortClaim(exchange->claim.get(), exchange->parts.port);
    HINTERNET request = OpenExchange(exchange) ? exchange->handles.Get(&InternetHandles::request) : nullptr;
    if (request) {
        NoteRequestAnswered(progress);
        exchange->status = ReplyStatus(request);
        const int64_t announced = AnnouncedLength(request);
        size_t length = 0;
        char* read = ReadReply(request, progress, exchange, announced, &length);
        exchange->reply = WholeReplyOrNone(read, length, exchange->status, announced, exchange);
    }
    // At the end, or at the limit: the connection goes, nothing more is
    // read (only the handles close while another request to the port is
    // in flight).
    if (!exchange->reply) ShutDownSocketsOfClaim(exchange->claim.get());
    exchange->handles.CloseAll();
    GivePortClaimBack(exchange->claim.get());
}

void FreeExchange(void* context)
{
    Exchange* exchange = static_cast<Exchange*>(context);
    free(exchange->reply);
    free(exchange->body);
    delete exchange;
}

Exchange* NewExchange(HINTERNET internet, const BrokerUrlParts& parts, const char* body)
{
    Exchange* exchange = new (std::nothrow) Exchange;
    if (!exchange) return nullptr;
    exchange->internet = internet;
    exchange->parts = parts;
    exchange->started = GetTickCount();
    if (body && !(exchange->body = _strdup(body))) {
        delete exchange;
        return nullptr;
    }
    return exchange;
}

// A request's path for the log: the query holds the request's keys, so
// the log keeps the path alone.
void LogPath(const BrokerUrlParts& parts, uint32_t error, uint32_t elapsedMs, const char* note)
{
    char path[sizeof parts.path];
    snprintf(path, sizeof path, "%.*s", static_cast<int>(strcspn(parts.path, "?")), parts.path);
    WriteCommLog(kLogTag, parts.host, parts.port, path, error, elapsedMs, note);
    SetLastInternetError(error);
}

void NoteExchangeOutcome(const Exchange& exchange, TransferEnd end, uint32_t error)
{
    TransferOutcome outcome{};
    outcome.end = end;
    outcome.error = error;
    outcome.status = exchange.status;
    snprintf(outcome.host, sizeof outcome.host, "%s", exchange.parts.host);
    outcome.port = exchange.parts.port;
    outcome.elapsedMs = ElapsedOf(exchange);
    outcome.received = exchange.received;
    NoteTransferOutcome(outcome);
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
        LogPath(parts, ErrorOfRequestEnd(RequestEnd::NotStarted), 0, nullptr);
        return nullptr;
    }
    // The broker's own time-out bounds the wait for an answer as it bounds
    // WinINet's (which Wine does not apply).
    RequestDeadlines deadlines = GetRequestDeadlines();
    if (deadlines.connectMs > kBrokerTimeoutMs) deadlines.connectMs = kBrokerTimeoutMs;
    const RequestEnd end = RunRequestOffThread(RunExchange, exchange, FreeExchange, deadlines, AbortExchange);
    if (end != RequestEnd::Finished) {
        // The worker may still hold the exchange: only its start and
        // counts are read, as they stand.
        const uint32_t error = ErrorOfRequestEnd(end);
        NoteExchangeOutcome(*exchange, TransferEndOfError(error), error);
        LogPath(parts, error, ElapsedOf(*exchange), nullptr);
        if (end == RequestEnd::NotStarted) FreeExchange(exchange);
        return nullptr;
    }
    char* reply = exchange->reply;
    exchange->reply = nullptr;
    if (exchange->failedCall) {
        if (!exchange->error) exchange->error = kNetErrorUnexpectedReply;
        WriteCommLog(kLogTag, parts.host, parts.port, exchange->failedCall, exchange->error, ElapsedOf(*exchange),
                     nullptr);
        SetLastInternetError(exchange->error);
        NoteExchangeOutcome(*exchange, TransferEndOfError(exchange->error), exchange->error);
    } else if (exchange->replyRefused) {
        LogPath(parts, exchange->error, ElapsedOf(*exchange), exchange->refusedNote);
        const TransferEnd kind = exchange->error == kNetErrorCut ? TransferEnd::Cut
                                 : exchange->status == 200       ? TransferEnd::UnexpectedReply
                                                                 : TransferEnd::Done;
        NoteExchangeOutcome(*exchange, kind, exchange->error);
    } else {
        NoteExchangeOutcome(*exchange, TransferEnd::Done, 0);
    }
    FreeExchange(exchange);
    return reply;
}

void CloseBrokerInternetHandle()
{
    std::lock_guard<std::mutex> hold(EnsureLazyLock(s_handleLock));
    if (s_internet) InternetCloseHandle(s_internet);
    s_internet = nullptr;
}
