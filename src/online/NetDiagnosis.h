// The network diagnosis: what a run found out about every network path the
// program uses (a public reference host over IPv4 and IPv6, the four
// servers, the FTP host of the settings-package list and the list itself),
// the one-line code for the support desk and the plain-text report with its
// verdict. The probes, the thread and the dialog are in NetDiagnosis_win.cpp;
// the record, the code and the report are portable and tested natively.
#pragma once

#include "online/ServiceAddress.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

constexpr int kNetDiagServers = 4;
constexpr size_t kNetDiagAddressBytes = 64;
constexpr size_t kNetDiagFirstLineBytes = 80;
constexpr size_t kNetDiagCodeBytes = 512;
constexpr size_t kNetDiagReportBytes = 65536;
// Once the report holds this much nothing more is appended.
constexpr size_t kNetDiagReportFull = kNetDiagReportBytes - 2;
constexpr uint32_t kNetDiagConnectTimeoutMs = 7000;
constexpr uint32_t kNetDiagHttpTimeoutMs = 10000;
// A resolver answers within a few seconds or, left to itself, after a
// minute or never: a name lookup is given up after this.
constexpr uint32_t kNetDiagResolveTimeoutMs = 10000;
constexpr uint16_t kNetDiagReferencePort = 443;
// The resolver's "no address of the wanted kind", given when a name has no
// IPv4 address to connect to.
constexpr uint32_t kNetDiagNoAddress = 11004;
// A clock farther off than this from the first server's Date is noted.
constexpr int32_t kNetDiagClockToleranceSeconds = 60;
// The ways of fetching the settings-package list, as the record keeps them.
constexpr int kNetDiagListWays = 3;
constexpr int32_t kNetDiagListNotTried = -2;
// The names of one list fetch: an 8,192-byte buffer.
constexpr size_t kNetDiagListBufferBytes = 8192;

// One of the four servers, in the table's order.
struct NetDiagServerEntry {
    int32_t number;             // 1..4, as the code names it
    const char* label;
    char host[kServiceHostBytes];
    uint16_t port;
    uint16_t secure;            // HTTPS
    const char* path;
    int32_t direct;             // without the system's proxy
    int32_t expectedStatus;     // 0: any non-zero status counts as reachable
};
// The entry of server index 0..3 with the host and port in use (the
// services' addresses and their overrides).
NetDiagServerEntry GetNetDiagServer(int index);
// The public reference host that answers TCP on port 443.
ServiceAddress GetNetDiagReferenceAddress();
const char* NetDiagReferenceOverrideVariable();

struct NetDiagReferenceResult {
    char host[kServiceHostBytes];
    uint16_t port;
    char v4Address[kNetDiagAddressBytes];
    char v6Address[kNetDiagAddressBytes];
    int32_t v4Ok, v6Ok, v6Present;
    uint32_t v4Error, v6Error;
    uint32_t v4Ms, v6Ms;
    uint32_t resolveError;
};

struct NetDiagServerResult {
    int32_t ok;
    char host[kServiceHostBytes];
    uint16_t port;
    uint16_t secure;
    char v4Address[kNetDiagAddressBytes];
    char v6Address[kNetDiagAddressBytes];
    uint32_t resolveError, resolveMs;
    int32_t connectOk;
    uint32_t connectError, connectMs;
    int32_t httpOk;
    uint32_t httpError, httpStatus, httpMs;
    char firstLine[kNetDiagFirstLineBytes];
    int32_t dateSeen;
    int32_t clockDifference;    // seconds, local clock minus the server's Date
};

struct NetDiagFtpResult {
    char host[kServiceHostBytes];
    uint16_t port;
    int32_t connectOk;
    uint32_t error, ms;
    char v4Address[kNetDiagAddressBytes];
};

struct NetDiagListResult {
    int32_t result;             // number of names, or negative
    uint32_t error, ms;
};

// One run's findings; the list ways in the order HTTP, FTP passive, FTP
// active.
struct NetDiagResult {
    NetDiagReferenceResult reference;
    NetDiagServerResult servers[kNetDiagServers];
    NetDiagFtpResult ftp;
    NetDiagListResult lists[kNetDiagListWays];
};

// Cleared, with the list results -1, -1 and "not tried".
void ClearNetDiagResult(NetDiagResult* result);

// The first non-zero of the HTTP error, the resolution error, the HTTP
// status and the connect error: what the code and the log give for a
// server.
uint32_t NetDiagServerError(const NetDiagServerResult& server);
// The list's error when no way succeeded: the passive error, or the HTTP
// error when that is 0; 0 when any way succeeded.
uint32_t NetDiagListError(const NetDiagResult& result);

// "基準 v4=.. v6=.. ／ 1=OK 2=NG(n) .. ／ 5=..", cut to size - 1 bytes.
void BuildNetDiagCode(const NetDiagResult& result, char* out, size_t size);

// The verdict in words (the clock note not included); index of the
// not-OK server and the like are read from the record.
const char* ChooseNetDiagVerdict(const NetDiagResult& result, char* scratch, size_t size);
// The clock difference of the first server that sent a Date; false when
// none did.
bool FirstServerClockDifference(const NetDiagResult& result, int32_t* seconds);

// What the report says about the computer, gathered before the run.
struct NetDiagMachineFacts {
    char dateTime[32];
    char version[32];
    char windows[64];
    char proxy[384];
    char addresses[384];
    int32_t secondServiceInUse;
    char logFile[520];          // empty: not known
};

// The report buffer (kNetDiagReportBytes, allocated when the dialog first
// opens and kept) and the code; the diagnosis thread writes both, the
// dialog reads them after the thread's message.
extern char* g_netDiagReport;
extern char g_netDiagCode[kNetDiagCodeBytes];
bool AllocateNetDiagReport();
void FreeNetDiagReport();
// printf-style append, cut at the buffer's end on a character boundary;
// nothing once the text holds kNetDiagReportFull bytes.
void AppendNetDiagReport(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
// Empties the report and writes it whole.
void BuildNetDiagReport(const NetDiagResult& result, const char* code, const NetDiagMachineFacts& facts);

// The first line of a body: up to CR or LF, at most 79 characters, control
// characters turned into blanks, never half a double-byte character.
void NetDiagFirstLine(const char* body, size_t length, char (&out)[kNetDiagFirstLineBytes]);

// At most one run at a time: 0 -> 1 by compare-exchange; 2 while the run
// has been asked to stop (its dialog was closed) and lets go of its probes.
extern std::atomic<int32_t> g_netDiagRunning;
