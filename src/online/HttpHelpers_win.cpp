// The download helpers over WinINet. Each fixes its own agent, protocol
// version, port, flags, time-outs and log label (the profiles below); the
// rules they share (tries, read room, work buffer, status text) are in
// HttpHelpers.cpp. Every request is one transfer that a worker thread
// carries out (RequestRun.h) while the user-interface thread waits; the
// worker touches nothing but its transfer, which it frees itself when the
// wait let it go, and the waiting thread alone logs and fills the shared
// buffer.
#include "online/HttpHelpers.h"

#include "online/CommLog.h"
#include "online/HttpHelpersTexts.h"
#include "online/InternetHandles_win.h"
#include "online/OnlineLinks.h"
#include "online/RequestRun.h"
#include "online/ServiceAddress.h"
#include "platform/Cp932_win.h"
#include "platform/Platform.h"
#include "platform/ProgressWindow.h"
#include "platform/PumpMessages.h"

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
// half; the waiting thread reads it only after the worker has finished.
struct Transfer {
    const HelperProfile* profile;
    Timeouts timeouts;
    char url[kPathBytes];        // set: one InternetOpenUrl of it
    char host[kServiceHostBytes];
    uint16_t port;
    char path[kPathBytes];
    bool withAccount;
    char user[kAccountBytes];
    char password[kAccountBytes];
    bool (*wantsBody)(uint32_t status);
    uint32_t limit;              // the most body bytes accepted
    uint32_t piece;              // the most one read asks for (0: the room)
    bool oneRead;                // the login's single read
    char file[kPathBytes];       // set: the body is streamed into this file
    uint32_t started;

    bool answered;
    bool statusIsNumber;
    uint32_t status;
    uint8_t* body;               // limit + 1 bytes, zero-terminated
    uint32_t length;
    uint64_t received;
    uint64_t announced;          // Content-Length, 0 when none
    const char* failedCall;
    uint32_t error;
};

uint32_t Elapsed(const Transfer& transfer) { return PlatformTickCount() - transfer.started; }

void SetTimeout(HINTERNET session, DWORD option, DWORD milliseconds)
{
    if (milliseconds) InternetSetOptionW(session, option, &milliseconds, sizeof milliseconds);
}

void SetTimeouts(HINTERNET session, const Timeouts& timeouts)
{
    SetTimeout(session, INTERNET_OPTION_CONNECT_TIMEOUT, timeouts.connect);
    SetTimeout(session, INTERNET_OPTION_RECEIVE_TIMEOUT, timeouts.receive);
    SetTimeout(session, INTERNET_OPTION_SEND_TIMEOUT, timeouts.send);
    SetTimeout(session, INTERNET_OPTION_DATA_SEND_TIMEOUT, timeouts.dataSend);
    SetTimeout(session, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT, timeouts.dataReceive);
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
    return Fail(transfer, call, error ? error : defaultError);
}

bool Open(Transfer* transfer, InternetHandles* handles, uint32_t defaultError)
{
    handles->session = InternetOpenW(WideFromCp932(transfer->profile->agent).c_str(), INTERNET_OPEN_TYPE_PRECONFIG,
                                     nullptr, nullptr, 0);
    if (!handles->session) return FailWithLastError(transfer, "InternetOpen", defaultError);
    SetTimeouts(handles->session, transfer->timeouts);
    if (transfer->url[0]) {
        handles->request = InternetOpenUrlW(handles->session, WideFromCp932(transfer->url).c_str(), nullptr, 0,
                                            INTERNET_FLAG_RELOAD, 0);
        return handles->request || FailWithLastError(transfer, "InternetOpenUrl", defaultError);
    }
    const std::wstring user = WideFromCp932(transfer->user), password = WideFromCp932(transfer->password);
    handles->connection = InternetConnectW(handles->session, WideFromCp932(transfer->host).c_str(), transfer->port,
                                           transfer->withAccount ? user.c_str() : nullptr,
                                           transfer->withAccount ? password.c_str() : nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    if (!handles->connection) return FailWithLastError(transfer, "InternetConnect", defaultError);
    handles->request = HttpOpenRequestW(handles->connection, L"GET", WideFromCp932(transfer->path).c_str(),
                                        transfer->profile->version, nullptr, nullptr, transfer->profile->flags, 0);
    if (!handles->request) return FailWithLastError(transfer, "HttpOpenRequest", defaultError);
    if (!HttpSendRequestW(handles->request, nullptr, 0, nullptr, 0))
        return FailWithLastError(transfer, "HttpSendRequest", defaultError);
    return true;
}

void QueryStatus(HINTERNET request, Transfer* transfer)
{
    wchar_t wide[32];
    DWORD size = sizeof wide;
    char text[32];
    transfer->statusIsNumber = HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE, wide, &size, nullptr) &&
                               WideToCp932(wide, text, sizeof text) && ParseStatusText(text, &transfer->status);
    size = sizeof wide;
    if (HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH, wide, &size, nullptr))
        transfer->announced = wcstoull(wide, nullptr, 10);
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

// Reads the body to its end, into the transfer's buffer or its file. A
// body beyond the limit is refused; one that ends before the length its
// server announced was cut on the way (WinINet reports that as an
// ordinary end).
bool ReadBody(HINTERNET request, Transfer* transfer, RequestProgress* progress, FileHandle file)
{
    static thread_local uint8_t piece[kSettingsPieceBytes];
    for (;;) {
        uint8_t* target = file == kNoFile ? transfer->body + transfer->length : piece;
        uint32_t room = file == kNoFile ? transfer->limit + 1 - transfer->length : sizeof piece;
        if (transfer->piece && transfer->piece < room) room = transfer->piece;
        DWORD got = 0;
        if (room == 0) return Fail(transfer, "InternetReadFile", kNetErrorTooLarge);
        if (!InternetReadFile(request, target, room, &got))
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
    if (transfer->announced > transfer->received) return Fail(transfer, "InternetReadFile", kErrorConnectionAborted);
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

void RunTransfer(void* context, RequestProgress* progress)
{
    Transfer* transfer = static_cast<Transfer*>(context);
    InternetHandles handles;
    const uint32_t defaultError = transfer->oneRead ? kDataServiceDefaultError : kDefaultError;
    if (!Open(transfer, &handles, defaultError)) return;
    transfer->answered = true;
    NoteRequestAnswered(progress);
    QueryStatus(handles.request, transfer);
    if (!transfer->statusIsNumber || !transfer->wantsBody(transfer->status)) return;
    if (transfer->file[0]) ReadBodyToFile(handles.request, transfer, progress);
    else ReadBody(handles.request, transfer, progress, kNoFile);
    if (transfer->body) transfer->body[transfer->length] = 0;
}

void FreeTransfer(void* context)
{
    Transfer* transfer = static_cast<Transfer*>(context);
    // A file the wait gave up on is no download.
    if (transfer->file[0]) PlatformDeleteFile(transfer->file);
    free(transfer->body);
    free(transfer);
}

// --- The waiting side ------------------------------------------------------------

Transfer* NewTransfer(const HelperProfile& profile, const char* host, const char* path, uint32_t limit)
{
    Transfer* transfer = static_cast<Transfer*>(calloc(1, sizeof(Transfer)));
    if (!transfer) return nullptr;
    transfer->profile = &profile;
    transfer->timeouts = profile.timeouts;
    const ServiceAddress address = GetServiceAddress(profile.service);
    snprintf(transfer->host, sizeof transfer->host, "%s", host ? host : address.host);
    transfer->port = address.port;
    snprintf(transfer->path, sizeof transfer->path, "%s", path ? path : "");
    transfer->limit = limit;
    transfer->started = PlatformTickCount();
    return transfer;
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
    const RequestDeadlines deadlines = GetRequestDeadlines();
    // Bodies are refused well below 4 GB, so the counts fit.
    const unsigned received = static_cast<unsigned>(transfer.received);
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
    if (!transfer.url[0]) {
        WriteCommLog(transfer.profile->label, transfer.host, transfer.port, transfer.path, error, Elapsed(transfer),
                     extra);
        return;
    }
    char host[kServiceHostBytes], path[kPathBytes];
    uint16_t port = 0;
    if (!SplitHttpUrl(transfer.url, host, sizeof host, &port, path, sizeof path)) {
        snprintf(host, sizeof host, "%s", transfer.url);
        path[0] = 0;
    }
    WriteCommLog(transfer.profile->label, host, port, path, error, Elapsed(transfer), extra);
}

// Runs the transfer; true when the worker finished (the caller keeps and
// frees the transfer). Otherwise the wait's end is logged, the error is in
// *error and the transfer belongs to its worker (or is freed here).
bool RunAndWait(Transfer* transfer, uint32_t* error)
{
    const RequestEnd end = RunRequestOffThread(RunTransfer, transfer, FreeTransfer, GetRequestDeadlines());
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
    if (!transfer.statusIsNumber) {
        LogTransfer(transfer, kNetErrorUnexpectedReply, kTextExtraHttpStatus);
        return kNetErrorUnexpectedReply;
    }
    if (transfer.wantsBody(transfer.status)) return 0;
    LogTransfer(transfer, transfer.status, kTextExtraHttpStatus);
    return transfer.status;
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
            free(transfer);
            return kErrorNotEnoughMemory;
        }
    }
    if (!RunAndWait(transfer, &error)) return error;
    *finished = true;
    error = CheckFinished(*transfer);
    return error ? error : CheckStatus(*transfer);
}

void ReleaseFinished(Transfer* transfer)
{
    free(transfer->body);
    free(transfer);
}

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
    snprintf(transfer->url, sizeof transfer->url, "%s", url);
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
        free(transfer);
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
