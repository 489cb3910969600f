/*
 * Stands in for the mailslot transport in memory, so link code can run against queues that a test
 * fills and inspects. Transport() hands out plain function pointers with the peer as context, and
 * each callback casts that context back to reach the shared state. Inbound messages wait in a
 * queue that is peeked and then read from the front, while outbound texts collect in written, from
 * which Commands() picks the non-empty ones.
 */
#include "RssTestPeer.h"

#include <algorithm>
#include <cstring>

namespace {

RssMemoryPeer* Peer(void* context) { return static_cast<RssMemoryPeer*>(context); }

bool Create(void* context)
{
    RssMemoryPeer* peer = Peer(context);
    if (peer->refuseInbound) return false;
    peer->inboundMade = true;
    return true;
}

// Queued messages survive a close, so they are still there after the next Create.
void Close(void* context) { Peer(context)->inboundMade = false; }

bool PeekInbound(uint32_t* size, uint32_t* messages, uint32_t* error, void* context)
{
    RssMemoryPeer* peer = Peer(context);
    // The comma expression stores the error code and then yields false; the size and message count
    // stay untouched.
    if (!peer->inboundMade) return *error = 6, false;
    *messages = static_cast<uint32_t>(peer->inbound.size());
    *size = peer->inbound.empty() ? 0xFFFFFFFF : static_cast<uint32_t>(peer->inbound.front().size());
    return true;
}

bool ReadInbound(char* buffer, uint32_t size, uint32_t* done, uint32_t* error, void* context)
{
    RssMemoryPeer* peer = Peer(context);
    if (peer->inbound.empty()) return *error = 121, false;
    // This has to be a copy, because pop_front destroys the queued string before memcpy uses it.
    const std::string message = peer->inbound.front();
    // As the system's mailslot does: a buffer too small for the message
    // fails and leaves it first in line, and so (under Wine) does a read
    // of 0 bytes, even of an empty message.
    if (size < message.size()) return *error = 122, false;
    // Reached only for an empty message, as a longer one has already failed with 122 for a size of
    // 0.
    if (size == 0) return *error = 87, false;
    peer->inbound.pop_front();
    *done = static_cast<uint32_t>(message.size());
    memcpy(buffer, message.data(), *done);
    return true;
}

bool Write(const char* data, uint32_t length, void* context)
{
    RssMemoryPeer* peer = Peer(context);
    if (!peer->present) return false;
    // Each failure uses up one count and records nothing: with 2 left, two writes fail and the
    // third is stored. Writes refused because the peer is absent don't count.
    if (peer->failWritesLeft > 0) {
        --peer->failWritesLeft;
        return false;
    }
    peer->written.emplace_back(data, length);
    return true;
}

bool OpenWorkbook(const char*, const char*, void* context)
{
    ++Peer(context)->workbookOpens;
    return Peer(context)->workbookOpens_succeed;
}

void Debug(const char* text, void* context) { Peer(context)->debugLines.emplace_back(text); }

}  // namespace

RssTransport RssMemoryPeer::Transport()
{
    // The table keeps a raw pointer to this peer, so the peer must outlive it and stay at the same
    // address.
    return RssTransport{Create, Close, PeekInbound, ReadInbound, Write, OpenWorkbook, Debug, this};
}

std::vector<std::string> RssMemoryPeer::Commands() const
{
    std::vector<std::string> commands;
    for (const std::string& text : written)
        if (!text.empty()) commands.push_back(text);
    return commands;
}

std::string RssMemoryPeer::Fields(std::initializer_list<std::string> fields)
{
    std::string message;
    for (const std::string& field : fields) {
        // The address test keeps the separator after an empty first field: "" and "a" give a zero
        // byte and then "a", where message.empty() alone would drop it.
        if (!message.empty() || &field != fields.begin()) message += '\0';
        message += field;
    }
    return message;
}
