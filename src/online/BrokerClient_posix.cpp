#include "online/BrokerClient.h"

// The native build has no WinINet: a request is checked, admitted and
// counted as on Windows, then fails without a reply.
char* SendBrokerRequest(const char* url, const char* body)
{
    BrokerUrlParts parts;
    if (!url || !SplitBrokerUrl(url, &parts)) {
        SetLastInternetError(0);
        return nullptr;
    }
    AdmitBrokerRequest();
    return nullptr;
}

// No handle is ever opened here.
void CloseBrokerInternetHandle() {}
