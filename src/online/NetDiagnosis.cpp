/*
 * Turns the measurements of a network check into three texts: a short code, a verdict and a full
 * report. The measurements arrive in a NetDiagResult, which ClearNetDiagResult has to prepare
 * before it is filled. BuildNetDiagCode condenses it, and BuildNetDiagReport takes a code, picks
 * the verdict and writes both with the details for the reference host, the servers and the lists.
 * The report grows in one shared buffer, g_netDiagReport, so AllocateNetDiagReport has to come
 * first; without it the report functions return without writing.
 */
#include "online/NetDiagnosis.h"

#include "online/CommLog.h"
#include "online/NetDiagnosisTexts.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Null until AllocateNetDiagReport. The text must stay zero-terminated, because each append finds
// its place with strlen.
char* g_netDiagReport = nullptr;
char g_netDiagCode[kNetDiagCodeBytes] = {};
std::atomic<int32_t> g_netDiagRunning{0};

namespace {

struct ServerRow {
    int32_t number;
    const char* label;
    Service service;
    const char* path;
    int32_t direct;
    int32_t expectedStatus;
};

// A row's position is also the index into NetDiagResult::servers and the value of the index
// constants below, so rows and constants must move together. The printed number is one more than
// the position.
constexpr ServerRow kServerRows[kNetDiagServers] = {
    {1, kTextServerPellido, Service::Pellido, "/", 0, 0},
    {2, kTextServerPellido2, Service::Pellido2, "/", 0, 0},
    {3, kTextServerBroker, Service::Broker, "/", 1, 0},
    {4, kTextServerLantry, Service::Lantry, "/support/pinfo/newken.txt", 0, 200},
};

// The reference is any public host that answers TCP on 443; the deployment
// names it, the sources keep a name that never resolves.
constexpr char kReferenceHost[] = "reference.velmora.example";
constexpr char kReferenceOverride[] = "VELMORA_REFERENCE_URL";

constexpr int kPellido2Index = 1;
constexpr int kBrokerIndex = 2;
constexpr int kLantryIndex = 3;
constexpr uint32_t kStatusUnauthorized = 401;
constexpr uint32_t kStatusNotFound = 404;
constexpr size_t kErrorTextBytes = 192;

const char* OkOrNg(bool ok) { return ok ? "OK" : "NG"; }
unsigned long Ul(uint32_t value) { return static_cast<unsigned long>(value); }

// Meant as a temporary inside a call: text lives until the end of the full expression, so a
// pointer to it must not be kept.
struct ErrorText {
    char text[kErrorTextBytes];
    explicit ErrorText(uint32_t number) { FormatErrorNumber(text, sizeof text, number); }
};

// snprintf that never leaves a cut double-byte character behind.
void FormatCut(char* out, size_t size, const char* format, ...)
{
    if (size == 0) return;
    va_list arguments;
    va_start(arguments, format);
    const int length = vsnprintf(out, size, format, arguments);
    va_end(arguments);
    if (length < 0) {
        out[0] = 0;
        return;
    }
    // vsnprintf returns the length the whole text needs, so with size 8 a return of 8 or more
    // means that only 7 bytes were kept.
    if (static_cast<size_t>(length) >= size) out[Cp932CutLength(out, size - 1, size - 1)] = 0;
}

// The code is composed whole and cut once, so that a cut code is always
// a start of the whole one.
void AppendCodePart(char (&code)[kNetDiagCodeBytes], size_t* length, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int written = vsnprintf(code + *length, sizeof code - *length, format, arguments);
    va_end(arguments);
    // Counts what was stored, not what was wanted. The length therefore stays below sizeof code,
    // and the room computed for the next part never drops to zero or wraps.
    if (written > 0) *length = strnlen(code, sizeof code);
}

bool AnyListSucceeded(const NetDiagResult& result)
{
    for (const NetDiagListResult& list : result.lists)
        if (list.result >= 0) return true;
    return false;
}

// lastFailed ends as the highest failed index, or -1, and names the culprit only when the count is
// 1. unresolved counts failed servers alone: one that is ok is skipped before its resolveError is
// looked at.
int CountServersNotOk(const NetDiagResult& result, int* unresolved, int* lastFailed)
{
    int failed = 0;
    *unresolved = 0;
    *lastFailed = -1;
    for (int k = 0; k < kNetDiagServers; ++k) {
        const NetDiagServerResult& server = result.servers[k];
        if (server.ok) continue;
        ++failed;
        *lastFailed = k;
        if (server.resolveError != 0) ++*unresolved;
    }
    return failed;
}

void AppendReferenceLine(const NetDiagReferenceResult& reference)
{
    if (reference.resolveError != 0) {
        AppendNetDiagReport(kTextReferenceNoName, reference.host, ErrorText(reference.resolveError).text);
        return;
    }
    const char* v4 = reference.v4Address[0] ? reference.v4Address : kTextNoAddress;
    if (reference.v4Ok)
        AppendNetDiagReport(kTextReferenceV4Ok, reference.host, v4, Ul(reference.v4Ms));
    else
        AppendNetDiagReport(kTextReferenceV4Ng, reference.host, v4, ErrorText(reference.v4Error).text);
    if (!reference.v6Present)
        AppendNetDiagReport("%s", kTextReferenceNoV6);
    else if (reference.v6Ok)
        AppendNetDiagReport(kTextReferenceV6Ok, reference.v6Address, Ul(reference.v6Ms));
    else
        AppendNetDiagReport(kTextReferenceV6Ng, reference.v6Address, ErrorText(reference.v6Error).text);
}

void AppendHttpPart(int index, const NetDiagServerResult& server)
{
    const char* scheme = server.secure ? kTextHttps : kTextHttp;
    // An error takes precedence over a status, and both being zero means that no reply came.
    if (server.httpError != 0) {
        AppendNetDiagReport(kTextServerHttpNg, scheme, ErrorText(server.httpError).text, Ul(server.httpMs));
    } else if (server.httpStatus != 0) {
        AppendNetDiagReport(kTextServerHttpStatus, scheme, Ul(server.httpStatus), GetErrorText(server.httpStatus),
                            Ul(server.httpMs));
        if (index == kPellido2Index && server.httpStatus == kStatusUnauthorized)
            AppendNetDiagReport("%s", kTextServer401Normal);
    } else {
        AppendNetDiagReport(kTextServerHttpNoReply, scheme, Ul(server.httpMs));
    }
}

// Pieces one entry together from several appends. The table gives number and label, while host and
// port come from the result, as they were recorded with the measurements.
void AppendServerLine(int index, const NetDiagServerResult& server)
{
    const NetDiagServerEntry entry = GetNetDiagServer(index);
    AppendNetDiagReport(kTextServerHead, entry.number, entry.label, server.host, static_cast<unsigned>(server.port));
    if (server.resolveError != 0) {
        AppendNetDiagReport(kTextServerNoName, ErrorText(server.resolveError).text, Ul(server.resolveMs));
    } else {
        const bool hasV6 = server.v6Address[0] != 0;
        AppendNetDiagReport(kTextServerResolved, server.v4Address[0] ? server.v4Address : kTextNoIpv4,
                            hasV6 ? " " : "", server.v6Address, Ul(server.resolveMs));
        if (server.connectOk)
            AppendNetDiagReport(kTextServerConnectOk, Ul(server.connectMs));
        else
            AppendNetDiagReport(kTextServerConnectNg, ErrorText(server.connectError).text, Ul(server.connectMs));
        AppendHttpPart(index, server);
    }
    AppendNetDiagReport(kTextServerEnd, OkOrNg(server.ok != 0));
    if (server.firstLine[0]) AppendNetDiagReport(kTextServerBody, server.firstLine);
    if (server.dateSeen) AppendNetDiagReport(kTextServerClock, static_cast<long>(server.clockDifference));
}

// lists holds three attempts in fixed order: HTTP, passive FTP, active FTP.
void AppendListLine(const NetDiagResult& result)
{
    const NetDiagFtpResult& ftp = result.ftp;
    AppendNetDiagReport(kTextListHead, ftp.host);
    if (ftp.connectOk)
        AppendNetDiagReport(kTextFtpConnectOk, Ul(ftp.ms));
    else
        AppendNetDiagReport(kTextFtpConnectNg, ErrorText(ftp.error).text);
    const NetDiagListResult& http = result.lists[0];
    if (http.result >= 0)
        AppendNetDiagReport(kTextListHttpOk, static_cast<long>(http.result), Ul(http.ms));
    else
        AppendNetDiagReport(kTextListHttpNg, ErrorText(http.error).text,
                            http.error == kStatusNotFound ? kTextListNotPlaced : "", Ul(http.ms));
    const NetDiagListResult& passive = result.lists[1];
    if (passive.result >= 0)
        AppendNetDiagReport(kTextListPassiveOk, static_cast<long>(passive.result), Ul(passive.ms));
    else
        AppendNetDiagReport(kTextListPassiveNg, ErrorText(passive.error).text, Ul(passive.ms));
    const NetDiagListResult& active = result.lists[2];
    // Tested first, so that an attempt that was skipped is not printed as a failure with an error
    // number.
    if (active.result == kNetDiagListNotTried)
        AppendNetDiagReport("%s", kTextListActiveNotTried);
    else if (active.result >= 0)
        AppendNetDiagReport(kTextListActiveOk, static_cast<long>(active.result), Ul(active.ms));
    else
        AppendNetDiagReport(kTextListActiveNg, ErrorText(active.error).text, Ul(active.ms));
}

}  // namespace

// index is not checked and must lie in 0..kNetDiagServers - 1. The address is asked for anew on
// each call, while label and path point to constants.
NetDiagServerEntry GetNetDiagServer(int index)
{
    const ServerRow& row = kServerRows[index];
    const ServiceAddress address = GetServiceAddress(row.service);
    NetDiagServerEntry entry = {};
    entry.number = row.number;
    entry.label = row.label;
    // Copies the whole array, so ServiceAddress::host must be at least as large as entry.host.
    memcpy(entry.host, address.host, sizeof entry.host);
    entry.port = address.port;
    entry.secure = address.secure ? 1 : 0;
    entry.path = row.path;
    entry.direct = row.direct;
    entry.expectedStatus = row.expectedStatus;
    return entry;
}

// The built-in address is filled in first and stays where the environment variable changes
// nothing.
ServiceAddress GetNetDiagReferenceAddress()
{
    ServiceAddress address = {};
    snprintf(address.host, sizeof address.host, "%s", kReferenceHost);
    address.port = kNetDiagReferencePort;
    address.secure = true;
    ParseServiceOverride(getenv(kReferenceOverride), &address);
    return address;
}

const char* NetDiagReferenceOverrideVariable() { return kReferenceOverride; }

// Zeroed memory alone would not do: a list result of 0 reads as success, so AnyListSucceeded would
// be true before anything ran.
void ClearNetDiagResult(NetDiagResult* result)
{
    memset(result, 0, sizeof *result);
    result->lists[0].result = -1;
    result->lists[1].result = -1;
    result->lists[2].result = kNetDiagListNotTried;
}

// Picks the one number that stands for a failed server in the code. A status outranks a connect
// error: with httpError and resolveError 0, status 503 and connectError 10060 give 503. A return
// of 0 means nothing was recorded.
uint32_t NetDiagServerError(const NetDiagServerResult& server)
{
    for (uint32_t value : {server.httpError, server.resolveError, server.httpStatus, server.connectError})
        if (value != 0) return value;
    return 0;
}

// The passive FTP error wins over the HTTP one: 404 from HTTP and 12029 from FTP give 12029. Any
// success gives 0.
uint32_t NetDiagListError(const NetDiagResult& result)
{
    if (AnyListSucceeded(result)) return 0;
    return result.lists[1].error != 0 ? result.lists[1].error : result.lists[0].error;
}

// Writes the reference first, then one part for each server, then the lists, where the first
// success in the order HTTP, passive, active is named.
void BuildNetDiagCode(const NetDiagResult& result, char* out, size_t size)
{
    if (!out || size == 0) return;
    char code[kNetDiagCodeBytes] = {};
    size_t length = 0;
    const NetDiagReferenceResult& reference = result.reference;
    AppendCodePart(code, &length, kTextCodeReference, OkOrNg(reference.v4Ok != 0),
                   reference.v6Present ? OkOrNg(reference.v6Ok != 0) : kTextCodeNone);
    for (int k = 0; k < kNetDiagServers; ++k) {
        const NetDiagServerResult& server = result.servers[k];
        if (server.ok)
            AppendCodePart(code, &length, kTextCodeServerOk, kServerRows[k].number);
        else
            AppendCodePart(code, &length, kTextCodeServerNg, kServerRows[k].number, Ul(NetDiagServerError(server)));
    }
    if (result.lists[0].result >= 0)
        AppendCodePart(code, &length, "%s", kTextCodeListHttp);
    else if (result.lists[1].result >= 0)
        AppendCodePart(code, &length, "%s", kTextCodeListFtp);
    else if (result.lists[2].result >= 0)
        AppendCodePart(code, &length, "%s", kTextCodeListFtpActive);
    else
        AppendCodePart(code, &length, kTextCodeListNg, Ul(NetDiagListError(result)));
    const size_t kept = Cp932CutLength(code, length, size - 1);
    memcpy(out, code, kept);
    out[kept] = 0;
}

// The cases run from the broadest failure to the narrowest. The result is a constant text or
// scratch itself, so scratch must outlive its use.
const char* ChooseNetDiagVerdict(const NetDiagResult& result, char* scratch, size_t size)
{
    int unresolved = 0;
    int lastFailed = -1;
    const int failed = CountServersNotOk(result, &unresolved, &lastFailed);
    const NetDiagReferenceResult& reference = result.reference;
    if (failed == kNetDiagServers) {
        // Names come first: if none resolved, the reference host's outcome does not matter.
        if (unresolved == kNetDiagServers) return kTextVerdictDns;
        if (!reference.v4Ok && reference.v6Ok) return kTextVerdictIpv4OverIpv6;
        if (!reference.v4Ok && !reference.v6Ok) return kTextVerdictOffline;
        return kTextVerdictPartial;
    }
    if (failed == 0) return AnyListSucceeded(result) ? kTextVerdictAllOk : kTextVerdictFtpOnly;
    // Only the servers with a text of their own are named. A lone failure at index 0, like two or
    // three failures, ends at the partial verdict.
    if (failed == 1) {
        if (lastFailed == kPellido2Index) return kTextVerdictPellido2;
        if (lastFailed == kBrokerIndex) return kTextVerdictBroker;
        if (lastFailed == kLantryIndex) {
            FormatCut(scratch, size, kTextVerdictLantry, result.servers[kLantryIndex].host);
            return scratch;
        }
    }
    return kTextVerdictPartial;
}

// Takes the first server in table order that has dateSeen set; seconds is left alone when none
// has.
bool FirstServerClockDifference(const NetDiagResult& result, int32_t* seconds)
{
    for (const NetDiagServerResult& server : result.servers) {
        if (!server.dateSeen) continue;
        *seconds = server.clockDifference;
        return true;
    }
    return false;
}

// calloc makes the new buffer an empty string. A second call keeps the buffer and its text.
bool AllocateNetDiagReport()
{
    if (!g_netDiagReport) g_netDiagReport = static_cast<char*>(calloc(kNetDiagReportBytes, 1));
    return g_netDiagReport != nullptr;
}

// Null afterwards, so later appends do nothing and AllocateNetDiagReport can start afresh.
void FreeNetDiagReport()
{
    free(g_netDiagReport);
    g_netDiagReport = nullptr;
}

void AppendNetDiagReport(const char* format, ...)
{
    if (!g_netDiagReport) return;
    const size_t length = strlen(g_netDiagReport);
    if (length >= kNetDiagReportFull) return;
    const size_t room = kNetDiagReportBytes - length;
    char* end = g_netDiagReport + length;
    va_list arguments;
    va_start(arguments, format);
    const int written = vsnprintf(end, room, format, arguments);
    va_end(arguments);
    // Removes whatever a failed format left behind, so the report ends where it did before.
    if (written < 0) {
        *end = 0;
        return;
    }
    // A cut piece ends on a character boundary.
    if (static_cast<size_t>(written) >= room) end[Cp932CutLength(end, room - 1, room - 1)] = 0;
}

void BuildNetDiagReport(const NetDiagResult& result, const char* code, const NetDiagMachineFacts& facts)
{
    if (!g_netDiagReport) return;
    g_netDiagReport[0] = 0;
    AppendNetDiagReport("%s", kTextReportTitle);
    AppendNetDiagReport(kTextReportDate, facts.dateTime);
    AppendNetDiagReport(kTextReportVersion, facts.version[0] ? facts.version : kTextDiagUnknown);
    AppendNetDiagReport(kTextReportWindows, facts.windows[0] ? facts.windows : kTextDiagUnknown);
    AppendNetDiagReport(kTextReportProxy, facts.proxy[0] ? facts.proxy : kTextDiagUnknown);
    AppendNetDiagReport(kTextReportAddresses, facts.addresses[0] ? facts.addresses : kTextDiagUnknown);
    AppendNetDiagReport(kTextReportPellido2, facts.secondServiceInUse ? kTextYes : kTextNo);
    AppendNetDiagReport(kTextReportLogPlace, facts.logFile[0] ? facts.logFile : kTextUnknownInBrackets);
    AppendNetDiagReport(kTextReportCode, code);
    char scratch[1024];
    char verdict[1536];
    // The verdict is copied because the clock sentence may be added to it, and a constant text
    // cannot grow.
    FormatCut(verdict, sizeof verdict, "%s", ChooseNetDiagVerdict(result, scratch, sizeof scratch));
    int32_t clock = 0;
    // A difference exactly at the tolerance, in either direction, adds nothing.
    if (FirstServerClockDifference(result, &clock) &&
        (clock > kNetDiagClockToleranceSeconds || clock < -kNetDiagClockToleranceSeconds)) {
        const size_t used = strlen(verdict);
        FormatCut(verdict + used, sizeof verdict - used, kTextVerdictClock, static_cast<long>(clock));
    }
    AppendNetDiagReport(kTextReportVerdict, verdict);
    AppendNetDiagReport("%s", kTextReportDetails);
    AppendReferenceLine(result.reference);
    for (int k = 0; k < kNetDiagServers; ++k) AppendServerLine(k, result.servers[k]);
    AppendListLine(result);
    AppendNetDiagReport("%s", kTextReportNumbers);
}

// body need not be zero-terminated: length is tested before a byte is read. A body that starts
// with a line break gives an empty string.
void NetDiagFirstLine(const char* body, size_t length, char (&out)[kNetDiagFirstLineBytes])
{
    size_t kept = 0;
    while (kept < length && kept < kNetDiagFirstLineBytes - 1 && body[kept] != '\r' && body[kept] != '\n' &&
           body[kept] != 0)
        ++kept;
    kept = Cp932CutLength(body, kept, kNetDiagFirstLineBytes - 1);
    for (size_t k = 0; k < kept; ++k) {
        // Where char is signed, 0x82 would be -126 and count as below 0x20, blanking Japanese
        // text.
        const unsigned char c = static_cast<unsigned char>(body[k]);
        out[k] = (c < 0x20 || c == 0x7f) ? ' ' : static_cast<char>(c);
    }
    out[kept] = 0;
}
