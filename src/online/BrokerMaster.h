// The stock master built from the broker's two masters: the market master
// (where each issue is listed, when it is delisted) and the issue master
// (names, readings, units, sectors). Both replies are kept as files and read
// back by searching the text for keys; the readers are portable.
#pragma once

#include "stockdb/Codes.h"

#include <cstddef>
#include <cstdint>

constexpr int kBrokerMarketEntries = 7000;
// A market master this large is taken as the whole market: absent or
// unlisted stocks are deleted only then.
constexpr int kBrokerWholeMarketEntries = 3000;
constexpr char kBrokerMarketFile[] = "tachibana_market.json";
constexpr char kBrokerIssueFile[] = "tachibana_master.json";
constexpr char kBrokerMarketRequest[] = "CLMStkGetIssueSizyouMstKabu";
constexpr char kBrokerIssueRequest[] = "CLMStkGetIssueMstKabu";
constexpr int16_t kIndexMarket = 6;
constexpr uint16_t kIndexMarketBits = 0x80;

struct BrokerMarketEntry {
    PackedStockCode code;
    uint16_t market;        // 1 Prime, 2 Standard, 3 Growth, 4 other, 0 not classified
    uint16_t marketBits;    // 0x100 << (market - 1), 0 when not classified
    uint8_t listed;
    uint32_t delistingDay;  // yyyymmdd, 0 = none
};

// The value after key within [start, end): up to a double quote, a NUL,
// the end or size - 1 bytes; a Shift-JIS pair is never split.
void CopyQuotedValueAfter(const char* start, const char* end, const char* key, char* out, size_t size);
const BrokerMarketEntry* FindMasterEntryByCode(const BrokerMarketEntry* entries, int count, PackedStockCode code);
int CompareCodesAscending(const void* a, const void* b);
// The program's sector of a broker industry code (1 for an unknown one).
int16_t BrokerSectorNumber(const char* industryCode);
// A code of the broker's masters as the program's code ("101" is "1001").
PackedStockCode BrokerMasterCode(const char* text);

// Reads the market master text into entries (at most capacity pieces):
// the number read.
int ReadBrokerMarketMaster(const char* text, size_t length, BrokerMarketEntry* entries, int capacity);
// Sorts and merges the entries so each code occurs once: the new count.
int MergeBrokerMarketEntries(BrokerMarketEntry* entries, int count);

struct BrokerMasterChanges {
    int added;
    int updated;
    int deleted;
    int indicesAdded;
    bool deletionsSkipped;   // a market too thin to be trusted
};
// Applies the issue master text to the stock table (market entries may be
// null when the market master is missing). New stocks go in code order.
void ApplyBrokerIssueMaster(const char* text, size_t length, const BrokerMarketEntry* entries, int count,
                            BrokerMasterChanges* changes);
// Deletes delisted stocks (only with market information) and stocks absent
// from a market master of kBrokerWholeMarketEntries or more listed entries.
void DeleteDelistedStocks(const BrokerMarketEntry* entries, int count, uint32_t today, BrokerMasterChanges* changes);
// Adds the three main indices where missing, marks them, removes "1004".
void EnsureMainIndices(BrokerMasterChanges* changes);

// The download of one master (saved as file): a BrokerResultCode.
int32_t DownloadBrokerMasterFile(const char* file, const char* requestName);
// The reply of a master request checked and written whole: a result code.
int32_t SaveBrokerMasterReply(const char* reply, const char* file);
// The build of the online update; *changed is set when the table was saved.
void BuildStockMasterFromBroker(bool* changed);
