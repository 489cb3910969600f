// The second settings block (vlmra_p2.dat): logins, the data source, the
// broker's limits and the fonts. Kept apart from vlmra.dat so that view
// settings can be shared without the user's accounts.
#pragma once

#include "stockdb/Codes.h"
#include "stockdb/StoredFont.h"

#include <cstddef>
#include <cstdint>

struct DataServiceLoginBlock {
    uint8_t head[12];
    int32_t selected;
    char userId[88];
    char password[24];
    char loginHash[64];
    char host[64];
};
static_assert(sizeof(DataServiceLoginBlock) == 256);
static_assert(offsetof(DataServiceLoginBlock, selected) == 12 && offsetof(DataServiceLoginBlock, userId) == 16);
static_assert(offsetof(DataServiceLoginBlock, password) == 104 && offsetof(DataServiceLoginBlock, loginHash) == 128);
static_assert(offsetof(DataServiceLoginBlock, host) == 192);

// The classic data service's account: the user's mail address and password
// (each up to 255 characters), typed in the data-source dialog.
constexpr int kClassicAccountChars = 255;
struct ClassicServiceAccount {
    char userId[kClassicAccountChars + 1];
    char password[kClassicAccountChars + 1];
};

struct PrivateSettingsImage {
    uint8_t reserved000[68];
    int32_t autoOrderSwitch;                 // 0x044, forced off at start
    uint8_t brokerLogin[152];                // 0x048
    DataServiceLoginBlock dataService2;      // 0x0E0
    PackedDate lastAutoBackupDate;           // 0x1E0, 0 = none
    uint8_t realtimeFeedOn;                  // 0x1E4
    uint8_t brokerFetchAllowed;              // 0x1E5
    uint8_t autoPastFetchOn;                 // 0x1E6
    uint8_t gap1E7;
    int32_t dataSource;                      // 0x1E8: 0 price service, 1 second service, 2 broker
    PackedDate lastBrokerMasterDate;         // 0x1EC
    uint8_t memoFont[kLogFontBytes];         // 0x1F0
    PackedDate apiCounterDay;                // 0x22C
    int32_t apiCallsToday;                   // 0x230
    int32_t pollIntervalSeconds;             // 0x234, 1..10
    int32_t dailyApiLimit;                   // 0x238, 3000..10000
    int32_t slowDown;                        // 0x23C, 1 on, 2 off
    int32_t batchSize;                       // 0x240, 30, 60, 120 or 0 = automatic
    uint8_t programFont[kLogFontBytes];      // 0x244
    uint8_t brokerSettings[128];             // 0x280
    ClassicServiceAccount classicService;    // 0x300
    uint8_t reserved500[2792];               // 0x500
};
static_assert(sizeof(PrivateSettingsImage) == 4072);
static_assert(offsetof(PrivateSettingsImage, autoOrderSwitch) == 0x44);
static_assert(offsetof(PrivateSettingsImage, brokerLogin) == 0x48);
static_assert(offsetof(PrivateSettingsImage, dataService2) == 0xE0);
static_assert(offsetof(PrivateSettingsImage, lastAutoBackupDate) == 0x1E0);
static_assert(offsetof(PrivateSettingsImage, realtimeFeedOn) == 0x1E4);
static_assert(offsetof(PrivateSettingsImage, brokerFetchAllowed) == 0x1E5);
static_assert(offsetof(PrivateSettingsImage, autoPastFetchOn) == 0x1E6);
static_assert(offsetof(PrivateSettingsImage, dataSource) == 0x1E8);
static_assert(offsetof(PrivateSettingsImage, lastBrokerMasterDate) == 0x1EC);
static_assert(offsetof(PrivateSettingsImage, memoFont) == 0x1F0);
static_assert(offsetof(PrivateSettingsImage, apiCounterDay) == 0x22C);
static_assert(offsetof(PrivateSettingsImage, apiCallsToday) == 0x230);
static_assert(offsetof(PrivateSettingsImage, pollIntervalSeconds) == 0x234);
static_assert(offsetof(PrivateSettingsImage, dailyApiLimit) == 0x238);
static_assert(offsetof(PrivateSettingsImage, slowDown) == 0x23C);
static_assert(offsetof(PrivateSettingsImage, batchSize) == 0x240);
static_assert(offsetof(PrivateSettingsImage, programFont) == 0x244);
static_assert(offsetof(PrivateSettingsImage, brokerSettings) == 0x280);
static_assert(offsetof(PrivateSettingsImage, classicService) == 0x300);

extern PrivateSettingsImage g_privateSettings;

// Start-up: reads vlmra_p2.dat (or starts from zeros) and normalises it. A
// file that exists but cannot be read is reported and never overwritten in
// this run. A file with fields the program cannot use loads with those
// fields at their defaults and every online switch off; it is moved aside
// under a dated name and told once, and the next save writes the cleaned
// image (a file that cannot be moved is not written over in this run).
void LoadPrivateSettings();
// Each field of the image that holds a value the program cannot use (a
// switch other than 0 or 1, an index, limit or date out of range, a text
// without its end, an unusable font) takes its default: the number taken.
// When any was taken, every switch that starts online work or orders is
// turned off as well.
int RepairPrivateSettingsFields(PrivateSettingsImage* image);
// Writes vlmra_p2.dat through a temporary file: a failed write leaves the
// old file (and the logins it holds) in place. Failures are shown and
// returned.
int32_t SavePrivateSettings();

// SavePrivateSettings without the error box, for the exit, which names
// every failed save in one message of its own: 0, the write's error, or the
// read error of a file kept from being written over.
int32_t SavePrivateSettingsQuietly();
