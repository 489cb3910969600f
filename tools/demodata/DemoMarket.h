// A deterministic synthetic market written as a data folder: the stock
// master, the split table, the stock table and one daily file per stock,
// each written by the program's own save functions. Tests, benchmarks and
// screenshots build their data folders with it.
#pragma once

#include "stockdb/Codes.h"

#include <cstdint>

constexpr int kDemoDefaultStocks = 300;
constexpr int kDemoFullStocks = 5000;      // every record the stock table can hold
constexpr int kDemoMinimumStocks = 5;      // the four indices and one stock; a master merge needs 5
// A fixed last day, never today: the same options give the same bytes.
constexpr PackedDate kDemoDefaultLastDate = PackDate(2026, 11, 30);

struct DemoMarketOptions {
    int stocks = kDemoDefaultStocks;   // records in all, the four indices "1001".."1004" included
    int years = 20;                    // history up to the last day (about 245 bars a year; at most 5120 are kept)
    uint32_t seed = 1;
    PackedDate lastDate = 0;           // 0 = kDemoDefaultLastDate
};

// What was written.
struct DemoMarketSummary {
    int stocks;
    int splits;
    int64_t bars;           // daily bars of all stocks
    int64_t dayFileBytes;   // bytes of all DAY files
    PackedDate firstDate;   // first and last trading day of the market
    PackedDate lastDate;
};

// Creates the folder (its parent must exist) with DAY and BASEDATA, and
// writes BASEDATA\stockinf.dat, BASEDATA\ken.dat, stock.dat, DAY\<code>
// for every stock and a plug-in signal file PLUGIN\demo.dat. Files of other
// codes already in the folder are left alone. The stock table, price cache, split table, data root and current
// folder of the caller are set aside meanwhile and restored afterwards, so
// a test may load the folder at once; the group table must not be loaded
// (a master merge would purge it against the demo stocks). Not reentrant.
// False when the options are out of range or a file could not be written.
bool WriteDemoMarket(const char* folder, const DemoMarketOptions& options, DemoMarketSummary* summary = nullptr);

// The days the demo market trades: those of the exchange's calendar. The
// one place that chooses them.
bool IsDemoTradingDay(PackedDate date);
