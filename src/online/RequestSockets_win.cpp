#include "online/RequestSockets_win.h"

#include <ws2tcpip.h>

#include <mutex>

namespace {

// Socket handles are kernel handles, multiples of 4; a process of this
// program holds far fewer than this many handles.
constexpr uintptr_t kLastHandleValue = 0x10000;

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

}  // namespace

int ShutDownSocketsTo(uint16_t port)
{
    StartWinsockOnce();
    int count = 0;
    for (uintptr_t value = 4; value < kLastHandleValue; value += 4) {
        const SOCKET socket = static_cast<SOCKET>(value);
        if (PeerPort(socket) != port) continue;
        shutdown(socket, SD_BOTH);
        ++count;
    }
    return count;
}
