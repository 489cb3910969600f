#include "app/PriceImportRun.h"

#include "analysis/AdvanceDecline.h"
#include "analysis/GroupExtraction.h"
#include "analysis/Groups.h"
#include "analysis/RefreshAllStocks.h"
#include "app/ChartSlots.h"
#include "app/FrameView.h"
#include "app/Recalculation.h"
#include "app/StockLists.h"
#include "chart/TrendLineAlerts.h"
#include "platform/ProgressWindow.h"
#include "platform/Ui.h"
#include "stockdb/PriceCache.h"
#include "stockdb/PriceImport.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/WholeFile.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kProgramTitleStringId = 234;

// Only the window's stocks need computing; a cache that could take no
// block at all merged every stock straight into its file, and then every
// stock is computed from its file. False when the run was stopped.
bool RecomputeCachedWindow(bool* computed)
{
    if (!RefreshAllStocks(CountCachedDailySeries() > 0 ? 1 : 0)) *computed = false;
    return !IsProgressCancelled();
}

// One window of the cache: every imported file merged into the stocks it
// holds, then those stocks recomputed. False when the run was stopped;
// *computed turns false when the stocks could not be recomputed (the
// merge goes on all the same: the prices must not be lost).
bool ImportIntoCachedWindow(const PriceArchiveList& list, bool* computed)
{
    for (int i = 0; i < list.count; ++i) {
        if (!list.imported[i]) continue;
        char path[kMaxPathBytes];
        PriceArchivePath(list, i, path);
        if (!ReadPriceFile(path, false, nullptr)) return false;
    }
    return RecomputeCachedWindow(computed);
}

// The counting and the window walk of both runs: each window's stocks
// merged (when there is anything to merge) and recomputed.
template <typename Window>
void RecomputeInWindows(int stagesPerWindow, Window window)
{
    BeginAdvanceDeclineCount();
    WindowRef owner = GetMainWindowRef();
    OpenProgressWindow(owner, true, kProgramTitleStringId, 2);
    int batches = std::max(PreloadDailySeries(), 1);
    OpenProgressWindow(owner, true, kProgramTitleStringId, stagesPerWindow * batches + 1);
    bool completed = true, computed = true;
    for (int batch = 0; batch < batches && completed; ++batch) {
        completed = window(&computed);
        if (completed) AdvanceDailyCacheWindow();
    }
    FreeDailyCacheIfLowMemory();
    // A stopped run, or one whose stocks could not all be computed, counted
    // only part of the stocks: its ratio must not be written, the marks
    // that ask for a recalculation stay, and the groups keep their members.
    const bool finished = completed && computed;
    if (finished) {
        FinishAdvanceDecline();
        ReextractAllGroups();
        if (owner) RefreshChartGroupLists();
    } else {
        AbandonAdvanceDeclineCount();
    }
    CloseProgressWindow();
    if (finished) TellUnsavedRatioFiles();
    CheckAllTrendLineAlerts();
}

void ImportInBatches(const PriceArchiveList& list, int files)
{
    RecomputeInWindows(2 * (files + 1), [&](bool* computed) { return ImportIntoCachedWindow(list, computed); });
}

void ShowNewestBarsInCharts()
{
    if (!GetMainWindowRef()) return;
    LoadAllChartSlots();
    if (g_settings.currentPattern >= 0 && g_settings.currentPattern < kScreenPatterns) {
        ScreenPattern& pattern = g_settings.screenPatterns[g_settings.currentPattern];
        int charts = std::clamp(pattern.chartCount, 0, kMaxChartsPerPattern);
        for (int slot = 0; slot < charts; ++slot) pattern.slots[slot].scrollPos = GetChartScrollRange(slot);
    }
    LayoutFrame();
    RedrawAllCharts();
}

}  // namespace

void RecomputeAfterBrokerPrices()
{
    ClearProgressCancel();
    MakeDataRootCurrent();
    RecomputeInWindows(2, RecomputeCachedWindow);
    ShowNewestBarsInCharts();
}

int32_t ReadDownloadedPriceZips()
{
    // A Cancel left over from an earlier operation must not stop this one.
    ClearProgressCancel();
    MakeDataRootCurrent();
    PriceArchiveList* list = ListPriceArchives();
    if (!list) {
        BeepRefusal();
        return 0;
    }
    FlushAndFreeDailyCache();
    PriceSeries* reference = static_cast<PriceSeries*>(calloc(1, sizeof(PriceSeries)));
    if (reference) LoadDailySeries(kReferenceIndexCode, reference);   // the only series cached now
    free(reference);

    int files = ReadArchivesOnce(list);
    if (files > 0 && !IsProgressCancelled()) ImportInBatches(*list, files);
    free(list);
    MakeDataRootCurrent();
    ShowNewestBarsInCharts();
    return files;
}
