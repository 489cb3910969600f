// Shared by the group tests: a data folder with a small stock table whose
// records are written directly (market, bar counts, latest values), the
// three group blocks with every group at its built-in default, and the
// check that the membership bits and the member lists agree.
#pragma once

#include "analysis/MonitorConditions.h"
#include "support/DataFolder.h"
#include "support/StockCodes.h"

#include "analysis/ExtractConditions.h"
#include "analysis/GroupExtraction.h"
#include "analysis/Groups.h"
#include "analysis/IndicatorParams.h"
#include "analysis/OperandValues.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>


inline ExtractCondition Condition(int left, int comparison, int right = kOperandConstant, double constant = 0.0)
{
    ExtractCondition condition = {};
    condition.left = static_cast<int16_t>(left);
    condition.comparison = static_cast<int16_t>(comparison);
    condition.right = static_cast<int16_t>(right);
    condition.constant = constant;
    return condition;
}

// An item code: item i of category c.
constexpr int Item(int category, int item) { return category * kOperandItems + item; }

class GroupTest : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        ResetIndicatorParams();
        ASSERT_TRUE(AllocateGroupTables());
        g_groupTable->operandStride = kGroupOperandStride;
        for (int g = 0; g < kGroupCount; ++g) BuildDefaultGroup(&g_groupTable->groups[g], g);
        memcpy(g_groupEditCopy, g_groupTable, sizeof(GroupTable));
        SetMonitorLineTable(nullptr);
        SetGroupListHooks({});
    }

    void TearDown() override
    {
        SetMonitorLineTable(nullptr);
        SetGroupListHooks({});
        FreeGroupTables();
        DataFolderTest::TearDown();
    }

    // Appends a record (codes must come in ascending order): 100 daily, 20
    // weekly and 5 monthly bars, every latest value 0.
    StockRecord& AddStock(const char* code, int market, const char* name = nullptr)
    {
        StockRecord& record = g_stockTable->records[g_stockTable->count++];
        memset(&record, 0, sizeof record);
        record.info.code = Code(code);
        snprintf(record.info.name, sizeof record.info.name, "%s", name ? name : (std::string("Stock ") + code).c_str());
        record.info.market = static_cast<int16_t>(market);
        record.info.listedMarkets = GetMarketFlag(market);
        record.info.tradingUnit = 100;
        record.dailyBarCount = 100;
        record.weeklyBarCount = 20;
        record.monthlyBarCount = 5;
        ResetStockLookupCache();
        return record;
    }
    StockRecord& Record(const char* code) { return g_stockTable->records[FindStockIndex(Code(code))]; }
    void SetValue(const char* code, int operand, double value)
    {
        Record(code).operandValues[OperandCategory(operand)][OperandItem(operand)] = value;
    }

    StockGroup& Group(int g) { return g_groupTable->groups[g]; }
    // Group g automatic over the mask with exactly these conditions.
    void SetConditions(int g, uint16_t mask, std::initializer_list<ExtractCondition> conditions)
    {
        StockGroup& group = Group(g);
        group.automatic = 1;
        group.marketMask = mask;
        group.conditionCount = static_cast<int16_t>(conditions.size());
        int k = 0;
        for (const ExtractCondition& condition : conditions) group.conditions[k++] = condition;
    }
    void SetMembers(int g, std::initializer_list<const char*> codes)
    {
        StockGroup& group = Group(g);
        group.memberCount = 0;
        for (const char* code : codes) group.members[group.memberCount++] = Code(code);
    }
    static std::string Members(const StockGroup& group)
    {
        std::string text;
        for (int m = 0; m < GroupMemberCount(group); ++m) {
            if (!text.empty()) text += ' ';
            text += StockCodeToText(group.members[m]);
        }
        return text;
    }
    std::string Members(int g) { return Members(Group(g)); }

    // Bit g of every stock says whether group g lists its code.
    static ::testing::AssertionResult MembershipAgrees()
    {
        for (int i = 0; i < g_stockTable->count; ++i)
            for (int g = 0; g < kGroupCount; ++g) {
                const bool listed = IndexOfStockInGroup(g_groupTable, g, g_stockTable->records[i].info.code) >= 0;
                if (listed != HasMembershipBit(i, g))
                    return ::testing::AssertionFailure()
                           << "stock " << StockCodeToText(g_stockTable->records[i].info.code) << ", group " << g
                           << ": listed " << listed << ", bit " << HasMembershipBit(i, g);
            }
        return ::testing::AssertionSuccess();
    }
};
