// Maintenance tools of the stock master (BASEDATA\stockinf.dat): its
// rebuild from the last trading day's price list of the classic data
// service together with a stock list the user chooses, and the lookup of a
// stock's market on the outside quote page when the price list does not
// tell it.
#pragma once

#include "stockdb/Codes.h"
#include "stockdb/StockTable.h"

#include <cstddef>
#include <cstdint>

// A new record's values before its row is read.
constexpr int16_t kNewRecordSector = 1;
constexpr int16_t kNewRecordTradingUnit = 1000;
// The path of the quote page of a stock (its four characters).
constexpr char kQuotePagePath[] = "/q?s=%s";
// The price list of a day at the classic data service.
constexpr char kDayPriceListPath[] = "/data/%d/%d%02d%02d.zip";

// The market a quote page names before its notes ("【ご注意】"): the first
// of the market words found, in their fixed order; 0 for none. The text is
// Shift-JIS, as the download leaves it.
int FindMarketInQuotePage(const char* text, int64_t length);

// What the tools need beyond this file: the quote page of a path on the
// quote server as Shift-JIS text (null with the error on failure), and the
// stock list the user picks (the path, false when cancelled).
struct StockMasterToolCalls {
    const uint8_t* (*downloadQuotePage)(const char* path, uint32_t* length, uint32_t* error);
    bool (*chooseStockList)(char* path, size_t size);
};
extern StockMasterToolCalls g_stockMasterToolCalls;
StockMasterToolCalls DefaultStockMasterToolCalls();

// Downloads the quote page of the code and finds its market; a failed
// download shows the error box and gives 0.
int LookUpStockMarketOnQuotePage(PackedStockCode code);

// Merges the rows of the stock list (code, name, reading, then listed-market
// bits, sector and trading unit) into master under the progress window: a
// known code is updated in place, a new one inserted in code order while
// fewer than 5,000 are held, with the market of its price-list row of
// greatest volume, else the quote page's; a stock whose market stays
// unknown is left out. A row without a name changes nothing; a number that
// does not fit its field leaves the field as it was. False when cancelled.
bool ParseLastDayPriceList(StockInfoFile* master, const char* stockListText, int64_t length,
                           const char* priceListText, int64_t priceListLength);
// Index records get the index market and listed bit.
void MarkIndexRecords(StockInfoFile* master);

enum class MasterRebuild { Done, NoPriceList, MasterUnreadable, Cancelled, ListUnreadable, OutOfMemory, WriteFailed };
// The command "stockinf.datを新規作成": the price list of LastPriceDate, the
// stock list the user picks, the merge into the current stockinf.dat (one
// that exists but cannot be read stops it), the file written whole and the
// table merged again. Every failure is told to the user.
MasterRebuild CreateStockMasterFromPriceList();
