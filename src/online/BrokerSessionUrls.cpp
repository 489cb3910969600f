/*
 * Keeps the live g_brokerSession behind one mutex: readers get a copy in a buffer of their own,
 * and a login overwrites the fields in place. The lock spans a single call and std::mutex is not
 * recursive, so no function here may call another while holding it.
 */
#include "online/BrokerSessionUrls.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// Readers copy, the login replaces: both under this lock, so a worker
// never sends with half of an old and half of a new session.
std::mutex s_sessionLock;

}  // namespace

void CopyBrokerSessionUrl(BrokerUrl which, char* out, size_t size)
{
    if (!out || size == 0) return;
    std::lock_guard<std::mutex> hold(s_sessionLock);
    // Event has no test of its own: it is what remains after the other three.
    const char* url = which == BrokerUrl::Request  ? g_brokerSession.requestUrl
                      : which == BrokerUrl::Master ? g_brokerSession.masterUrl
                      : which == BrokerUrl::Price  ? g_brokerSession.priceUrl
                                                   : g_brokerSession.eventUrl;
    // A URL longer than size - 1 is cut, and out ends in a zero either way.
    snprintf(out, size, "%s", url);
}

void CopyBrokerSessionTaxClass(BrokerSession* login)
{
    std::lock_guard<std::mutex> hold(s_sessionLock);
    memcpy(login->taxClass, g_brokerSession.taxClass, sizeof login->taxClass);
}

void ReplaceBrokerSessionUrls(const BrokerSession& login)
{
    std::lock_guard<std::mutex> hold(s_sessionLock);
    // A fixed number of bytes is copied, whatever the length of the string in it.
    memcpy(g_brokerSession.requestUrl, login.requestUrl, kBrokerUrlBytes);
    memcpy(g_brokerSession.masterUrl, login.masterUrl, kBrokerUrlBytes);
    memcpy(g_brokerSession.priceUrl, login.priceUrl, kBrokerUrlBytes);
    memcpy(g_brokerSession.eventUrl, login.eventUrl, kBrokerUrlBytes);
    memcpy(g_brokerSession.taxClass, login.taxClass, sizeof login.taxClass);
    memcpy(g_brokerSession.jsonFormat, login.jsonFormat, sizeof login.jsonFormat);
    memcpy(g_brokerSession.businessDate, login.businessDate, sizeof login.businessDate);
}
