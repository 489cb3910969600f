#include "online/RequestSockets_win.h"

#include "platform/Platform.h"

#include <ws2tcpip.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

namespace {

// Socket handles are kernel handles, multiples of 4; a process of this
// program holds far fewer than this many handles.
constexpr uintptr_t kLastHandleValue = 0x10000;
// How often, and how long, a let-go worker's new connections are shut.
constexpr auto kReapInterval = std::chrono::milliseconds(20);
constexpr int kReapLooks = 150;

void StartWinsockOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);   // kept for the process's life
    });
}

uint16_t PeerPort(SOCKET socket)
{
    int type = 0, length = sizeof type;
    if (getsockopt(socket, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &length) != 0 || type != SOCK_STREAM)
        return 0;
    sockaddr_storage peer = {};
    int peerLength = sizeof peer;
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) return 0;
    if (peer.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(&peer)->sin_port);
    if (peer.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_port);
    return 0;
}

// Shuts down (both ways) the stream sockets of this process connected to
// the port.
void ShutDownSocketsTo(uint16_t port)
{
    StartWinsockOnce();
    for (uintptr_t value = 4; value < kLastHandleValue; value += 4) {
        const SOCKET socket = static_cast<SOCKET>(value);
        if (PeerPort(socket) == port) shutdown(socket, SD_BOTH);
    }
}

// The requests in flight to one port, and how many of them are still
// wanted (not let go). The spare row counts the claims that found the
// table full, whatever their port: while one of them is wanted, no port's
// sockets are shut.
struct PortRow {
    uint16_t port = 0;
    int inFlight = 0;
    int wanted = 0;
};

// Far more ports than the program's services and probes reach at once.
constexpr int kPortRows = 32;

std::mutex s_claimsLock;
PortRow s_portRows[kPortRows];
PortRow s_spareRow;

PortRow* FindRow(uint16_t port)
{
    for (PortRow& row : s_portRows)
        if (row.inFlight > 0 && row.port == port) return &row;
    return nullptr;
}

PortRow* RowOf(const PortClaim& claim) { return claim.inTable ? FindRow(claim.port) : &s_spareRow; }

PortRow* NewRow(uint16_t port)
{
    for (PortRow& row : s_portRows) {
        if (row.inFlight > 0) continue;
        row = {port, 0, 0};
        return &row;
    }
    return nullptr;
}

bool Wanted(const PortClaim& claim) { return claim.held && !claim.letGo; }

// True when the claim's port holds no wanted request but the claim's own.
bool AloneOnItsPort(const PortClaim& claim)
{
    const PortRow* row = FindRow(claim.port);
    const int wanted = (row ? row->wanted : 0) + s_spareRow.wanted;
    return wanted == (Wanted(claim) ? 1 : 0);
}

bool ShutDownIfAlone(const PortClaim& claim)
{
    if (!claim.held || !AloneOnItsPort(claim)) return false;
    ShutDownSocketsTo(claim.port);
    return true;
}

bool ClaimEnded(const PortClaim& claim)
{
    std::lock_guard<std::mutex> hold(s_claimsLock);
    return claim.ended;
}

// The follow-up of a let-go claim (a shared_ptr of it, which it frees).
void ReapWhileAlive(void* block)
{
    std::unique_ptr<std::shared_ptr<PortClaim>> claim(static_cast<std::shared_ptr<PortClaim>*>(block));
    for (int look = 0; look < kReapLooks && !ClaimEnded(**claim); ++look) {
        std::this_thread::sleep_for(kReapInterval);
        ShutDownSocketsOfClaim(claim->get());
    }
}

}  // namespace

void TakePortClaim(PortClaim* claim, uint16_t port)
{
    if (port == 0) return;
    std::lock_guard<std::mutex> hold(s_claimsLock);
    PortRow* row = FindRow(port);
    if (!row) row = NewRow(port);
    claim->port = port;
    claim->inTable = row != nullptr;
    if (!row) row = &s_spareRow;
    claim->held = true;
    ++row->inFlight;
    if (!claim->letGo) ++row->wanted;
}

void GivePortClaimBack(PortClaim* claim)
{
    std::lock_guard<std::mutex> hold(s_claimsLock);
    if (claim->held) {
        PortRow* row = RowOf(*claim);
        --row->inFlight;
        if (!claim->letGo) --row->wanted;
        claim->held = false;
    }
    claim->ended = true;
}

bool ShutDownSocketsOfClaim(PortClaim* claim)
{
    // Under the lock: no request claims the port (and connects) while its
    // sockets are being shut.
    std::lock_guard<std::mutex> hold(s_claimsLock);
    return ShutDownIfAlone(*claim);
}

void LetPortClaimGo(PortClaim* claim)
{
    std::lock_guard<std::mutex> hold(s_claimsLock);
    if (claim->letGo) return;
    if (claim->held) --RowOf(*claim)->wanted;
    claim->letGo = true;
}

void ShutDownSocketsWhileAlive(std::shared_ptr<PortClaim> claim)
{
    LetPortClaimGo(claim.get());
    ShutDownSocketsOfClaim(claim.get());
    // Without the follow-up the worker ends at its time-out.
    auto* kept = new (std::nothrow) std::shared_ptr<PortClaim>(std::move(claim));
    if (kept && !PlatformStartThread(ReapWhileAlive, kept)) delete kept;
}
