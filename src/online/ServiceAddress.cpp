/*
 * Resolves a service to host, port and scheme. GetServiceAddress copies the service's row from a
 * constant table and then lets ParseServiceOverride replace it from the environment variable named
 * in that row. The variable is read on each call and nothing is cached.
 */
#include "online/ServiceAddress.h"

#include <cstdlib>
#include <cstring>

const char kLantryAccountUser[] = "vm2002";
const char kLantryAccountPassword[] = "lantry-files";
const char kSettingsListUser[] = "vmsets";
const char kSettingsListPassword[] = "Lx7q2Rw9Kp";
const char kFtpListUser[] = "vmlist";
const char kFtpListPassword[] = "ftp2002dls";

namespace {

struct ServiceRow {
    const char* host;
    uint16_t port;
    bool secure;
    const char* overrideVariable;
};

// Indexed by the numeric value of Service, so the rows must stay in the order of that enum.
constexpr ServiceRow kServices[kServiceCount] = {
    {"lantry.velmora.example", 80, false, "VELMORA_LANTRY_URL"},
    {"pellido.velmora.example", 80, false, "VELMORA_PELLIDO_URL"},
    {"login.pellido2.velmora.example", 51066, false, "VELMORA_PELLIDO2_URL"},
    {"api.broker.velmora.example", 443, true, "VELMORA_BROKER_URL"},
    {"ftp.lantry.velmora.example", 21, false, "VELMORA_FTPLIST_URL"},
    {"quote.velmora.example", 80, false, "VELMORA_QUOTE_URL"},
};

constexpr char kHttpScheme[] = "http://";

bool IsHostCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

}  // namespace

const char* ServiceOverrideVariable(Service service) { return kServices[static_cast<int>(service)].overrideVariable; }

// Makes all its checks before the first write, so a rejected text leaves the caller's default
// whole. A null text is rejected too, which covers a variable that is not set.
bool ParseServiceOverride(const char* text, ServiceAddress* address)
{
    if (!text || strncmp(text, kHttpScheme, sizeof kHttpScheme - 1) != 0) return false;
    const char* host = text + sizeof kHttpScheme - 1;
    size_t hostLength = 0;
    while (IsHostCharacter(host[hostLength])) ++hostLength;
    // The host may have at most 63 characters, which leaves room for the terminator; the port is
    // mandatory.
    if (hostLength == 0 || hostLength >= kServiceHostBytes || host[hostLength] != ':') return false;
    const char* digits = host + hostLength + 1;
    uint32_t port = 0;
    size_t digitCount = 0;
    for (; digits[digitCount] >= '0' && digits[digitCount] <= '9'; ++digitCount) {
        port = port * 10 + static_cast<uint32_t>(digits[digitCount] - '0');
        // Tested after each digit, so the number cannot overflow however long the text is: the
        // largest value reached is 65535 * 10 + 9 = 655359.
        if (port > 65535) return false;
    }
    const char* rest = digits + digitCount;
    if (digitCount == 0 || port == 0 || !(rest[0] == 0 || (rest[0] == '/' && rest[1] == 0))) return false;
    memcpy(address->host, host, hostLength);
    address->host[hostLength] = 0;
    address->port = static_cast<uint16_t>(port);
    address->secure = false;
    return true;
}

ServiceAddress GetServiceAddress(Service service)
{
    const ServiceRow& row = kServices[static_cast<int>(service)];
    ServiceAddress address{};
    // The structure starts zeroed and the last byte is not copied to, so the host is terminated in
    // any case.
    strncpy(address.host, row.host, sizeof address.host - 1);
    address.port = row.port;
    address.secure = row.secure;
    ParseServiceOverride(getenv(row.overrideVariable), &address);
    return address;
}
