// The download helpers over WinINet. Each fixes its own agent, protocol
// version, port, flags, time-outs and log label (the profiles below); the
// rules they share (tries, read room, work buffer, status text) are in
// HttpHelpers.cpp. Every request is one transfer that a worker thread
// carries out (RequestRun.h) while the user-interface thread waits; the
// worker touches nothing but its transfer (and the log, for each redirect
// it follows), which it frees itself when the wait let it go, and the
// waiting thread fills the shared buffer. A wait that lets the worker go
// closes the transfer's handles: the worker sends nothing more.
#include "online/HttpHelpers.h"

#include "online/CommLog.h"
#include "online/HttpHelpersTexts.h"
#include "online/InternetHandles_win.h"
#include "online/OnlineLinks.h"
#include "online/RequestRun.h"
#include "online/RequestSockets_win.h"
#include "online/ServiceAddress.h"
#include "online/TransferEnd.h"
#include "platform/Cp932_win.h"
#include "platform/Platform.h"
#include "platform/ProgressWindow.h"
#include "platform/PumpMessages.h"

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

constexpr char kAgentClassic[] = "VM 2002";
constexpr char kAgentDataService[] = "Velmora/1.0";
constexpr wchar_t kHttp11[] = L"HTTP/1.1";
constexpr wchar_t kHttp10[] = L"HTTP/1.0";
constexpr uint32_t kStatusOk = 200;
constexpr uint32_t kStatusUnauthorized = 401;
constexpr uint32_t kDefaultError = 1;
constexpr DWORD kErrorConnectionAborted = 12030;
constexpr DWORD kErrorInvalidServerResponse = 12152;
constexpr uint32_t kDataServicePieceBytes = 1023;
constexpr uint32_t kSettingsPieceBytes = 4096;
constexpr size_t kPathBytes = 1024;
constexpr size_t kAccountBytes = 256;
constexpr size_t kExtraBytes = 256;

struct Timeouts {
    DWORD connect, receive, send, dataSend, dataReceive;   // 0 leaves the system's
};

// What one kind of server is asked with.
struct HelperProfile {
    const char* label;
    const char* agent;
    Service service;
    const wchar_t* version;
    DWORD flags;
    Timeouts timeouts;
};

constexpr DWORD kFlagsLantry = INTERNET_FLAG_KEEP_CONNECTION;
constexpr DWORD kFlagsSettings = INTERNET_FLAG_RELOAD | INTERNET_FLAG_KEEP_CONNECTION;
constexpr DWORD kFlagsDataService = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;

const HelperProfile kLantryProfile = {kLabelLantry, kAgentClassic, Service::Lantry, kHttp11, kFlagsLantry, {}};
const HelperProfile kSettingsProfile = {kTextLabelSettingsPackage, kAgentClassic, Service::Lantry, kHttp11,
                                        kFlagsSettings, {30000, 30000, 30000, 0, 0}};
const HelperProfile kPellidoProfile = {kLabelPellido, kAgentDataService, Service::Pellido, kHttp10,
                                       kFlagsDataService, {}};
const HelperProfile kPellido2Profile = {kLabelPellido2, kAgentDataService, Service::Pellido2, kHttp10,
                                        kFlagsDataService, {}};
const Timeouts kDownloadUrlTimeouts = {10000, 10000, 10000, 15000, 15000};

// What one request asks, and what came of it. The worker fills the second
// half; the waiting thread reads it only after the worker has finished (or,
// for the log line of a request it let go, the counts as they stand). The
// handles are shared: the waiting thread closes them when it lets the
// worker go, which ends a call the worker is blocked in.
struct Transfer {
    const HelperProfile* profile = nullptr;
    Timeouts timeouts{};
    RequestDeadlines deadlines{};
    char url[kPathBytes] = "";   // set: one InternetOpenUrl of it
    char host[kServiceHostBytes] = "";
    uint16_t port = 0;
    char path[kPathBytes] = "";
    bool withAccount = false;
    char user[kAccountBytes] = "";
    char password[kAccountBytes] = "";
    bool (*wantsBody)(uint32_t status) = nullptr;
    uint32_t limit = 0;          // the most body bytes accepted
    uint32_t piece = 0;          // the most one read asks for (0: the room)
    bool oneRead = false;        // the login's single read
    char file[kPathBytes] = "";  // set: the body is streamed into this file
    uint32_t started = 0;

    LetGoHandles handles;
    std::shared_ptr<PortClaim> claim = std::make_shared<PortClaim>();

    bool answered = false;
    bool statusLineCame = false;   // no status line: the connection broke before any reply
    bool statusIsNumber = false;
    uint32_t status = 0;
    uint8_t* body = nullptr;     // limit + 1 bytes, zero-terminated
    uint32_t length = 0;
    std::atomic<uint64_t> received{0};
    uint64_t announced = 0;      // Content-Length, 0 when none
    uint32_t redirects = 0;
    const char* failedCall = nullptr;
    uint32_t error = 0;
};

uint32_t Elapsed(const Transfer& transfer) { return PlatformTickCount() - transfer.started; }

void SetTimeout(HINTERNET session, DWORD option, DWORD milliseconds)
{
    if (milliseconds) InternetSetOptionW(session, option, &milliseconds, sizeof milliseconds);
}

// The profile's time-out, never beyond the request's deadline: a worker
// that the wait let go then ends by the system's own time-out as well,
// where closing its handles does not end a call it is blocked in.
DWORD Bounded(DWORD profileMs, uint32_t deadlineMs) { return profileMs && profileMs < deadlineMs ? profileMs : deadlineMs; }

void SetTimeouts(HINTERNET session, const Transfer& transfer)
{
    const Timeouts& t = transfer.timeouts;
    const RequestDeadlines& d = transfer.deadlines;
    const uint32_t answerOrPiece = std::max(d.connectMs, d.readMs);
    SetTimeout(session, INTERNET_OPTION_CONNECT_TIMEOUT, Bounded(t.connect, d.connectMs));
    SetTimeout(session, INTERNET_OPTION_RECEIVE_TIMEOUT, Bounded(t.receive, answerOrPiece));
    SetTimeout(session, INTERNET_OPTION_SEND_TIMEOUT, Bounded(t.send, d.connectMs));
    SetTimeout(session, INTERNET_OPTION_DATA_SEND_TIMEOUT, Bounded(t.dataSend, d.connectMs));
    SetTimeout(session, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT, Bounded(t.dataReceive, answerOrPiece));
}

// --- The worker's side ------------------------------------------------------------

bool Fail(Transfer* transfer, const char* call, uint32_t error)
{
    transfer->failedCall = call;
    transfer->error = error;
    return false;
}

bool FailWithLastError(Transfer* transfer, const char* call, uint32_t defaultError)
{
    const DWORD error = GetLastError();
    if (transfer->handles.WasLetGo()) return Fail(transfer, call, kNetErrorStopped);
    return Fail(transfer, call, error ? error : defaultError);
}

// Ends the connection of a request whose reply is not read to its end:
// nothing more of it is read, nothing more sent (its sockets are left to
// another request to the same port still in flight, and only its handles
// close).
void EndConnection(Transfer* transfer)
{
    ShutDownSocketsOfClaim(transfer->claim.get());
    transfer->handles.CloseAll();
}

// The waiting thread's side of a let-go request (RequestRun.h): the call
// the worker waits in ends at once.
void AbortTransfer(void* context)
{
    Transfer* transfer = static_cast<Transfer*>(context);
    ShutDownSocketsWhileAlive(transfer->claim);
    transfer->handles.LetGo();
}

bool Open(Transfer* transfer, uint32_t defaultError)
{
    HINTERNET session = InternetOpenW(WideFromCp932(transfer->profile->agent).c_str(), INTERNET_OPEN_TYPE_PRECONFIG,
                                      nullptr, nullptr, 0);
    if (!session) return FailWithLastError(transfer, "InternetOpen", defaultError);
    if (!transfer->handles.Keep(&InternetHandles::session, session)) return Fail(transfer, "InternetOpen", kNetErrorStopped);
    SetTimeouts(session, *transfer);
    // Redirects are followed by hand, each one judged and logged.
    if (transfer->url[0]) {
        HINTERNET request = InternetOpenUrlW(session, WideFromCp932(transfer->url).c_str(), nullptr, 0,
                                             INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_AUTO_REDIRECT, 0);
        if (!request) return FailWithLastError(transfer, "InternetOpenUrl", defaultError);
        return transfer->handles.Keep(&InternetHandles::request, request) || Fail(transfer, "InternetOpenUrl", kNetErrorStopped);
    }
    const std::wstring user = WideFromCp932(transfer->user), password = WideFromCp932(transfer->password);
    HINTERNET connection = InternetConnectW(session, WideFromCp932(transfer->host).c_str(), transfer->port,
                                            transfer->withAccount ? user.c_str() : nullptr,
                                            transfer->withAccount ? password.c_str() : nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    if (!connection) return FailWithLastError(transfer, "InternetConnect", defaultError);
    if (!transfer->handles.Keep(&InternetHandles::connection, connection))
        return Fail(transfer, "InternetConnect", kNetErrorStopped);
    HINTERNET request = HttpOpenRequestW(connection, L"GET", WideFromCp932(transfer->path).c_str(),
                                         transfer->profile->version, nullptr, nullptr,
                                         transfer->profile->flags | INTERNET_FLAG_NO_AUTO_REDIRECT, 0);
    if (!request) return FailWithLastError(transfer, "HttpOpenRequest", defaultError);
    if (!transfer->handles.Keep(&InternetHandles::request, request)) return Fail(transfer, "HttpOpenRequest", kNetErrorStopped);
    if (!HttpSendRequestW(request, nullptr, 0, nullptr, 0))
        return FailWithLastError(transfer, "HttpSendRequest", defaultError);
    return true;
}

void QueryStatus(HINTERNET request, Transfer* transfer)
{
    wchar_t wide[32];
    DWORD size = sizeof wide;
    char text[32];
    transfer->statusLineCame = HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE, wide, &size, nullptr) != FALSE;
    transfer->statusIsNumber = transfer->statusLineCame && WideToCp932(wide, text, sizeof text) &&
                               ParseStatusText(text, &transfer->status);
    size = sizeof wide;
    transfer->announced = 0;
    if (HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH, wide, &size, nullptr))
        transfer->announced = wcstoull(wide, nullptr, 10);
}

bool IsRedirect(uint32_t status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

// The redirect's target on the same host and port into the transfer's
// path (and URL), logged; false with the redirect's error when it goes
// elsewhere or one redirect too many came. A redirect without a usable
// Location stays what it is: a status that brings no body.
bool FollowRedirect(HINTERNET request, Transfer* transfer, bool* follow)
{
    *follow = false;
    wchar_t wide[kPathBytes];
    DWORD size = sizeof wide;
    char location[kPathBytes], path[kPathBytes];
    if (!HttpQueryInfoW(request, HTTP_QUERY_LOCATION, wide, &size, nullptr) ||
        !WideToCp932(wide, location, sizeof location))
        return true;
    char extra[kExtraBytes];
    snprintf(extra, sizeof extra, kTextExtraRedirect, location);
    const RedirectVerdict verdict = JudgeRedirect(location, transfer->host, transfer->port, path, sizeof path);
    if (verdict == RedirectVerdict::Invalid) return true;
    if (verdict == RedirectVerdict::Elsewhere) {
        WriteCommLog(transfer->profile->label, transfer->host, transfer->port, transfer->path,
                     kNetErrorRedirectElsewhere, Elapsed(*transfer), extra);
        return Fail(transfer, kTextCallRedirect, kNetErrorRedirectElsewhere);
    }
    if (transfer->redirects >= kMostRedirects) {
        WriteCommLog(transfer->profile->label, transfer->host, transfer->port, transfer->path,
                     kNetErrorRedirectLoop, Elapsed(*transfer), extra);
        return Fail(transfer, kTextCallRedirect, kNetErrorRedirectLoop);
    }
    WriteCommLog(transfer->profile->label, transfer->host, transfer->port, transfer->path, transfer->status,
                 Elapsed(*transfer), extra);
    ++transfer->redirects;
    snprintf(transfer->path, sizeof transfer->path, "%s", path);
    if (transfer->url[0])
        snprintf(transfer->url, sizeof transfer->url, "http://%s:%u%s", transfer->host,
                 static_cast<unsigned>(transfer->port), path);
    *follow = true;
    return true;
}

bool StoreBytes(Transfer* transfer, FileHandle file, const uint8_t* bytes, uint32_t count)
{
    if (file == kNoFile) {
        transfer->length += count;
        return true;
    }
    uint32_t written = 0;
    if (PlatformWriteFile(file, bytes, count, &written) == 0 && written == count) return true;
    return Fail(transfer, "WriteFile", kNetErrorLocalFile);
}

// How much the next read asks for: the room, at most a piece, never past
// the length the server announced (0: the body is complete).
uint32_t NextReadRoom(const Transfer& transfer, uint32_t room)
{
    if (transfer.piece && transfer.piece < room) room = transfer.piece;
    if (transfer.announced && !transfer.oneRead) {
        const uint64_t left = transfer.announced - std::min(transfer.announced, transfer.received.load());
        if (left < room) room = static_cast<uint32_t>(left);
    }
    return room;
}

// Reads the body, into the transfer's buffer or its file: exactly the
// length the server announced, or to its end when it announced none. A
// body beyond the limit is refused at the limit (an announced length
// beyond it before anything is read); one that ends before the length its
// server announced was cut on the way (WinINet reports that as an
// ordinary end).
bool ReadBody(HINTERNET request, Transfer* transfer, RequestProgress* progress, FileHandle file)
{
    static thread_local uint8_t piece[kSettingsPieceBytes];
    if (transfer->announced > transfer->limit) return Fail(transfer, "InternetReadFile", kNetErrorTooLarge);
    for (;;) {
        uint8_t* target = file == kNoFile ? transfer->body + transfer->length : piece;
        const uint32_t room = file == kNoFile ? transfer->limit + 1 - transfer->length : sizeof piece;
        if (room == 0) return Fail(transfer, "InternetReadFile", kNetErrorTooLarge);
        const uint32_t ask = NextReadRoom(*transfer, room);
        if (ask == 0) break;
        DWORD got = 0;
        if (!InternetReadFile(request, target, ask, &got))
            return FailWithLastError(transfer, transfer->oneRead ? kTextCallReadLogin : "InternetReadFile",
                                     kDataServiceDefaultError);
        if (got == 0) break;
        transfer->received += got;
        NoteRequestBytes(progress, got);
        if (transfer->received > transfer->limit) return Fail(transfer, "InternetReadFile", kNetErrorTooLarge);
        if (!StoreBytes(transfer, file, target, got)) return false;
        if (transfer->oneRead) return true;
    }
    if (transfer->received == 0 && transfer->oneRead) return Fail(transfer, kTextCallReadLogin, kDataServiceDefaultError);
    if (transfer->announced > transfer->received) return Fail(transfer, "InternetReadFile", kNetErrorCut);
    return true;
}

bool ReadBodyToFile(HINTERNET request, Transfer* transfer, RequestProgress* progress)
{
    FileHandle file = kNoFile;
    if (PlatformOpenFile(transfer->file, FileOpenMode::CreateWriteThrough, &file) != 0)
        return Fail(transfer, "CreateFile", kNetErrorLocalFile);
    bool ok = ReadBody(request, transfer, progress, file);
    if (ok && PlatformFlushFile(file) != 0) ok = Fail(transfer, "FlushFileBuffers", kNetErrorLocalFile);
    PlatformCloseFile(file);
    return ok;
}

// Sends the request, following the redirects it may follow, up to the
// reply whose status counts; false when a call failed.
bool SendFollowingRedirects(Transfer* transfer, RequestProgress* progress, uint32_t defaultError)
{
    for (;;) {
        if (!Open(transfer, defaultError)) return false;
        transfer->answered = true;
        NoteRequestAnswered(progress);
        HINTERNET request = transfer->handles.Get(&InternetHandles::request);
        if (!request) return Fail(transfer, "HttpQueryInfo", kNetErrorStopped);
        QueryStatus(request, transfer);
        bool follow = false;
        if (!transfer->statusIsNumber || !IsRedirect(transfer->status)) return true;
        if (!FollowRedirect(request, transfer, &follow)) return false;
        if (!follow) return true;
        EndConnection(transfer);
    }
}

void RunTransfer(void* context, RequestProgress* progress)
{
    Transfer* transfer = static_cast<Transfer*>(context);
    // Redirects stay on the transfer's host and port.
    TakePortClaim(transfer->claim.get(), transfer->port);
    const uint32_t defaultError = transfer->oneRead ? kDataServiceDefaultError : kDefaultError;
    bool wholeBody = false;
    if (SendFollowingRedirects(transfer, progress, defaultError) && transfer->statusIsNumber &&
        transfer->wantsBody(transfer->status)) {
        HINTERNET request = transfer->handles.Get(&InternetHandles::request);
        if (!request) Fail(transfer, "InternetReadFile", kNetErrorStopped);
        else if (transfer->file[0]) wholeBody = ReadBodyToFile(request, transfer, progress);
        else wholeBody = ReadBody(request, transfer, progress, kNoFile);
    }
    // A body read to its end leaves the connection to WinINet; at a limit,
    // a failure or a reply not taken, the connection goes and nothing more
    // is read.
    if (wholeBody && !transfer->oneRead) transfer->handles.CloseAll();
    else EndConnection(transfer);
    if (transfer->body) transfer->body[transfer->length] = 0;
    GivePortClaimBack(transfer->claim.get());
}

void DeleteTransfer(Transfer* transfer)
{
    free(transfer->body);
    delete transfer;
}

void FreeTransfer(void* context)
{
    Transfer* transfer = static_cast<Transfer*>(context);
    // A file the wait gave up on is no download.
    if (transfer->file[0]) PlatformDeleteFile(transfer->file);
    DeleteTransfer(transfer);
}

// --- The waiting side ------------------------------------------------------------

Transfer* NewTransfer(const HelperProfile& profile, const char* host, const char* path, uint32_t limit)
{
    Transfer* transfer = new (std::nothrow) Transfer;
    if (!transfer) return nullptr;
    transfer->profile = &profile;
    transfer->timeouts = profile.timeouts;
    transfer->deadlines = GetRequestDeadlines();
    const ServiceAddress address = GetServiceAddress(profile.service);
    snprintf(transfer->host, sizeof transfer->host, "%s", host ? host : address.host);
    transfer->port = address.port;
    snprintf(transfer->path, sizeof transfer->path, "%s", path ? path : "");
    transfer->limit = limit;
    transfer->started = PlatformTickCount();
    return transfer;
}

// A transfer of a whole URL: its host, port and path are those of the URL
// (the URL itself when it is none of the plain http form).
void SetUrl(Transfer* transfer, const char* url)
{
    snprintf(transfer->url, sizeof transfer->url, "%s", url);
    if (!SplitHttpUrl(url, transfer->host, sizeof transfer->host, &transfer->port, transfer->path,
                      sizeof transfer->path)) {
        snprintf(transfer->host, sizeof transfer->host, "%s", url);
        transfer->port = 0;
        transfer->path[0] = 0;
    }
}

void SetAccount(Transfer* transfer, const char* user, const char* password)
{
    transfer->withAccount = true;
    snprintf(transfer->user, sizeof transfer->user, "%s", user ? user : "");
    snprintf(transfer->password, sizeof transfer->password, "%s", password ? password : "");
}

// "InternetReadFile  受信 n / m バイト" and what ended the wait.
void DescribeTransfer(const Transfer& transfer, RequestEnd end, char (&extra)[kExtraBytes])
{
    const RequestDeadlines& deadlines = transfer.deadlines;
    // Bodies are refused well below 4 GB, so the counts fit.
    const unsigned received = static_cast<unsigned>(transfer.received.load());
    if (end == RequestEnd::TimedOut)
        snprintf(extra, sizeof extra, kTextExtraDeadline, transfer.answered ? kTextDeadlineRead : kTextDeadlineConnect,
                 deadlines.connectMs, deadlines.readMs, deadlines.totalMs, received);
    else if (end == RequestEnd::Stopped)
        snprintf(extra, sizeof extra, kTextExtraStopped, received);
    else if (transfer.error == kNetErrorTooLarge)
        snprintf(extra, sizeof extra, kTextExtraTooLarge, transfer.limit, received);
    else if (transfer.announced)
        snprintf(extra, sizeof extra, kTextExtraCallAnnounced, transfer.failedCall ? transfer.failedCall : "", received,
                 static_cast<unsigned>(std::min<uint64_t>(transfer.announced, UINT32_MAX)));
    else
        snprintf(extra, sizeof extra, kTextExtraCall, transfer.failedCall ? transfer.failedCall : "", received);
}

void LogTransfer(const Transfer& transfer, uint32_t error, const char* extra)
{
    WriteCommLog(transfer.profile->label, transfer.host, transfer.port, transfer.path, error, Elapsed(transfer), extra);
}

// Runs the transfer; true when the worker finished (the caller keeps and
// frees the transfer). Otherwise the wait's end is logged, the error is in
// *error and the transfer belongs to its worker (or is freed here).
bool RunAndWait(Transfer* transfer, uint32_t* error)
{
    const RequestEnd end = RunRequestOffThread(RunTransfer, transfer, FreeTransfer, transfer->deadlines, AbortTransfer);
    if (end == RequestEnd::Finished) return true;
    *error = ErrorOfRequestEnd(end);
    char extra[kExtraBytes];
    DescribeTransfer(*transfer, end, extra);
    LogTransfer(*transfer, *error, extra);
    if (end == RequestEnd::NotStarted) FreeTransfer(transfer);
    return false;
}

// The error of a finished transfer (logged), or 0 when it went well.
uint32_t CheckFinished(const Transfer& transfer)
{
    if (!transfer.failedCall) return 0;
    char extra[kExtraBytes];
    DescribeTransfer(transfer, RequestEnd::Finished, extra);
    LogTransfer(transfer, transfer.error, extra);
    return transfer.error;
}

// A status other than the wanted ones, or one that is no number, logged.
uint32_t CheckStatus(const Transfer& transfer)
{
    if (!transfer.answered) return 0;
    if (!transfer.statusLineCame) {
        LogTransfer(transfer, kErrorConnectionAborted, kTextExtraHttpStatus);
        return kErrorConnectionAborted;
    }
    if (!transfer.statusIsNumber) {
        LogTransfer(transfer, kNetErrorUnexpectedReply, kTextExtraHttpStatus);
        return kNetErrorUnexpectedReply;
    }
    if (transfer.wantsBody(transfer.status)) return 0;
    LogTransfer(transfer, transfer.status, kTextExtraHttpStatus);
    return transfer.status;
}

// The waiting thread's note of how its request ended, for the text the
// user is told.
void NoteOutcome(const Transfer& transfer, TransferEnd end, uint32_t error)
{
    TransferOutcome outcome{};
    outcome.end = end;
    outcome.error = error;
    outcome.status = transfer.answered && transfer.statusIsNumber ? transfer.status : 0;
    snprintf(outcome.host, sizeof outcome.host, "%s", transfer.host);
    outcome.port = transfer.port;
    outcome.elapsedMs = Elapsed(transfer);
    outcome.received = transfer.received.load();
    outcome.redirects = transfer.redirects;
    NoteTransferOutcome(outcome);
}

// Runs a transfer whose body goes to the buffer: 0 and the body, or the
// error (logged). The caller frees the transfer when it is handed back.
uint32_t Fetch(Transfer* transfer, bool* finished)
{
    uint32_t error = 0;
    *finished = false;
    if (!transfer->file[0]) {
        transfer->body = static_cast<uint8_t*>(malloc(static_cast<size_t>(transfer->limit) + 1));
        if (!transfer->body) {
            delete transfer;
            return kErrorNotEnoughMemory;
        }
    }
    if (!RunAndWait(transfer, &error)) {
        NoteOutcome(*transfer, TransferEndOfError(error), error);
        return error;
    }
    *finished = true;
    error = CheckFinished(*transfer);
    if (error) {
        NoteOutcome(*transfer, TransferEndOfError(error), error);
        return error;
    }
    error = CheckStatus(*transfer);
    const TransferEnd end = error == kNetErrorUnexpectedReply ? TransferEnd::UnexpectedReply
                            : error == kErrorConnectionAborted ? TransferEnd::Reset
                                                               : TransferEnd::Done;
    NoteOutcome(*transfer, end, error);
    return error;
}

void ReleaseFinished(Transfer* transfer) { DeleteTransfer(transfer); }

// The body into the shared raw buffer, zero-terminated.
const uint8_t* KeepBody(const Transfer& transfer, uint32_t* outLength)
{
    memcpy(g_downloadBuffer.raw, transfer.body, transfer.length);
    g_downloadBuffer.raw[transfer.length] = 0;
    if (outLength) *outLength = transfer.length;
    return g_downloadBuffer.raw;
}

bool IsOk(uint32_t status) { return status == kStatusOk; }
bool IsOkOrUnauthorized(uint32_t status) { return status == kStatusOk || status == kStatusUnauthorized; }

// --- DownloadUrlToBuffer --------------------------------------------------------

// A stop seen before a try ends the download as the user's stop, at the
// URL's address.
void NoteStoppedBeforeTry(const char* url)
{
    TransferOutcome outcome{};
    outcome.end = TransferEnd::Stopped;
    outcome.error = kNetErrorStopped;
    char path[kPathBytes];
    if (!SplitHttpUrl(url, outcome.host, sizeof outcome.host, &outcome.port, path, sizeof path))
        snprintf(outcome.host, sizeof outcome.host, "%s", url ? url : "");
    NoteTransferOutcome(outcome);
}

bool CancelledByUser()
{
    if (!IsProgressWindowOpen()) return false;
    PumpPendingMessages();
    return IsProgressCancelled();
}

// One try; a status other than 200 is no file, whatever its page says.
void TryDownloadUrl(const char* url)
{
    DownloadBuffer& buffer = g_downloadBuffer;
    buffer.ok = 0;
    buffer.length = 0;
    Transfer* transfer = NewTransfer(kLantryProfile, nullptr, nullptr, kDownloadBufferBytes - 1);
    if (!transfer) {
        buffer.lastError = kErrorNotEnoughMemory;
        return;
    }
    static const HelperProfile kUrlProfile = {kLabelDownloadUrl, kAgentClassic, Service::Lantry, kHttp11, 0, {}};
    transfer->profile = &kUrlProfile;
    transfer->timeouts = kDownloadUrlTimeouts;
    SetUrl(transfer, url);
    transfer->wantsBody = IsOk;
    bool finished = false;
    const uint32_t error = Fetch(transfer, &finished);
    if (!finished) {
        buffer.lastError = error;
        return;
    }
    if (error == 0) {
        KeepBody(*transfer, &buffer.length);
        buffer.ok = 1;
    } else {
        buffer.lastError = error == kNetErrorUnexpectedReply ? kErrorInvalidServerResponse : error;
    }
    ReleaseFinished(transfer);
}

// --- The data services ------------------------------------------------------------

const uint8_t* GetFromDataService(const HelperProfile& profile, const char* host, const char* path,
                                  const char* user, const char* password, uint32_t* outLength, uint32_t* outError)
{
    const uint8_t* result = nullptr;
    uint32_t error = kErrorNotEnoughMemory;
    Transfer* transfer = NewTransfer(profile, host, path, kDataServiceBodyLimit);
    if (transfer) {
        if (user || password) SetAccount(transfer, user, password);
        transfer->wantsBody = IsOk;
        transfer->piece = kDataServicePieceBytes;
        bool finished = false;
        error = Fetch(transfer, &finished);
        if (finished && error == 0 && transfer->length > 0) result = KeepBody(*transfer, outLength);
        if (finished) ReleaseFinished(transfer);
    }
    if (outError) *outError = result ? 0 : error;
    return result;
}

}  // namespace

uint32_t DownloadUrlToBuffer(const char* url, bool readAll)
{
    (void)readAll;   // both read to the end of the body
    DownloadBuffer& buffer = g_downloadBuffer;
    buffer.ok = buffer.length = buffer.lastError = 0;
    for (int tryNumber = 1;; ++tryNumber) {
        if (CancelledByUser()) {
            buffer.ok = 0;
            buffer.lastError = kNetErrorStopped;
            NoteStoppedBeforeTry(url);
            return 0;
        }
        TryDownloadUrl(url);
        if (ShouldStopTrying(buffer.ok != 0, buffer.lastError, tryNumber)) return buffer.ok;
    }
}

const uint8_t* DownloadUrlAsShiftJis(const char* url, uint32_t* outLength, bool convert, bool readAll)
{
    if (!DownloadUrlToBuffer(url, readAll)) return nullptr;
    return ShiftJisTextOfDownload(outLength, convert);
}

const uint8_t* HttpGetFromLantryServer(const char* path, uint32_t* outLength, uint32_t* outError)
{
    const uint8_t* result = nullptr;
    uint32_t error = kErrorNotEnoughMemory;
    if (outLength) *outLength = 0;
    Transfer* transfer = NewTransfer(kLantryProfile, nullptr, path, kLantryBodyLimit);
    if (transfer) {
        SetAccount(transfer, kLantryAccountUser, kLantryAccountPassword);
        transfer->wantsBody = IsOkOrUnauthorized;
        bool finished = false;
        error = Fetch(transfer, &finished);
        if (finished && error == 0) {
            error = transfer->status;
            result = KeepBody(*transfer, outLength);
        }
        if (finished) ReleaseFinished(transfer);
    }
    if (outError) *outError = error;
    return result;
}

bool HttpGetSettingsPackage(const char* path, const char* localFile)
{
    // Each try streams into a file of its own: a worker that the wait gave
    // up on may still hold its file, and removes it when it ends.
    static uint32_t s_tryNumber = 0;
    g_settingsDownloadError = 0;
    Transfer* transfer = NewTransfer(kSettingsProfile, nullptr, path, kSettingsPackageBodyLimit);
    if (!transfer) {
        g_settingsDownloadError = kErrorNotEnoughMemory;
        return false;
    }
    SetAccount(transfer, kLantryAccountUser, kLantryAccountPassword);
    transfer->wantsBody = IsOkOrUnauthorized;
    transfer->piece = kSettingsPieceBytes;
    if (snprintf(transfer->file, sizeof transfer->file, "%s.%u.part", localFile, ++s_tryNumber) >=
        static_cast<int>(sizeof transfer->file)) {
        delete transfer;
        g_settingsDownloadError = kNetErrorLocalFile;
        return false;
    }
    bool finished = false;
    g_settingsDownloadError = Fetch(transfer, &finished);
    if (!finished) return false;
    if (g_settingsDownloadError == 0 && transfer->status == kStatusUnauthorized)
        LogTransfer(*transfer, transfer->status, kTextExtraSettings401);   // the body is saved all the same
    bool ok = g_settingsDownloadError == 0;
    if (ok && PlatformReplaceFile(transfer->file, localFile) != 0) {
        g_settingsDownloadError = kNetErrorLocalFile;
        LogTransfer(*transfer, kNetErrorLocalFile, localFile);
        NoteOutcome(*transfer, TransferEnd::LocalFile, kNetErrorLocalFile);
        ok = false;
    }
    if (!ok) PlatformDeleteFile(transfer->file);
    ReleaseFinished(transfer);
    return ok;
}

const uint8_t* HttpGetFromDataService(const char* user, const char* password, const char* path,
                                      uint32_t* outLength, uint32_t* outError)
{
    return GetFromDataService(kPellidoProfile, nullptr, path, user, password, outLength, outError);
}

const uint8_t* HttpGetFromDataService2(const char* host, const char* hash, const char* suffix,
                                       uint32_t* outLength, uint32_t* outError)
{
    SpaceDataService2Request();
    char path[kPathBytes];
    snprintf(path, sizeof path, "/?hashcd=%s%s", hash ? hash : "", suffix ? suffix : "");
    return GetFromDataService(kPellido2Profile, host, path, nullptr, nullptr, outLength, outError);
}

uint32_t HttpGetDataService2Login(const char* path, char* reply, uint32_t capacity, uint32_t* outLength)
{
    if (outLength) *outLength = 0;
    if (capacity < 2) return kDataServiceDefaultError;
    Transfer* transfer = NewTransfer(kPellido2Profile, nullptr, path, capacity - 1);
    if (!transfer) return kErrorNotEnoughMemory;
    // An error page is no login, whatever it holds (a TAB, say): a status
    // other than 200 is logged and returned, and nothing of it is read.
    transfer->wantsBody = IsOk;
    transfer->oneRead = true;
    bool finished = false;
    const uint32_t error = Fetch(transfer, &finished);
    if (!finished) return error;
    if (error == 0) {
        memcpy(reply, transfer->body, transfer->length + 1);
        if (outLength) *outLength = transfer->length;
    }
    ReleaseFinished(transfer);
    return error;
}
