/*
 * Runs a network diagnosis in the background and shows it in a modal dialog. StartNetDiag claims
 * g_netDiagRunning and starts one thread, which spreads the probes over worker threads, waits for
 * them, builds the code and the report in the shared buffers, releases the claim and posts a
 * message to the dialog. Calls that may block (name lookups, HTTP exchanges, list fetches) go to
 * further workers under deadlines, so ownership of each heap block depends on how the wait ended.
 * Closing the dialog moves the claim from 1 to 2, and the waiting thread then drops the run
 * without touching the buffers.
 */
#include "online/InternetHandles_win.h"
#include "online/NetDiagnosis_win.h"

#include "../../resources/ResourceIds.h"
#include "online/CommLog.h"
#include "online/CommLogTexts.h"
#include "online/HttpHelpers.h"
#include "online/NetDiagnosisTexts.h"
#include "online/RequestRun.h"
#include "online/RequestSockets_win.h"
#include "online/SettingsPackages_win.h"
#include "online/Version_win.h"
#include "platform/Clipboard_win.h"
#include "platform/Cp932_win.h"
#include "platform/Platform.h"
#include "platform/PlatformHooks.h"
#include "platform/Ui.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/WholeFile.h"

#include <wininet.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr wchar_t kProbeAgent[] = L"Velmora/NetDiag";
constexpr size_t kBodyProbeBytes = 127;
constexpr size_t kSockaddrLimit = 128;
constexpr size_t kHostNameBytes = 256;   // the longest name a resolver takes
// Winsock's own error numbers, so that errors set here and errors read from the system share one
// numbering in the record.
constexpr uint32_t kInvalidArgument = 10022;
constexpr uint32_t kWouldBlock = 10035;
constexpr uint32_t kTimedOut = 10060;
constexpr uint32_t kRefused = 10061;
constexpr int32_t kCodeFontPoints = 14;
constexpr int kMaxOwnV4 = 3;
constexpr int kMaxOwnV6 = 2;
constexpr int32_t kSecondDataService = 1;
constexpr int kListNames = static_cast<int>(kNetDiagListBufferBytes / kSettingsPackageNameBytes);

// Written by the diagnosis thread alone; the dialog shows the code and the report made from it,
// not this record.
NetDiagResult s_result = {};
// The dialog that gets the messages. It is atomic because the probe threads and the diagnosis
// thread read it while the dialog's thread sets and clears it.
std::atomic<HWND> s_dialog{nullptr};
std::atomic<uint32_t> s_runsStarted{0};
bool s_secondServiceInUse = false;     // set before the thread starts
HFONT s_codeFont = nullptr;

// Unsigned subtraction stays right when the tick counter wraps: started at 0xFFFFFFF0 and read at
// 0x10 it gives 32.
uint32_t Since(uint32_t started) { return PlatformTickCount() - started; }
// Has to be called straight after the failing call, since a later system call may replace the
// thread's last error. The fallback keeps a failure from being recorded as 0, which means success.
uint32_t LastErrorOr(uint32_t fallback)
{
    const DWORD error = GetLastError();
    return error ? error : fallback;
}

// Winsock counts its startups per process, so sessions may nest and overlap between threads. Only
// a startup that succeeded may be paired with a cleanup, hence the check in the destructor.
struct WinsockSession {
    int error;
    WinsockSession()
    {
        WSADATA data;
        error = WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~WinsockSession()
    {
        if (error == 0) WSACleanup();
    }
};

// Owns a resolver's list; entries found in it, as by FirstOfFamily, are borrowed and end with this
// object.
struct AddressList {
    addrinfo* list = nullptr;
    ~AddressList()
    {
        if (list) freeaddrinfo(list);
    }
};


// NI_NUMERICHOST makes this a pure conversion to text: without it getnameinfo could start a
// reverse lookup and wait for it.
bool NumericText(const addrinfo* address, char* out, size_t size)
{
    return getnameinfo(address->ai_addr, static_cast<socklen_t>(address->ai_addrlen), out, static_cast<DWORD>(size),
                       nullptr, 0, NI_NUMERICHOST) == 0;
}

const addrinfo* FirstOfFamily(const addrinfo* list, int family)
{
    for (const addrinfo* entry = list; entry; entry = entry->ai_next)
        if (entry->ai_family == family) return entry;
    return nullptr;
}

// Connects to the first address of the family, or gives 11004 without one.
uint32_t ConnectFirstOfFamily(const addrinfo* list, int family, uint16_t port, uint32_t* elapsedMs)
{
    *elapsedMs = 0;
    const addrinfo* address = FirstOfFamily(list, family);
    return address ? ProbeTcpConnect(address, port, kNetDiagConnectTimeoutMs, elapsedMs) : kNetDiagNoAddress;
}

// Resolves once, then connects to the first address of each family in turn. IPv4 without an
// address counts as the error 11004, while IPv6 without one leaves v6Present and v6Error as they
// were, so a missing IPv6 address is not recorded as a failed connection.
void ProbeReference(NetDiagReferenceResult* reference)
{
    const ServiceAddress address = GetNetDiagReferenceAddress();
    snprintf(reference->host, sizeof reference->host, "%s", address.host);
    reference->port = address.port;
    AddressList addresses;
    reference->resolveError = ResolveHostAddresses(address.host, reference->v4Address, sizeof reference->v4Address,
                                                   reference->v6Address, sizeof reference->v6Address, &addresses.list);
    if (reference->resolveError != 0) {
        // Neither family can be tried without a name, so both carry the resolver's error and their
        // times stay untouched.
        reference->v4Error = reference->v6Error = reference->resolveError;
        return;
    }
    reference->v4Error = ConnectFirstOfFamily(addresses.list, AF_INET, address.port, &reference->v4Ms);
    reference->v4Ok = reference->v4Error == 0;
    if (FirstOfFamily(addresses.list, AF_INET6)) {
        reference->v6Present = 1;
        reference->v6Error = ConnectFirstOfFamily(addresses.list, AF_INET6, address.port, &reference->v6Ms);
        reference->v6Ok = reference->v6Error == 0;
    }
}

// Takes a server through resolution, a bare TCP connect and a full HTTP request, and logs the
// outcome. Without a resolved name the later two steps are skipped and their fields keep the
// values they came with.
void ProbeServer(const NetDiagServerEntry& entry, NetDiagServerResult* server)
{
    snprintf(server->host, sizeof server->host, "%s", entry.host);
    server->port = entry.port;
    server->secure = entry.secure;
    AddressList addresses;
    const uint32_t started = PlatformTickCount();
    server->resolveError = ResolveHostAddresses(entry.host, server->v4Address, sizeof server->v4Address,
                                                server->v6Address, sizeof server->v6Address, &addresses.list);
    server->resolveMs = Since(started);
    if (server->resolveError == 0) {
        server->connectError = ConnectFirstOfFamily(addresses.list, AF_INET, entry.port, &server->connectMs);
        server->connectOk = server->connectError == 0;
        // Tried even when the connect above failed: a server not marked direct is asked with the
        // system's proxy settings, and a proxy may reach it where this computer cannot.
        ProbeHttpServer(entry, server);
    }
    // The connect result does not count here. A server with connectOk 0 and httpOk 1, as behind a
    // proxy, is still OK.
    server->ok = server->resolveError == 0 && server->httpOk;
    WriteCommLog(kTextNetDiagLabel, entry.host, entry.port, entry.path, server->ok ? 0 : NetDiagServerError(*server),
                 server->httpMs, server->ok ? "OK" : "NG");
}

void ProbeFtpHost(NetDiagFtpResult* ftp)
{
    const ServiceAddress address = GetServiceAddress(Service::FtpList);
    snprintf(ftp->host, sizeof ftp->host, "%s", address.host);
    ftp->port = address.port;
    AddressList addresses;
    // ResolveHostAddresses writes both texts in any case; the IPv6 one has no place in the FTP
    // record and is dropped.
    char v6[kNetDiagAddressBytes];
    ftp->error = ResolveHostAddresses(address.host, ftp->v4Address, sizeof ftp->v4Address, v6, sizeof v6, &addresses.list);
    if (ftp->error != 0) return;
    // The same field carries the resolver's error or the connect error, so connectOk may only be
    // derived after this step.
    ftp->error = ConnectFirstOfFamily(addresses.list, AF_INET, address.port, &ftp->ms);
    ftp->connectOk = ftp->error == 0;
}

// One way of the list, fetched by a worker of its own (WinINet's FTP and
// HTTP calls keep no deadline under Wine).
struct ListProbe {
    int32_t way;
    NetDiagListResult list;
    PackageNameSlot names[kListNames];
};

void RunListProbe(void* block)
{
    ListProbe* probe = static_cast<ListProbe*>(block);
    probe->list.result = FetchSettingsPackageList(probe->way, probe->names, kListNames, &probe->list.error, &probe->list.ms);
}

// Leaves the caller's entry as it was when no memory is to be had, so a cleared entry then still
// reads as not tried.
void FetchList(PackageListWay way, NetDiagListResult* list)
{
    const uint32_t started = PlatformTickCount();
    std::unique_ptr<ListProbe> probe(new (std::nothrow) ListProbe);
    if (!probe) return;
    probe->way = static_cast<int32_t>(way);
    // new leaves the result fields unset; the worker starts from the caller's values.
    probe->list = *list;
    const RequestEnd end = RunCallOffThread(RunListProbe, probe.get(), sizeof *probe);
    if (end == RequestEnd::Finished) {
        *list = probe->list;
        return;
    }
    // The worker did not finish in time or did not start: its own figures are not used, and the
    // time is the one measured here.
    list->result = -1;
    list->error = ErrorOfRequestEnd(end);
    list->ms = Since(started);
}

// HTTP and passive FTP are both fetched on every run, so that the record tells them apart. Active
// FTP is a fallback: with a passive result of 12 names lists[2] stays untouched, with -1 it is
// fetched.
void ProbeSettingsList(NetDiagResult* result)
{
    FetchList(PackageListWay::Http, &result->lists[0]);
    FetchList(PackageListWay::FtpPassive, &result->lists[1]);
    if (result->lists[1].result < 0) FetchList(PackageListWay::FtpActive, &result->lists[2]);
    WriteCommLog(kTextNetDiagLabel, result->ftp.host, result->ftp.port, kTextNetDiagListPath, NetDiagListError(*result),
                 result->lists[1].ms, nullptr);
}

// Seconds since 1970 of a SYSTEMTIME taken as UTC.
int64_t Time64OfSystemTime(const SYSTEMTIME& time)
{
    return Time64OfCalendar(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond);
}

// Reads the status, then the Date header, then the start of the body. A detail that cannot be read
// leaves its field unchanged and does not stop the others.
void ReadReplyDetails(HINTERNET request, NetDiagServerResult* result, RequestProgress* progress)
{
    DWORD status = 0;
    DWORD size = sizeof status;
    if (HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
        result->httpStatus = status;
    SYSTEMTIME date = {};
    // HttpQueryInfoW stores the length it wrote in size, so size is set anew before the second
    // query.
    size = sizeof date;
    if (HttpQueryInfoW(request, HTTP_QUERY_DATE | HTTP_QUERY_FLAG_SYSTEMTIME, &date, &size, nullptr) && date.wYear != 0) {
        result->dateSeen = 1;
        // Positive when the local clock is ahead: a local 12:01:30 against a Date of 12:00:00
        // gives 90.
        result->clockDifference = static_cast<int32_t>(PlatformTime64() - Time64OfSystemTime(date));
    }
    char body[kBodyProbeBytes + 1];
    DWORD length = 0;
    // One read may return less than asked for, so reading goes on until 127 bytes are held, a read
    // fails or one returns 0 bytes at the end of the body. The array's last byte is kept for the
    // terminator.
    for (;;) {
        DWORD got = 0;
        if (length >= kBodyProbeBytes || !InternetReadFile(request, body + length, kBodyProbeBytes - length, &got) ||
            got == 0)
            break;
        length += got;
        NoteRequestBytes(progress, got);
    }
    body[length] = 0;
    NetDiagFirstLine(body, length, result->firstLine);
}

// Must come before InternetConnectW, because the connection and request handles take over the
// session's options when they are made.
void SetProbeTimeouts(HINTERNET session)
{
    DWORD timeout = kNetDiagHttpTimeoutMs;
    for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT})
        InternetSetOptionW(session, option, &timeout, sizeof timeout);
}

// Expects *length to be at most size - 1. The terminator's byte is set aside first: with size 384
// and 380 bytes held, 3 more fit. Text that does not fit is cut, and the result is terminated in
// either case.
void AppendText(char* out, size_t size, size_t* length, const char* text)
{
    const size_t room = size - 1 - *length;
    const size_t kept = Cp932CutLength(text, strlen(text), room);
    memcpy(out + *length, text, kept);
    *length += kept;
    out[*length] = 0;
}

// Null stands for the system's resolver.
std::atomic<NameResolver> s_resolver{nullptr};

int SystemResolve(const char* host, const addrinfo* hints, addrinfo** list)
{
    return getaddrinfo(host, nullptr, hints, list);
}

// One name lookup, on a worker of its own: a resolver that never answers
// would otherwise hold the diagnosis for good. A worker let go keeps the
// lookup and frees it, with the list it may still get, when it ends.
struct NameLookup {
    // A copy of the name, since a worker let go may outlive the caller's string.
    char host[kHostNameBytes];
    NameResolver resolve;
    addrinfo* list;
    int error;
};

void RunNameLookup(void* context, RequestProgress*)
{
    NameLookup* lookup = static_cast<NameLookup*>(context);
    // Its own session: the caller's may end while this worker still waits.
    WinsockSession winsock;
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    // One socket type keeps getaddrinfo from listing each address once per type, which would fill
    // OwnAddresses with repeats.
    hints.ai_socktype = SOCK_STREAM;
    lookup->error = winsock.error ? winsock.error : lookup->resolve(lookup->host, &hints, &lookup->list);
    // FreeNameLookup and the caller free whatever is non-null here, so a pointer left behind by a
    // failed lookup must not survive.
    if (lookup->error != 0) lookup->list = nullptr;
}

// Used for a lookup whose waiter has gone: nobody takes the list over, so it is freed with the
// lookup.
void FreeNameLookup(void* context)
{
    NameLookup* lookup = static_cast<NameLookup*>(context);
    if (lookup->list) freeaddrinfo(lookup->list);
    delete lookup;
}

// The shorter of the two limits holds: a program connect deadline of 4,000 ms bounds a lookup to
// 4,000 ms, one of 30,000 ms leaves it at 10,000.
uint32_t NameLookupDeadlineMs() { return std::min(kNetDiagResolveTimeoutMs, GetRequestDeadlines().connectMs); }

// The resolver's error or 0, and the list (the caller's from then on);
// a lookup past its deadline fails as a resolver that cannot answer now.
uint32_t LookUpName(const char* host, addrinfo** list)
{
    *list = nullptr;
    // The braces zero the block, so list is null if the worker never gets to the lookup.
    NameLookup* lookup = new (std::nothrow) NameLookup{};
    if (!lookup) return static_cast<uint32_t>(kErrorNotEnoughMemory);
    snprintf(lookup->host, sizeof lookup->host, "%s", host);
    const NameResolver replaced = s_resolver.load();
    lookup->resolve = replaced ? replaced : SystemResolve;
    const uint32_t bound = NameLookupDeadlineMs();
    // All three deadlines get the same bound, as a lookup has no separate connect and read phases
    // to report.
    const RequestEnd end = RunRequestOffThread(RunNameLookup, lookup, FreeNameLookup, {bound, bound, bound});
    if (end == RequestEnd::TimedOut) return WSATRY_AGAIN;
    if (end != RequestEnd::Finished) {
        // Without a worker the block is still this function's to delete. After any other
        // unfinished end the worker may still be using it and frees it through FreeNameLookup.
        if (end == RequestEnd::NotStarted) delete lookup;
        return ErrorOfRequestEnd(end);
    }
    *list = lookup->list;
    const uint32_t error = static_cast<uint32_t>(lookup->error);
    // A plain delete, not FreeNameLookup: the list now belongs to the caller and must outlive the
    // lookup.
    delete lookup;
    return error;
}

// Up to three IPv4 and two IPv6 addresses of the computer's own name,
// neither link-local nor the loopback of IPv6; false when the name cannot
// be read or resolved.
bool OwnAddresses(char* out, size_t size)
{
    out[0] = 0;
    char name[kHostNameBytes];
    // Needs a Winsock session on the caller's side; GatherNetDiagFacts holds one around this call.
    if (gethostname(name, sizeof name) != 0) return false;
    AddressList addresses;
    if (LookUpName(name, &addresses.list) != 0) return false;
    int v4 = 0, v6 = 0;
    size_t length = 0;
    for (const addrinfo* entry = addresses.list; entry; entry = entry->ai_next) {
        char text[kNetDiagAddressBytes];
        if (!NumericText(entry, text, sizeof text)) continue;
        if (entry->ai_family == AF_INET) {
            // Further entries of a full family are passed over instead of ending the loop, because
            // addresses of the other family may still follow.
            if (v4 >= kMaxOwnV4) continue;
            ++v4;
        } else if (entry->ai_family == AF_INET6) {
            if (v6 >= kMaxOwnV6 || _strnicmp(text, "fe80", 4) == 0 || strcmp(text, "::1") == 0) continue;
            ++v6;
        } else {
            continue;
        }
        if (length) AppendText(out, size, &length, kTextAddressJoin);
        AppendText(out, size, &length, text);
    }
    // The name was resolved but no address passed the filters. That is an answer of its own,
    // unlike the false returned for a failed lookup.
    if (length == 0) snprintf(out, size, "%s", kTextNo);
    return true;
}

// RtlGetVersion is looked up at run time and gives the real system version, whereas GetVersionEx
// reports one limited by the program's manifest. The text stays empty when the function is not
// found or fails.
void WindowsVersionText(char* out, size_t size)
{
    out[0] = 0;
    using RtlGetVersionCall = LONG(WINAPI*)(OSVERSIONINFOW*);
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    auto call = ntdll ? reinterpret_cast<RtlGetVersionCall>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                      : nullptr;
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof info;
    if (call && call(&info) == 0)
        snprintf(out, size, kTextWindowsVersion, static_cast<unsigned long>(info.dwMajorVersion),
                 static_cast<unsigned long>(info.dwMinorVersion), static_cast<unsigned long>(info.dwBuildNumber));
}

// Empty when the setting cannot be read, which differs from the text for no proxy.
void ProxyText(char* out, size_t size)
{
    out[0] = 0;
    DWORD bytes = 0;
    // The call without a buffer is expected to fail; it serves to learn the size, which covers the
    // structure and the strings behind it.
    InternetQueryOptionA(nullptr, INTERNET_OPTION_PROXY, nullptr, &bytes);
    if (bytes < sizeof(INTERNET_PROXY_INFO)) return;
    std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[bytes]);
    if (!block || !InternetQueryOptionA(nullptr, INTERNET_OPTION_PROXY, block.get(), &bytes)) return;
    const auto* info = reinterpret_cast<const INTERNET_PROXY_INFO*>(block.get());
    // Points into block, so the text has to be formatted before block goes out of scope.
    const char* proxies = reinterpret_cast<const char*>(info->lpszProxy);
    if (info->dwAccessType == INTERNET_OPEN_TYPE_PROXY && proxies && proxies[0])
        snprintf(out, size, kTextProxyOn, proxies);
    else
        snprintf(out, size, "%s", kTextProxyOff);
}

void SetDialogText(HWND dialog, int control, const char* text)
{
    SetDlgItemTextW(dialog, control, WideFromCp932(text).c_str());
}

void EnableResultButtons(HWND dialog, bool enable)
{
    for (int control : {IDC_NET_DIAG_SAVE, IDC_NET_DIAG_COPY, IDC_NET_DIAG_AGAIN})
        EnableWindow(GetDlgItem(dialog, control), enable);
}

// The dialog hears of every finished probe (the count in wParam).
void TellProbeFinished(int finished, int)
{
    // Runs on the probe threads. Posting leaves the controls to the dialog's own thread and does
    // not hold up the probe.
    HWND dialog = s_dialog.load();
    if (dialog && IsWindow(dialog)) PostMessageW(dialog, kNetDiagProgressMessage, static_cast<WPARAM>(finished), 0);
}

// The claim is released before the message is posted, because ShowResult ignores a message that
// arrives while g_netDiagRunning is non-zero. A stopped run posts nothing.
DWORD WINAPI NetDiagThreadProc(void*)
{
    const bool done = RunNetDiagOnce(&s_result, s_secondServiceInUse, TellProbeFinished);
    g_netDiagRunning.store(0);
    HWND dialog = s_dialog.load();
    if (done && dialog && IsWindow(dialog)) PostMessageW(dialog, kNetDiagDoneMessage, 0, 0);
    return 0;
}

void ShowProgress(HWND dialog, int finished)
{
    // A probe is counted before its progress message goes out, so the last such message can arrive
    // after the run's end. Without this check it would overwrite the finished code.
    if (g_netDiagRunning.load() == 0) return;
    char text[256];
    snprintf(text, sizeof text, kTextNetDiagProgress, finished, NetDiagProbeCount());
    SetDialogText(dialog, IDC_NET_DIAG_CODE, text);
}

void CreateCodeFont(HWND dialog)
{
    if (s_codeFont) DeleteObject(s_codeFont);
    HDC screen = GetDC(nullptr);
    // A negative height asks for the character height without internal leading: 14 points at 96
    // dpi give 14 * 96 / 72, rounded to -19.
    const int height = -MulDiv(kCodeFontPoints, screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96, 72);
    if (screen) ReleaseDC(nullptr, screen);
    s_codeFont = CreateFontW(height, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, WideFromCp932(kTextNetDiagCodeFont).c_str());
    // The control uses the font but does not own it, so the handle is kept and deleted when the
    // dialog is destroyed.
    if (s_codeFont) SendDlgItemMessageW(dialog, IDC_NET_DIAG_CODE, WM_SETFONT, reinterpret_cast<WPARAM>(s_codeFont), TRUE);
}

void InitDialog(HWND dialog)
{
    CreateCodeFont(dialog);
    // While a run is active its thread owns the buffers: the new dialog
    // waits for that run's message instead of emptying them.
    if (!AllocateNetDiagReport()) {
        // s_dialog is not set on this path, so closing this dialog does not stop a run.
        SetDialogText(dialog, IDC_NET_DIAG_CODE, kTextNetDiagNotStarted);
        EnableResultButtons(dialog, false);
        return;
    }
    if (g_netDiagRunning.load() == 0) {
        g_netDiagReport[0] = 0;
        g_netDiagCode[0] = 0;
    }
    // Has to be set before the start, since the probe threads look here for the dialog to notify.
    s_dialog.store(dialog);
    StartNetDiag(dialog);
}

void ShowResult(HWND dialog)
{
    // A message that arrives while a newer run is active belongs to an
    // older run: the newer one's buffers are not read until it is done.
    if (g_netDiagRunning.load() != 0) return;
    SetDialogText(dialog, IDC_NET_DIAG_CODE, g_netDiagCode);
    SetDialogText(dialog, IDC_NET_DIAG_REPORT, g_netDiagReport ? g_netDiagReport : "");
    EnableResultButtons(dialog, true);
}

void SaveReportOnDesktop(HWND dialog)
{
    char desktop[MAX_PATH * 2];
    char path[MAX_PATH * 3];
    const char* report = g_netDiagReport ? g_netDiagReport : "";
    // Each step needs the one before it: the folder, then the path, then the write, which reports
    // success as 0. The terminator is not written to the file.
    const bool saved = GetDesktopFolder(desktop, sizeof desktop) &&
                       JoinPath(path, sizeof path, desktop, kTextNetDiagFileName) &&
                       WriteWholeFile(path, report, static_cast<int64_t>(strlen(report))) == 0;
    if (!saved) {
        ShowMessageText(dialog, kTextNetDiagSaveFailed, kTextNetDiagLabel, kMsgOk | kMsgIconStop);
        return;
    }
    char message[MAX_PATH * 3 + 256];
    snprintf(message, sizeof message, kTextNetDiagSaved, path);
    ShowMessageText(dialog, message, kTextNetDiagLabel, kMsgOk | kMsgIconInformation);
}

void CopyReport(HWND dialog)
{
    const char* report = g_netDiagReport ? g_netDiagReport : "";
    if (PutTextOnClipboard(dialog, report, strlen(report)))
        ShowMessageText(dialog, kTextNetDiagCopied, kTextNetDiagLabel, kMsgOk | kMsgIconInformation);
    else
        ShowMessageText(dialog, kTextNetDiagCopyFailed, kTextNetDiagLabel, kMsgOk | kMsgIconStop);
}

void OpenLogFolder(HWND dialog)
{
    char folder[MAX_PATH * 2];
    if (GetCommLogFolder(folder, sizeof folder)) OpenFolderInShell(dialog, folder);
}

// Closing the dialog (閉じる, Esc, the caption's close) while a run is on
// stops it: the run is let go and tells nothing.
void ForgetDialog(HWND dialog)
{
    // Called for the closing command and again from WM_DESTROY. The exchange succeeds just once
    // and only for the registered dialog, so the second call cannot stop a run started since. The
    // local copy is needed because a failed exchange overwrites its expected value.
    HWND expected = dialog;
    if (s_dialog.compare_exchange_strong(expected, nullptr)) StopNetDiag();
}

}  // namespace

// Gives the first address of each family as text, empty when the name has none, along with the
// whole list, which the caller must free. On an error both texts are empty and the list is null.
uint32_t ResolveHostAddresses(const char* host, char* v4, size_t v4Size, char* v6, size_t v6Size, addrinfo** list)
{
    v4[0] = 0;
    v6[0] = 0;
    const uint32_t error = LookUpName(host, list);
    if (error != 0) return error;
    for (const addrinfo* entry = *list; entry; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && !v4[0]) NumericText(entry, v4, v4Size);
        if (entry->ai_family == AF_INET6 && !v6[0]) NumericText(entry, v6, v6Size);
    }
    return 0;
}

// Null brings the system's resolver back. A lookup picks its resolver when it starts, so a change
// affects later lookups only. A replacement must return lists that freeaddrinfo can free.
void SetNameResolver(NameResolver resolver) { s_resolver.store(resolver); }

// Connects without blocking and lets select apply the time limit, then closes the socket: the
// answer is just whether the port accepts. Returns 0 or a Winsock error number. The elapsed time
// stays 0 when no socket could be made.
uint32_t ProbeTcpConnect(const addrinfo* address, uint16_t port, uint32_t timeoutMs, uint32_t* elapsedMs)
{
    *elapsedMs = 0;
    // Bounds the copy below: sockaddr_storage holds 128 bytes.
    if (address->ai_addrlen > kSockaddrLimit) return kInvalidArgument;
    sockaddr_storage target = {};
    memcpy(&target, address->ai_addr, address->ai_addrlen);
    // The lookup was made without a service name, so the resolved address carries no port yet.
    if (target.ss_family == AF_INET)
        reinterpret_cast<sockaddr_in*>(&target)->sin_port = htons(port);
    else
        reinterpret_cast<sockaddr_in6*>(&target)->sin6_port = htons(port);
    const uint32_t started = PlatformTickCount();
    SOCKET probe = socket(target.ss_family, SOCK_STREAM, IPPROTO_TCP);
    if (probe == INVALID_SOCKET) return static_cast<uint32_t>(WSAGetLastError());
    // A blocking connect would wait as long as the system sees fit, whatever timeoutMs says.
    u_long nonBlocking = 1;
    ioctlsocket(probe, FIONBIO, &nonBlocking);
    uint32_t error = 0;
    if (connect(probe, reinterpret_cast<const sockaddr*>(&target), static_cast<int>(address->ai_addrlen)) == SOCKET_ERROR) {
        error = static_cast<uint32_t>(WSAGetLastError());
        if (error == kWouldBlock) {
            fd_set writable, failed;
            FD_ZERO(&writable);
            FD_ZERO(&failed);
            FD_SET(probe, &writable);
            FD_SET(probe, &failed);
            // Split into seconds and microseconds: 7,000 ms become 7 and 0, 7,250 ms become 7 and
            // 250,000.
            timeval limit = {static_cast<long>(timeoutMs / 1000), static_cast<long>((timeoutMs % 1000) * 1000)};
            // Winsock ignores the first argument. It reports a connection made in the write set
            // and a failed one in the exception set, so both are watched.
            const int ready = select(0, nullptr, &writable, &failed, &limit);
            if (ready == 0) {
                error = kTimedOut;
            } else if (ready == SOCKET_ERROR) {
                error = static_cast<uint32_t>(WSAGetLastError());
            } else if (FD_ISSET(probe, &failed)) {
                int pending = 0;
                int length = sizeof pending;
                getsockopt(probe, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&pending), &length);
                // A failed connect must not come back as 0, so a missing pending error is given as
                // refused.
                error = pending ? static_cast<uint32_t>(pending) : kRefused;
            } else {
                error = 0;
            }
        }
    }
    *elapsedMs = Since(started);
    closesocket(probe);
    return error;
}

namespace {

// Holds its own copies of the entry and the result, so that a worker let go never writes into the
// caller's record.
struct HttpProbe {
    NetDiagServerEntry entry;
    NetDiagServerResult result;
    LetGoHandles handles;
    PortClaim claim;
};

// The GET of one server, on a worker of its own: WinINet's time-outs
// bound a probe that the wait let go, whose handles the wait closed.
void ExchangeHttpProbe(HttpProbe* probe, RequestProgress* progress)
{
    const NetDiagServerEntry& entry = probe->entry;
    NetDiagServerResult* result = &probe->result;
    LetGoHandles& handles = probe->handles;
    const DWORD access = entry.direct ? INTERNET_OPEN_TYPE_DIRECT : INTERNET_OPEN_TYPE_PRECONFIG;
    // The reply has to come from the server itself: nothing out of the cache, and no redirect
    // followed, so that the status is the one this server sent.
    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_AUTO_REDIRECT |
                  INTERNET_FLAG_NO_COOKIES;
    if (entry.secure) flags |= INTERNET_FLAG_SECURE;
    HINTERNET session = InternetOpenW(kProbeAgent, access, nullptr, nullptr, 0);
    // Each handle is given to handles before the next step, so that AbortHttpProbe can reach it
    // from the waiting side while a call here is blocked.
    if (session && handles.Keep(&InternetHandles::session, session)) {
        SetProbeTimeouts(session);
        HINTERNET connection = InternetConnectW(session, WideFromCp932(entry.host).c_str(), entry.port, nullptr,
                                                nullptr, INTERNET_SERVICE_HTTP, 0, 0);
        if (connection && handles.Keep(&InternetHandles::connection, connection)) {
            HINTERNET request = HttpOpenRequestW(connection, L"GET", WideFromCp932(entry.path).c_str(), nullptr,
                                                 nullptr, nullptr, flags, 0);
            if (request && handles.Keep(&InternetHandles::request, request) &&
                HttpSendRequestW(request, nullptr, 0, nullptr, 0)) {
                NoteRequestAnswered(progress);
                ReadReplyDetails(request, result, progress);
                // With expectedStatus 0 a reply of 404 counts as reachable. With 200 expected, a
                // 404 leaves httpOk and httpError at 0, and NetDiagServerError then gives the
                // status, 404.
                result->httpOk = entry.expectedStatus ? result->httpStatus == static_cast<uint32_t>(entry.expectedStatus)
                                                      : result->httpStatus != 0;
                // The probe reads the start of the body only: the rest
                // is not fetched (the other probes to the port read theirs).
                ShutDownSocketsOfClaim(&probe->claim);
                handles.CloseAll();
                return;
            }
        }
    }
    // Reached from a failure at any step above. The error is read before CloseAll, because closing
    // handles may change it.
    result->httpError = LastErrorOr(kNetErrorUnexpectedReply);
    handles.CloseAll();
}

void RunHttpProbe(void* context, RequestProgress* progress)
{
    HttpProbe* probe = static_cast<HttpProbe*>(context);
    // The claim spans the whole exchange, because both the exchange and AbortHttpProbe use it to
    // shut the probe's sockets.
    TakePortClaim(&probe->claim, probe->entry.port);
    ExchangeHttpProbe(probe, progress);
    GivePortClaimBack(&probe->claim);
}

// A probe let go stops talking at once: its connection is shut, its
// handles closed.
void AbortHttpProbe(void* context)
{
    HttpProbe* probe = static_cast<HttpProbe*>(context);
    LetPortClaimGo(&probe->claim);
    ShutDownSocketsOfClaim(&probe->claim);
    probe->handles.LetGo();
}

void FreeHttpProbe(void* context) { delete static_cast<HttpProbe*>(context); }

// The probe's own steps (10 s each), shortened with the program's.
RequestDeadlines HttpProbeDeadlines()
{
    const RequestDeadlines program = GetRequestDeadlines();
    // Each step takes the shorter limit: program deadlines of 3,000, 30,000 and 60,000 ms give
    // 3,000, 10,000 and 20,000.
    return {std::min(kNetDiagHttpTimeoutMs, program.connectMs), std::min(kNetDiagHttpTimeoutMs, program.readMs),
            std::min(2 * kNetDiagHttpTimeoutMs, program.totalMs)};
}

}  // namespace

void ProbeHttpServer(const NetDiagServerEntry& entry, NetDiagServerResult* result)
{
    const uint32_t started = PlatformTickCount();
    // Starts from the record as filled so far, so copying the whole result back keeps the
    // resolution and connect findings.
    HttpProbe* probe = new (std::nothrow) HttpProbe{entry, *result, {}, {}};
    const RequestEnd end = probe ? RunRequestOffThread(RunHttpProbe, probe, FreeHttpProbe, HttpProbeDeadlines(),
                                                       AbortHttpProbe)
                                 : RequestEnd::NotStarted;
    if (end == RequestEnd::Finished) *result = probe->result;
    else result->httpError = ErrorOfRequestEnd(end);
    // A worker let go keeps its probe and frees it when it ends.
    if (end == RequestEnd::Finished || end == RequestEnd::NotStarted) delete probe;
    // Set after the copy above, which would otherwise overwrite it; it covers the wait as well as
    // the exchange.
    result->httpMs = Since(started);
}

namespace {

// One run's probes side by side: the reference host, each server, and the
// FTP host followed by the list, each on a thread of its own that writes
// only its own part of the shared record. Every probe ends by its own
// deadlines; a run the user stopped is let go, and its threads keep the
// record alive until the last of them ends.
struct ProbeRun {
    NetDiagResult result;
    // Counts ended probes; once it reaches the number started, no thread writes to result any
    // more.
    std::atomic<int> finished{0};
    void (*progress)(int finished, int total);
};

// Six tasks: 0 is the reference host, 1 to 4 are the servers with index task - 1, and 5 is the FTP
// host with the list.
constexpr int kProbeTasks = 1 + kNetDiagServers + 1;

// Runs on the probe's own thread, or on the diagnosis thread when none could be started, and
// therefore opens its own Winsock session.
void RunProbeTask(const std::shared_ptr<ProbeRun>& run, int task)
{
    WinsockSession winsock;
    NetDiagResult& result = run->result;
    if (winsock.error != 0) {
        // Nothing can be resolved: every name gets the start's error.
        const uint32_t error = static_cast<uint32_t>(winsock.error);
        if (task == 0) result.reference.resolveError = result.reference.v4Error = result.reference.v6Error = error;
        else if (task <= kNetDiagServers) result.servers[task - 1].resolveError = error;
        else result.ftp.error = error;
    } else if (task == 0) {
        ProbeReference(&result.reference);
    } else if (task <= kNetDiagServers) {
        ProbeServer(GetNetDiagServer(task - 1), &result.servers[task - 1]);
    } else {
        ProbeFtpHost(&result.ftp);
    }
    if (task == kProbeTasks - 1) {
        // The host is still empty when Winsock did not start and ProbeFtpHost was passed over.
        // ProbeSettingsList logs host and port, so they are filled in here.
        if (!result.ftp.host[0]) {
            const ServiceAddress ftp = GetServiceAddress(Service::FtpList);
            snprintf(result.ftp.host, sizeof result.ftp.host, "%s", ftp.host);
            result.ftp.port = ftp.port;
        }
        ProbeSettingsList(&result);
    }
    // Must follow the last write to the record, as the waiting thread copies it once the count is
    // full. fetch_add gives the old count, so the last of six probes gets 5 and reports 6.
    const int finished = run->finished.fetch_add(1) + 1;
    if (run->progress) run->progress(finished, kProbeTasks);
}

// One probe's thread: the run it shares, kept alive while it lasts.
struct ProbeTaskStart {
    std::shared_ptr<ProbeRun> run;
    int task;
};

void RunStartedProbeTask(void* block)
{
    // Takes the block over from StartProbeTask. Its end drops this thread's share of the run,
    // which may be the last one.
    std::unique_ptr<ProbeTaskStart> start(static_cast<ProbeTaskStart*>(block));
    RunProbeTask(start->run, start->task);
}

// Starts the probe on a thread of its own; false (nothing started) when
// none could be made.
bool StartProbeTask(const std::shared_ptr<ProbeRun>& run, int task)
{
    ProbeTaskStart* start = new (std::nothrow) ProbeTaskStart{run, task};
    // From here the thread owns start; on a failure it is still this function's to delete.
    if (start && PlatformStartThread(RunStartedProbeTask, start)) return true;
    delete start;
    return false;
}

// g_netDiagRunning while the thread's run has been asked to stop.
constexpr int32_t kRunStopping = 2;
// A waiting run looks every 50 ms whether it was stopped; StartNetDiag allows 40 such looks, about
// 2 seconds, for it to let go.
constexpr DWORD kStopLookMs = 50;
constexpr int kStoppedRunLooks = 40;

}  // namespace

int NetDiagProbeCount() { return kProbeTasks; }

// Fills result only when all probes have ended. It returns false, with result untouched, when the
// run was stopped or no memory was left.
bool RunNetDiagProbes(NetDiagResult* result, void (*progress)(int finished, int total))
{
    std::shared_ptr<ProbeRun> run(new (std::nothrow) ProbeRun);
    if (!run) return false;
    // new leaves the record unset, so it has to be cleared before the first thread starts.
    ClearNetDiagResult(&run->result);
    run->progress = progress;
    int started = 0;
    for (int task = 0; task < kProbeTasks; ++task) {
        // A probe without a thread of its own runs here.
        if (!StartProbeTask(run, task)) RunProbeTask(run, task);
        ++started;
    }
    while (run->finished.load() < started) {
        // Leaving early is possible because each running thread holds its own share of the run;
        // the record is freed with the last of them.
        if (g_netDiagRunning.load() == kRunStopping) return false;
        Sleep(kStopLookMs);
    }
    *result = run->result;
    return true;
}

void StopNetDiag()
{
    int32_t running = 1;
    // Only a running state becomes stopping. With no run on, the value stays 0, as a 2 that no
    // thread would reset would block later starts.
    g_netDiagRunning.compare_exchange_strong(running, kRunStopping);
}

void GatherNetDiagFacts(bool secondServiceInUse, NetDiagMachineFacts* facts)
{
    // A fact that cannot be found out stays an empty text, so the steps below need not handle
    // their failures one by one.
    memset(facts, 0, sizeof *facts);
    const LocalTime now = PlatformGetLocalTime();
    snprintf(facts->dateTime, sizeof facts->dateTime, kTextDateTime, now.year, now.month, now.day, now.hour,
             now.minute, now.second);
    uint32_t numbers[4];
    if (GetOwnFileVersionNumbers(numbers))
        snprintf(facts->version, sizeof facts->version, kTextVersionNumbers, numbers[0], numbers[1], numbers[2], numbers[3]);
    WindowsVersionText(facts->windows, sizeof facts->windows);
    ProxyText(facts->proxy, sizeof facts->proxy);
    {
        // gethostname needs a started Winsock, and the probes' sessions have ended with their
        // threads.
        WinsockSession winsock;
        if (winsock.error == 0 && !OwnAddresses(facts->addresses, sizeof facts->addresses)) facts->addresses[0] = 0;
    }
    facts->secondServiceInUse = secondServiceInUse ? 1 : 0;
    char folder[MAX_PATH * 2];
    if (!GetCommLogFolder(folder, sizeof folder) || !JoinPath(facts->logFile, sizeof facts->logFile, folder, kTextLogFile))
        facts->logFile[0] = 0;
}

// Needs the report buffer to be allocated. The code is built first because the report includes it.
// A stopped run is logged with its own error and leaves the code and the report as they were.
bool RunNetDiagOnce(NetDiagResult* result, bool secondServiceInUse, void (*progress)(int finished, int total))
{
    if (!RunNetDiagProbes(result, progress)) {
        WriteCommLog(kTextNetDiagLabel, nullptr, 0, kTextNetDiagCodePath, kNetErrorStopped, 0, nullptr);
        return false;
    }
    BuildNetDiagCode(*result, g_netDiagCode, sizeof g_netDiagCode);
    NetDiagMachineFacts facts;
    GatherNetDiagFacts(secondServiceInUse, &facts);
    BuildNetDiagReport(*result, g_netDiagCode, facts);
    WriteCommLog(kTextNetDiagLabel, nullptr, 0, kTextNetDiagCodePath, 0, 0, g_netDiagCode);
    return true;
}

uint32_t NetDiagRunsStarted() { return s_runsStarted.load(); }
HWND GetNetDiagDialog() { return s_dialog.load(); }

// Called on the dialog's thread, on opening and for the button that runs the diagnosis again. The
// buttons stay disabled until ShowResult enables them or the start fails.
void StartNetDiag(HWND dialog)
{
    SetDialogText(dialog, IDC_NET_DIAG_CODE, kTextNetDiagWaiting);
    SetDialogText(dialog, IDC_NET_DIAG_REPORT, "");
    EnableResultButtons(dialog, false);
    // A run stopped a moment ago lets go of its probes at its next look.
    for (int looks = 0; looks < kStoppedRunLooks && g_netDiagRunning.load() == kRunStopping; ++looks)
        Sleep(kStopLookMs);
    int32_t idle = 0;
    // Another run is still on. The dialog keeps its waiting text and is served by that run's
    // message, which goes to whatever s_dialog holds at the end.
    if (!g_netDiagRunning.compare_exchange_strong(idle, 1)) return;
    // Written only after the claim is won and before the thread exists, so no running thread reads
    // it meanwhile.
    s_secondServiceInUse = g_privateSettings.dataSource == kSecondDataService;
    HANDLE thread = CreateThread(nullptr, 0, NetDiagThreadProc, nullptr, 0, nullptr);
    if (!thread) {
        // No thread will release the claim, so it is given back here; otherwise no later run could
        // start.
        g_netDiagRunning.store(0);
        SetDialogText(dialog, IDC_NET_DIAG_CODE, kTextNetDiagNotStarted);
        // There is no result to save or copy, so only the button for another try is enabled.
        EnableWindow(GetDlgItem(dialog, IDC_NET_DIAG_AGAIN), TRUE);
        return;
    }
    s_runsStarted.fetch_add(1);
    // Closing the handle does not end the thread, and nothing waits for it.
    CloseHandle(thread);
}

INT_PTR CALLBACK NetDiagDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        InitDialog(dialog);
        return TRUE;
    case kNetDiagDoneMessage:
        ShowResult(dialog);
        return TRUE;
    case kNetDiagProgressMessage:
        ShowProgress(dialog, static_cast<int>(wParam));
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_NET_DIAG_SAVE: SaveReportOnDesktop(dialog); return TRUE;
        case IDC_NET_DIAG_COPY: CopyReport(dialog); return TRUE;
        case IDC_NET_DIAG_AGAIN: StartNetDiag(dialog); return TRUE;
        case IDC_NET_DIAG_LOG_FOLDER: OpenLogFolder(dialog); return TRUE;
        case IDOK:
        case IDCANCEL:
            // Unregisters the dialog first, so that the run is already stopping while the window
            // is being taken down.
            ForgetDialog(dialog);
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    case WM_DESTROY:
        // Covers a dialog destroyed without a closing command; after one it has no effect.
        ForgetDialog(dialog);
        if (s_codeFont) {
            DeleteObject(s_codeFont);
            s_codeFont = nullptr;
        }
        return FALSE;
    }
    return FALSE;
}

void OpenNetDiagDialog()
{
    // Modal: returns once the dialog is closed, while probes of a stopped run may still be ending
    // in the background.
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_NET_DIAGNOSIS),
                    static_cast<HWND>(GetMainWindowRef()), NetDiagDlgProc, 0);
}
