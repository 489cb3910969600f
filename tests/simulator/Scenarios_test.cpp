// The scenario table: defaults, every validation message in its order,
// the file (missing, wrong size, unreadable, saved through a temporary
// file) and group numbers that point nowhere.
#include "observers/UiEventLog.h"
#include "simulator/Scenarios.h"

#include "stockdb/DailyPriceFixture.h"

#include "analysis/Groups.h"
#include "analysis/SignalFile.h"
#include "platform/Ui.h"
#include "simulator/ScenariosTexts.h"
#include "stockdb/SaveOutcome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// These are slots in the shared group table, kept apart so that a test can change the kind of one
// group without touching another. All lie below 124, the first index past the table.
constexpr int kEntry = 19, kExit = 20, kCut = 21, kManual = 30, kMulti = 22;

// Each test gets its own allocated group table with five prepared groups and a global scenario
// table set back to defaults, since both are globals that would otherwise carry over from one test
// to the next.
class ScenarioTest : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        // The tables must exist before the first SetKind, which writes straight through
        // g_groupTable. The ASSERT ends SetUp here if the allocation fails, instead of writing
        // through a null pointer.
        ASSERT_TRUE(AllocateGroupTables());
        SetKind(kEntry, kSignalShortBuy);
        SetKind(kExit, kSignalBuyExit);
        SetKind(kCut, kSignalBuyLossCut);
        SetKind(kMulti, kSignalMultiCondition);
        // This group has a kind that would do for an entry, but its automatic flag is not set. A
        // refusal of it can therefore come from that flag alone and not from the kind.
        g_groupTable->groups[kManual].signalKind = kSignalShortBuy;
        BuildDefaultScenarioTable(&g_scenarioTable);
    }
    void TearDown() override
    {
        FreeGroupTables();
        // The global table outlives the fixture, so edits made by a test are replaced by defaults
        // before the base class finishes its own clean-up.
        BuildDefaultScenarioTable(&g_scenarioTable);
        DataFolderTest::TearDown();
    }
    // Sets both values that make a group usable as a signal. Calling it again for the same slot
    // replaces the kind, which the sell test uses to turn a refused group into an accepted one.
    static void SetKind(int g, int kind)
    {
        g_groupTable->groups[g].automatic = 1;
        g_groupTable->groups[g].signalKind = static_cast<uint32_t>(kind);
    }
    // The default scenario lacks just an entry group, so setting one gives a scenario that passes
    // the check. Each test then breaks or changes one thing, and the message it gets belongs to
    // that change.
    static Scenario Usable()
    {
        Scenario s;
        BuildDefaultScenario(&s, 0);
        s.entryGroup = kEntry;
        return s;
    }
};

TEST_F(ScenarioTest, DefaultsAreNamedByTheirSlotAndInvalid)
{
    ScenarioTable table;
    BuildDefaultScenarioTable(&table);
    EXPECT_EQ(table.header, 1u);
    char expected[kScenarioNameBytes];
    for (int s = 0; s < kScenarioSlots; ++s) {
        // Slots count from 0 and names from 1, so slot 0 carries the number 1.
        snprintf(expected, sizeof expected, kTextScenarioNameFormat, s + 1);
        EXPECT_STREQ(table.scenarios[s].name, expected);
        EXPECT_EQ(table.scenarios[s].entryGroup, -1);
        EXPECT_EQ(table.scenarios[s].openDays, 3);
        EXPECT_EQ(table.scenarios[s].stopLossPercent, 5);
        EXPECT_EQ(table.scenarios[s].takeProfitPercent, 10);
        // A default scenario already has stop-loss and take-profit values, so the missing entry
        // group, stored as -1, is the thing reported.
        EXPECT_STREQ(CheckScenario(&table.scenarios[s], QueryGroupSignal, g_groupTable), kTextNoEntrySignal);
    }
}

// One change to a usable scenario and the answer expected for it. The message has three meanings:
// null for valid, a text for a refusal with that text, and an empty string for a refusal that has
// nothing to show.
struct CheckCase {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*change)(Scenario&);
    const char* message;   // null: valid
    // Compared for valid cases only: 1 for a buy, 0 for a sell. In refused rows the 0 is just a
    // filler.
    int side;
};

// The rows follow the order of the checks: entry, take-profit signal, exit rules, loss signal.
// Where a row aims at a later check, it first satisfies the earlier ones. Index 124 is the first
// past the group table, and 1 << 30 shows that a huge number is refused before it is used to reach
// memory.
const CheckCase kCheckCases[] = {
    {"no entry", [](Scenario& s) { s.entryGroup = -1; }, kTextNoEntrySignal, 0},
    {"manual entry group", [](Scenario& s) { s.entryGroup = kManual; }, kTextEntryNotAutomatic, 0},
    {"entry group beyond the table", [](Scenario& s) { s.entryGroup = 124; }, kTextEntryNotAutomatic, 0},
    {"entry group far beyond", [](Scenario& s) { s.entryGroup = 1 << 30; }, kTextEntryNotAutomatic, 0},
    {"entry of an exit kind", [](Scenario& s) { s.entryGroup = kExit; }, kTextEntryWrongKind, 0},
    {"entry multi-condition set", [](Scenario& s) { s.entryMultiGroup = kExit; }, kTextEntryMulti, 0},
    {"entry multi-condition of kind 9: silent", [](Scenario& s) { s.entryMultiGroup = kMulti; }, "", 0},
    {"take signal without group", [](Scenario& s) { s.takeProfitSignalExit = 1; s.takeProfitSignalGroup = -1; },
     kTextNoTakeSignal, 0},
    {"take signal group beyond the table",
     [](Scenario& s) { s.takeProfitSignalExit = 1; s.takeProfitSignalGroup = 200; }, kTextTakeNotAutomatic, 0},
    {"take signal of a sell exit on a buy",
     [](Scenario& s) { s.takeProfitSignalExit = 1; s.takeProfitSignalGroup = kCut; }, kTextTakeNotBuyExit, 0},
    {"take signal multi set",
     [](Scenario& s) {
         // The signal group itself is a proper buy exit, so the check gets past it and reaches the
         // multi-condition group, which is the part at fault.
         s.takeProfitSignalExit = 1;
         s.takeProfitSignalGroup = kExit;
         s.takeProfitSignalMultiGroup = kEntry;
     },
     kTextTakeMulti, 0},
    {"no exit at all",
     [](Scenario& s) { s.stopLoss = s.takeProfit = s.exitAtOpen = s.exitAtClose = 0; }, kTextNoExitRule, 0},
    {"a loss signal alone is an exit",
     [](Scenario& s) {
         // The two exits that a default scenario has are switched off, which leaves the loss
         // signal as the single way out. The scenario must still count as having an exit.
         s.stopLoss = s.takeProfit = 0;
         s.lossCutSignalExit = 1;
         s.lossCutSignalGroup = kCut;
     },
     nullptr, 1},
    {"loss signal without group", [](Scenario& s) { s.lossCutSignalExit = 1; }, kTextNoLossSignal, 0},
    {"loss signal of an exit kind", [](Scenario& s) { s.lossCutSignalExit = 1; s.lossCutSignalGroup = kExit; },
     kTextLossNotBuyCut, 0},
    {"loss signal multi set",
     [](Scenario& s) {
         s.lossCutSignalExit = 1;
         s.lossCutSignalGroup = kCut;
         // Group 0 is a real index and so counts as set; a field without a group holds -1. A test
         // for zero in place of a negative number would miss this case.
         s.lossCutSignalMultiGroup = 0;
     },
     kTextLossMulti, 0},
    {"only ExitAtClose with CloseDays 0",
     [](Scenario& s) {
         s.stopLoss = s.takeProfit = 0;
         s.exitAtClose = 1;
         // Zero days is a usable setting for the exit at the close, not a sign that the rule is
         // off; the exitAtClose flag decides that.
         s.closeDays = 0;
     },
     nullptr, 1},
    {"a buy exit on a buy", [](Scenario& s) { s.takeProfitSignalExit = 1; s.takeProfitSignalGroup = kExit; }, nullptr,
     1},
};

TEST_F(ScenarioTest, EachCheckInItsOrder)
{
    for (const CheckCase& c : kCheckCases) {
        // A fresh scenario for each row keeps one row's change from leaking into the next.
        Scenario s = Usable();
        c.change(s);
        // The flag starts at 1 so that a 0 after a refusal proves CheckScenario cleared it.
        s.valid = 1;
        const char* message = CheckScenario(&s, QueryGroupSignal, g_groupTable);
        if (!c.message) {
            // The message is streamed only when the expectation fails, and then it is not null.
            EXPECT_EQ(message, nullptr) << c.name << ": " << message;
            EXPECT_EQ(s.valid, 1) << c.name;
            EXPECT_EQ(s.side, c.side) << c.name;
        } else {
            ASSERT_NE(message, nullptr) << c.name;
            EXPECT_STREQ(message, c.message) << c.name;
            EXPECT_EQ(s.valid, 0) << c.name;
        }
    }
}

TEST_F(ScenarioTest, ASellTakesTheSellExitKinds)
{
    // The entry kind decides the side, and the side decides which exit kinds are allowed. kExit
    // still holds a buy exit at this point, so the first check refuses it.
    SetKind(kEntry, kSignalLongSell);
    Scenario s = Usable();
    s.takeProfitSignalExit = 1;
    s.takeProfitSignalGroup = kExit;
    EXPECT_STREQ(CheckScenario(&s, QueryGroupSignal, g_groupTable), kTextTakeNotSellExit);
    // Only the group changes here. The same scenario now passes, which shows that the check reads
    // the kind from the table on each call.
    SetKind(kExit, kSignalSellExit);
    EXPECT_EQ(CheckScenario(&s, QueryGroupSignal, g_groupTable), nullptr);
    EXPECT_EQ(s.side, 0);
    s.lossCutSignalExit = 1;
    s.lossCutSignalGroup = kCut;
    // kCut was left as a buy loss cut in SetUp, so it does not fit a sell.
    EXPECT_STREQ(CheckScenario(&s, QueryGroupSignal, g_groupTable), kTextLossNotSellCut);
}

TEST_F(ScenarioTest, MessagesAreShownOnlyWhenAskedAndNeverForKindNine)
{
    g_scenarioTable.scenarios[3] = Usable();
    g_scenarioTable.scenarios[3].entryGroup = kManual;
    // With the third argument false the caller gets the result but no message; the same scenario
    // with true then adds exactly one.
    EXPECT_EQ(ValidateScenario(&g_scenarioTable, 3, false, nullptr), 0);
    EXPECT_EQ(g_uiEventLog.messages, 0);
    EXPECT_EQ(ValidateScenario(&g_scenarioTable, 3, true, nullptr), 0);
    EXPECT_EQ(g_uiEventLog.messages, 1);
    EXPECT_STREQ(g_uiEventLog.lastMessage, kTextEntryNotAutomatic);
    g_scenarioTable.scenarios[3] = Usable();
    g_scenarioTable.scenarios[3].entryMultiGroup = kMulti;
    EXPECT_EQ(ValidateScenario(&g_scenarioTable, 3, true, nullptr), 0);
    // The log is not reset in this test, so a count still at 1 means the silent refusal added
    // nothing.
    EXPECT_EQ(g_uiEventLog.messages, 1);
    EXPECT_EQ(ValidateScenario(&g_scenarioTable, 16, true, nullptr), 0);
    // A negative slot must be turned away before it is used as an array index.
    EXPECT_EQ(ValidateScenario(&g_scenarioTable, -1, true, nullptr), 0);
}

TEST_F(ScenarioTest, SignalFileScenariosIndexTheFileEntriesOnly)
{
    auto file = std::make_unique<SignalSettings>();
    memset(file.get(), 0, sizeof *file);
    file->entryCount = 2;
    file->entries[0].signalKind = kSignalShortBuy;
    file->entries[1].signalKind = kSignalBuyExit;
    file->entries[5].signalKind = kSignalShortBuy;   // beyond the count: not an entry
    Scenario s = Usable();
    // With QuerySignalFileEntry the number 0 means the first entry of the file, not group 0 of the
    // live table. The query function and its context pointer have to match.
    s.entryGroup = 0;
    EXPECT_EQ(CheckScenario(&s, QuerySignalFileEntry, file.get()), nullptr);
    // 2 equals the entry count and is the first index outside it. 5 holds a fitting kind but still
    // lies past the count, so the count decides and not the content.
    for (int beyond : {2, 5, 12, 124, 100000}) {
        s.entryGroup = beyond;
        EXPECT_STREQ(CheckScenario(&s, QuerySignalFileEntry, file.get()), kTextEntryNotAutomatic) << beyond;
    }
}

// ------------------------------------------------------------ the file

std::vector<uint8_t> TableBytes(const ScenarioTable& table)
{
    // Comparing raw bytes also covers the header, the reserved bytes and whatever follows the end
    // of a name, which a comparison field by field could miss.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&table);
    return std::vector<uint8_t>(bytes, bytes + sizeof table);
}

// The start writes nothing (a folder the program then refuses stays as it
// was); the save at exit writes the defaults.
TEST_F(ScenarioTest, AMissingFileGivesDefaultsWrittenByTheSave)
{
    EXPECT_EQ(LoadScenarioFile(), kScenariosCreated);
    EXPECT_FALSE(Exists("scenario.dat"));
    // No edit mark is needed here: a missing file is reason enough to write.
    EXPECT_EQ(SaveScenarios(), 0);
    ScenarioTable defaults;
    BuildDefaultScenarioTable(&defaults);
    EXPECT_EQ(ReadBytes("scenario.dat"), TableBytes(defaults));
    EXPECT_FALSE(Exists("scenario.tmp"));
}

TEST_F(ScenarioTest, AFileOfTheRightSizeLoadsWhateverItsHeaderAndByteForByte)
{
    ScenarioTable table;
    BuildDefaultScenarioTable(&table);
    table.header = 77;
    // Filling all but the last byte gives the longest name that still ends in a terminator, 63
    // characters.
    memset(table.scenarios[2].name, 'A', sizeof table.scenarios[2].name - 1);
    table.scenarios[5].entryGroup = kEntry;
    table.scenarios[5].valid = 1;
    table.scenarios[6].robotFlags = 3;
    // Together with the flags value above, this is the upper end of what a load accepts: 3 sets
    // both known bits and 15 is the last priority column, while 4 and 16 are refused further down.
    table.scenarios[6].priorityItem = 15;
    table.scenarios[7].openDays = -4;   // any number the editor takes
    table.scenarios[7].takeProfitSignalMultiGroup = kGroupCount - 1;
    // Reserved bytes carry no check but must survive a load and a save unchanged.
    table.scenarios[7].reserved152[75] = 0xEE;
    WriteBytes("scenario.dat", &table, sizeof table);
    EXPECT_EQ(LoadScenarioFile(), kScenariosLoaded);
    EXPECT_EQ(g_scenarioTable.header, 77u);
    EXPECT_EQ(strlen(g_scenarioTable.scenarios[2].name), 63u);
    EXPECT_EQ(g_scenarioTable.scenarios[5].valid, 1);
    EXPECT_EQ(g_scenarioTable.scenarios[4].valid, 0);
    EXPECT_EQ(TableBytes(g_scenarioTable), TableBytes(table));
    MarkScenariosEdited();
    ASSERT_EQ(SaveScenarios(), 0);
    EXPECT_EQ(ReadBytes("scenario.dat"), TableBytes(table));
}

// One field of a scenario as no program writes it.
struct BadScenarioField {
    const char* what;
    void (*spoil)(Scenario*);
};

// Each row spoils one field and leaves the rest at defaults. Many values sit right beside an
// allowed one: group -2 next to -1 for no group, kGroupCount next to the last index.
const BadScenarioField kBadScenarioFields[] = {
    {"unterminated name", [](Scenario* s) { memset(s->name, 'A', sizeof s->name); }},
    {"valid 2", [](Scenario* s) { s->valid = 2; }},
    {"side -1", [](Scenario* s) { s->side = -1; }},
    {"entry group 124", [](Scenario* s) { s->entryGroup = kGroupCount; }},
    {"entry group -2", [](Scenario* s) { s->entryGroup = -2; }},
    {"multi group 500", [](Scenario* s) { s->entryMultiGroup = 500; }},
    {"take-profit group -7", [](Scenario* s) { s->takeProfitSignalGroup = -7; }},
    {"loss-cut group 1000", [](Scenario* s) { s->lossCutSignalGroup = 1000; }},
    {"take-profit signal flag 2", [](Scenario* s) { s->takeProfitSignalExit = 2; }},
    {"exit at open 5", [](Scenario* s) { s->exitAtOpen = 5; }},
    {"stop loss -1", [](Scenario* s) { s->stopLoss = -1; }},
    {"next open 9", [](Scenario* s) { s->takeProfitNextOpen = 9; }},
    {"unknown robot bit", [](Scenario* s) { s->robotFlags = 4; }},
    {"priority column 16", [](Scenario* s) { s->priorityItem = 16; }},
    {"priority column -1", [](Scenario* s) { s->priorityItem = -1; }},
};

std::vector<uint8_t> RandomTableBytes(uint32_t seed)
{
    // The same seed gives the same bytes on each run, because the sequence of mt19937 is fixed by
    // the standard.
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(sizeof(ScenarioTable));
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
    return bytes;
}

TEST_F(ScenarioTest, ADamagedFileIsSetAsideToldOnceAndTheDefaultsTakeItsPlace)
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (const BadScenarioField& field : kBadScenarioFields) {
        ScenarioTable table;
        BuildDefaultScenarioTable(&table);
        // A slot in the middle of the table shows that the check goes past the first scenario.
        field.spoil(&table.scenarios[9]);
        files.emplace_back(field.what, TableBytes(table));
    }
    // These bytes have the right size, so they have to be refused for their content.
    files.emplace_back("random bytes", RandomTableBytes(1));
    ScenarioTable defaults;
    BuildDefaultScenarioTable(&defaults);
    for (const auto& [what, bytes] : files) {
        SCOPED_TRACE(what);
        ScenarioTable target = defaults;
        EXPECT_FALSE(LoadScenarioImage(bytes.data(), static_cast<int64_t>(bytes.size()), &target));
        EXPECT_EQ(TableBytes(target), TableBytes(defaults)) << "the table is left as it was";
        EXPECT_EQ(CheckScenarioImage(bytes.data(), static_cast<int64_t>(bytes.size())), ScenarioImageCheck::Damaged);
        WriteBytes("scenario.dat", bytes);
        // Clearing the log lets the count of 1 below stand for this file alone.
        ResetUiEventLog();
        LoadScenarios();
        EXPECT_EQ(TableBytes(g_scenarioTable), TableBytes(defaults));
        const ScenarioDamage& damage = LastScenarioDamage();
        // The kept name is used to read the copy below, so the test stops if nothing was set
        // aside.
        ASSERT_EQ(damage.keepError, 0);
        EXPECT_EQ(ReadBytes(damage.keptName), bytes) << "the damaged file is set aside as it was";
        EXPECT_FALSE(Exists("scenario.dat"));
        EXPECT_EQ(g_uiEventLog.messages, 1);
        EXPECT_NE(std::string(g_uiEventLog.lastMessage).find(kTextScenarioFileDamaged), std::string::npos);
        EXPECT_NE(std::string(g_uiEventLog.lastMessage).find(damage.keptName), std::string::npos);
        EXPECT_EQ(SaveScenarios(), 0) << "the defaults are written at exit";
        EXPECT_EQ(ReadBytes("scenario.dat"), TableBytes(defaults));
        Remove(damage.keptName);
    }
}

TEST_F(ScenarioTest, ADamagedFileThatCannotBeMovedIsNeverWrittenOver)
{
    const std::vector<uint8_t> bad = RandomTableBytes(2);
    WriteBytes("scenario.dat", bad);
    FileFaultPlan plan;
    plan.operation = FileOperation::Rename;
    plan.error = 5;
    ArmFileFault(&plan);
    EXPECT_EQ(LoadScenarioFile(), kScenariosDamaged);
    // The fault is removed before the save, so the refusal to save comes from the remembered
    // failed move and not from the fault. Even an edit mark does not lift it.
    DisarmFileFault();
    EXPECT_EQ(LastScenarioDamage().keepError, 5);
    MarkScenariosEdited();
    EXPECT_EQ(SaveScenarios(), kNothingSaved);
    EXPECT_EQ(ReadBytes("scenario.dat"), bad);
}

TEST_F(ScenarioTest, AFileOfAnotherSizeGoesToBackupFirst)
{
    const std::vector<uint8_t> old(3000, 0x5A);
    WriteBytes("scenario.dat", old);
    const ScenarioLoadOutcome outcome = LoadScenarioFile();
    EXPECT_EQ(outcome, kScenariosWrongSize);
    EXPECT_NE(ScenarioLoadNotice(outcome), nullptr);
    EXPECT_EQ(ReadBytes("scenario.dat"), old);
    // A backup that cannot be made keeps the old file and writes nothing.
    FileFaultPlan plan;
    // The same kind of fault stops the move into the backup folder; the save then returns the
    // error code as its result.
    plan.operation = FileOperation::Rename;
    plan.error = 5;
    ArmFileFault(&plan);
    EXPECT_EQ(SaveScenarios(), 5);
    DisarmFileFault();
    EXPECT_EQ(ReadBytes("scenario.dat"), old);
    // The second save needs no new load: the need for a backup is remembered until one succeeds.
    EXPECT_EQ(SaveScenarios(), 0);
    EXPECT_EQ(ReadBytes("BACKUP/scenario.dat"), old);
    EXPECT_EQ(ReadBytes("scenario.dat").size(), sizeof(ScenarioTable));
}

TEST_F(ScenarioTest, AnUnreadableFileIsKeptUntilAnEdit)
{
    ScenarioTable table;
    BuildDefaultScenarioTable(&table);
    snprintf(table.scenarios[0].name, sizeof table.scenarios[0].name, "mine");
    WriteBytes("scenario.dat", &table, sizeof table);
    FileFaultPlan plan;
    plan.operation = FileOperation::Read;
    plan.error = 5;
    ArmFileFault(&plan);
    const ScenarioLoadOutcome outcome = LoadScenarioFile();
    DisarmFileFault();
    EXPECT_EQ(outcome, kScenariosUnreadable);
    EXPECT_STREQ(ScenarioLoadNotice(outcome), kTextScenarioFileUnreadable);
    // The name in memory must not come from a file that could not be read.
    EXPECT_STRNE(g_scenarioTable.scenarios[0].name, "mine");
    EXPECT_EQ(SaveScenarios(), kNothingSaved);
    EXPECT_EQ(ReadBytes("scenario.dat"), TableBytes(table));
    // An edit changes the rule: until now the save left the unreadable file alone, afterwards it
    // replaces it with the table in memory.
    MarkScenariosEdited();
    EXPECT_EQ(SaveScenarios(), 0);
    EXPECT_EQ(ReadBytes("scenario.dat"), TableBytes(g_scenarioTable));
}

TEST_F(ScenarioTest, AFailedSaveLeavesTheOldFileAndSaysSo)
{
    ScenarioTable table;
    BuildDefaultScenarioTable(&table);
    WriteBytes("scenario.dat", &table, sizeof table);
    ASSERT_EQ(LoadScenarioFile(), kScenariosLoaded);
    snprintf(g_scenarioTable.scenarios[0].name, kScenarioNameBytes, "changed");
    MarkScenariosEdited();
    // The two faults hit a save at different stages, writing the new content and putting it in the
    // old file's place. Both must leave the old bytes on disk.
    for (FileOperation operation : {FileOperation::Write, FileOperation::Replace}) {
        FileFaultPlan plan;
        plan.operation = operation;
        plan.error = 112;
        ArmFileFault(&plan);
        EXPECT_EQ(SaveScenarios(), 112);
        DisarmFileFault();
        EXPECT_EQ(ReadBytes("scenario.dat"), TableBytes(table));
    }
    // No new edit mark is set, so this save succeeds only if the failed ones left the edit
    // pending.
    EXPECT_EQ(SaveScenarios(), 0);
    EXPECT_EQ(ReadBytes("scenario.dat"), TableBytes(g_scenarioTable));
}

}  // namespace
