#include "online/RssLink.h"

// The link does not exist yet, so it is never connected.
bool IsRssLinkOpen() { return false; }

// Without the link no order can reach the broker: nothing is placed and no
// order number is ever returned, so a hit rung reports a failed order.
int32_t PlaceLineOrder(int32_t) { return 0; }
