// The test's side of the local stand-in servers (standin_server.py): the
// reply table it writes and the request log it reads, in the folder that
// run_with_standins.sh names in VELMORA_STANDIN_FOLDER.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct StandInReply {
    std::string service;          // lantry, pellido, pellido2, broker
    std::string path;             // path and query; each '*' matches any run of characters
    int status = 200;
    std::string body;             // bytes
    std::string auth = "-";       // "user:password" demands Basic authentication
    std::string action = "reply"; // reply, drop, cut, half, badstatus
    int delayMs = 0;
    std::string headers = "-";    // "Name: value|Name: value"
    std::string method = "GET";
};

struct StandInRequest {
    std::string service, method, target, version, agent, authorization, contentType, bodyHex;
};

class StandIns {
public:
    // False when the program does not run beside the stand-ins.
    bool Available() const;
    // True when the run has a network namespace of its own (nothing but
    // the loopback can be reached).
    static bool Isolated();
    // Replaces the reply table and empties the request log.
    void SetReplies(const std::vector<StandInReply>& replies);
    std::vector<StandInRequest> Requests() const;
    // The connections the stand-ins accepted and those that ended since
    // the folder's start, and the most body bytes one of them sent.
    struct Connections {
        int opened = 0;
        int closed = 0;
        uint64_t mostSent = 0;
    };
    Connections CountConnections() const;
    // Waits (at most 20 s) until every connection accepted has ended; true then.
    bool ConnectionsEnded() const;
    // Forgets the connections counted so far (their counts start at 0).
    void ForgetConnections();
    // "http://127.0.0.1:port" of a service, as exported by the wrapper.
    static std::string BaseUrl(const char* service);

private:
    std::string Path(const std::string& name) const;
    void WriteFile(const std::string& name, const std::string& bytes) const;
};

// "Basic <base64 of user:password>".
std::string BasicAuthorization(const std::string& userAndPassword);
