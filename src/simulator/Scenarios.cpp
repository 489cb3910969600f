/*
 * Holds the table of the user's scenarios, fills it with defaults, checks each scenario against
 * its signals and moves the table to and from its file. CheckScenario asks about signals through a
 * query function, so the same rules serve the group table and a signal file. Loading checks a
 * local image before the live table is touched and falls back to defaults otherwise. How the load
 * ended is kept in session flags, and SaveScenarios goes by them when it decides whether to write,
 * to back up first or to leave the file alone.
 */
#include "simulator/Scenarios.h"

#include "analysis/ExtractConditions.h"
#include "analysis/Groups.h"
#include "analysis/SignalFile.h"
#include "platform/Platform.h"
#include "simulator/ScenariosTexts.h"
#include "simulator/SimSheet.h"
#include "stockdb/DamagedTableFile.h"
#include "stockdb/RecordChecks.h"
#include "stockdb/SaveOutcome.h"
#include "stockdb/WholeFile.h"

#include <cstdio>
#include <cstring>

// Filled during static initialisation, so the slots hold proper defaults even before the file has
// been read.
ScenarioTable g_scenarioTable = [] {
    ScenarioTable table;
    BuildDefaultScenarioTable(&table);
    return table;
}();

namespace {

// Set when the table in memory stands in for a file that could not be read:
// writing it would destroy the user's scenarios for a session's defaults.
bool s_keepUnreadableFile = false;
// Set when scenario.dat has another size (an older layout, perhaps): the
// save moves it to BACKUP before it writes the table.
bool s_backupBeforeSave = false;
// Set when a damaged scenario.dat could not be moved aside: it is never
// written over in this run, edits or not.
bool s_damagedFileLeftAlone = false;
// Cleared by each load and filled only when a damaged file is moved aside, or when that move
// fails.
ScenarioDamage s_damage = {};

constexpr uint32_t kRobotFlagBits = 0x3;   // written for the robot link, descending priority
constexpr int kNoGroup = -1;

bool IsBuyKind(int kind) { return kind == kSignalShortBuy || kind == kSignalLongBuy; }
bool IsSellKind(int kind) { return kind == kSignalShortSell || kind == kSignalLongSell; }

// The texts of one signal exit's checks.
struct ExitTexts {
    // The fields follow the order of the tests in CheckSignalExit; the two tables below are filled
    // by position and depend on it.
    const char* missing;
    const char* notAutomatic;
    const char* notBuyKind;
    const char* notSellKind;
    const char* multi;
};
constexpr ExitTexts kTakeTexts = {kTextNoTakeSignal, kTextTakeNotAutomatic, kTextTakeNotBuyExit, kTextTakeNotSellExit,
                                  kTextTakeMulti};
constexpr ExitTexts kLossTexts = {kTextNoLossSignal, kTextLossNotAutomatic, kTextLossNotBuyCut, kTextLossNotSellCut,
                                  kTextLossMulti};

// A group that does not exist counts as one without automatic extraction:
// its number must never index anything.
SignalSourceInfo SourceOf(int g, SignalSourceQuery query, const void* source)
{
    // The preset answer, not automatic and without a signal, is also what a negative number or a
    // failed query gives, so callers need no test of their own for a missing group.
    SignalSourceInfo info = {false, kSignalNone};
    if (g < 0 || !query(g, source, &info)) return {false, kSignalNone};
    return info;
}

// A set multi-condition group refuses the scenario; one of kind 9 says nothing.
const char* MultiRefusal(int multiGroup, const char* text, SignalSourceQuery query, const void* source)
{
    // Null lets the scenario pass, and any other result refuses it. Only -1 means that no group is
    // set; another negative number is treated as a group that does not exist and is refused.
    if (multiGroup == -1) return nullptr;
    return SourceOf(multiGroup, query, source).signalKind == kSignalMultiCondition ? "" : text;
}

// Returns null when the exit is usable, else the text of the first test that fails. The kind has
// to match the side of the entry: with a buy entry, a group of the sell exit kind is refused with
// notBuyKind.
const char* CheckSignalExit(int group, int multiGroup, bool buy, int buyKind, int sellKind, const ExitTexts& texts,
                            SignalSourceQuery query, const void* source)
{
    if (group < 0) return texts.missing;
    const SignalSourceInfo info = SourceOf(group, query, source);
    if (!info.automatic) return texts.notAutomatic;
    if (buy && info.signalKind != buyKind) return texts.notBuyKind;
    if (!buy && info.signalKind != sellKind) return texts.notSellKind;
    return MultiRefusal(multiGroup, texts.multi, query, source);
}

// Looks at the switches only; a day count or percentage whose switch is off does not make an exit.
bool HasRuleExit(const Scenario& s) { return s.exitAtOpen || s.exitAtClose || s.stopLoss || s.takeProfit; }

// A group field: none, or a group of the table.
bool IsStoredGroup(int32_t g) { return g == kNoGroup || IsWithin(g, 0, kGroupCount - 1); }

// One scenario that fails rejects the whole table, so good and bad records are not mixed.
bool AreScenariosValid(const ScenarioTable& table)
{
    for (const Scenario& scenario : table.scenarios)
        if (!IsValidScenario(scenario)) return false;
    return true;
}

// The start writes nothing: a data folder the program then refuses must be
// left as it was. The defaults reach the file with the save at exit.
ScenarioLoadOutcome UseDefaults(ScenarioLoadOutcome outcome)
{
    // Both flags are set from the outcome each time. A missing file sets neither, so the next save
    // simply creates it; a wrong size asks for a backup first, and an unreadable file blocks the
    // save.
    BuildDefaultScenarioTable(&g_scenarioTable);
    s_keepUnreadableFile = outcome == kScenariosUnreadable;
    s_backupBeforeSave = outcome == kScenariosWrongSize;
    return outcome;
}

// A damaged file goes aside under a dated name, so that no save writes
// over the user's only copy; the defaults stand in.
ScenarioLoadOutcome SetDamagedFileAside()
{
    // An error here means the damaged file still has its own name, so saving is blocked for this
    // run. After a successful move the name is free and the defaults may be written.
    s_damage.keepError = MoveDamagedFileAside(kScenarioFile, s_damage.keptName, sizeof s_damage.keptName);
    s_damagedFileLeftAlone = s_damage.keepError != 0;
    return UseDefaults(kScenariosDamaged);
}

// 0, or the error that keeps the old file where it is (nothing is then written).
int32_t MoveToBackup()
{
    // Only the result of the rename counts: the folder may exist already, and there may be no
    // earlier backup to delete. A single backup is kept, the latest one.
    PlatformCreateFolder("BACKUP");
    PlatformDeleteFile(kScenarioBackupFile);
    return PlatformRenameFile(kScenarioFile, kScenarioBackupFile);
}

}  // namespace

void BuildDefaultScenario(Scenario* scenario, int slot)
{
    // Clearing the whole record first leaves the switches not named below off, and no stray bytes
    // reach the file.
    memset(scenario, 0, sizeof *scenario);
    snprintf(scenario->name, sizeof scenario->name, kTextScenarioNameFormat, slot + 1);
    // No group has to be written as -1, because 0 is a valid group number.
    scenario->entryGroup = scenario->entryMultiGroup = -1;
    scenario->side = 1;
    scenario->takeProfitSignalGroup = scenario->takeProfitSignalMultiGroup = -1;
    scenario->lossCutSignalGroup = scenario->lossCutSignalMultiGroup = -1;
    // The day counts are only prepared: exitAtOpen and exitAtClose stay 0. The stop loss and the
    // profit target are on, so a default scenario has an exit rule, but it is refused until an
    // entry group is chosen.
    scenario->openDays = 3;
    scenario->closeDays = 3;
    scenario->stopLoss = 1;
    scenario->stopLossPercent = 5;
    scenario->takeProfit = 1;
    scenario->takeProfitPercent = 10;
}

void BuildDefaultScenarioTable(ScenarioTable* table)
{
    memset(table, 0, sizeof *table);
    table->header = kScenarioTableHeader;
    for (int s = 0; s < kScenarioSlots; ++s) BuildDefaultScenario(&table->scenarios[s], s);
}

// The source arrives untyped and must be a GroupTable or null. A null table or a number outside it
// gives false and leaves out unchanged.
bool QueryGroupSignal(int g, const void* groupTable, SignalSourceInfo* out)
{
    const GroupTable* table = static_cast<const GroupTable*>(groupTable);
    if (!table || !IsGroupIndex(g)) return false;
    *out = {table->groups[g].automatic == 1, static_cast<int>(table->groups[g].signalKind)};
    return true;
}

bool QuerySignalFileEntry(int e, const void* signalSettings, SignalSourceInfo* out)
{
    SignalEntry entry;
    if (!ReadSignalEntry(static_cast<const SignalSettings*>(signalSettings), e, &entry)) return false;
    // Every entry of a signal file is a signal: there is no manual one.
    *out = {true, static_cast<int>(entry.signalKind)};
    return true;
}

// Returns null when the scenario is usable, else the reason against it. valid is cleared at once,
// so every early return leaves the scenario unusable; side is written only on success and
// otherwise keeps its old value.
const char* CheckScenario(Scenario* s, SignalSourceQuery query, const void* source)
{
    s->valid = 0;
    if (s->entryGroup < 0) return kTextNoEntrySignal;
    const SignalSourceInfo entry = SourceOf(s->entryGroup, query, source);
    if (!entry.automatic) return kTextEntryNotAutomatic;
    // The entry alone decides the side, and both signal exits are then measured against it. A
    // group of an exit or loss-cut kind is neither buy nor sell and cannot open a position.
    const bool buy = IsBuyKind(entry.signalKind);
    if (!buy && !IsSellKind(entry.signalKind)) return kTextEntryWrongKind;
    if (const char* refusal = MultiRefusal(s->entryMultiGroup, kTextEntryMulti, query, source)) return refusal;
    if (s->takeProfitSignalExit) {
        const char* refusal = CheckSignalExit(s->takeProfitSignalGroup, s->takeProfitSignalMultiGroup, buy,
                                              kSignalBuyExit, kSignalSellExit, kTakeTexts, query, source);
        if (refusal) return refusal;
    }
    // At least one way out is required, and a signal exit of either kind is enough. With only the
    // loss-cut exit on, this test passes and the loss-cut group is checked next.
    if (!s->takeProfitSignalExit && !s->lossCutSignalExit && !HasRuleExit(*s)) return kTextNoExitRule;
    if (s->lossCutSignalExit) {
        const char* refusal = CheckSignalExit(s->lossCutSignalGroup, s->lossCutSignalMultiGroup, buy,
                                              kSignalBuyLossCut, kSignalSellLossCut, kLossTexts, query, source);
        if (refusal) return refusal;
    }
    s->side = buy ? 1 : 0;
    s->valid = 1;
    return nullptr;
}

// Returns 1 for a usable scenario and 0 otherwise. The groups come from the live table whichever
// scenario table is given, and the scenario's valid and side fields are updated on the way.
int ValidateScenario(ScenarioTable* table, int index, bool showMessages, WindowRef owner)
{
    if (!table || index < 0 || index >= kScenarioSlots) return 0;
    const char* refusal = CheckScenario(&table->scenarios[index], QueryGroupSignal, g_groupTable);
    if (!refusal) return 1;
    if (showMessages && refusal[0]) ShowMessageText(owner, refusal, kProgramTitle, kMsgOk);
    return 0;
}

// Needed after changes to the groups as well as to the scenarios, because valid and side depend on
// both. No message is shown.
void RevalidateScenarios()
{
    for (int s = 0; s < kScenarioSlots; ++s) ValidateScenario(&g_scenarioTable, s, false, nullptr);
}

// Tests only whether the stored values lie in their ranges, not whether the groups suit the
// scenario. A scenario with no entry group passes here and is still refused by CheckScenario.
bool IsValidScenario(const Scenario& s)
{
    return IsTerminatedText(s.name, sizeof s.name) && IsStoredFlag(s.valid) && IsStoredFlag(s.side) &&
           IsStoredGroup(s.entryGroup) && IsStoredGroup(s.entryMultiGroup) && IsStoredFlag(s.takeProfitSignalExit) &&
           IsStoredGroup(s.takeProfitSignalGroup) && IsStoredGroup(s.takeProfitSignalMultiGroup) &&
           IsStoredFlag(s.lossCutSignalExit) && IsStoredGroup(s.lossCutSignalGroup) &&
           IsStoredGroup(s.lossCutSignalMultiGroup) && IsStoredFlag(s.exitAtOpen) && IsStoredFlag(s.exitAtClose) &&
           IsStoredFlag(s.stopLoss) && IsStoredFlag(s.stopLossNextOpen) && IsStoredFlag(s.takeProfit) &&
           IsStoredFlag(s.takeProfitNextOpen) && HasOnlyKnownBits(s.robotFlags, kRobotFlagBits) &&
           IsWithin(s.priorityItem, 0, kValueColumns - 1);
}

ScenarioImageCheck CheckScenarioImage(const void* bytes, int64_t size)
{
    if (!bytes || size != static_cast<int64_t>(sizeof(ScenarioTable))) return ScenarioImageCheck::WrongSize;
    // Copied into a real table first, since the bytes given need not be aligned for one.
    ScenarioTable image;
    memcpy(&image, bytes, sizeof image);
    return AreScenariosValid(image) ? ScenarioImageCheck::Valid : ScenarioImageCheck::Damaged;
}

bool LoadScenarioImage(const void* bytes, int64_t size, ScenarioTable* table)
{
    // The whole image is checked before the first byte is written, so a refusal leaves the table
    // as it was. memmove also allows bytes that overlap the table.
    if (CheckScenarioImage(bytes, size) != ScenarioImageCheck::Valid) return false;
    memmove(table, bytes, sizeof *table);
    return true;
}

ScenarioLoadOutcome LoadScenarioFile()
{
    // Everything the previous load left behind is reset, so that an old failure cannot block or
    // redirect a later save.
    s_keepUnreadableFile = false;
    s_backupBeforeSave = false;
    s_damagedFileLeftAlone = false;
    s_damage = {};
    int64_t size = 0;
    const int32_t sizeError = QueryFileSize(kScenarioFile, &size);
    ScenarioLoadOutcome outcome = kScenariosLoaded;
    if (IsMissingFileError(sizeError)) {
        outcome = UseDefaults(kScenariosCreated);
    } else if (sizeError != 0) {
        // Any other error leaves open what the file contains, so the defaults must not replace it
        // unasked.
        outcome = UseDefaults(kScenariosUnreadable);
    } else if (size != static_cast<int64_t>(sizeof(ScenarioTable))) {
        outcome = UseDefaults(kScenariosWrongSize);
    } else {
        // Read into a local image, so that a read that breaks off cannot leave the live table half
        // filled.
        ScenarioTable image;
        if (ReadFileInto(kScenarioFile, &image, sizeof image) != 0)
            outcome = UseDefaults(kScenariosUnreadable);
        else if (LoadScenarioImage(&image, sizeof image, &g_scenarioTable))
            outcome = kScenariosLoaded;
        else
            outcome = SetDamagedFileAside();
    }
    // The stored valid and side values are worked out anew from the live group table, for defaults
    // too. The groups must therefore be loaded before the scenarios, or the scenarios would all be
    // refused.
    RevalidateScenarios();
    return outcome;
}

// Null means there is nothing to tell: the file was loaded, or there was none yet.
const char* ScenarioLoadNotice(ScenarioLoadOutcome outcome)
{
    if (outcome == kScenariosUnreadable) return kTextScenarioFileUnreadable;
    if (outcome == kScenariosWrongSize) return kTextScenarioFileWrongSize;
    if (outcome == kScenariosDamaged) return kTextScenarioFileDamaged;
    return nullptr;
}

const ScenarioDamage& LastScenarioDamage() { return s_damage; }

void LoadScenarios()
{
    // The data folder has to be current before the file is looked up.
    MakeDataRootCurrent();
    const ScenarioLoadOutcome outcome = LoadScenarioFile();
    const char* notice = ScenarioLoadNotice(outcome);
    if (outcome == kScenariosDamaged) TellDamagedFileFallBack(notice, kScenarioFile, s_damage.keepError, s_damage.keptName);
    else if (notice) ShowMessageText(nullptr, notice, kProgramTitle, kMsgOk | kMsgIconExclamation);
    // Published only after the load, so readers that go through this pointer find the finished
    // table.
    g_ownScenarioTable = &g_scenarioTable;
}

void MarkScenariosEdited() { s_keepUnreadableFile = false; }

int32_t SaveScenarios()
{
    // kNothingSaved tells the caller that the file was left alone on purpose.
    if (s_keepUnreadableFile || s_damagedFileLeftAlone) return kNothingSaved;
    MakeDataRootCurrent();
    if (s_backupBeforeSave) {
        // If the move fails, nothing is written and the flag stays set, so the next save tries
        // again. After a success it is cleared; otherwise a second save would move the new file
        // over the backup of the old one.
        const int32_t moved = MoveToBackup();
        if (moved != 0) return moved;
        s_backupBeforeSave = false;
    }
    // The table goes to a temporary file first, and only a complete one replaces scenario.dat. A
    // failed write therefore costs the temporary file, not the scenarios saved before.
    const int32_t written = WriteWholeFile(kScenarioTempFile, &g_scenarioTable, sizeof g_scenarioTable);
    if (written != 0) {
        PlatformDeleteFile(kScenarioTempFile);
        return written;
    }
    return PlatformReplaceFile(kScenarioTempFile, kScenarioFile);
}
