// The broker's session file (tb_access.dat) and stop file (tb_stop.dat).
#pragma once

#include <cstdint>

// Start-up: the session block from tb_access.dat, else zeros.
void LoadBrokerAccessFile();
// Start-up: a stop-until time from tb_stop.dat that lies in the future.
void LoadBrokerStopTime();
// Exit (and after a login): writes the session block; 0, the write's
// error, or kNothingSaved (SaveOutcome.h).
int32_t SaveBrokerAccessFile();
