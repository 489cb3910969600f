// The start's step that brings the automatic groups in step with the stock
// table: a set in step is left alone and nothing is said; stock values
// newer than the groups built from them (a program stopped between saving
// stock.dat and grp.dat) give the order a clean sort gives, the
// recalculation asked for and one message; codes the stock table does not
// know and bar counts no series has are repaired or asked for the same way.
#include "analysis/TablesInStep.h"

#include "GroupTestSupport.h"

#include "analysis/TablesInStepTexts.h"
#include "observers/UiEventLog.h"
#include "platform/Ui.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const kStocks[] = {"1301", "2001", "3001", "5001", "7203", "8001"};
// The ranking keys, each stock's value of them a different one.
const int kRankingKeys[] = {kItemCloseChange, kItemVolume, kItemTradingValue, kItemDeviation};

class TablesInStepTest : public GroupTest {
protected:
    void SetUp() override
    {
        GroupTest::SetUp();
        for (const char* code : kStocks) AddStock(code, 1);
        memset(&g_settings, 0, sizeof g_settings);
        SetValues(1.0);
        ExtractEveryGroup(g_groupTable);
        for (int g = 0; g < kGroupCount; ++g) SyncMembershipBits(g);
        ResetUiEventLog();
    }

    // Stock s's value of every ranking key: 10 s times the factor; a
    // negative factor turns every ranking round.
    static void SetValues(double factor)
    {
        for (int s = 0; s < g_stockTable->count; ++s)
            for (int key : kRankingKeys)
                g_stockTable->records[s].operandValues[0][key] = factor * 10.0 * (s + 1) + key;
    }
    static void ExtractEveryGroup(GroupTable* table)
    {
        for (int g = 0; g < kGroupCount; ++g) ReextractGroup(table, g);
    }
    // The groups as a clean extraction with the stock table's values gives them.
    static std::unique_ptr<GroupTable> CleanRun()
    {
        auto table = std::make_unique<GroupTable>();
        memcpy(table.get(), g_groupTable, sizeof(GroupTable));
        ExtractEveryGroup(table.get());
        return table;
    }
    static std::vector<uint8_t> Bytes(const void* data, size_t size)
    {
        const uint8_t* begin = static_cast<const uint8_t*>(data);
        return {begin, begin + size};
    }
    static std::vector<uint8_t> TablesImage()
    {
        std::vector<uint8_t> image = Bytes(g_groupTable, sizeof(GroupTable));
        const std::vector<uint8_t> stocks = Bytes(g_stockTable->records, sizeof(StockRecord) * g_stockTable->count);
        image.insert(image.end(), stocks.begin(), stocks.end());
        return image;
    }
    static std::string Message(const char* lines) { return std::string(kTextTablesOutOfStep) + lines + kTextRecalculationFollows; }
    static std::string Line(const char* format, int count, const char* argument = "")
    {
        char line[1024];
        snprintf(line, sizeof line, format, count, argument);
        return line;
    }
};

TEST_F(TablesInStepTest, ASetInStepIsLeftAloneAndNothingIsSaid)
{
    const std::vector<uint8_t> before = TablesImage();
    const TablesInStepReport report = BringTablesInStep();
    EXPECT_EQ(TablesImage(), before);
    EXPECT_EQ(report.groupsResorted + report.groupsPurged + report.stocksWithBadCounts, 0);
    EXPECT_EQ(g_uiEventLog.messages, 0);
    EXPECT_EQ(g_settings.recalculationNeeded, 0);
    EXPECT_FALSE(WereTablesOutOfStepAtStart());
}

TEST_F(TablesInStepTest, StockValuesNewerThanTheGroupsGiveTheCleanOrderAndAskForTheRecalculation)
{
    // stock.dat saved with the values of a later refresh, grp.dat not.
    SetValues(-1.0);
    const auto clean = CleanRun();

    const TablesInStepReport report = BringTablesInStep();
    for (int g = 0; g < kGroupCount; ++g)
        EXPECT_EQ(Members(g), Members(clean->groups[g])) << "group " << g;
    EXPECT_EQ(memcmp(g_groupTable, clean.get(), sizeof(GroupTable)), 0);
    EXPECT_TRUE(MembershipAgrees());
    EXPECT_EQ(report.groupsResorted, 6) << "the six rankings; the market groups sort by code";
    EXPECT_EQ(g_settings.recalculationNeeded, 1);
    EXPECT_EQ(g_settings.scenarioStale, 1);
    EXPECT_TRUE(WereTablesOutOfStepAtStart());
    ASSERT_EQ(g_uiEventLog.messages, 1);
    std::string names;
    for (int g = kFirstRankingGroup; g < kFirstMonitorGroup; ++g)
        names += (names.empty() ? "" : kTextNameSeparator) + std::string(Group(g).name);
    EXPECT_EQ(std::string(g_uiEventLog.lastMessage), Message(Line(kTextGroupsResorted, 6, names.c_str()).c_str()));

    // The step repaired the order: a second start finds all in step.
    g_settings.recalculationNeeded = 0;
    ResetUiEventLog();
    const std::vector<uint8_t> before = TablesImage();
    BringTablesInStep();
    EXPECT_EQ(TablesImage(), before);
    EXPECT_EQ(g_uiEventLog.messages, 0);
}

TEST_F(TablesInStepTest, WithTheRecalculationAskedForAlreadyTheOrderIsRepairedSilently)
{
    SetValues(-1.0);
    g_settings.recalculationNeeded = 1;
    const auto clean = CleanRun();
    const TablesInStepReport report = BringTablesInStep();
    EXPECT_EQ(memcmp(g_groupTable, clean.get(), sizeof(GroupTable)), 0);
    EXPECT_EQ(report.groupsResorted, 6);
    EXPECT_FALSE(report.told);
    EXPECT_EQ(g_uiEventLog.messages, 0) << "the start's offer of the recalculation says it";
    EXPECT_TRUE(WereTablesOutOfStepAtStart());
}

TEST_F(TablesInStepTest, AnAutomaticGroupLosesCodesTheStockTableDoesNotKnowAManualGroupKeepsThem)
{
    StockGroup& market = Group(1);
    market.members[market.memberCount++] = Code("9999");   // sorts last by code
    SetMembers(30, {"9999", "7203", "1301"});              // manual, by code, out of order: the user's
    const auto clean = CleanRun();

    const TablesInStepReport report = BringTablesInStep();
    EXPECT_EQ(Members(1), Members(clean->groups[1]));
    EXPECT_EQ(Members(30), "9999 7203 1301");
    EXPECT_EQ(report.groupsPurged, 1);
    EXPECT_EQ(report.groupsResorted, 0);
    EXPECT_EQ(g_settings.recalculationNeeded, 1);
    ASSERT_EQ(g_uiEventLog.messages, 1);
    EXPECT_EQ(std::string(g_uiEventLog.lastMessage), Message(Line(kTextGroupsPurged, 1).c_str()));
}

TEST_F(TablesInStepTest, ABarCountNoSeriesHasAsksForTheRecalculation)
{
    struct Case {
        const char* what;
        int32_t StockRecord::*count;
        int32_t value;
    };
    const Case cases[] = {
        {"daily beyond the room of a series", &StockRecord::dailyBarCount, kMaxDailyBars + 1},
        {"weekly negative", &StockRecord::weeklyBarCount, -1},
        {"monthly beyond the room of a series", &StockRecord::monthlyBarCount, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_settings.recalculationNeeded = 0;
        ResetUiEventLog();
        StockRecord& record = Record("3001");
        const int32_t kept = record.*c.count;
        record.*c.count = c.value;
        const std::vector<uint8_t> before = TablesImage();
        const TablesInStepReport report = BringTablesInStep();
        EXPECT_EQ(TablesImage(), before) << "the recalculation sets the counts";
        EXPECT_EQ(report.stocksWithBadCounts, 1);
        EXPECT_EQ(g_settings.recalculationNeeded, 1);
        ASSERT_EQ(g_uiEventLog.messages, 1);
        EXPECT_EQ(std::string(g_uiEventLog.lastMessage), Message(Line(kTextStockCountsBad, 1).c_str()));
        record.*c.count = kept;
    }
}

}  // namespace
