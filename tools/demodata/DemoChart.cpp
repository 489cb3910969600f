/*
 * Builds a temporary demo market, makes it the data root of the whole process and computes its
 * series. OpenDemoMarket has to succeed before LoadDemoChart, which looks its stock up in the
 * loaded table; CloseDemoMarket frees the tables and deletes the folder. DemoChartSlot needs none
 * of this and works from its arguments alone.
 */
#include "demodata/DemoChart.h"

#include "analysis/AdvanceDecline.h"
#include "analysis/ChartContext.h"
#include "analysis/IndicatorRestriction.h"
#include "analysis/RefreshAllStocks.h"
#include "stockdb/PriceCache.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/SplitTable.h"
#include "stockdb/StockTable.h"
#include "stockdb/StockTableFile.h"
#include "stockdb/WholeFile.h"

#include <cstdio>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;

std::string OpenDemoMarket(const DemoMarketOptions& options)
{
    std::error_code error;
    const fs::path folder = fs::temp_directory_path(error) / ("velmora-demo-chart-" + std::to_string(std::random_device()()));
    if (error || !WriteDemoMarket(folder.string().c_str(), options)) {
        fprintf(stderr, "could not write the demo market into %s\n", folder.string().c_str());
        return {};
    }
    SetDataRoot(folder.string().c_str());
    MakeDataRootCurrent();
    LoadSettings();
    if (!InitDailyCache() || !LoadStockTable()) {
        fprintf(stderr, "the demo stock table did not load\n");
        return {};
    }
    LoadKenDat();
    ClearIndicatorRestriction();
    if (InitAdvanceDecline() != 1) {
        fprintf(stderr, "no memory for the advance/decline ratio\n");
        return {};
    }
    // The count is opened before the refresh and finished after it; a failed refresh skips the
    // finish.
    BeginAdvanceDeclineCount();
    if (!RefreshAllStocks(0) || !FinishAdvanceDecline()) {
        fprintf(stderr, "the demo market could not be recomputed\n");
        return {};
    }
    return folder.string();
}

void CloseDemoMarket(const std::string& folder)
{
    FreeAdvanceDecline();
    FreeDailyCache();
    FreeSplitTable();
    FreeStockTable();
    std::error_code error;
    // The demo folder became the current folder, which Windows will not remove while a process is
    // in it, so the process steps out first.
    fs::current_path(fs::temp_directory_path(error), error);
    if (!folder.empty()) fs::remove_all(folder, error);
}

bool LoadDemoChart(PackedStockCode code, ChartContext* ctx)
{
    if (FindStockIndex(code) < 0) return false;
    // RefreshOneStock takes no context, so ctx serves as the main one during the call and the
    // previous one is then put back.
    ChartContext* previous = GetMainChartContext();
    SetMainChartContext(ctx);
    RefreshOneStock(code);
    SetMainChartContext(previous);
    return true;
}

ChartSlot DemoChartSlot(PackedStockCode code, int period, int barWidth, std::initializer_list<DemoPane> panes)
{
    ChartSlot slot = {};
    slot.code = code;
    slot.period = period;
    slot.scrollPos = -1;
    slot.barWidth = barWidth;
    slot.rightMargin = 32;
    for (const DemoPane& pane : panes) {
        // Panes beyond the slot's capacity are dropped silently.
        if (slot.paneCount == kMaxPanesPerChart) break;
        slot.paneKinds[slot.paneCount] = pane.kind;
        slot.paneOptions[slot.paneCount++] = pane.options;
    }
    return slot;
}
