#include "online/BrokerFiles.h"

#include "stockdb/SaveOutcome.h"

BrokerSessionBlock g_brokerSession = {};

// The broker client is not built yet, so it holds no session: the files
// are left as they are, neither read nor written.
void LoadBrokerAccessFile() {}
void LoadBrokerStopTime() {}
int32_t SaveBrokerAccessFile() { return kNothingSaved; }
