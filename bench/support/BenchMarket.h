// The full demo market (5000 stocks, twenty years of daily bars) written
// into a fresh temporary folder and loaded as the program loads its data
// folder, for the benchmarks that need a whole market.
#pragma once

#include "analysis/AdvanceDecline.h"
#include "analysis/IndicatorParams.h"
#include "analysis/IndicatorRestriction.h"
#include "demodata/DemoMarket.h"
#include "stockdb/PriceCache.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/SplitTable.h"
#include "stockdb/StockTable.h"
#include "stockdb/StockTableFile.h"
#include "stockdb/WholeFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

// Writes and loads a demo market of the given shape (factory periods,
// price cache, stock table, split table, advance/decline data); ends the
// process when a step fails. Returns the folder.
inline std::string LoadDemoMarket(const char* prefix, const DemoMarketOptions& options)
{
    namespace fs = std::filesystem;
    std::random_device random;
    const std::string path = (fs::temp_directory_path() / (prefix + std::to_string(random()))).string();
    DemoMarketSummary summary = {};
    if (!WriteDemoMarket(path.c_str(), options, &summary)) {
        fprintf(stderr, "could not write the demo market into %s\n", path.c_str());
        exit(1);
    }
    fprintf(stderr, "demo market: %d stocks, %lld bars\n", summary.stocks, static_cast<long long>(summary.bars));
    memset(&g_settings, 0, sizeof g_settings);
    ResetIndicatorParams();
    SetDataRoot(path.c_str());
    MakeDataRootCurrent();
    InitDailyCache();
    if (!LoadStockTable() || g_stockTable->count != options.stocks) exit(1);
    LoadKenDat();
    ClearIndicatorRestriction();
    if (InitAdvanceDecline() != 1) exit(1);
    return path;
}

// The full market: 5000 stocks, twenty years.
inline std::string LoadFullDemoMarket(const char* prefix)
{
    DemoMarketOptions options;
    options.stocks = kDemoFullStocks;
    return LoadDemoMarket(prefix, options);
}

// Frees what LoadFullDemoMarket loaded and removes the folder.
inline void UnloadFullDemoMarket(const std::string& path)
{
    namespace fs = std::filesystem;
    FreeAdvanceDecline();
    FreeDailyCache();
    FreeSplitTable();
    FreeStockTable();
    std::error_code error;
    fs::current_path(fs::temp_directory_path(), error);
    fs::remove_all(path, error);
}
