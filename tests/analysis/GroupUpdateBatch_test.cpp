// Many stocks updated in the groups at once leave the same member lists and
// bits, byte for byte, as updating them one by one in code order: over
// random tables of manual and automatic groups that read each other's
// membership, signals of every kind and watch lines, sorted up or down by values with many ties or by
// code, lists all sound or some out of their order, holding a stock twice or
// nearly full, and tested codes given twice, out of order or unknown.
#include "GroupTestSupport.h"

#include "analysis/GroupStockUpdates.h"
#include "analysis/MonitorConditions.h"
#include "analysis/TrendLineTable.h"

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kStocks = 240;

class GroupUpdateBatchTest : public GroupTest, public ::testing::WithParamInterface<uint32_t> {
protected:
    void SetUp() override
    {
        GroupTest::SetUp();
        random_.seed(GetParam());
        sound_ = GetParam() % 2 == 0;
        for (int i = 0; i < kStocks; ++i) {
            char code[5];
            snprintf(code, sizeof code, "%04d", 1300 + 7 * i);
            StockRecord& record = AddStock(code, 1 + static_cast<int>(random_() % 3));
            for (auto& slot : record.operandValues)
                for (double& value : slot) value = static_cast<double>(random_() % 9) - 4.0;   // many ties
        }
        for (int g = 0; g < kGroupCount; ++g) MakeGroup(g);
        for (int g = 0; g < kGroupCount; ++g) SyncMembershipBits(g);
        for (int i = 0; i < 600; ++i) {
            TrendLineRecord& line = lines_->records[lines_->count++];
            line.code = RandomStock();
            line.inRange = static_cast<int32_t>(random_() % 4 != 0);
            line.hit = static_cast<int32_t>(random_() % 2);
            line.alertKind = static_cast<int32_t>(random_() % 4);
        }
        SetMonitorLineTable(lines_.get());
    }

    PackedStockCode RandomStock() { return g_stockTable->records[random_() % kStocks].info.code; }
    int RandomItemCode() { return Item(static_cast<int>(random_() % 2), static_cast<int>(random_() % 20)); }

    ExtractCondition RandomCondition()
    {
        switch (random_() % 7) {
        case 2: return Condition(kOperandAnyMonitorLine - static_cast<int>(random_() % 4),
                                 kCompareLineExists + static_cast<int>(random_() % 3));
        case 0: return Condition(kOperandFirstGroup + static_cast<int>(random_() % kGroupCount),
                                 random_() % 2 ? kCompareMember : kCompareNotMember);
        case 1: return Condition(kOperandAnySignal - static_cast<int>(random_() % 10), kCompareEqual);
        default: return Condition(RandomItemCode(), static_cast<int>(random_() % 5), kOperandConstant,
                                  static_cast<double>(random_() % 7) - 3.0);
        }
    }

    void MakeGroup(int g)
    {
        StockGroup& group = Group(g);
        group.sortKey = random_() % 4 == 0 ? static_cast<uint16_t>(kSortByCode) : static_cast<uint16_t>(RandomItemCode());
        group.sortOrder = random_() % 2;
        group.signalKind = random_() % 3 == 0 ? 1 + random_() % 4 : 0;
        group.memberCount = 0;
        const int members = static_cast<int>(random_() % 120);
        for (int m = 0; m < members; ++m) group.members[group.memberCount++] = RandomStock();
        if (random_() % 5 == 0) group.members[group.memberCount++] = Code("9990");   // not in the table
        // Mostly a list in its order without repeats; now and then one out
        // of order or holding a stock twice, as a changed value leaves it.
        if (sound_ || random_() % 4 != 0) {
            std::sort(group.members, group.members + group.memberCount);
            group.memberCount = static_cast<int32_t>(
                std::unique(group.members, group.members + group.memberCount) - group.members);
            SortGroup(g_groupTable, g);
        }
        if (random_() % 2 == 0) {
            group.automatic = 0;
            return;
        }
        SetConditions(g, static_cast<uint16_t>(random_() % 8 == 0 ? 0x2 : 0xFFFF), {});
        group.conditionCount = static_cast<int16_t>(random_() % 4);
        for (int k = 0; k < group.conditionCount; ++k) group.conditions[k] = RandomCondition();
    }

    std::vector<PackedStockCode> RandomTested()
    {
        std::vector<PackedStockCode> codes;
        const int count = static_cast<int>(random_() % (2 * kStocks));
        for (int k = 0; k < count; ++k) codes.push_back(RandomStock());
        codes.push_back(Code("9998"));
        std::shuffle(codes.begin(), codes.end(), random_);
        return codes;
    }

    // Every list in its order, without repeats and with room: each group is
    // merged with what the walk over the stocks found, none falls back to
    // the stocks one by one.
    bool sound_ = false;
    std::mt19937 random_;
    std::unique_ptr<TrendLineTable> lines_ = std::make_unique<TrendLineTable>();
};

std::vector<uint8_t> Bytes(const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

TEST_P(GroupUpdateBatchTest, AtOnceEqualsOneByOneInCodeOrder)
{
    if (!sound_) {
        // Some values changed since the lists were sorted.
        for (int k = 0; k < 20; ++k)
            g_stockTable->records[random_() % kStocks].operandValues[0][random_() % 20] = static_cast<double>(random_() % 9);
        // One group as good as full: the batch must not promise what it cannot.
        StockGroup& full = Group(static_cast<int>(random_() % kGroupCount));
        for (int m = full.memberCount; m < kMaxGroupMembers - 3; ++m) full.members[m] = 0x5A000000u + static_cast<uint32_t>(m);
        full.memberCount = kMaxGroupMembers - 3;
        SyncMembershipBits(static_cast<int>(&full - g_groupTable->groups));
    }

    const std::vector<PackedStockCode> tested = RandomTested();
    const std::vector<uint8_t> groupsBefore = Bytes(g_groupTable, sizeof(GroupTable));
    const std::vector<uint8_t> stocksBefore = Bytes(g_stockTable, sizeof(StockTable));

    std::vector<PackedStockCode> ordered = tested;
    std::sort(ordered.begin(), ordered.end());
    ordered.erase(std::unique(ordered.begin(), ordered.end()), ordered.end());
    for (PackedStockCode code : ordered) UpdateStockInGroups(code);
    const std::vector<uint8_t> groupsOneByOne = Bytes(g_groupTable, sizeof(GroupTable));
    const std::vector<uint8_t> stocksOneByOne = Bytes(g_stockTable, sizeof(StockTable));
    ASSERT_NE(groupsOneByOne, groupsBefore) << "the update must change something to compare";

    memcpy(g_groupTable, groupsBefore.data(), groupsBefore.size());
    memcpy(g_stockTable, stocksBefore.data(), stocksBefore.size());
    UpdateStocksInGroups(tested.data(), static_cast<int>(tested.size()));
    for (int g = 0; g < kGroupCount; ++g)
        ASSERT_EQ(Members(g), Members(reinterpret_cast<const GroupTable*>(groupsOneByOne.data())->groups[g]))
            << "group " << g;
    EXPECT_TRUE(Bytes(g_groupTable, sizeof(GroupTable)) == groupsOneByOne);
    EXPECT_TRUE(Bytes(g_stockTable, sizeof(StockTable)) == stocksOneByOne);
}

INSTANTIATE_TEST_SUITE_P(Seeds, GroupUpdateBatchTest, ::testing::Range(1u, 17u));

TEST_F(GroupTest, NoStockOrOnlyUnknownOnesChangeNothing)
{
    AddStock("1301", 1);
    SetConditions(0, 0xFFFF, {});
    const std::vector<uint8_t> before = Bytes(g_groupTable, sizeof(GroupTable));
    const PackedStockCode unknown = Code("9999");
    UpdateStocksInGroups(nullptr, 0);
    UpdateStocksInGroups(&unknown, 1);
    EXPECT_TRUE(Bytes(g_groupTable, sizeof(GroupTable)) == before);
    const PackedStockCode known = Code("1301");
    UpdateStocksInGroups(&known, 1);
    EXPECT_EQ(Members(0), "1301");
    EXPECT_TRUE(MembershipAgrees());
}

// A list whose values changed since its sort keeps no promise of its
// order: even where every tested stock stays a member, the batch places
// them as one by one does instead of leaving the list as it stands.
TEST_F(GroupTest, AListOutOfItsOrderIsUpdatedAsOneByOne)
{
    const int key = Item(0, 3);
    for (const char* code : {"1301", "1302", "1303"}) AddStock(code, 1);
    SetValue("1301", key, 1.0);
    SetValue("1302", key, 3.0);
    SetValue("1303", key, 2.0);
    Group(0).sortKey = static_cast<uint16_t>(key);
    Group(0).sortOrder = 0;
    SetMembers(0, {"1301", "1302", "1303"});
    SyncMembershipBits(0);
    const std::vector<uint8_t> before = Bytes(g_groupTable, sizeof(GroupTable));
    const PackedStockCode tested = Code("1303");
    UpdateStockInGroups(tested);
    const std::string oneByOne = Members(0);
    ASSERT_NE(oneByOne, "1301 1302 1303") << "placing the stock must move it to compare";
    memcpy(g_groupTable, before.data(), before.size());
    UpdateStocksInGroups(&tested, 1);
    EXPECT_EQ(Members(0), oneByOne);
}

}  // namespace
