// The sockets under a WinINet request. WinINet gives no way to end the
// connection of a request whose body is not read to its end: closing its
// handle reads the rest of the body first (to keep the connection for the
// next request), and does not end a call that waits for a silent server
// (Wine). Shutting the socket down does both at once, and sends nothing
// more. The request's sockets are found as the process's stream sockets
// connected to its port: a pooled connection WinINet may have given the
// request is among them, and so are idle pooled ones, which WinINet finds
// closed and drops. Only the requests of the waiting thread, one at a
// time, go to the ports of the program's services.
#pragma once

#include <winsock2.h>

#include <atomic>
#include <cstdint>
#include <memory>

// Shuts down (both ways) the stream sockets of this process connected to
// the port; returns how many.
int ShutDownSocketsTo(uint16_t port);

// The abort of a request whose worker was let go: shuts the port's sockets
// down now and, while *workerAlive holds, again every little while for a
// few seconds (WinINet makes a new connection for a request whose pooled
// one broke), each time only when mayShutDown (null: always) allows.
void ShutDownSocketsWhileAlive(uint16_t port, std::shared_ptr<std::atomic<bool>> workerAlive,
                               bool (*mayShutDown)());
