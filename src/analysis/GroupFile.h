// Loading and saving the group table: grp.dat (grptb.dat in time-back
// mode) in its current form and the five older sizes it had, the three
// rotating backups in BACKUP, and the factory defaults.
#pragma once

#include "analysis/Groups.h"
#include "stockdb/SaveOutcome.h"

#include <cstdint>

constexpr char kGroupFile[] = "grp.dat";
constexpr char kTimeBackGroupFile[] = "grptb.dat";
constexpr char kGroupBackupStem[] = "grp";   // BACKUP\grp01.dat .. grp03.dat

// Start-up, after the stock table: grp.dat, else the newest backup that
// loads (copied over grp.dat only then), else the defaults, which are
// written out. A grp.dat that is there but does not load is first moved
// aside under a dated name and the user told in one message what the
// groups came from and where the bad file lies; when it cannot be moved,
// grp.dat is never written in this run. False when the tables cannot be
// allocated: the program then cannot run.
bool InitGroups();
// Loads a group file of any known size into the live table, converting an
// older form to the current one and rewriting the file when it converted
// anything. 0 loaded; -1 when the file cannot be read, its size is of no
// known form or a field of a record it holds is not one the program writes
// (a name without its end, a count beyond its room, an unknown code, sort
// key, signal kind or comparison, a flag other than 0 or 1, a member that
// is no stock code): the live table is then left as it was. Condition
// slots and members beyond the counts are not read.
int LoadGroupFile(const char* path);
// Whether LoadGroupFile would load the file; reads only.
bool GroupFilePassesChecks(const char* path);
// The same on bytes already read; *converted tells whether the file must
// be rewritten in the current form.
int LoadGroupImage(const void* bytes, int64_t size, bool* converted);
// Leaving time-back mode (which the caller has switched off), after the
// stock table came back: grp.dat, else the first backup that loads, replaces
// the groups of the chosen day, and every stock's group bits are set from
// the member lists. False when none loads: the groups in memory then stay,
// but SaveGroups no longer writes grp.dat in this run.
bool ReloadMainGroups();
// Writes grp.dat and, once it is written, rotates the backups; or only
// grptb.dat in time-back mode unless forceMain. 0, or the Win32 error of
// the main file's write (else of the backups'), or kNothingSaved without a
// table or while grp.dat is left alone.
int32_t SaveGroups(bool forceMain);
// The same with the file's result and the backups' apart (the exit tells
// a saved grp.dat whose backups did not turn otherwise than a failed one).
TableSaveOutcome SaveGroupsAndBackups(bool forceMain);

// Old numeric member codes and stock-code constants become packed codes.
void ConvertGroupCodesToPacked();
// The sort key and the operand codes of the group's conditions (as many as
// its condition count, at most 20) from oldStride to the current stride; a
// code that no longer fits 16 bits becomes one no operand has.
void ConvertGroupOperands(StockGroup* group, uint32_t oldStride);
