// How one request of the network code ended, as its transport saw it, and
// the address it last went to. Every helper that sends a request (the
// download helpers, the broker's exchange, the diagnosis's probes) notes
// the outcome of its last request for the thread that waited for it, so
// that the text the user is told can name the cause and the host:port,
// whatever error number the helper's own signature hands back.
#pragma once

#include <cstddef>
#include <cstdint>

enum class TransferEnd : uint8_t {
    None,               // no request yet on this thread
    Done,               // the reply arrived whole (any status)
    Refused,            // nothing listens there: the connection was refused
    NameNotFound,       // the host name did not resolve
    NoAnswer,           // no answer, or no next piece, within the deadline
    Reset,              // the connection broke before the reply was whole
    Cut,                // the body ended before the length it announced
    TooLarge,           // the body exceeds what the request accepts
    RedirectLoop,       // more redirects than a request follows
    RedirectElsewhere,  // a redirect to another host or port: not followed
    Stopped,            // the user stopped the request
    UnexpectedReply,    // a reply that is no HTTP answer of the expected kind
    LocalFile,          // the body could not be kept on this computer
    Other,              // any other failure of the system's calls
};

constexpr size_t kTransferHostBytes = 256;

struct TransferOutcome {
    TransferEnd end;
    uint32_t error;                    // the error number logged with it (0 for Done)
    uint32_t status;                   // the last HTTP status, 0 when none came
    char host[kTransferHostBytes];     // the address the last request went to
    uint16_t port;
    uint32_t elapsedMs;                // from the first try's start to its end
    uint64_t received;                 // body bytes received
    uint32_t redirects;                // redirects followed
};

// The outcome of the calling thread's last request (end None before any).
TransferOutcome LastTransferOutcome();
// Notes the outcome of the calling thread's request (the helpers).
void NoteTransferOutcome(const TransferOutcome& outcome);
// Forgets the calling thread's outcome (tests, and a run's start).
void ForgetTransferOutcome();

// The end that an error number of the network code stands for, where a
// helper knows no more than the number (12029: Refused, 12002: NoAnswer,
// kNetErrorRedirectLoop: RedirectLoop, ...); 0 is Done.
TransferEnd TransferEndOfError(uint32_t error);
// True when the outcome is that of the request that failed with the error
// (the same end on the way, or the same status of an answer) and names its
// address: the address to tell with that failure rather than a built-in one.
bool IsOutcomeOfFailure(const TransferOutcome& outcome, uint32_t error);
// "host:port" of the outcome (just "host" when the port is 0).
void FormatTransferAddress(const TransferOutcome& outcome, char* out, size_t size);

// The most redirects one request follows; one more is a loop.
constexpr uint32_t kMostRedirects = 5;

// Where a redirect may go: a request stays on the address it was sent to.
enum class RedirectVerdict : uint8_t {
    Follow,     // same host and port: *path holds the new path and query
    Elsewhere,  // another host, port or scheme: refused
    Invalid,    // no Location, or one that is no URL or does not fit
};
// Judges the Location of a redirect of a request to host:port; path
// receives the path to ask next ("/" when the Location names none).
RedirectVerdict JudgeRedirect(const char* location, const char* host, uint16_t port, char* path, size_t pathSize);
