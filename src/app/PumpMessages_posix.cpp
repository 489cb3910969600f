// Without a window system there is no message queue to empty.
#include "app/PumpMessages.h"

void PumpPendingMessages() {}
