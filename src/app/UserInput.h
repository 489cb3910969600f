// The time of the user's last input and the idle write-behind it allows:
// the windows note their input, the message loop and the quote merge ask
// whether the user has been idle long enough.
#pragma once

#include <cstdint>

// Changed cached price series are written back one per idle pass once the
// user has done nothing for this long.
constexpr uint32_t kIdleFlushDelayMs = 300000;

// The tick count (milliseconds, 32 bits) of the last user input; the main
// window, the stock sheets and the quote merge note it.
void NoteUserInput(uint32_t tick);
uint32_t GetLastInputTick();
// True once more than the delay has passed since the last input. The tick
// count wraps after 49.7 days; the difference of two ticks taken modulo
// 2^32 is the time between them across the wrap too.
bool IsIdleFlushDue(uint32_t now, uint32_t lastInput);
