// The signal file editor's data: a file built from groups and scenarios and
// saved byte for byte as expected, the list operations' edge cases as one
// table, the need mask, opening with its checks and the fresh maps, and an
// entry written back into a manual group whose bits follow.
#include "analysis/SignalEditor.h"

#include "GroupTestSupport.h"

#include "stockdb/ProgramVersion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Automatic groups with a signal kind (listed in this order), one without.
constexpr int kBuyGroup = 40, kSellGroup = 41, kExitGroup = 42, kPlainGroup = 43;
// Stays out of the four groups made automatic in SetUp, so it appears in the manual list and can
// take an entry in the last test.
constexpr int kManual = 30;

// Holds one editor session: own_ is the user's scenario table that is copied from, image_ the
// signal file being built, and state_ the lists and maps that tie the two together. Groups come
// from the global g_groupTable, so SetUp has to put them into a known state before the lists are
// made.
class SignalEditorTest : public GroupTest {
public:   // the steps of the table below call into the fixture
    void SetUp() override
    {
        GroupTest::SetUp();
        AddStock("1301", 1);
        AddStock("7203", 1);
        SetValue("1301", Item(0, kItemClose), 100);
        SetValue("7203", Item(0, kItemClose), 3000);
        // Clears what the base fixture may have left in the groups, because the tests count on
        // exactly four automatic groups and on their positions in the list.
        for (int g = 0; g < kGroupCount; ++g) {
            Group(g).automatic = 0;
            Group(g).signalKind = 0;
        }
        // Operand codes are period x 91 + item. This one is 191 and ends up in row 1 of the need
        // mask, while the exit group's 4 x 91 + 17 = 381 ends up in row 2.
        MakeSignalGroup(kBuyGroup, "buy", 1, Condition(2 * 91 + 9, kCompareGreater, kOperandConstant, 10));
        MakeSignalGroup(kSellGroup, "sell", 3, Condition(Item(0, kItemClose), kCompareLess, Item(0, 9)));
        MakeSignalGroup(kExitGroup, "exit", 5, Condition(4 * 91 + 17, kCompareGreater, kOperandConstant, 70));
        // Goes past MakeSignalGroup, so signalKind stays 0: the group is automatic, yet it must be
        // missing from the list and must make its scenario unusable.
        SetConditions(kPlainGroup, 0xFFFF, {Condition(Item(0, kItemClose), kCompareGreater, kOperandConstant, 1)});
        own_ = std::make_unique<ScenarioTable>();
        memset(own_.get(), 0, sizeof(ScenarioTable));
        own_->header = kScenarioTableHeader;
        // Slot 1 is left empty on purpose, so that list positions and table slots differ: position
        // 1 is slot 2 and position 2 is slot 3. Mixing up the two would show in the tests.
        AddOwnScenario(0, "s buy", kBuyGroup, -1, -1);
        AddOwnScenario(2, "s sell exit", kSellGroup, kExitGroup, -1);
        AddOwnScenario(3, "s plain", kPlainGroup, -1, -1);
        image_ = std::make_unique<SignalSettings>();
        state_ = std::make_unique<SignalEditorState>();
        memset(state_.get(), 0, sizeof(SignalEditorState));
        // The state borrows the image and does not own it. The pointer has to be set after the
        // memset, which would wipe it, and before the next call, which is handed the state but not
        // the image.
        state_->image = image_.get();
        InitSignalWorkImage(state_.get(), g_settings.indicatorParams);
        // Comes last because the lists reflect the groups and scenarios as they stand at this
        // moment.
        ListSignalEditorSources(state_.get(), g_groupTable, own_.get());
    }

    // Gives the group a single condition and the full market mask. The non-zero kind is what gets
    // it listed as a signal group.
    void MakeSignalGroup(int g, const char* name, uint32_t kind, ExtractCondition condition)
    {
        SetConditions(g, 0xFFFF, {condition});
        snprintf(Group(g).name, kGroupNameBytes, "%s", name);
        Group(g).signalKind = kind;
    }
    // A negative group number means no signal exit: the flag becomes 0 and the -1 itself is
    // stored. openDays differs by slot, for example 3 in slot 2, so a copy taken from the wrong
    // slot fails the byte comparison.
    void AddOwnScenario(int slot, const char* name, int entry, int takeProfit, int lossCut)
    {
        Scenario& scenario = own_->scenarios[slot];
        snprintf(scenario.name, sizeof scenario.name, "%s", name);
        scenario.valid = 1;
        scenario.entryGroup = entry;
        scenario.takeProfitSignalExit = takeProfit >= 0;
        scenario.takeProfitSignalGroup = takeProfit;
        scenario.lossCutSignalExit = lossCut >= 0;
        scenario.lossCutSignalGroup = lossCut;
        scenario.openDays = slot + 1;
    }
    std::string EntryNames() const
    {
        std::string names;
        for (int e = 0; e < image_->entryCount; ++e) names += (e ? "," : "") + std::string(image_->entries[e].name);
        return names;
    }
    // Reads the first scenarioCount slots, which works because the image keeps its scenarios
    // packed from slot 0, unlike own_ with its gap.
    std::string ScenarioNames() const
    {
        std::string names;
        for (int s = 0; s < image_->scenarioCount; ++s)
            names += (s ? "," : "") + std::string(image_->scenarioTable.scenarios[s].name);
        return names;
    }
    // Listed positions: groups buy 0, sell 1, exit 2; scenarios 0 "s buy", 1 "s sell exit", 2 "s plain".
    bool AddGroup(int position) { return AddSignalEntryFromGroup(state_.get(), g_groupTable, position); }
    // Takes a position in the list, not a slot. The group table is passed as well because copying
    // a scenario may first have to copy the groups it uses.
    bool AddScenario(int position) { return AddScenarioToSignalFile(state_.get(), g_groupTable, own_.get(), position); }

    std::unique_ptr<ScenarioTable> own_;
    std::unique_ptr<SignalSettings> image_;
    std::unique_ptr<SignalEditorState> state_;
};

TEST_F(SignalEditorTest, OnlyAutomaticGroupsWithASignalKindAndValidScenariosAreListed)
{
    EXPECT_EQ(std::vector<int>(state_->listedGroups, state_->listedGroups + state_->listedGroupCount),
              (std::vector<int>{kBuyGroup, kSellGroup, kExitGroup}));
    EXPECT_EQ(std::vector<int>(state_->listedScenarios, state_->listedScenarios + state_->listedScenarioCount),
              (std::vector<int>{0, 2, 3}));
    // The plain group counts as automatic too, so four groups are missing here although three are
    // listed above.
    EXPECT_EQ(state_->manualGroupCount, kGroupCount - 4);
}

// The image built with the editor's own steps, saved, against the one
// written out field by field here.
TEST_F(SignalEditorTest, TheSavedFileIsTheExpectedImageByteForByte)
{
    // The order fixes the entry numbers expected below: buy becomes 0, then the scenario brings in
    // sell as 1 and exit as 2.
    ASSERT_TRUE(AddGroup(0));
    ASSERT_TRUE(AddScenario(1));   // adds "sell" and "exit" on demand
    PrepareSignalImageForSave(image_.get(), "two signals");
    ASSERT_EQ(SaveSignalImage("PLUGIN_test.dat", image_.get()), 0);
    const std::vector<uint8_t> saved = ReadBytes("PLUGIN_test.dat");
    ASSERT_EQ(saved.size(), static_cast<size_t>(kSignalSettingsBytes));

    auto expected = std::make_unique<SignalSettings>();
    // The comparison covers the whole structure, so unused entries, the tails of names and any
    // padding must be zero on both sides.
    memset(expected.get(), 0, sizeof(SignalSettings));
    expected->magic = 0x03160002;
    strcpy(expected->description, "two signals");
    for (int p = 0; p < kChartPeriods; ++p) expected->params[p] = g_settings.indicatorParams[p];
    expected->entryCount = 3;
    const int groups[] = {kBuyGroup, kSellGroup, kExitGroup};
    for (int e = 0; e < 3; ++e) {
        SignalEntry& entry = expected->entries[e];
        const StockGroup& group = Group(groups[e]);
        strcpy(entry.name, group.name);
        entry.marketMask = group.marketMask;
        entry.conditionCount = 1;
        entry.conditions[0] = group.conditions[0];
        entry.signalKind = group.signalKind;
    }
    expected->needMask.flags[1][kNeedPriceAverage] = 1;      // 2 x 91 + 9: weekly MA
    expected->needMask.flags[0][kNeedPriceAverage] = 1;      // item 9 on the right of the sell signal
    expected->needMask.flags[2][kNeedRsi] = 1;               // 4 x 91 + 17: monthly RSI
    expected->version = g_programVersion;
    expected->operandStride = 91;
    expected->scenarioCount = 1;
    expected->scenarioTable.header = 1;
    // The scenario moves from slot 2 of the user's table to slot 0 of the file, and its group
    // numbers 41 and 42 turn into entry numbers 1 and 2. The unused loss cut group keeps its -1.
    expected->scenarioTable.scenarios[0] = own_->scenarios[2];
    expected->scenarioTable.scenarios[0].entryGroup = 1;
    expected->scenarioTable.scenarios[0].takeProfitSignalGroup = 2;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(expected.get());
    EXPECT_EQ(saved, std::vector<uint8_t>(bytes, bytes + sizeof(SignalSettings)));
}

TEST_F(SignalEditorTest, ListOperationsFollowTheirRules)
{
    // One action with its expected return value and both name lists afterwards. The lambdas
    // capture nothing, so they convert to plain function pointers and get the fixture as an
    // argument.
    struct Step {
        const char* what;
        bool (*run)(SignalEditorTest*);
        bool accepted;
        const char* entries;
        const char* scenarios;
    };
    // The steps share one state and build on each other, so inserting or moving one changes what
    // the later ones must expect.
    const Step steps[] = {
        {"a scenario whose entry group has no signal kind is refused",
         [](SignalEditorTest* t) { return t->AddScenario(2); }, false, "", ""},
        {"a scenario adds its groups first", [](SignalEditorTest* t) { return t->AddScenario(1); }, true,
         "sell,exit", "s sell exit"},
        {"a copied group is not copied twice", [](SignalEditorTest* t) { return t->AddGroup(1); }, false, "sell,exit",
         "s sell exit"},
        {"a copied scenario is not copied twice", [](SignalEditorTest* t) { return t->AddScenario(1); }, false,
         "sell,exit", "s sell exit"},
        {"the other scenario", [](SignalEditorTest* t) { return t->AddScenario(0); }, true, "sell,exit,buy",
         "s sell exit,s buy"},
        {"no selection", [](SignalEditorTest* t) { return t->AddGroup(-1); }, false, "sell,exit,buy",
         "s sell exit,s buy"},
        {"removing an entry removes the scenarios using it and renumbers the rest",
         [](SignalEditorTest* t) { return RemoveSignalEntry(t->state_.get(), 1); }, true, "sell,buy", "s buy"},
        {"an entry out of range", [](SignalEditorTest* t) { return RemoveSignalEntry(t->state_.get(), 2); }, false,
         "sell,buy", "s buy"},
        {"a removed group may be copied again", [](SignalEditorTest* t) { return t->AddGroup(2); }, true,
         "sell,buy,exit", "s buy"},
        {"a scenario slot out of range",
         [](SignalEditorTest* t) { return RemoveScenarioFromSignalFile(t->state_.get(), 1); }, false, "sell,buy,exit",
         "s buy"},
        {"the scenario goes", [](SignalEditorTest* t) { return RemoveScenarioFromSignalFile(t->state_.get(), 0); },
         true, "sell,buy,exit", ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(step.run(this), step.accepted);
        // Checked after refused steps as well, since a refusal must leave both lists as they were.
        EXPECT_EQ(EntryNames(), step.entries);
        EXPECT_EQ(ScenarioNames(), step.scenarios);
    }
    // The buy scenario points at the entry that moved down.
    EXPECT_EQ(state_->groupEntryMap[0], 1);   // buy
    // The maps are indexed by list position and hold the entry number. Sell was added first and
    // nothing before it was removed, so it is still 0.
    EXPECT_EQ(state_->groupEntryMap[1], 0);   // sell
    // Exit was entry 1, was removed, and came back at the end behind sell and buy.
    EXPECT_EQ(state_->groupEntryMap[2], 2);   // exit
    // Removing the scenario must release its map slot, or it could not be copied again.
    EXPECT_EQ(state_->scenarioSlotMap[0], -1);
}

TEST_F(SignalEditorTest, TheThirteenthEntryAndTheThirteenthScenarioAreRefused)
{
    // Fills the entries directly and leaves the group map alone, so the refusal below comes from
    // the full list and not from buy being copied already.
    for (int k = 0; k < kMaxSignalEntries; ++k) {
        image_->entries[k].conditionCount = 0;
        image_->entryCount = k + 1;
    }
    EXPECT_FALSE(AddGroup(0));
    EXPECT_EQ(image_->entryCount, kMaxSignalEntries);
    EXPECT_FALSE(SignalEditorButtonStates(*state_, 0, -1, -1, -1).copyGroup);

    image_->entryCount = 0;
    // With buy already in the file, the scenario needs no new entry, so the refusal below can be
    // put down to the scenario count.
    ASSERT_TRUE(AddGroup(0));
    image_->scenarioCount = kMaxSignalScenarios;
    // The button stays enabled from 12 to 15 scenarios, yet the copy is refused.
    EXPECT_TRUE(SignalEditorButtonStates(*state_, -1, 0, -1, -1).copyScenario);
    EXPECT_FALSE(AddScenario(0));
    EXPECT_EQ(image_->scenarioCount, kMaxSignalScenarios);
    image_->scenarioCount = kScenarioSlots;
    EXPECT_FALSE(SignalEditorButtonStates(*state_, -1, 0, -1, -1).copyScenario);
}

TEST_F(SignalEditorTest, TheDescriptionIsCutAtACharacterBoundary)
{
    // The two-byte character takes offsets 508 and 509. A cut after 509 bytes would keep its first
    // half, so the whole character is dropped and 508 bytes remain.
    std::string text(508, 'a');
    text += "\x82\xa0";   // a double-byte character across the 509th byte
    text += "tail";
    PrepareSignalImageForSave(image_.get(), text.c_str());
    EXPECT_EQ(strlen(image_->description), 508u);
    // A length check alone would miss leftover bytes behind the terminator, which would still be
    // written to the file.
    for (size_t k = 508; k < sizeof image_->description; ++k) EXPECT_EQ(image_->description[k], 0) << k;
}

TEST_F(SignalEditorTest, AFailedSaveIsReported)
{
    PrepareSignalImageForSave(image_.get(), "");
    EXPECT_NE(SaveSignalImage("NO_SUCH_FOLDER\\x.dat", image_.get()), 0);
}

TEST_F(SignalEditorTest, OpeningAFileChecksItAndStartsTheMapsAfresh)
{
    ASSERT_TRUE(AddGroup(0));
    ASSERT_TRUE(AddScenario(0));
    auto before = std::make_unique<SignalSettings>(*image_);

    // Refused files leave image, maps and the opened flag as they were.
    std::vector<uint8_t> wrongMagic(sizeof(SignalSettings), 0);
    // Has the full size, so the length cannot be the reason for refusing it.
    WriteBytes("bad.dat", wrongMagic);
    WriteBytes("short.dat", std::vector<uint8_t>(100, 0));
    std::vector<uint8_t> tooMany(reinterpret_cast<uint8_t*>(before.get()),
                                 reinterpret_cast<uint8_t*>(before.get()) + sizeof(SignalSettings));
    // One more than the twelve entries allowed. The rest of this file is a copy of the good image,
    // so the count is the one thing wrong with it.
    int32_t entries = 13;
    memcpy(tooMany.data() + 1388, &entries, 4);
    WriteBytes("many.dat", tooMany);
    for (const char* path : {"bad.dat", "short.dat", "many.dat", "missing.dat"}) {
        EXPECT_NE(OpenSignalFileInEditor(state_.get(), path), 0) << path;
        EXPECT_EQ(memcmp(image_.get(), before.get(), sizeof(SignalSettings)), 0) << path;
        EXPECT_EQ(state_->signalFileOpened, 0);
        // Buy and its scenario were copied before, so both maps hold 0 here. A refused file that
        // had already reset them would show -1.
        EXPECT_EQ(state_->groupEntryMap[0], 0);
        EXPECT_EQ(state_->scenarioSlotMap[0], 0);
    }

    // An old file of 6,192 bytes with stride 50: converted, no scenarios, fresh maps.
    std::vector<uint8_t> old(reinterpret_cast<uint8_t*>(before.get()),
                             reinterpret_cast<uint8_t*>(before.get()) + kOldSignalSettingsBytes);
    // In the old stride this is 109. Opening must split it into period 2 and item 9 and rebuild it
    // with 91, giving 191.
    const int16_t oldCode = 2 * 50 + 9;
    // Overwrites the left operand of the first entry's first condition, the one checked after
    // opening.
    memcpy(old.data() + kSignalEntriesOffset + 72, &oldCode, 2);
    WriteBytes("old.dat", old);
    ASSERT_EQ(OpenSignalFileInEditor(state_.get(), "old.dat"), 0);
    EXPECT_EQ(state_->signalFileOpened, 1);
    EXPECT_EQ(image_->entries[0].conditions[0].left, 2 * 91 + 9);
    // The image held one scenario before, so this also shows that opening does not leave the
    // previous one behind.
    EXPECT_EQ(image_->scenarioCount, 0);
    for (int slot : state_->groupEntryMap) EXPECT_EQ(slot, -1);
    for (int slot : state_->scenarioSlotMap) EXPECT_EQ(slot, -1);
    // So the listed buy group is copied anew, not taken for the file's entry 0.
    EXPECT_TRUE(AddGroup(0));
    EXPECT_EQ(image_->entryCount, 2);
}

TEST_F(SignalEditorTest, AnEntryWrittenIntoAManualGroupMakesItAutomaticWithItsBits)
{
    // Starts with both stocks as members and matching bits, so that the copy has a member to take
    // out.
    SetMembers(kManual, {"1301", "7203"});
    SyncMembershipBits(kManual);
    ASSERT_TRUE(AddGroup(1));   // sell: close below the 6-day average
    // The copy expects a position in the manual list, not a group number, so the group is looked
    // up there.
    const int position = [&] {
        for (int k = 0; k < state_->manualGroupCount; ++k)
            if (state_->manualGroups[k] == kManual) return k;
        return -1;
    }();
    // Not before a file was opened.
    EXPECT_FALSE(CopySignalEntryToGroup(state_.get(), 0, position));
    // Sets the flag by hand, because really opening a file would replace the image and lose the
    // sell entry just added.
    state_->signalFileOpened = 1;
    // The image holds one entry, so 5 is out of range. The next line tries the position just past
    // the last manual group.
    EXPECT_FALSE(CopySignalEntryToGroup(state_.get(), 5, position));
    EXPECT_FALSE(CopySignalEntryToGroup(state_.get(), 0, state_->manualGroupCount));
    // The close of 100 is now below 200, so the sell condition holds for 1301. This has to precede
    // the copy, which works out the members anew.
    SetValue("1301", Item(0, 9), 200);   // 1301 closes below its average, 7203 does not
    ASSERT_TRUE(CopySignalEntryToGroup(state_.get(), 0, position));
    EXPECT_EQ(Group(kManual).automatic, 1);
    EXPECT_STREQ(Group(kManual).name, "sell");
    EXPECT_EQ(Group(kManual).signalKind, 3u);
    EXPECT_EQ(Members(kManual), "1301");
    EXPECT_TRUE(MembershipAgrees());
}

}  // namespace
