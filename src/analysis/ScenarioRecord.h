// One trading scenario as it is stored: in the user's own scenario table
// (scenario.dat) and inside every plug-in signal file. The back-tester
// owns what the scenarios mean; the signal file, the refresh and the chart
// marks read the few fields below, so the record lives at this layer.
#pragma once

#include "stockdb/Limits.h"

#include <cstddef>
#include <cstdint>

constexpr int kScenarioNameBytes = 64;
constexpr uint32_t kScenarioTableHeader = 1;   // the u32 before the scenarios, always 1

struct Scenario {
    char name[kScenarioNameBytes];   // zero-terminated, code page 932
    int32_t valid;                   // non-zero: usable
    int32_t entryGroup;              // own table: a group number; signal file: a signal entry; -1 none
    int32_t entryMultiGroup;         // -1: not set (a set one makes the scenario invalid)
    int32_t side;                    // 1 buy, 0 sell; set by the validation
    int32_t takeProfitSignalExit;    // non-zero: exit by the take-profit signal
    int32_t takeProfitSignalGroup;   // its group (own) or signal entry (signal file)
    int32_t takeProfitSignalMultiGroup;
    int32_t lossCutSignalExit;       // non-zero: exit by the loss-cut signal
    int32_t lossCutSignalGroup;
    int32_t lossCutSignalMultiGroup;
    int32_t exitAtOpen;              // non-zero: exit at the open openDays after the entry
    int32_t openDays;
    int32_t exitAtClose;             // non-zero: exit at the close closeDays after the entry (0: the entry day)
    int32_t closeDays;
    int32_t stopLoss;                // non-zero: a stop stopLossPercent below (buy) the entry price
    int32_t stopLossPercent;
    int32_t stopLossNextOpen;        // 0 within the day, 1 at the next open
    int32_t takeProfit;
    int32_t takeProfitPercent;
    int32_t takeProfitNextOpen;
    uint32_t robotFlags;             // bit 0: written for the robot link; bit 1: descending priority
    int32_t priorityItem;            // value column 0..15 of the robot link's priority
    uint8_t reserved152[76];
};
static_assert(sizeof(Scenario) == 228);
static_assert(offsetof(Scenario, valid) == 64 && offsetof(Scenario, entryGroup) == 68);
static_assert(offsetof(Scenario, takeProfitSignalExit) == 80 && offsetof(Scenario, takeProfitSignalGroup) == 84);
static_assert(offsetof(Scenario, lossCutSignalExit) == 92 && offsetof(Scenario, lossCutSignalGroup) == 96);
static_assert(offsetof(Scenario, exitAtOpen) == 104 && offsetof(Scenario, robotFlags) == 144);

struct ScenarioTable {
    uint32_t header;                        // kScenarioTableHeader
    Scenario scenarios[kScenarioSlots];
};
static_assert(sizeof(ScenarioTable) == 3652);

// The scenario mark codes of one bar, read as signed bytes. A positive code
// is an exit by that signal entry (plug-in scenarios) or group (own ones).
enum ScenarioMarkCode : int {
    kMarkNone = 0,
    kMarkExitOpenAfterDays = -1,
    kMarkExitCloseAfterDays = -2,
    kMarkStopLossIntraday = -3,
    kMarkStopLossNextOpen = -4,
    kMarkTakeProfitIntraday = -5,
    kMarkTakeProfitNextOpen = -6,
    kMarkEntryDay = -98,
    kMarkHeld = -99,
};

// The trade of a back-test result shown on a chart: the first point is the
// entry of a buy and the exit of a sell. Prices are 32-bit words with -1
// for none. Set by the result sheet, cleared when a chart slot's stock
// changes; the chart drawing only reads it.
struct TradeHighlight {
    uint32_t on;            // non-zero: shown
    uint32_t code;          // PackedStockCode
    uint32_t firstDate;     // PackedDate
    uint32_t firstPrice;    // yen, 0xffffffff = none
    uint32_t secondDate;
    uint32_t secondPrice;
};
static_assert(sizeof(TradeHighlight) == 24);
inline TradeHighlight g_tradeHighlight = {};

// The user's own scenario table while the back-tester holds one in memory;
// null until then (no own scenario counts).
inline const ScenarioTable* g_ownScenarioTable = nullptr;
