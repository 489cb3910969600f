#include "online/DataServiceCalls.h"

#include "online/HttpHelpers.h"
#include "online/ServiceAddress.h"

#include <cstdio>

namespace {

// The maker's server by full URL, with its host and port of this run.
const uint8_t* GetLantryUrl(const char* path, uint32_t* outLength, bool convert)
{
    const ServiceAddress address = GetServiceAddress(Service::Lantry);
    char url[1024];
    snprintf(url, sizeof url, "http://%s:%u%s", address.host, static_cast<unsigned>(address.port), path);
    return DownloadUrlAsShiftJis(url, outLength, convert, false);
}

}  // namespace

DataServiceCalls DefaultDataServiceCalls()
{
    return {HttpGetFromDataService, HttpGetFromDataService2, HttpGetFromLantryServer, HttpGetDataService2Login,
            GetLantryUrl};
}
DataServiceCalls g_dataServiceCalls = DefaultDataServiceCalls();
