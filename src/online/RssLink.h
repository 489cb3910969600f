// The spreadsheet link: real-time quotes and automatic orders exchanged
// with a broker's spreadsheet add-in through two mailslots.
#pragma once

// True while the link is connected. A quote merged while it is connected
// does not replace a stored bar of the same day that has more volume.
bool IsRssLinkOpen();

#include <cstdint>

// Places the order of an armed ladder rung (the trend line lineIndex)
// through the link; its order number, 0 when no order was placed.
int32_t PlaceLineOrder(int32_t lineIndex);
