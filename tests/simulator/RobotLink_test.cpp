// The robot-link files: the scrambling, every line of a fixture market with
// marks set in the stock records (own and plug-in set), the edge cases of
// the lists, the priority order against a plain minimum search, and the
// refusals and write failures that must leave the old files alone.
#include "observers/UiEventLog.h"
#include "simulator/RobotLink.h"

#include "stockdb/DailyPriceFixture.h"

#include "analysis/Groups.h"
#include "analysis/OperandValues.h"
#include "analysis/SignalFile.h"
#include "chart/TimeBack.h"
#include "simulator/BacktestPrep.h"
#include "simulator/RobotLinkTexts.h"
#include "simulator/Scenarios.h"
#include "stockdb/SettingsImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// The four signal groups that SetUp fills. Their numbers serve as mark codes too: a stock whose
// scenario code is 20 has met the exit signal of group 20, which is why kTakeGroup and kCutGroup
// stand among the marks of the tests.
constexpr int kEntryGroup = 19, kTakeGroup = 20, kCutGroup = 21, kSellGroup = 22;
// The date set on the marks, printed in the lists as 261210. It differs from kLastDate, which the
// begin and end lines print as 20261211, so a mix-up of the two dates would show in the compared
// text.
constexpr PackedDate kMarkDate = PackDate(2026, 12, 10);
constexpr PackedDate kLastDate = PackDate(2026, 12, 11);

// XOR undoes itself, so running the scrambling again gives the text back. The position of a byte
// is part of the XOR, so the bytes must start at position 0 of the text; a piece cut from the
// middle would come out garbled.
std::string Unscrambled(std::vector<uint8_t> bytes)
{
    ScrambleRobotLinkBytes(bytes.data(), static_cast<int64_t>(bytes.size()), 0);
    return std::string(bytes.begin(), bytes.end());
}

class RobotLinkTest : public DailyPriceTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first and TearDown ends with it; in between, TearDown frees the
        // three allocations in the reverse of this order.
        DailyPriceTest::SetUp();
        ASSERT_TRUE(AllocateGroupTables());
        ASSERT_TRUE(AllocReferenceSeries());
        ASSERT_TRUE(AllocateSignalSettings(DefaultBufferAllocator()));
        BuildDefaultScenarioTable(&g_scenarioTable);
        // Either of these flags makes ExportRobotLinkFiles refuse, so both are cleared here and
        // the refusal test sets them again by itself.
        g_settings.recalculationNeeded = 0;
        g_settings.scenarioStale = 0;
        ResetUiEventLog();
        bytes_.reset(new uint8_t[kRobotLinkTextBytes]);
        // The groups must stand before a test calls RevalidateScenarios, because a scenario is
        // valid only if its entry group is an automatic one of a fitting kind.
        SetGroup(kEntryGroup, "Breakout", kSignalShortBuy);
        SetGroup(kTakeGroup, "TakeBack", kSignalBuyExit);
        SetGroup(kCutGroup, "CutBack", kSignalBuyLossCut);
        SetGroup(kSellGroup, "Downturn", kSignalShortSell);
    }
    void TearDown() override
    {
        FreeSignalSettings();
        FreeReferenceSeries();
        FreeGroupTables();
        // The scenario table is a global, so it goes back to its defaults lest the linked
        // scenarios of one test reach the next.
        BuildDefaultScenarioTable(&g_scenarioTable);
        DailyPriceTest::TearDown();
    }
    static void SetGroup(int g, const char* name, int kind)
    {
        StockGroup& group = g_groupTable->groups[g];
        snprintf(group.name, sizeof group.name, "%s", name);
        // Without this a scenario that names the group would be invalid and would be left out of
        // the file, as slot 3 of the whole-text test is.
        group.automatic = 1;
        group.signalKind = static_cast<uint32_t>(kind);
    }

    // Six stocks on six markets, in table order.
    void FillMarket()
    {
        // By position the markets 1, 2, 3, 7, 11 and 12 give the letters tp, ts, tg, t1, o and j,
        // so the six stocks can be told apart by their market letters in the expected lists.
        FillStockTable({"1301", "1332", "2914", "6758", "7203", "9984"});
        const int16_t markets[] = {1, 2, 3, 7, 11, 12};
        for (int i = 0; i < 6; ++i) {
            StockRecord& record = g_stockTable->records[i];
            record.info.market = markets[i];
            // A date alone lists nothing. The stock appears once a test also sets the code of the
            // slot.
            for (int s = 0; s < kScenarioSlots; ++s) record.ownScenarioDates[s] = static_cast<int32_t>(kMarkDate);
            // With all values unavailable at first, a stock has a real sort key only where a test
            // writes one; a forgotten key sorts last instead of passing for 0.
            for (double& value : record.operandValues[kOperandToday]) value = kOperandUnavailable;
        }
    }
    static StockRecord& At(int i) { return g_stockTable->records[i]; }

    // Slot 0: a buy with both signal exits, linked, ascending by close.
    static void MakeBuyScenario(int slot)
    {
        // Fields not set here keep the defaults, so BuildDefaultScenarioTable must have run
        // before. The 5 percent loss-cut and the 10 percent take-profit in kBuyBlockHead come from
        // those defaults.
        Scenario& s = g_scenarioTable.scenarios[slot];
        snprintf(s.name, sizeof s.name, "Swing");
        s.entryGroup = kEntryGroup;
        s.takeProfitSignalExit = 1;
        s.takeProfitSignalGroup = kTakeGroup;
        s.lossCutSignalExit = 1;
        s.lossCutSignalGroup = kCutGroup;
        s.exitAtOpen = 1;
        s.openDays = 3;
        s.takeProfitNextOpen = 1;
        // The value 1 links the scenario and leaves the entries ascending; the 3 of
        // MakeSellScenario links it and turns the order to descending.
        s.robotFlags = 1;
        // This is a position in kValueColumnItems, not an item number, and the expected order is
        // that of the values of the item found there.
        s.priorityItem = 0;
    }
    // A sell without signal exits, descending by value column 1.
    static void MakeSellScenario(int slot)
    {
        Scenario& s = g_scenarioTable.scenarios[slot];
        snprintf(s.name, sizeof s.name, "Short");
        s.entryGroup = kSellGroup;
        s.exitAtClose = 1;
        // Zero days is a real setting, written as exit_by_day_close,0, whereas a rule that is
        // switched off is written as off.
        s.closeDays = 0;
        // With the rule off the text shows percent_losscut,off and drops the mode field, although
        // the percentage of the defaults is still in the record.
        s.stopLoss = 0;
        s.takeProfit = 0;
        s.robotFlags = 3;
        s.priorityItem = 1;
    }

    // Builds the text of the own set or of the plug-in set in memory and returns it readable. The
    // date is passed in, so these tests need no reference series on disk. The buffer is shared by
    // all calls; the length starts at 0, so bytes of an earlier build do not count.
    std::string Build(bool own)
    {
        RobotLinkText text{bytes_.get(), 0, false};
        // An ASSERT cannot stand here, because it returns without a value and this function
        // returns a string.
        EXPECT_TRUE(BuildRobotLinkText(own, kLastDate, &text));
        return Unscrambled(std::vector<uint8_t>(text.bytes, text.bytes + text.length));
    }
    // Five bars from Monday 7 December 2026 end on Friday the 11th, the date that the exported
    // files are expected to carry.
    void WriteReferenceSeries() { WriteDayFile(*MakeSeries(kReferenceIndexCode, 5, PackDate(2026, 12, 7), 1000)); }

    std::unique_ptr<uint8_t[]> bytes_;
};

// The block of MakeBuyScenario in slot 0 up to its three lists, which each test adds. The block
// opens with an empty line, and the scenario number is the slot plus one.
const char kBuyBlockHead[] =
    "\r\nscenario_number,1\r\nscenario_name,Swing\r\nentry_signal_name,Breakout\r\n"
    "exit_select_condition,exit_signal,on,losscut_signal,on,exit_by_day_open,3,exit_by_day_close,off,"
    "percent_losscut,5,percent_losscut_mode,today,percent_exit,10,percent_exit_mode,tomorrow\r\n"
    "exit_signal_name,TakeBack\r\nlosscut_signal_name,CutBack\r\n";

TEST(RobotLinkScramble, EachByteIsXoredWithItsPositionAndTheKey)
{
    RobotLinkText text{new uint8_t[kRobotLinkTextBytes], 0, false};
    // RobotLinkText holds a bare pointer, so this owner frees the buffer even when the ASSERT
    // below leaves the test early.
    std::unique_ptr<uint8_t[]> owner(text.bytes);
    WriteScrambledText(&text, "AB");
    // An empty text and a null pointer both add no byte, so the length stays at the 2 bytes of AB.
    WriteScrambledText(&text, "");
    WriteScrambledText(&text, nullptr);
    ASSERT_EQ(text.length, 2);
    EXPECT_EQ(text.bytes[0], 'A' ^ 0 ^ 0xa7);
    EXPECT_EQ(text.bytes[1], 'B' ^ 1 ^ 0xa7);
    // The 300 bytes take the positions 2 to 301. At position 258 the counter has wrapped and
    // stands at 258 - 256 = 2.
    std::string long_(300, 'x');
    WriteScrambledText(&text, long_.c_str());
    EXPECT_EQ(text.bytes[258], 'x' ^ 2 ^ 0xa7) << "the counter runs on modulo 256";
    WriteRobotMarketLetters(&text, 7);
    // Market 7 adds the two letters t1 at the positions 302 and 303. Unscrambled counts from 0
    // again and cannot restore them, so only their number is checked.
    EXPECT_EQ(Unscrambled(std::vector<uint8_t>(text.bytes + 302, text.bytes + text.length)).size(), 2u);
}

TEST(RobotLinkScramble, MarketLettersOfEveryMarket)
{
    // The index is the market number. Markets 0, 6, 10 and 13 have no letters and give an empty
    // text, not a null pointer.
    const char* expected[] = {"", "tp", "ts", "tg", "t", "n", "", "t1", "t2", "m", "", "o", "j", ""};
    for (int market = 0; market < 14; ++market) EXPECT_STREQ(RobotMarketLetters(market), expected[market]) << market;
    // Numbers outside the table on either side give the empty text as well.
    EXPECT_STREQ(RobotMarketLetters(-1), "");
    EXPECT_STREQ(RobotMarketLetters(300), "");
}

// Two of the four filled slots may appear: slot 0 and slot 2. A slot keeps its number when others
// are skipped, so slot 2 is written as scenario 3 and not as the second one.
TEST_F(RobotLinkTest, TheWholeTextOfTheOwnScenarios)
{
    FillMarket();
    MakeBuyScenario(0);
    MakeSellScenario(2);
    g_scenarioTable.scenarios[1] = g_scenarioTable.scenarios[0];
    g_scenarioTable.scenarios[1].robotFlags = 0;      // valid, not linked
    g_scenarioTable.scenarios[3] = g_scenarioTable.scenarios[0];
    g_scenarioTable.scenarios[3].entryGroup = 30;      // linked, invalid (a manual group)
    // This must follow the last edit of the scenarios, since it sets the valid flags that the text
    // depends on.
    RevalidateScenarios();
    ASSERT_TRUE(g_scenarioTable.scenarios[0].valid && g_scenarioTable.scenarios[2].valid);
    ASSERT_FALSE(g_scenarioTable.scenarios[3].valid);

    // Traced for slot 0: 0x9e enters 1301 and 1332; 0xff and group 20 put 2914 and 6758 into the
    // exit list; 0xfc and group 21 put 7203 and 9984 into the loss-cut list. The entries ascend by
    // close, so 1332 at 300 comes before 1301 at 500, while the exits are in table order.
    const uint8_t buyMarks[] = {0x9e, 0x9e, 0xff, kTakeGroup, 0xfc, kCutGroup};
    const double closes[] = {500, 300, 1, 1, 1, 1};
    // Here 0xfe puts 1332 into the exit list, and 0x9d, the mark of a held stock, keeps 7203 out
    // of all three lists.
    const uint8_t sellMarks[] = {0x9e, 0xfe, 0x9e, 0x9e, 0x9d, 0x9e};
    // In descending order 9984 leads with 50, then 2914 and 6758 tie at 10 and keep their table
    // order, and 1301 comes last because its value is unavailable.
    const double column1[] = {kOperandUnavailable, 1, 10, 10, 1, 50};
    for (int i = 0; i < 6; ++i) {
        At(i).ownScenarioCodes[0] = buyMarks[i];
        // Slots 1 and 3 get entry marks too, so their absence from the text comes from the
        // scenarios and not from a lack of marks.
        At(i).ownScenarioCodes[1] = 0x9e;
        At(i).ownScenarioCodes[3] = 0x9e;
        At(i).ownScenarioCodes[2] = sellMarks[i];
        At(i).operandValues[kOperandToday][kValueColumnItems[0]] = closes[i];
        At(i).operandValues[kOperandToday][kValueColumnItems[1]] = column1[i];
    }
    // A date of its own for 2914 shows that a list takes the date of each stock's mark and that
    // year, month and day keep their leading zeros: 090105.
    At(2).ownScenarioDates[0] = static_cast<int32_t>(PackDate(2009, 1, 5));

    const std::string expected = std::string("20261211,scenario_begin\r\n") + kBuyBlockHead +
                                 "entry_signal,buy,ts,1332,261210,tp,1301,261210\r\n"
                                 "exit_signal,sell,tg,2914,090105,t1,6758,261210\r\n"
                                 "losscut_signal,sell,o,7203,261210,j,9984,261210\r\n"
                                 "scenario,1,End\r\n"
                                 "\r\nscenario_number,3\r\nscenario_name,Short\r\nentry_signal_name,Downturn\r\n"
                                 "exit_select_condition,exit_signal,off,losscut_signal,off,exit_by_day_open,off,"
                                 "exit_by_day_close,0,percent_losscut,off,percent_exit,off\r\n"
                                 "exit_signal_name,non\r\nlosscut_signal_name,non\r\n"
                                 "entry_signal,sell,j,9984,261210,tg,2914,261210,t1,6758,261210,tp,1301,261210\r\n"
                                 "exit_signal,buy,ts,1332,261210\r\n"
                                 "losscut_signal,non\r\n"
                                 "scenario,3,End\r\n"
                                 "\r\n20261211,scenario_end\r\n";
    EXPECT_EQ(Build(true), expected);
}

TEST_F(RobotLinkTest, ASignalExitOfGroupZeroOrOfAnotherGroupIsNotListed)
{
    FillMarket();
    MakeBuyScenario(0);
    // Group 0 is made a proper buy exit, so its kind is not what keeps it off the list. Mark 0
    // also stands for a stock without a mark, and the two could not be told apart.
    SetGroup(0, "all", kSignalBuyExit);
    g_scenarioTable.scenarios[0].takeProfitSignalGroup = 0;
    RevalidateScenarios();
    // The arguments are the mark, the slot and whether the own set is meant. After this change
    // slot 0 takes its profit by group 0, so a mark of group 20 belongs to no exit of it.
    EXPECT_EQ(RobotListOfMark(0, 0, true), kRobotListNone);
    EXPECT_EQ(RobotListOfMark(kTakeGroup, 0, true), kRobotListNone) << "no longer the scenario's group";
    EXPECT_EQ(RobotListOfMark(kCutGroup, 0, true), kRobotListLossCut);
    EXPECT_EQ(RobotListOfMark(0x9d, 0, true), kRobotListNone);
    EXPECT_EQ(RobotListOfMark(0x9e, 0, true), kRobotListEntry);
    EXPECT_EQ(RobotListOfMark(kCutGroup, 99, true), kRobotListNone) << "a slot outside the set";
    EXPECT_EQ(RobotListOfMark(kCutGroup, 0, false), kRobotListNone) << "no plug-in file is loaded";
}

// The Part's edge cases, each a whole file.
struct EdgeCase {
    const char* name;
    int stocks;            // 0 or 6
    bool linked;
    uint32_t flags;        // RobotFlags of slot 0 when linked
    int priorityItem;
    // Together with priorityItem this also decides the marks: the case with unequal keys and item
    // 0 is the one whose stocks carry no mark.
    bool equalKeys;        // every stock entered with the same key
    // Null for the case without a linked scenario, where the expected text has no block at all.
    const char* lists;     // the three list lines expected (when linked)
};

TEST_F(RobotLinkTest, EdgeCasesOfTheLists)
{
    // All six stocks in table order, the result wherever the keys are equal or the priority item
    // names no value column.
    const char kAllEntered[] =
        "entry_signal,buy,tp,1301,261210,ts,1332,261210,tg,2914,261210,t1,6758,261210,o,7203,261210,j,9984,261210\r\n"
        "exit_signal,non\r\nlosscut_signal,non\r\n";
    const char kNone[] = "entry_signal,non\r\nexit_signal,non\r\nlosscut_signal,non\r\n";
    const EdgeCase cases[] = {
        {"no linked scenario", 6, false, 0, 0, true, nullptr},
        {"linked without marks", 6, true, 1, 0, false, kNone},
        {"equal keys ascending", 6, true, 1, 0, true, kAllEntered},
        {"equal keys descending", 6, true, 3, 0, true, kAllEntered},
        {"priority item beyond the columns", 6, true, 3, 16, false, kAllEntered},
        {"negative priority item", 6, true, 1, -5, false, kAllEntered},
        {"no stocks", 0, true, 1, 0, true, kNone},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The table lives on from case to case. Setting its count to 0 keeps the stocks of the
        // case before out of the case that wants none.
        if (g_stockTable) g_stockTable->count = 0;
        if (c.stocks) FillMarket();
        // A fresh table for each case, because the case before left its flags and priority item in
        // slot 0.
        BuildDefaultScenarioTable(&g_scenarioTable);
        MakeBuyScenario(0);
        g_scenarioTable.scenarios[0].robotFlags = c.linked ? c.flags : 0;
        g_scenarioTable.scenarios[0].priorityItem = c.priorityItem;
        RevalidateScenarios();
        for (int i = 0; i < (g_stockTable ? g_stockTable->count : 0); ++i) {
            At(i).ownScenarioCodes[0] = c.equalKeys || c.priorityItem != 0 ? 0x9e : 0;
            // The unequal keys fall with the position: 100, 99, 98 and so on. Were item -5 read as
            // column 0, the ascending order would turn the table round; table order therefore
            // shows that the item is not used.
            At(i).operandValues[kOperandToday][0] = c.equalKeys ? 7.0 : 100.0 - i;
        }
        const std::string expected = c.linked ? std::string("20261211,scenario_begin\r\n") + kBuyBlockHead + c.lists +
                                                    "scenario,1,End\r\n\r\n20261211,scenario_end\r\n"
                                              : std::string("20261211,scenario_begin\r\n\r\n20261211,scenario_end\r\n");
        EXPECT_EQ(Build(true), expected);
    }
}

// The plain search the order must agree with: among the stocks not yet
// written, the best key (values that could not be computed last), the
// lowest table position on a tie.
std::vector<int> ReferenceOrder(const std::vector<double>& keys, bool descending)
{
    std::vector<int> order;
    std::vector<bool> written(keys.size(), false);
    for (size_t n = 0; n < keys.size(); ++n) {
        // Starting from no choice lets the first unwritten stock in even when its value is
        // unavailable, so each round finds a stock and the result holds each position once.
        int best = -1;
        for (size_t i = 0; i < keys.size(); ++i) {
            if (written[i]) continue;
            if (best < 0) { best = static_cast<int>(i); continue; }
            const bool missingI = IsOperandValueUnavailable(keys[i]), missingB = IsOperandValueUnavailable(keys[best]);
            // A value that could not be computed never displaces the current choice, so among such
            // stocks the lowest position stays.
            if (missingI) continue;
            // The comparison is strict, so a tie keeps the earlier stock: the keys 5, 3, 3 in
            // ascending order give the positions 1, 2, 0.
            if (missingB || (descending ? keys[i] > keys[best] : keys[i] < keys[best])) best = static_cast<int>(i);
        }
        written[best] = true;
        order.push_back(best);
    }
    return order;
}

TEST_F(RobotLinkTest, TheEntryOrderIsThatOfTheMinimumSearchInBothDirections)
{
    std::vector<std::string> codes;
    for (int i = 0; i < 300; ++i) codes.push_back(std::to_string(1300 + i));
    // The pointers are taken in a second loop, after the vector has stopped growing; a
    // reallocation would move the short strings and leave the pointers dangling.
    std::vector<const char*> pointers;
    for (const std::string& code : codes) pointers.push_back(code.c_str());
    FillStockTable(pointers);
    // The seed is fixed and the standard defines the generator's output, so a failure repeats with
    // the same keys.
    std::mt19937 random(42);
    std::vector<double> keys;
    for (int i = 0; i < 300; ++i) {
        // One draw in 40 gives an unavailable value; the others spread over the 13 keys 0 to 12,
        // so among 300 stocks ties are plentiful.
        const int draw = static_cast<int>(random() % 40);
        keys.push_back(draw == 0 ? kOperandUnavailable : static_cast<double>(draw % 13));
        At(i).info.market = 1;
        At(i).ownScenarioCodes[0] = 0x9e;
        At(i).ownScenarioDates[0] = static_cast<int32_t>(kMarkDate);
        // Item 0 is written because MakeBuyScenario sorts by value column 0, so the test relies on
        // that column being item 0.
        At(i).operandValues[kOperandToday][0] = keys.back();
    }
    for (uint32_t flags : {1u, 3u}) {
        BuildDefaultScenarioTable(&g_scenarioTable);
        MakeBuyScenario(0);
        g_scenarioTable.scenarios[0].robotFlags = flags;
        RevalidateScenarios();
        std::string entries = "entry_signal,buy";
        for (int i : ReferenceOrder(keys, flags == 3)) entries += ",tp," + codes[i] + ",261210";
        // The line end is part of the search, so a list that went on past the last expected stock
        // would not match.
        EXPECT_NE(Build(true).find(entries + "\r\n"), std::string::npos) << "flags " << flags;
    }
}

TEST_F(RobotLinkTest, TheFilesAreWrittenWhole)
{
    FillMarket();
    WriteReferenceSeries();
    MakeBuyScenario(0);
    RevalidateScenarios();
    // Only 1301 is marked, so the own file has one entry and two empty lists, written as non.
    At(0).ownScenarioCodes[0] = 0x9e;
    ASSERT_TRUE(ExportRobotLinkFiles());
    EXPECT_EQ(g_uiEventLog.messages, 0);
    const std::string own = Unscrambled(ReadBytes("VM2ROBOT/vm2robot1.dat"));
    EXPECT_EQ(own, std::string("20261211,scenario_begin\r\n") + kBuyBlockHead +
                       "entry_signal,buy,tp,1301,261210\r\nexit_signal,non\r\nlosscut_signal,non\r\n"
                       "scenario,1,End\r\n\r\n20261211,scenario_end\r\n");
    EXPECT_EQ(Unscrambled(ReadBytes("VM2ROBOT/vm2robot2.dat")),
              "20261211,scenario_begin\r\n\r\n20261211,scenario_end\r\n")
        << "no plug-in file: no scenario";
}

TEST_F(RobotLinkTest, ThePluginFileNamesItsSignalEntries)
{
    FillMarket();
    WriteReferenceSeries();
    // All bytes are zeroed, so a field not set below is 0 on disk and the compared text does not
    // depend on leftover memory.
    auto image = std::make_unique<SignalSettings>();
    memset(image.get(), 0, sizeof(SignalSettings));
    image->magic = kSignalSettingsMagic;
    image->entryCount = 2;
    snprintf(image->entries[0].name, sizeof image->entries[0].name, "PlugBuy");
    image->entries[0].signalKind = kSignalLongBuy;
    snprintf(image->entries[1].name, sizeof image->entries[1].name, "PlugExit");
    image->entries[1].signalKind = kSignalBuyExit;
    image->operandStride = kGroupOperandStride;
    // The count covers slots 0 and 1 and ends the set there; the table in the file has room for
    // more.
    image->scenarioCount = 2;
    image->scenarioTable.header = kScenarioTableHeader;
    for (int s = 0; s < 2; ++s) {
        Scenario& c = image->scenarioTable.scenarios[s];
        BuildDefaultScenario(&c, s);
        // In a plug-in scenario the group fields are indices into the entries of the file: 0 is
        // PlugBuy and 1 is PlugExit, and the text shows those names instead of group names.
        c.entryGroup = 0;
        c.takeProfitSignalExit = 1;
        c.takeProfitSignalGroup = 1;
        c.robotFlags = 1;
    }
    // Slot 2 lies beyond the file's count: never written, whatever it says.
    image->scenarioTable.scenarios[2] = image->scenarioTable.scenarios[0];
    PlatformCreateFolder("PLUGIN");
    WriteBytes("PLUGIN/p.dat", image.get(), sizeof(SignalSettings));
    // The path uses a backslash while the file was written with a slash, so the loading must
    // accept either separator.
    snprintf(g_settings.signalFilePath, sizeof g_settings.signalFilePath, "PLUGIN\\p.dat");
    ASSERT_EQ(LoadSignalSettings(), kSignalFileLoaded);
    // The code 1 is the index of PlugExit, so 6758 goes to the exit list. It stands in slot 1, and
    // so in the block of scenario 2.
    At(3).pluginScenarioCodes[1] = 1;      // its take-profit entry
    At(3).pluginScenarioDates[1] = static_cast<int32_t>(PackDate(2026, 12, 11));
    At(4).pluginScenarioCodes[1] = 0x9e;
    At(4).pluginScenarioDates[1] = static_cast<int32_t>(PackDate(2026, 12, 11));
    At(5).ownScenarioCodes[1] = 0x9e;      // an own mark is not the plug-in set's

    // The argument 0 selects the plug-in set, which is written to vm2robot2.dat.
    ASSERT_EQ(WriteRobotLinkFile(0), 1);
    std::string block;
    // Both scenarios have the same settings, but marks were set for slot 1 alone, so the block of
    // scenario 1 has three empty lists.
    for (int s = 1; s <= 2; ++s)
        block += "\r\nscenario_number," + std::to_string(s) + "\r\nscenario_name,シナリオ " + std::to_string(s) +
                 "\r\nentry_signal_name,PlugBuy\r\nexit_select_condition,exit_signal,on,losscut_signal,off,"
                 "exit_by_day_open,off,exit_by_day_close,off,percent_losscut,5,percent_losscut_mode,today,"
                 "percent_exit,10,percent_exit_mode,today\r\nexit_signal_name,PlugExit\r\nlosscut_signal_name,non\r\n" +
                 (s == 2 ? "entry_signal,buy,o,7203,261211\r\nexit_signal,sell,t1,6758,261211\r\n"
                         : "entry_signal,non\r\nexit_signal,non\r\n") +
                 "losscut_signal,non\r\nscenario," + std::to_string(s) + ",End\r\n";
    const std::string text = Unscrambled(ReadBytes("VM2ROBOT/vm2robot2.dat"));
    // The default names come from the text table in code page 932.
    char name1[64], name2[64];
    // The shared buffer serves as room for a scenario here. The text under test has already been
    // read from disk, so nothing is lost by overwriting it.
    BuildDefaultScenario(reinterpret_cast<Scenario*>(bytes_.get()), 0);
    snprintf(name1, sizeof name1, "%s", reinterpret_cast<Scenario*>(bytes_.get())->name);
    BuildDefaultScenario(reinterpret_cast<Scenario*>(bytes_.get()), 1);
    snprintf(name2, sizeof name2, "%s", reinterpret_cast<Scenario*>(bytes_.get())->name);
    std::string expected = "20261211,scenario_begin\r\n" + block + "\r\n20261211,scenario_end\r\n";
    // The literal names need not have the bytes of the text table, so each is replaced by the name
    // that BuildDefaultScenario gives. The length is taken with strlen because it is needed in
    // bytes, not characters.
    expected.replace(expected.find("シナリオ 1"), strlen("シナリオ 1"), name1);
    expected.replace(expected.find("シナリオ 2"), strlen("シナリオ 2"), name2);
    EXPECT_EQ(text, expected);
}

struct RobotRefusalCase {
    const char* name;
    int32_t recalculationNeeded;
    int16_t scenarioStale;
    const char* message;
};

TEST_F(RobotLinkTest, RefusalsLeaveBothFilesAsTheyWere)
{
    // The third case fixes the order of the checks: with both flags set the message about the
    // indicators is the one shown.
    const RobotRefusalCase cases[] = {
        {"indicators stale", 1, 0, kTextRobotLinkStale},
        {"scenarios changed", 0, 1, kTextRobotLinkScenarioStale},
        {"both", 1, 1, kTextRobotLinkStale},
    };
    FillMarket();
    WriteReferenceSeries();
    MakeBuyScenario(0);
    RevalidateScenarios();
    PlatformCreateFolder("VM2ROBOT");
    // Short contents of different lengths, so a file that was emptied, rewritten or swapped with
    // the other would be noticed.
    const std::vector<uint8_t> old1 = {1, 2, 3}, old2 = {4, 5};
    WriteBytes("VM2ROBOT/vm2robot1.dat", old1);
    WriteBytes("VM2ROBOT/vm2robot2.dat", old2);
    for (const RobotRefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is cleared for each case, so the count of 1 below means one message per refusal.
        ResetUiEventLog();
        g_settings.recalculationNeeded = c.recalculationNeeded;
        g_settings.scenarioStale = c.scenarioStale;
        EXPECT_FALSE(ExportRobotLinkFiles());
        EXPECT_EQ(g_uiEventLog.messages, 1);
        EXPECT_STREQ(g_uiEventLog.lastMessage, c.message);
        EXPECT_STREQ(g_uiEventLog.lastCaption, kProgramTitle);
        EXPECT_EQ(ReadBytes("VM2ROBOT/vm2robot1.dat"), old1);
        EXPECT_EQ(ReadBytes("VM2ROBOT/vm2robot2.dat"), old2);
    }
}

TEST_F(RobotLinkTest, AFailedWriteIsReportedAndKeepsTheOldFile)
{
    FillMarket();
    WriteReferenceSeries();
    MakeBuyScenario(0);
    RevalidateScenarios();
    PlatformCreateFolder("VM2ROBOT");
    const std::vector<uint8_t> old1 = {1, 2, 3}, old2 = {4, 5};
    WriteBytes("VM2ROBOT/vm2robot1.dat", old1);
    WriteBytes("VM2ROBOT/vm2robot2.dat", old2);
    // The fault is armed after the old files are in place, since it would hit the writes of the
    // test itself as well. Arming takes the address of the plan, so the plan must live until
    // DisarmFileFault.
    FileFaultPlan plan;
    plan.operation = FileOperation::Write;
    plan.error = kErrorWriteFault;
    ArmFileFault(&plan);
    EXPECT_FALSE(ExportRobotLinkFiles());
    DisarmFileFault();
    // Shows that the export did reach a write; otherwise the unchanged files would prove nothing.
    EXPECT_GT(plan.matchingCalls.load(), 0);
    EXPECT_EQ(g_uiEventLog.messages, 1) << "one report; the second file is not attempted";
    // 29 is the Windows number of a write fault, and the message must contain it.
    EXPECT_NE(std::string(g_uiEventLog.lastMessage).find("29"), std::string::npos);
    EXPECT_EQ(ReadBytes("VM2ROBOT/vm2robot1.dat"), old1);
    EXPECT_EQ(ReadBytes("VM2ROBOT/vm2robot2.dat"), old2);
}

}  // namespace
