// A data folder with five stocks whose daily bars the test writes bar by
// bar, the groups a scenario names, and a run of the engine into a fresh
// sheet.
#pragma once

#include "stockdb/DailyPriceFixture.h"

#include "analysis/Groups.h"
#include "analysis/IndicatorParams.h"
#include "analysis/IndicatorRestriction.h"
#include "analysis/RefreshAllStocks.h"
#include "simulator/BacktestEngine.h"
#include "simulator/Scenarios.h"
#include "stockdb/MarketCalendar.h"
#include "stockdb/SplitTable.h"

#include <cstdlib>
#include <memory>
#include <vector>

struct SheetDeleter {
    void operator()(SimSheet* sheet) const { free(sheet); }
};
using SheetBuffer = std::unique_ptr<SimSheet, SheetDeleter>;
inline SheetBuffer NewSheet() { return SheetBuffer(static_cast<SimSheet*>(calloc(1, sizeof(SimSheet)))); }

// Groups of the scenarios: an entry of each side, the two signal exits.
constexpr int kBuyEntryGroup = 19;
constexpr int kSellEntryGroup = 20;
constexpr int kTakeGroup = 21;
constexpr int kLossGroup = 22;
constexpr int kVolumeItem = 3;
constexpr double kSignalVolume = 1000000;

class EngineTest : public DailyPriceTest {
protected:
    void SetUp() override
    {
        DailyPriceTest::SetUp();
        LoadKenDat();
        ResetIndicatorParams();
        ClearIndicatorRestriction();
        ASSERT_TRUE(AllocateGroupTables());
        SetGroup(kBuyEntryGroup, kSignalShortBuy, {VolumeAtLeast(kSignalVolume)});
        SetGroup(kSellEntryGroup, kSignalShortSell, {VolumeAtLeast(kSignalVolume)});
        SetGroup(kTakeGroup, kSignalBuyExit, {VolumeAtMost(500)});
        SetGroup(kLossGroup, kSignalBuyLossCut, {VolumeAtMost(500)});
    }
    void TearDown() override
    {
        FreeGroupTables();
        FreeSplitTable();
        DailyPriceTest::TearDown();
    }

    static ExtractCondition VolumeAtLeast(double volume)
    {
        return {kVolumeItem, kCompareGreaterEqual, kOperandConstant, 0, volume};
    }
    static ExtractCondition VolumeAtMost(double volume)
    {
        return {kVolumeItem, kCompareLessEqual, kOperandConstant, 0, volume};
    }
    void SetGroup(int g, int kind, const std::vector<ExtractCondition>& conditions)
    {
        StockGroup& group = g_groupTable->groups[g];
        group.automatic = 1;
        group.marketMask = 0xFFFF;
        group.signalKind = static_cast<uint32_t>(kind);
        group.conditionCount = static_cast<int16_t>(conditions.size());
        for (size_t k = 0; k < conditions.size(); ++k) group.conditions[k] = conditions[k];
    }

    // A buy on the volume signal with a 5% stop and a 10% take within the day.
    static Scenario BaseScenario()
    {
        Scenario s;
        BuildDefaultScenario(&s, 0);
        s.entryGroup = kBuyEntryGroup;
        s.takeProfitSignalGroup = kTakeGroup;
        s.lossCutSignalGroup = kLossGroup;
        return s;
    }
    static BacktestSettings BaseSettings()
    {
        BacktestSettings settings = {};
        settings.purchaseAmount = 1000000;
        settings.periodMode = kPeriodAllData;
        return settings;
    }

    SheetBuffer Run(const Scenario& scenario, const BacktestSettings& settings, int threads,
                    const PriceSeries* reference = nullptr, BacktestOutcome* outcome = nullptr,
                    BacktestProgress progress = {})
    {
        SheetBuffer sheet = NewSheet();
        const BacktestRun run = {reference, threads, progress};
        const BacktestOutcome result = RunBacktestEngine(scenario, settings, run, sheet.get());
        if (outcome) *outcome = result;
        return sheet;
    }
};

// Weekdays from Monday 7 June 2021: bar 5w + 4 is a Friday.
inline PackedDate WeekdayDate(int bar)
{
    return DateAfter(PackDate(2021, 6, 7), bar / 5 * 7 + bar % 5);
}
