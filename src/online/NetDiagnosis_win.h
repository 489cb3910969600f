// The network diagnosis over Winsock and WinINet: the probes, the worker
// thread and the dialog "通信診断" of the help menu.
#pragma once

#include "online/NetDiagnosis.h"

#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstddef>
#include <cstdint>

// The thread's message to its dialog: the code and the report are ready.
constexpr UINT kNetDiagDoneMessage = WM_APP + 0x4D;
// A probe of the run has finished (wParam: how many have).
constexpr UINT kNetDiagProgressMessage = WM_APP + 0x4E;

// Command 33193: the dialog, modal over the main window.
void OpenNetDiagDialog();
INT_PTR CALLBACK NetDiagDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Shows the waiting text and starts a run unless one is active.
void StartNetDiag(HWND dialog);

// Name resolution for stream sockets: the first IPv4 and IPv6 numeric
// texts, and the list (released by the caller with freeaddrinfo). The
// resolver's error, or 0; WSATRY_AGAIN when the resolver has not answered
// within 10 s (or the program's connect deadline, when shorter).
uint32_t ResolveHostAddresses(const char* host, char* v4, size_t v4Size, char* v6, size_t v6Size, addrinfo** list);
// Tests replace the resolver's getaddrinfo (null: the system's again).
using NameResolver = int (*)(const char* host, const addrinfo* hints, addrinfo** list);
void SetNameResolver(NameResolver resolver);
// A non-blocking TCP connect to the address on the port, waiting at most
// timeoutMs: 0 or the socket error (10060 on the time-out, 10061 for a
// refusal without a pending error); *elapsedMs always written.
uint32_t ProbeTcpConnect(const addrinfo* address, uint16_t port, uint32_t timeoutMs, uint32_t* elapsedMs);
// One GET of the entry's path: status, Date, the first line of the body.
void ProbeHttpServer(const NetDiagServerEntry& entry, NetDiagServerResult* result);
// Every probe, each logged: the reference host, each server, and the FTP
// host with the list, side by side, so that a silent network costs the
// longest of them, not their sum. progress (may be null) hears of each
// finished probe, on the probe's thread. False, with the record
// untouched, when StopNetDiag asked the run to stop.
bool RunNetDiagProbes(NetDiagResult* result, void (*progress)(int finished, int total) = nullptr);
// The probes of one run.
int NetDiagProbeCount();
// Asks the dialog's active run to stop waiting for its probes (they end by
// their deadlines on their own); nothing when no run is active.
void StopNetDiag();
// What the report says about this computer.
void GatherNetDiagFacts(bool secondServiceInUse, NetDiagMachineFacts* facts);
// The probes, the code, the report and the code's log line: the thread's
// work without its flag and message (tests call it directly). Every probe
// ends by its own deadline, whatever WinINet applies: a name lookup on a
// worker after 10 s, a TCP connect after 7 s, an HTTP probe on a worker
// after 10 s per step, each way of the list on a worker after the request
// deadlines.
// False when the run was stopped (logged, nothing built).
bool RunNetDiagOnce(NetDiagResult* result, bool secondServiceInUse,
                    void (*progress)(int finished, int total) = nullptr);
// The runs started since the program began (tests).
uint32_t NetDiagRunsStarted();
// The dialog that the thread will tell, or null.
HWND GetNetDiagDialog();
