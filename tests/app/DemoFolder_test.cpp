// The demo folder a newcomer starts on is ready at once: its stored values
// are those a recalculation of the same folder leaves, its signal groups
// and scenario are usable, and nothing asks for a recalculation.
#include "analysis/GroupFile.h"
#include "analysis/Groups.h"
#include "demodata/DemoMarket.h"
#include "demodata/DemoReady.h"
#include "simulator/Scenarios.h"
#include "stockdb/DailyPriceFixture.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"
#include "stockdb/StockTableFile.h"

#include "StartupFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// What the recalculation writes.
constexpr const char* kComputedFiles[] = {"stock.dat", "adr_d.dat", "adr_w.dat", "adr_m.dat", "grp.dat"};

class DemoFolderTest : public DailyPriceTest {
protected:
    void SetUp() override
    {
        DailyPriceTest::SetUp();
        FreeDailyCache();
        FreeStockTable();
        DemoMarketOptions options;
        options.stocks = 30;
        options.years = 3;
        ASSERT_TRUE(WriteDemoMarket(root_.c_str(), options));
    }
    void TearDown() override
    {
        FreeStartupTables();
        DailyPriceTest::TearDown();
    }

    std::map<std::string, std::vector<uint8_t>> ComputedFiles() const
    {
        std::map<std::string, std::vector<uint8_t>> files;
        for (const char* name : kComputedFiles) files[name] = ReadBytes(name);
        return files;
    }
};

TEST_F(DemoFolderTest, ItsValuesAreWhatARecalculationOfTheSameFolderLeaves)
{
    ASSERT_TRUE(MakeDemoFolderReady(root_.c_str()));
    const auto ready = ComputedFiles();
    for (const auto& [name, bytes] : ready) EXPECT_FALSE(bytes.empty()) << name;

    // The program's recalculation, run once more over the folder as it is.
    ASSERT_TRUE(MakeDemoFolderReady(root_.c_str()));
    const auto again = ComputedFiles();
    for (const char* name : kComputedFiles) EXPECT_TRUE(ready.at(name) == again.at(name)) << name << " changed";
}

TEST_F(DemoFolderTest, ItsGroupsAndScenarioAreUsableAndNothingAsksForARecalculation)
{
    ASSERT_TRUE(MakeDemoFolderReady(root_.c_str()));
    LoadSettings();
    EXPECT_EQ(g_settings.recalculationNeeded, 0);
    EXPECT_EQ(g_settings.scenarioStale, 0);

    ASSERT_TRUE(LoadStockTable());
    ASSERT_TRUE(InitGroups());
    const StockGroup& entry = g_groupTable->groups[kDemoEntryGroup];
    EXPECT_EQ(entry.signalKind, static_cast<uint32_t>(kSignalShortBuy));
    EXPECT_EQ(entry.automatic, 1);
    // The extraction ran over the recalculated values: the market group
    // holds every stock, and the records carry last values.
    EXPECT_EQ(g_groupTable->groups[0].memberCount, g_stockTable->count);
    int withValues = 0;
    for (int i = 0; i < g_stockTable->count; ++i) {
        const StockRecord& record = g_stockTable->records[i];
        bool any = false;
        for (double value : record.operandValues[0]) any = any || value != 0.0;
        withValues += any;
    }
    EXPECT_EQ(withValues, g_stockTable->count);

    ASSERT_EQ(LoadScenarioFile(), kScenariosLoaded);
    const Scenario& scenario = g_scenarioTable.scenarios[kDemoScenario];
    EXPECT_NE(scenario.valid, 0);
    EXPECT_EQ(scenario.entryGroup, kDemoEntryGroup);
    EXPECT_EQ(scenario.takeProfitSignalGroup, kDemoExitGroup);
    FreeGroupTables();
}

}  // namespace
