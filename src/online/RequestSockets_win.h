// The sockets under a WinINet request. WinINet gives no way to end the
// connection of a request whose body is not read to its end: closing its
// handle reads the rest of the body first (to keep the connection for the
// next request), and does not end a call that waits for a silent server
// (Wine). Shutting the socket down does both at once, and sends nothing
// more. The request's sockets are found as the process's stream sockets
// connected to its port: a pooled connection WinINet may have given the
// request is among them, and so are idle pooled ones, which WinINet finds
// closed and drops.
//
// Those sockets may as well belong to another request to the same port
// (the diagnosis's probes, a download beside them): every request that may
// be ended this way claims its port while its worker runs, and the port's
// sockets are shut only while no other request there is still wanted.
// Otherwise only the request's handles close (on Windows that ends a call
// it is blocked in; under Wine its worker ends at its own deadline).
#pragma once

#include <cstdint>
#include <memory>

// One request's place among the requests in flight to its port. Changed
// only by the functions below (under one lock), which the worker and the
// waiting thread may call at once.
struct PortClaim {
    uint16_t port = 0;
    bool held = false;      // the worker took it and has not given it back
    bool ended = false;     // the worker gave it back
    bool letGo = false;     // the wait gave up on the request
    bool inTable = false;   // false: held among those a full table could not take
};

// The worker's start, before it connects (port 0: a request with no port
// of its own, never shut), and its end, after its handles are closed: a
// worker that was let go still owns its socket until it ends.
void TakePortClaim(PortClaim* claim, uint16_t port);
void GivePortClaimBack(PortClaim* claim);

// Ends the connection of the claim's request: shuts down (both ways) the
// stream sockets of this process connected to its port when no other
// request in flight there is still wanted; false when one is (or the
// claim is not held), and nothing was shut.
bool ShutDownSocketsOfClaim(PortClaim* claim);

// The abort of a request whose worker was let go: the claim stops being
// wanted, its port's sockets are shut now and, until the worker ends,
// again every little while for a few seconds (WinINet makes a new
// connection for a request whose pooled one broke), each time only as
// ShutDownSocketsOfClaim allows.
void LetPortClaimGo(PortClaim* claim);
void ShutDownSocketsWhileAlive(std::shared_ptr<PortClaim> claim);
