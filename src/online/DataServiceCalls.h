// The requests that the price download and the online update make, as one
// table of calls: the helpers of HttpHelpers.h on Windows, calls that fail
// without a network in the native build, and recording stand-ins in the
// native tests.
#pragma once

#include <cstdint>

struct DataServiceCalls {
    // HttpGetFromDataService, HttpGetFromDataService2, HttpGetFromLantryServer.
    const uint8_t* (*getClassic)(const char* user, const char* password, const char* path, uint32_t* outLength,
                                 uint32_t* outError);
    const uint8_t* (*getService2)(const char* host, const char* hash, const char* suffix, uint32_t* outLength,
                                  uint32_t* outError);
    const uint8_t* (*getLantry)(const char* path, uint32_t* outLength, uint32_t* outError);
    // The second service's login request: one read of at most capacity - 1
    // bytes into reply (zero-terminated); 0, or the error (logged).
    uint32_t (*getService2Login)(const char* path, char* reply, uint32_t capacity, uint32_t* outLength);
    // DownloadUrlAsShiftJis (single read) of a path of the maker's server
    // by its full URL; convert as there.
    const uint8_t* (*getLantryUrl)(const char* path, uint32_t* outLength, bool convert);
};
extern DataServiceCalls g_dataServiceCalls;
// The table of this build.
DataServiceCalls DefaultDataServiceCalls();
// Calls that fail at once as an unreachable server does (error 12029):
// the native build's table, and tests that must not reach any network.
DataServiceCalls UnreachableDataServiceCalls();
