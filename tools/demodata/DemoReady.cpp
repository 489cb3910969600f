/*
 * Turns a written demo folder into one the program can start on without recalculating. The data
 * root is pointed at the folder, the tables are loaded as at start-up, and the signal groups and
 * the scenario go into the live global tables. The recalculation then works on those tables and
 * the exit save writes them back. All steps share the program's global tables, so their order
 * matters, and the tables are released at the end whether or not a step failed.
 */
#include "demodata/DemoReady.h"

#include "analysis/AdvanceDecline.h"
#include "analysis/GroupFile.h"
#include "analysis/OperandValues.h"
#include "analysis/Groups.h"
#include "analysis/SignalFile.h"
#include "app/LayerHooks.h"
#include "app/MessageLoop.h"
#include "app/Recalculation.h"
#include "app/Startup.h"
#include "chart/TimeBack.h"
#include "demodata/DemoFolderTexts.h"
#include "simulator/Scenarios.h"
#include "stockdb/PriceCache.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/SplitTable.h"
#include "stockdb/StockTable.h"
#include "stockdb/WholeFile.h"

#include <cstdio>
#include <cstring>

namespace {

void SetSignalGroup(int g, const char* name, uint32_t kind, const ExtractCondition* conditions, int count)
{
    // A longer name is cut to the field. The count is not checked here, so it must not exceed what
    // the group's condition array holds.
    StockGroup& group = g_groupTable->groups[g];
    snprintf(group.name, sizeof group.name, "%s", name);
    group.automatic = 1;
    group.marketMask = 0xFFFF;
    group.signalKind = kind;
    group.conditionCount = static_cast<int16_t>(count);
    for (int k = 0; k < count; ++k) group.conditions[k] = conditions[k];
}

// Buy after a sharp fall into an oversold RSI; sell when the RSI has
// recovered, or at the open twenty days on, or at an 8 % loss.
void SetDemoSignalGroups()
{
    const ExtractCondition entry[] = {{kItemRsi, kCompareLess, kOperandConstant, 0, 25.0},
                                      {kItemCloseChange, kCompareLess, kOperandConstant, 0, -4.0}};
    const ExtractCondition exit[] = {{kItemRsi, kCompareGreater, kOperandConstant, 0, 65.0}};
    SetSignalGroup(kDemoEntryGroup, kTextDemoEntryGroup, kSignalShortBuy, entry, 2);
    SetSignalGroup(kDemoExitGroup, kTextDemoExitGroup, kSignalBuyExit, exit, 1);
}

void SetDemoScenario()
{
    Scenario& scenario = g_scenarioTable.scenarios[kDemoScenario];
    // The defaults come first, since they would overwrite the settings below.
    BuildDefaultScenario(&scenario, kDemoScenario);
    snprintf(scenario.name, sizeof scenario.name, "%s", kTextDemoScenario);
    scenario.entryGroup = kDemoEntryGroup;
    scenario.takeProfitSignalExit = 1;
    scenario.takeProfitSignalGroup = kDemoExitGroup;
    scenario.exitAtOpen = 1;
    scenario.openDays = 20;
    scenario.stopLoss = 1;
    scenario.stopLossPercent = 8;
    MarkScenariosEdited();
    RevalidateScenarios();
}

// Stops at the first step that fails and frees nothing itself; the caller releases what was
// already loaded.
bool LoadFolderAsAtStart()
{
    PackSpecialStockCodes();
    if (!InitDailyCache()) return false;
    if (!AllocateStartupBuffers()) return false;
    FillSmoothingWeights();
    return LoadTablesForStartup() == StartupFailure::None;
}

void ReleaseFolderTables()
{
    // Also reached after a load that stopped halfway, so each call here must cope with a table
    // that was never loaded.
    FreeAdvanceDecline();
    FreeReferenceSeries();
    FreeGroupTables();
    FreeSplitTable();
    FreeStockTable();
    FreeDailyCache();
    FreeStartupBuffers();
}

}  // namespace

bool MakeDemoFolderReady(const char* folder)
{
    InstallLayerHooks();
    SetDataRoot(folder);
    if (!MakeDataRootCurrent()) return false;
    bool ready = LoadFolderAsAtStart();
    if (ready) {
        // Must precede the recalculation, which re-extracts the automatic groups from the
        // conditions set here.
        SetDemoSignalGroupsAndScenario();
        // The scenario marks of the refresh read the scenarios as validated above.
        ready = RecalculateAllAndReextract() && g_scenarioTable.scenarios[kDemoScenario].valid &&
                SaveTablesForExit() == 0;
    }
    ReleaseFolderTables();
    return ready;
}

void SetDemoSignalGroupsAndScenario()
{
    // Groups first: the scenario refers to them by number and is validated at the end of its own
    // set-up.
    SetDemoSignalGroups();
    SetDemoScenario();
}
