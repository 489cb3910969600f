// The trend-line table of the program (tline.dat): loading with its fall-
// backs, saving with the three rotating backups, the undo copy, and the
// table-level operations (select, delete the selected lines, delete the
// oldest lines). Also the whole-range display switch of the trend lines.
#pragma once

#include "analysis/TrendLineTable.h"
#include "stockdb/SaveOutcome.h"

#include <cstddef>
#include <cstdint>

constexpr char kTrendLineFile[] = "tline.dat";
constexpr char kDefaultTrendLineFile[] = "DEFAULTDATA\\tline.dat";
constexpr char kTrendLineBackupStem[] = "tline";   // BACKUP\tline01.dat .. tline03.dat
constexpr int64_t kTrendLineFileBytes = sizeof(TrendLineTable);
constexpr int kOldTrendLineRecordBytes = 76;
constexpr int64_t kOldTrendLineFileBytes = 8 + static_cast<int64_t>(kOldTrendLineRecordBytes) * kMaxTrendLines;
static_assert(kOldTrendLineFileBytes == 760008);

// The live table and the copy taken before the last deletion; null until
// LoadTrendLines allocated them.
extern TrendLineTable* g_trendLines;
extern TrendLineTable* g_trendLineUndo;
// The line the chart window picked last; every single-line command works on it.
extern int32_t g_selectedTrendLine;

// What the drawing needs of the chart window's mouse handling, set by it:
// drag modes 1 and 2 draw a new line held in the record past the count,
// modes 3..6 move or resize dragLine; armed rungs blink with blinkPhase.
struct TrendLineDragState {
    int32_t dragMode;
    int32_t dragLine;
    int32_t blinkPhase;
};
extern TrendLineDragState g_trendLineDrag;

bool AllocTrendLineTables();
void FreeTrendLineTables();

// Where the last LoadTrendLines took the table from.
enum class TrendLineSource : int32_t { Empty, MainFile, Backup, DefaultFile };
struct TrendLineLoadReport {
    TrendLineSource source;
    int32_t backupNumber;        // 1..3 when source is Backup
    bool badFileFound;           // tline.dat was there but did not load
    bool badFileKept;            // it was moved aside under keptName
    char keptName[64];
    bool saveRefused;            // the bad file could not be moved aside: saves leave tline.dat alone
};
const TrendLineLoadReport& LastTrendLineLoad();

// Start-up: allocates both tables and fills the live one from tline.dat. A
// missing or empty file gives an empty table. A file that does not load
// (unknown size, failed read, a count or a record that fails the checks of
// LoadTrendLineImage) is moved aside, and
// the newest backup that loads, else the default file, else nothing takes
// its place; the user is told which. False when the tables cannot be
// allocated: the program then cannot run.
bool LoadTrendLines();
// Writes tline.dat and, only after that succeeded, rotates the backups: a
// backup that fails the loader's checks is written over rather than moved
// on, and a table that fails them never reaches the backups. 0,
// the main file's Win32 error (else the first backup error), or
// kNothingSaved without a table; a failure is also shown to the user.
int32_t SaveTrendLines();
// The same without telling the user (the exit names every failed save in
// one message of its own), with the file's result and the backups' apart.
TableSaveOutcome SaveTrendLinesQuietly();

// An image of either file form into the table, with old numeric codes
// converted and width 0 read as 2. -1 and the table untouched when the size
// is of no known form, a count lies outside 0..10000 or a live record fails
// IsValidTrendLineRecord.
int LoadTrendLineImage(const void* bytes, int64_t size, TrendLineTable* table);
// A live record as the program writes it: a code of four code characters,
// dates of the calendar (or none), positive prices on the price panes, and
// every kind, flag, rung, share count and order field within its values
// (the watched sub-lines are any bits: a new line takes the pane's options).
bool IsValidTrendLineRecord(const TrendLineRecord& line);
// Both counts within 0..10000 and every live record valid.
bool IsValidTrendLineTable(const TrendLineTable& table);
// The remembered order options (bytes 100..107 of a record) into a new line
// or rung; a value outside its field's values takes 0, so that no line is
// ever saved with a kind the loader refuses.
constexpr size_t kLineOrderOptionBytes = 8;
static_assert(offsetof(TrendLineRecord, volumeUnit) - offsetof(TrendLineRecord, tradeKind) == kLineOrderOptionBytes);
void TakeLineOrderOptions(TrendLineRecord* line, const uint8_t options[kLineOrderOptionBytes]);
// Widens a table of 76-byte records: notify, the ladder roles and every
// newer field start at zero.
void ConvertOldTrendLineTable(const void* oldImage, TrendLineTable* table);
// penWidth 2 on every record whose width is 0; returns the table.
TrendLineTable* FillDefaultTrendLineWidths(TrendLineTable* table);
// Brings every live record's fields into their ranges and recounts the
// selection from the flags.
void CleanTrendLineTable(TrendLineTable* table);
void CleanTrendLineRecord(TrendLineRecord* line);
int32_t CountSelectedTrendLines(const TrendLineTable& table);

// Unless keepOthers, clears the selection; then selects line index. An
// index outside -1..count-1 changes nothing.
void SelectTrendLine(int32_t index, bool keepOthers);
// Removes the selected lines after taking the undo copy, renumbering the
// rungs of the same stock above a removed rung; saves. 1 when at least one
// line was removed, else 0.
int DeleteSelectedTrendLines(bool notifyGroups);
// Removes the n lines whose later end date is oldest (ties: the higher index first).
void DeleteOldestTrendLines(int32_t n);

// The removal on any table, in one pass: the rungs renumbered and the
// survivors moved down exactly as removing the selected lines one at a
// time, from the lowest index up, would leave them (the records past the
// new count included). newIndexOut (kMaxTrendLines entries, may be null)
// gets each old index's new index, -1 for a removed line; removedCodesOut
// (may be null) the stocks of the removed lines in removal order. Returns
// the number removed.
int32_t RemoveSelectedTrendLines(TrendLineTable* table, int32_t* newIndexOut, PackedStockCode* removedCodesOut);

// Lines drawn over the whole range of the chart rather than between their
// ends; switched on at every start, not stored.
void SetTrendLineFullRange(bool on);
bool IsTrendLineFullRange();
