// Where the program's peers are: one table of default base addresses, and
// the VELMORA_*_URL variables ("http://127.0.0.1:PORT") that replace a
// service's host and port when set and well formed. The deployment's hosts
// are not part of the program's sources: the defaults are names under the
// reserved .example domain, which never resolve.
#pragma once

#include <cstddef>
#include <cstdint>

// FtpList is the maker's FTP server that lists the settings packages;
// Quote the outside quote pages that tell a stock's market.
enum class Service { Lantry, Pellido, Pellido2, Broker, FtpList, Quote };
constexpr int kServiceCount = 6;

constexpr size_t kServiceHostBytes = 64;
struct ServiceAddress {
    char host[kServiceHostBytes];
    uint16_t port;
    bool secure;      // https
};

// The address in use: the table's default, or the override of the service.
ServiceAddress GetServiceAddress(Service service);
// The service's override variable ("VELMORA_LANTRY_URL", ...).
const char* ServiceOverrideVariable(Service service);
// "http://host:port" with an optional trailing "/": host of letters, digits,
// dots and hyphens, port 1..65535. False (address unchanged) otherwise.
bool ParseServiceOverride(const char* text, ServiceAddress* address);

// The service account that the maker's server expects (Basic
// authentication, answered by WinINet).
extern const char kLantryAccountUser[];
extern const char kLantryAccountPassword[];
// The accounts of the settings-package list: over HTTP (Basic
// authentication) and on the FTP list server.
extern const char kSettingsListUser[];
extern const char kSettingsListPassword[];
extern const char kFtpListUser[];
extern const char kFtpListPassword[];
