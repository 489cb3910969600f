#include "online/RssLink.h"

// The link does not exist yet, so it is never connected.
bool IsRssLinkOpen() { return false; }
