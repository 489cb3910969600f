// The spreadsheet link's receiving side: its inbound mailslot opened,
// closed and switched, and the idle pass that runs the row scheduler and
// reads at most one of the workbook's messages.
#pragma once

#include <cstdint>

// A message larger than this cannot be drained from the mailslot; below
// it a message of any size is read whole, so that it leaves the queue.
constexpr uint32_t kRssDrainLimitBytes = 1u << 22;

// The link opened, closed and switched (command 33029, check box 1178).
void OpenRssMailslot();
void CloseRssMailslot();
void ToggleRssReceive();
// Idle task: the scheduler, then at most one inbound message.
void PollRssMailslot();
