/*
 * Supplies a table of calls that touch no network: those with an error slot report 12029 there,
 * the login returns it, and the text call just returns null.
 */
#include "online/DataServiceCalls.h"

namespace {

// Every request fails as an unreachable server does.
constexpr uint32_t kErrorCannotConnect = 12029;

const uint8_t* NoClassic(const char*, const char*, const char*, uint32_t*, uint32_t* outError)
{
    if (outError) *outError = kErrorCannotConnect;
    return nullptr;
}
const uint8_t* NoService2(const char*, const char*, const char*, uint32_t*, uint32_t* outError)
{
    if (outError) *outError = kErrorCannotConnect;
    return nullptr;
}
const uint8_t* NoLantry(const char*, uint32_t*, uint32_t* outError)
{
    if (outError) *outError = kErrorCannotConnect;
    return nullptr;
}
uint32_t NoLogin(const char*, char*, uint32_t, uint32_t*) { return kErrorCannotConnect; }
const uint8_t* NoText(const char*, uint32_t*, bool) { return nullptr; }

}  // namespace

// The order must follow the struct's fields; getClassic and getService2 share one signature, so
// the compiler would accept them swapped.
DataServiceCalls UnreachableDataServiceCalls() { return {NoClassic, NoService2, NoLantry, NoLogin, NoText}; }
