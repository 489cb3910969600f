#include "online/BrokerClient.h"

// The native build has no WinINet: a request is admitted and counted as on
// Windows, then fails without a reply.
char* SendBrokerRequest(const char* url, const char* body)
{
    if (!url || !AdmitBrokerRequest()) return nullptr;
    return nullptr;
}

void ShutdownBrokerApi() {}
