// The download helpers over WinINet. Each fixes its own agent, protocol
// version, port, flags, time-outs and log label (the profiles below); the
// rules they share (tries, read room, work buffer, status text) are in
// HttpHelpers.cpp.
#include "online/HttpHelpers.h"

#include "online/CommLog.h"
#include "online/HttpHelpersTexts.h"
#include "online/OnlineLinks.h"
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
constexpr size_t kWorkBufferStartBytes = 8192;
constexpr uint32_t kSettingsPieceBytes = 4096;
constexpr size_t kPathBytes = 1024;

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

// One request's handles and where it went, for the log lines.
struct Request {
    HINTERNET session;
    HINTERNET connection;
    HINTERNET request;
    const HelperProfile* profile;
    char host[kServiceHostBytes];
    uint16_t port;
    char path[kPathBytes];
    uint32_t started;
};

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

HINTERNET OpenSession(const char* agent, const Timeouts& timeouts)
{
    HINTERNET session = InternetOpenW(WideFromCp932(agent).c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (session) SetTimeouts(session, timeouts);
    return session;
}

void CloseRequest(Request& request)
{
    if (request.request) InternetCloseHandle(request.request);
    if (request.connection) InternetCloseHandle(request.connection);
    if (request.session) InternetCloseHandle(request.session);
    request.request = request.connection = request.session = nullptr;
}

uint32_t Elapsed(const Request& request) { return PlatformTickCount() - request.started; }

uint32_t LogFailedCall(const Request& request, const char* call, uint32_t defaultError)
{
    return LogLastNetError(request.profile->label, request.host, request.port, call, defaultError);
}

void LogStatus(const Request& request, uint32_t status, const char* extra)
{
    WriteCommLog(request.profile->label, request.host, request.port, request.path, status, Elapsed(request), extra);
}

// Opens, connects (with the user and password, if any: WinINet answers the
// server's Basic challenge with them) and sends a GET of path; false with
// *error set (and logged) when a call fails. The caller closes the handles.
bool SendRequest(const HelperProfile& profile, const char* host, const char* path, const char* user,
                 const char* password, Request* request, uint32_t defaultError, uint32_t* error)
{
    *request = Request{};
    request->profile = &profile;
    request->started = PlatformTickCount();
    const ServiceAddress address = GetServiceAddress(profile.service);
    snprintf(request->host, sizeof request->host, "%s", host ? host : address.host);
    request->port = address.port;
    snprintf(request->path, sizeof request->path, "%s", path ? path : "");
    request->session = OpenSession(profile.agent, profile.timeouts);
    if (!request->session) {
        *error = LogFailedCall(*request, "InternetOpen", defaultError);
        return false;
    }
    const std::wstring wideUser = WideFromCp932(user ? user : ""), widePassword = WideFromCp932(password ? password : "");
    request->connection = InternetConnectW(request->session, WideFromCp932(request->host).c_str(), request->port,
                                           user ? wideUser.c_str() : nullptr, password ? widePassword.c_str() : nullptr,
                                           INTERNET_SERVICE_HTTP, 0, 0);
    if (!request->connection) {
        *error = LogFailedCall(*request, "InternetConnect", defaultError);
        return false;
    }
    request->request = HttpOpenRequestW(request->connection, L"GET", WideFromCp932(request->path).c_str(),
                                        profile.version, nullptr, nullptr, profile.flags, 0);
    if (!request->request) {
        *error = LogFailedCall(*request, "HttpOpenRequest", defaultError);
        return false;
    }
    if (!HttpSendRequestW(request->request, nullptr, 0, nullptr, 0)) {
        *error = LogFailedCall(*request, "HttpSendRequest", defaultError);
        return false;
    }
    return true;
}

enum class StatusQuery { Number, QueryFailed, NotANumber };

StatusQuery QueryStatus(HINTERNET request, uint32_t* status)
{
    wchar_t wide[32];
    DWORD size = sizeof wide;
    if (!HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE, wide, &size, nullptr)) return StatusQuery::QueryFailed;
    char text[32];
    if (!WideToCp932(wide, text, sizeof text)) return StatusQuery::NotANumber;
    return ParseStatusText(text, status) ? StatusQuery::Number : StatusQuery::NotANumber;
}

// A body that ends before the length its server announced was cut off on
// the way, which WinINet reports as an ordinary end: an aborted connection
// (set as the last error, for the log).
bool ArrivedWhole(HINTERNET request, uint64_t received)
{
    wchar_t text[32];
    DWORD size = sizeof text;
    if (!HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH, text, &size, nullptr)) return true;
    if (received >= wcstoull(text, nullptr, 10)) return true;
    SetLastError(kErrorConnectionAborted);
    return false;
}

// Reads the body to its end into buffer, which keeps room for the
// terminating zero; a body that does not fit is cut. False when a read
// fails or the body ends early (what arrived so far is kept).
bool ReadBodyInto(HINTERNET request, uint8_t* buffer, uint32_t capacity, uint32_t* length)
{
    *length = 0;
    bool ok = true;
    for (;;) {
        const uint32_t room = ReadRoom(*length, capacity, 0);
        if (room == 0) break;
        DWORD got = 0;
        if (!InternetReadFile(request, buffer + *length, room, &got)) {
            ok = false;
            break;
        }
        if (got == 0) {
            ok = ArrivedWhole(request, *length);
            break;
        }
        *length += got;
    }
    buffer[*length] = 0;
    return ok;
}

// --- DownloadUrlToBuffer --------------------------------------------------------

bool CancelledByUser()
{
    if (!IsProgressWindowOpen()) return false;
    PumpPendingMessages();
    return IsProgressCancelled();
}

void TryDownloadUrl(const char* url)
{
    DownloadBuffer& buffer = g_downloadBuffer;
    buffer.ok = 0;
    buffer.length = 0;
    HINTERNET session = OpenSession(kAgentClassic, kDownloadUrlTimeouts);
    if (!session) {
        buffer.lastError = LogLastNetError(kLabelDownloadUrl, url, 0, "InternetOpen", kDefaultError);
        return;
    }
    HINTERNET file = InternetOpenUrlW(session, WideFromCp932(url).c_str(), nullptr, 0, INTERNET_FLAG_RELOAD, 0);
    uint32_t status = kStatusOk;
    const StatusQuery query = file ? QueryStatus(file, &status) : StatusQuery::QueryFailed;
    if (query == StatusQuery::NotANumber) {
        // A connection that ended before any status line (Wine reports
        // status 0 for it) is no reply, whatever the status is otherwise.
        InternetCloseHandle(file);
        file = nullptr;
        SetLastError(kErrorInvalidServerResponse);
    }
    if (file && query == StatusQuery::Number && status != kStatusOk) {
        // A page of an error (404, 500) is no file: nothing of it may be
        // saved under the name of the file that was asked for.
        buffer.lastError = status;
        WriteCommLog(kLabelDownloadUrl, url, 0, nullptr, status, 0, kTextExtraHttpStatus);
    } else if (!file) {
        buffer.lastError = LogLastNetError(kLabelDownloadUrl, url, 0, "InternetOpenUrl", kDefaultError);
    } else if (ReadBodyInto(file, buffer.raw, kDownloadBufferBytes, &buffer.length)) {
        buffer.ok = 1;
    } else {
        buffer.lastError = LogLastNetError(kLabelDownloadUrl, url, 0, "InternetReadFile", kDefaultError);
    }
    if (file) InternetCloseHandle(file);
    InternetCloseHandle(session);
}

// --- The data services ------------------------------------------------------------

// The body through the growing work buffer, cut to the raw buffer's room.
const uint8_t* ReadDataServiceBody(Request& request, uint32_t* outLength, uint32_t* outError)
{
    size_t capacity = kWorkBufferStartBytes, length = 0;
    uint8_t* work = static_cast<uint8_t*>(malloc(capacity));
    if (!work) {
        *outError = kErrorNotEnoughMemory;
        return nullptr;
    }
    bool failed = false;
    for (;;) {
        DWORD available = 0;
        if (!InternetQueryDataAvailable(request.request, &available, 0, 0)) {
            *outError = LogFailedCall(request, "InternetQueryDataAvailable", kDataServiceDefaultError);
            failed = true;
            break;
        }
        if (available == 0) {
            if (!ArrivedWhole(request.request, length)) {
                *outError = LogFailedCall(request, "InternetReadFile", kDataServiceDefaultError);
                failed = true;
            }
            break;
        }
        if (length == capacity) {
            const size_t larger = NextWorkBufferSize(capacity, kDownloadBufferBytes - 1);
            if (larger == 0) break;   // a body that never ends is cut at the limit
            uint8_t* grown = static_cast<uint8_t*>(realloc(work, larger));
            if (!grown) {
                *outError = LogFailedCall(request, "realloc", kErrorNotEnoughMemory);
                failed = true;
                break;
            }
            work = grown;
            capacity = larger;
        }
        const DWORD want = static_cast<DWORD>(
            std::min<size_t>({static_cast<size_t>(available), kDataServicePieceBytes, capacity - length}));
        DWORD got = 0;
        if (!InternetReadFile(request.request, work + length, want, &got)) {
            *outError = LogFailedCall(request, "InternetReadFile", kDataServiceDefaultError);
            failed = true;
            break;
        }
        if (got == 0) break;
        length += got;
    }
    const uint8_t* result = nullptr;
    if (!failed && length > 0) {
        const size_t kept = std::min(length, kDownloadBufferBytes - 1);
        memcpy(g_downloadBuffer.raw, work, kept);
        g_downloadBuffer.raw[kept] = 0;
        if (outLength) *outLength = static_cast<uint32_t>(kept);
        result = g_downloadBuffer.raw;
    }
    free(work);
    return result;
}

const uint8_t* GetFromDataService(const HelperProfile& profile, const char* host, const char* path,
                                  const char* user, const char* password, uint32_t* outLength, uint32_t* outError)
{
    uint32_t error = 0;
    Request request;
    const uint8_t* result = nullptr;
    if (SendRequest(profile, host, path, user, password, &request, kDataServiceDefaultError, &error)) {
        uint32_t status = 0;
        const StatusQuery query = QueryStatus(request.request, &status);
        if (query == StatusQuery::Number && status != kStatusOk) {
            error = status;
            LogStatus(request, status, kTextExtraHttpStatus);
        } else if (query == StatusQuery::NotANumber) {
            error = kNetErrorUnexpectedReply;
            LogStatus(request, error, kTextExtraHttpStatus);
        } else {
            result = ReadDataServiceBody(request, outLength, &error);
        }
    }
    CloseRequest(request);
    if (outError) *outError = result ? 0 : error;
    return result;
}

// --- The settings package ---------------------------------------------------------

bool WriteBodyToFile(Request& request, const char* temporary)
{
    FileHandle file;
    if (PlatformOpenFile(temporary, FileOpenMode::CreateWriteThrough, &file) != 0) {
        g_settingsDownloadError = kNetErrorLocalFile;
        WriteCommLog(request.profile->label, request.host, request.port, temporary, kNetErrorLocalFile,
                     Elapsed(request), nullptr);
        return false;
    }
    static uint8_t piece[kSettingsPieceBytes];
    bool ok = true;
    uint64_t received = 0;
    for (;;) {
        DWORD got = 0;
        if (!InternetReadFile(request.request, piece, sizeof piece, &got) ||
            (got == 0 && !ArrivedWhole(request.request, received))) {
            g_settingsDownloadError = LogFailedCall(request, "InternetReadFile", kDefaultError);
            ok = false;
            break;
        }
        if (got == 0) break;
        received += got;
        uint32_t written = 0;
        if (PlatformWriteFile(file, piece, got, &written) != 0 || written != got) {
            g_settingsDownloadError = kNetErrorLocalFile;
            WriteCommLog(request.profile->label, request.host, request.port, temporary, kNetErrorLocalFile,
                         Elapsed(request), nullptr);
            ok = false;
            break;
        }
    }
    if (ok && PlatformFlushFile(file) != 0) {
        g_settingsDownloadError = kNetErrorLocalFile;
        ok = false;
    }
    PlatformCloseFile(file);
    return ok;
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
    uint32_t error = 0;
    Request request;
    const uint8_t* result = nullptr;
    if (outLength) *outLength = 0;
    if (SendRequest(kLantryProfile, nullptr, path, kLantryAccountUser, kLantryAccountPassword, &request, kDefaultError, &error)) {
        uint32_t status = 0;
        const StatusQuery query = QueryStatus(request.request, &status);
        if (query == StatusQuery::Number && (status == kStatusOk || status == kStatusUnauthorized)) {
            error = status;
            uint32_t length = 0;
            if (!ReadBodyInto(request.request, g_downloadBuffer.raw, kLantryBodyLimit + 1, &length)) {
                error = LogFailedCall(request, "InternetReadFile", kDefaultError);
                length = 0;
                g_downloadBuffer.raw[0] = 0;
            }
            if (outLength) *outLength = length;
            result = g_downloadBuffer.raw;
        } else if (query == StatusQuery::QueryFailed) {
            error = LogFailedCall(request, "HttpQueryInfo", kDefaultError);
        } else {
            error = query == StatusQuery::Number ? status : kNetErrorUnexpectedReply;
            LogStatus(request, error, kTextExtraHttpStatus);
        }
    }
    CloseRequest(request);
    if (outError) *outError = error;
    return result;
}

bool HttpGetSettingsPackage(const char* path, const char* localFile)
{
    g_settingsDownloadError = 0;
    Request request;
    uint32_t error = 0;
    bool ok = false;
    if (!SendRequest(kSettingsProfile, nullptr, path, kLantryAccountUser, kLantryAccountPassword, &request, kDefaultError, &error)) {
        g_settingsDownloadError = error;
    } else {
        uint32_t status = 0;
        const StatusQuery query = QueryStatus(request.request, &status);
        if (query == StatusQuery::Number && status == kStatusUnauthorized)
            LogStatus(request, status, kTextExtraSettings401);   // the body is saved all the same
        if (query == StatusQuery::Number && (status == kStatusOk || status == kStatusUnauthorized)) {
            char temporary[kPathBytes];
            if (snprintf(temporary, sizeof temporary, "%s.part", localFile) >= static_cast<int>(sizeof temporary)) {
                g_settingsDownloadError = kNetErrorLocalFile;
            } else if (WriteBodyToFile(request, temporary)) {
                ok = PlatformReplaceFile(temporary, localFile) == 0;
                if (!ok) g_settingsDownloadError = kNetErrorLocalFile;
            }
            if (!ok) PlatformDeleteFile(temporary);
        } else if (query == StatusQuery::QueryFailed) {
            g_settingsDownloadError = LogFailedCall(request, "HttpQueryInfo", kDefaultError);
        } else {
            g_settingsDownloadError = query == StatusQuery::Number ? status : kNetErrorUnexpectedReply;
            LogStatus(request, g_settingsDownloadError, kTextExtraHttpStatus);
        }
    }
    CloseRequest(request);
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
    uint32_t error = 0;
    Request request;
    if (outLength) *outLength = 0;
    uint32_t status = 0;
    if (SendRequest(kPellido2Profile, nullptr, path, nullptr, nullptr, &request, kDataServiceDefaultError, &error)) {
        DWORD got = 0;
        const StatusQuery query = QueryStatus(request.request, &status);
        if (query != StatusQuery::Number || status != kStatusOk) {
            // An error page is no login, whatever it holds (a TAB, say).
            error = query == StatusQuery::Number ? status : kNetErrorUnexpectedReply;
            LogStatus(request, error, kTextExtraHttpStatus);
        } else if (!InternetReadFile(request.request, reply, capacity - 1, &got) || got == 0) {
            error = LogFailedCall(request, kTextCallReadLogin, kDataServiceDefaultError);
        } else {
            reply[got] = 0;
            if (outLength) *outLength = got;
        }
    }
    CloseRequest(request);
    return error;
}
