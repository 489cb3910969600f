// Without Windows there are no mailslots: the link cannot open unless a
// test installs its own transport.
#include "online/RssLink.h"

RssTransport SystemRssTransport() { return RssTransport{}; }
