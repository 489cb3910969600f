/*
 * Keeps the last input tick in one variable and tests idle time by unsigned subtraction.
 */
#include "app/UserInput.h"

namespace {

uint32_t s_lastInputTick = 0;

}  // namespace

void NoteUserInput(uint32_t tick) { s_lastInputTick = tick; }
uint32_t GetLastInputTick() { return s_lastInputTick; }

bool IsIdleFlushDue(uint32_t now, uint32_t lastInput)
{
    // Input at 4294967000 and now at 299705 differ by 300001, so the flush is due.
    return static_cast<uint32_t>(now - lastInput) > kIdleFlushDelayMs;
}
