#include "online/RequestSockets_win.h"

#include <ws2tcpip.h>

#include <chrono>
#include <mutex>
#include <system_error>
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

void ShutDownSocketsWhileAlive(uint16_t port, std::shared_ptr<std::atomic<bool>> workerAlive, bool (*mayShutDown)())
{
    if (!mayShutDown || mayShutDown()) ShutDownSocketsTo(port);
    // The standard thread reports a failed start only by throwing; without
    // the follow-up the worker ends at its time-out.
    try {
        std::thread([port, workerAlive, mayShutDown] {
            for (int look = 0; look < kReapLooks && workerAlive->load(); ++look) {
                std::this_thread::sleep_for(kReapInterval);
                if (workerAlive->load() && (!mayShutDown || mayShutDown())) ShutDownSocketsTo(port);
            }
        }).detach();
    } catch (const std::system_error&) {
    }
}
