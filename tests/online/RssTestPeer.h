// A workbook played in memory for the native tests of the spreadsheet
// link: it records every command written to it, hands the link the
// messages a test queues, and can be absent or refuse a write.
#pragma once

#include "online/RssLink.h"

#include <deque>
#include <string>
#include <vector>

struct RssMemoryPeer {
    bool inboundMade = false;
    bool refuseInbound = false;
    bool present = true;           // the workbook's mailslot exists
    int failWritesLeft = 0;        // writes that fail although present
    std::vector<std::string> written;
    std::deque<std::string> inbound;
    std::vector<std::string> debugLines;
    int workbookOpens = 0;
    bool workbookOpens_succeed = false;

    RssTransport Transport();
    // The commands written, without the empty probes.
    std::vector<std::string> Commands() const;
    static std::string Fields(std::initializer_list<std::string> fields);
};
