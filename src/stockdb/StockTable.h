// The table of every listed stock and index, sorted by code, with the
// stock master file it is rebuilt and refreshed from. stock.dat (and its
// time-back twin stocktb.dat) is the table's memory image.
#pragma once

#include "stockdb/Codes.h"
#include "stockdb/Limits.h"
#include "stockdb/PriceSeries.h"

#include <cstddef>
#include <cstdint>

// A stock's master data; also the record of BASEDATA\stockinf.dat.
struct StockInfoRecord {
    PackedStockCode code;
    char name[kStockNameBytes];          // code page 932, zero-terminated
    char reading[kStockReadingBytes];    // kana
    char shortName[kStockShortNameBytes];
    int16_t market;                      // main market 1..12, 0 = not yet known
    uint16_t listedMarkets;              // GetMarketFlag bits
    int16_t sector;
    int16_t tradingUnit;                 // default 1000
};
static_assert(sizeof(StockInfoRecord) == 156);
static_assert(offsetof(StockInfoRecord, name) == 4 && offsetof(StockInfoRecord, reading) == 68);
static_assert(offsetof(StockInfoRecord, shortName) == 132 && offsetof(StockInfoRecord, market) == 148);
static_assert(offsetof(StockInfoRecord, listedMarkets) == 150 && offsetof(StockInfoRecord, sector) == 152);
static_assert(offsetof(StockInfoRecord, tradingUnit) == 154);

constexpr uint32_t kScenarioMarkFlag = 0x10;
// The stale mark when the last bar is a finished daily bar.
constexpr int32_t kLastBarFinished = 0x7fffffff;

struct StockRecord {
    StockInfoRecord info;
    uint32_t stateFlags;                         // kScenarioMarkFlag
    uint32_t reserved160;
    uint32_t groupBits[4];                       // membership of the 124 groups
    uint32_t signalEntryBits;
    int32_t dailyBarCount;
    int32_t weeklyBarCount;
    int32_t monthlyBarCount;
    PackedDate lastBarDate;
    // kLastBarFinished, 0 = the last bar is dated today or later, otherwise
    // the time of a real-time quote.
    int32_t staleMark;
    DailyBar lastBar;
    uint8_t pluginScenarioCodes[kScenarioSlots];
    int32_t pluginScenarioDates[kScenarioSlots];
    uint8_t ownScenarioCodes[kScenarioSlots];
    int32_t ownScenarioDates[kScenarioSlots];
    uint32_t reserved388;
    double operandValues[kOperandCategories][kOperandItems];
    uint32_t reserved4760;                       // not cleared with the record
    // The day up to which the broker's history was last found or made
    // complete (the past-price thread); 0 = never. Cleared with the record.
    PackedDate historyCheckDate;
    uint32_t reserved4768[2];
};
static_assert(sizeof(StockRecord) == 4776);
static_assert(offsetof(StockRecord, stateFlags) == 156 && offsetof(StockRecord, groupBits) == 164);
static_assert(offsetof(StockRecord, signalEntryBits) == 180 && offsetof(StockRecord, dailyBarCount) == 184);
static_assert(offsetof(StockRecord, weeklyBarCount) == 188 && offsetof(StockRecord, monthlyBarCount) == 192);
static_assert(offsetof(StockRecord, lastBarDate) == 196 && offsetof(StockRecord, staleMark) == 200);
static_assert(offsetof(StockRecord, lastBar) == 204 && offsetof(StockRecord, pluginScenarioCodes) == 228);
static_assert(offsetof(StockRecord, pluginScenarioDates) == 244 && offsetof(StockRecord, ownScenarioCodes) == 308);
static_assert(offsetof(StockRecord, ownScenarioDates) == 324 && offsetof(StockRecord, reserved388) == 388);
static_assert(offsetof(StockRecord, operandValues) == 392 && offsetof(StockRecord, reserved4760) == 4760);
static_assert(offsetof(StockRecord, historyCheckDate) == 4764 && offsetof(StockRecord, reserved4768) == 4768);

struct StockTable {
    int32_t count;          // records in use, 0..5000
    int32_t unused;         // kept in the image, never read
    StockRecord records[kMaxStocks];
};
static_assert(offsetof(StockTable, records) == 8);
static_assert(sizeof(StockTable) == 23880008);

struct StockInfoFile {
    int32_t count;
    StockInfoRecord records[kMaxStocks];
};
static_assert(sizeof(StockInfoFile) == 780004 && offsetof(StockInfoFile, records) == 4);
constexpr int64_t kOldStockInfoFileBytes = 624004;   // room for 4000 records
// A master of fewer records is a broken file, never a real market.
constexpr int kMinimumMasterRecords = 5;

constexpr char kStockTableFile[] = "stock.dat";
constexpr char kTimeBackStockTableFile[] = "stocktb.dat";
constexpr char kStockInfoFile[] = "BASEDATA\\stockinf.dat";

// The one table, null until LoadStockTable (StockTableFile.h) or InitStockTable.
extern StockTable* g_stockTable;
// Set when the table was rebuilt from the master file at this start.
extern bool g_stockTableRebuilt;
// Work array of the group sort, allocated with the table.
extern uint32_t* g_stockSortWork;

// What the loads of the table's files (StockTableFile.h) found, which the
// save obeys; InitStockTable clears it.
struct StockFileNotes {
    // stock.dat had the right size but could not be read: the table in
    // memory was rebuilt from the master file, and the file on disk is kept.
    int32_t readError = 0;
    // The same for stocktb.dat in time-back mode: the present table is
    // shown instead, and the time-back table on disk is kept.
    int32_t timeBackReadError = 0;
    // The table in memory must never reach stock.dat: the master could not
    // be read (an empty table written there would hide every stock at the
    // next start), or a damaged stock.dat could not be moved aside.
    bool leftAlone = false;
};
extern StockFileNotes g_stockFileNotes;

// Allocates an empty table and the work array; false when out of memory.
bool InitStockTable();
void FreeStockTable();


void NoOpStartupHook();
void NoOpExitHook();

void SortStockTable();
// The index of the code, or -1. A one-entry cache serves repeated lookups.
int FindStockIndex(PackedStockCode code);
inline int LookupStockIndex(PackedStockCode code) { return FindStockIndex(code); }
void ResetStockLookupCache();

// The name (or the short name when the settings ask for it); "" outside the table.
const char* GetStockNameByIndex(int index);
const char* GetStockNameByCode(PackedStockCode code);

void ClearStockRecord(int index);
void ConvertTableCodes(StockTable* table);
void ConvertStockInfoCodes(StockInfoFile* buffer);
PackedStockCode MapIndexCode(PackedStockCode code);
uint16_t GetMarketFlag(int market);
// Shares per volume of a stock's daily bars: an index's price files carry
// its volume in thousands of shares, every other stock's in shares; 1 for
// a code not in the table.
int32_t SharesPerDailyVolume(PackedStockCode code);

// The record of the code in a master block sorted by code, else -1 with
// the place where it would go (by halving).
int FindStockInfoRecord(const StockInfoFile* master, PackedStockCode code, int* insertAt);
// Inserts the record at the place, moving the later ones up; false when
// the block is full.
bool InsertStockInfoRecord(StockInfoFile* master, int at, const StockInfoRecord& record);


// Name search of the search box and the stock sheet.
void FoldFullWidthText(const char* src, char* dst);
int TextContainsFolded(const char* haystack, const char* needle);
int CountNameMatches(const char* text);
int FindNextNameMatch(int start, const char* text);
