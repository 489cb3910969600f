// A broker session as an earlier run leaves it, pointing at the given base
// address (a stand-in's in the tests); header-only, so that the GUI driver,
// which links no test support, shares it with the unit tests.
#pragma once

#include "online/BrokerFiles.h"

#include <cstdio>
#include <string>

inline void UseBrokerSession(const std::string& base)
{
    g_brokerSession = BrokerSession{};
    g_brokerSession.open = 1;
    snprintf(g_brokerSession.requestUrl, sizeof g_brokerSession.requestUrl, "%s/e_api_v4r10/request/", base.c_str());
    snprintf(g_brokerSession.masterUrl, sizeof g_brokerSession.masterUrl, "%s/e_api_v4r10/master/", base.c_str());
    snprintf(g_brokerSession.priceUrl, sizeof g_brokerSession.priceUrl, "%s/e_api_v4r10/price/", base.c_str());
    snprintf(g_brokerSession.eventUrl, sizeof g_brokerSession.eventUrl, "%s/e_api_v4r10/event/", base.c_str());
    snprintf(g_brokerSession.jsonFormat, sizeof g_brokerSession.jsonFormat, "5");
}
