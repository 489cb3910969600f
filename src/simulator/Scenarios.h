// The user's own scenario table (scenario.dat): its defaults, the checks
// that make a scenario usable, and the file, read at start-up and written
// at exit once the table was changed.
#pragma once

#include "analysis/ScenarioRecord.h"
#include "platform/Ui.h"

#include <cstdint>

constexpr char kScenarioFile[] = "scenario.dat";
constexpr char kScenarioTempFile[] = "scenario.tmp";
constexpr char kScenarioBackupFile[] = "BACKUP\\scenario.dat";

// The signal kinds a scenario reads from its groups (or signal entries).
enum SignalKind : int {
    kSignalNone = 0,
    kSignalShortBuy = 1,
    kSignalLongBuy = 2,
    kSignalShortSell = 3,
    kSignalLongSell = 4,
    kSignalBuyExit = 5,
    kSignalSellExit = 6,
    kSignalBuyLossCut = 7,
    kSignalSellLossCut = 8,
    kSignalMultiCondition = 9,
};

// The live table; every record is a default until LoadScenarios.
extern ScenarioTable g_scenarioTable;

// Record slot (0..15) as a new table holds it, and a whole default table.
void BuildDefaultScenario(Scenario* scenario, int slot);
void BuildDefaultScenarioTable(ScenarioTable* table);

// What a scenario's group fields may point at: the automatic flag and the
// signal kind of group (or entry) g; false when g does not exist there.
struct SignalSourceInfo {
    bool automatic;
    int signalKind;
};
using SignalSourceQuery = bool (*)(int g, const void* source, SignalSourceInfo* out);
// The live group table (groups 0..123) and a signal file's entries (0..count - 1).
bool QueryGroupSignal(int g, const void* groupTable, SignalSourceInfo* out);
bool QuerySignalFileEntry(int e, const void* signalSettings, SignalSourceInfo* out);

// The checks in their order: null when the scenario is usable (then valid
// := 1 and side set), else the first failing check's message (valid := 0).
// A multi-condition group of kind 9 is refused without a message (the text
// is then the empty string).
const char* CheckScenario(Scenario* scenario, SignalSourceQuery query, const void* source);
// The same against the live group table; with messages the refusal is
// shown in a box owned by owner. 1 usable, 0 not.
int ValidateScenario(ScenarioTable* table, int index, bool showMessages, WindowRef owner);
// Every scenario of the live table, silently.
void RevalidateScenarios();

// What reading scenario.dat found. Reading never writes: the defaults
// reach the file with the save at exit.
enum ScenarioLoadOutcome : int {
    kScenariosLoaded = 0,       // the file's image is the table
    kScenariosCreated = 1,      // no file: defaults
    kScenariosUnreadable = 2,   // a file that could not be read: defaults for this session, the file kept
    kScenariosWrongSize = 3,    // defaults; the save moves the file to BACKUP first
    kScenariosDamaged = 4,      // a record failed its checks: the file moved aside, defaults
};
// A record as the program writes it: a name that ends within its field,
// flags of 0 or 1, group fields of -1 or a group index 0..123, only the
// two known robot-link bits and a priority column 0..15. The day counts and
// percentages are any numbers the editor takes.
bool IsValidScenario(const Scenario& scenario);
enum class ScenarioImageCheck { Valid, WrongSize, Damaged };
ScenarioImageCheck CheckScenarioImage(const void* bytes, int64_t size);
// The image of a file of size bytes into *table; false (table untouched)
// unless it is exactly a table's size and every record is valid.
bool LoadScenarioImage(const void* bytes, int64_t size, ScenarioTable* table);
// Where LoadScenarioFile put a damaged scenario.dat (keepError 0), or why
// it could not move it (the file is then never written in this run).
struct ScenarioDamage {
    int32_t keepError;
    char keptName[64];
};
const ScenarioDamage& LastScenarioDamage();
// Reads the file into the live table (defaults otherwise, as the outcome
// says) and revalidates; relative to the current folder.
ScenarioLoadOutcome LoadScenarioFile();
// Start-up: LoadScenarioFile in the data folder, telling the user once when
// the file could not be used (for a damaged one, also where it was kept).
void LoadScenarios();
// The message LoadScenarios shows for an outcome; null for none.
const char* ScenarioLoadNotice(ScenarioLoadOutcome outcome);
// Called by every change of the live table: only then may a table that
// replaced an unreadable file be written over it.
void MarkScenariosEdited();
// Writes the table through a temporary file replaced over scenario.dat
// (a file of another size is moved to BACKUP first); 0, the error of the
// move or the write, or kNothingSaved while a file that could not be read
// must be kept (no edit since) or a damaged one could not be moved aside.
int32_t SaveScenarios();
