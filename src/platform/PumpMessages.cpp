#include "platform/PumpMessages.h"

namespace {

void (*s_pump)() = nullptr;

}  // namespace

void SetMessagePump(void (*pump)()) { s_pump = pump; }

void PumpPendingMessages()
{
    if (s_pump) s_pump();
}
