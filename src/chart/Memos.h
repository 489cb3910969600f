// The memo table: every memo of every stock in one growable block that is
// also the image of memo.dat, its older 348-byte form, loading with the
// backups and the shipped defaults, saving with the backup rotation, and the
// operations on the table that do not need a chart (create, select, delete,
// undo, font presets, the text limit).
#pragma once

#include "stockdb/Codes.h"
#include "stockdb/SaveOutcome.h"

#include <cstddef>
#include <cstdint>

constexpr int32_t kMemoRecordBytes = 640;
constexpr int32_t kOldMemoRecordBytes = 348;
constexpr int32_t kMemoHeaderBytes = 32;
constexpr int32_t kOldMemoHeaderBytes = 8;
constexpr int32_t kMemoTextBytes = 512;          // 511 bytes of text and the zero
constexpr int32_t kMemoTextLimit = kMemoTextBytes - 1;
constexpr int32_t kOldMemoTextBytes = 256;
constexpr int kMemoPresets = 3;
constexpr int32_t kMaxMemoPeriod = 2;            // 0 daily, 1 weekly, 2 monthly
constexpr int32_t kMemoMinSize = 1, kMemoMaxSize = 32;        // font heights of the presets
constexpr int32_t kMemoMinSpacing = 0, kMemoMaxSpacing = 32;  // line spacings of the presets
// The largest count whose file size still fits a 32-bit signed size, as the
// whole-file helpers read it; anything above is no memo file.
constexpr int32_t kMaxMemoCount = (INT32_MAX - kMemoHeaderBytes - kMemoRecordBytes) / kMemoRecordBytes;

constexpr char kMemoFile[] = "memo.dat";
constexpr char kMemoBackupStem[] = "memo";     // BACKUP\memo01.dat .. memo03.dat
constexpr char kMemoDefaultFile[] = "DEFAULTDATA\\memo.dat";

struct MemoBox {
    int32_t left, top, right, bottom;
};

struct MemoRecord {
    PackedStockCode code;
    int16_t paneKind;            // PaneKind; candles and Ichimoku share their memos
    uint8_t padding6[2];
    int32_t period;              // 0 daily, 1 weekly, 2 monthly
    PackedDate anchorDate;       // the date the memo points at
    int32_t anchorValue;         // the value it points at, in the pane's unit
    int32_t boxOffsetX;          // pixels from the anchor to the box's left edge
    int32_t boxOffsetY;          // pixels from the anchor to the box's top edge
    int32_t selected;
    MemoBox box;                 // as last drawn, chart-window pixels
    char text[kMemoTextBytes];   // code page 932, lines separated by CR LF
    int32_t colour;              // 0..15 into the named colours
    int32_t arrowHidden;
    int32_t customSize;          // 1: drawn with its own preset size and spacing
    int32_t preset;              // 0..2
    int32_t size[kMemoPresets];
    int32_t spacing[kMemoPresets];
    int32_t fromDefault;
    uint8_t reserved[36];
};
static_assert(sizeof(MemoRecord) == kMemoRecordBytes);
static_assert(offsetof(MemoRecord, paneKind) == 4 && offsetof(MemoRecord, period) == 8);
static_assert(offsetof(MemoRecord, anchorDate) == 12 && offsetof(MemoRecord, anchorValue) == 16);
static_assert(offsetof(MemoRecord, boxOffsetX) == 20 && offsetof(MemoRecord, boxOffsetY) == 24);
static_assert(offsetof(MemoRecord, selected) == 28 && offsetof(MemoRecord, box) == 32);
static_assert(offsetof(MemoRecord, text) == 48 && offsetof(MemoRecord, colour) == 560);
static_assert(offsetof(MemoRecord, arrowHidden) == 564 && offsetof(MemoRecord, customSize) == 568);
static_assert(offsetof(MemoRecord, preset) == 572 && offsetof(MemoRecord, size) == 576);
static_assert(offsetof(MemoRecord, spacing) == 588 && offsetof(MemoRecord, fromDefault) == 600);
static_assert(offsetof(MemoRecord, reserved) == 604);

// The block's header; count records follow it, and the block always has
// room for one more.
struct MemoTable {
    int32_t count;
    int32_t recordSize;          // 640 (348 in the old form)
    int32_t presetSize[kMemoPresets];
    int32_t presetSpacing[kMemoPresets];
};
static_assert(sizeof(MemoTable) == kMemoHeaderBytes);
static_assert(offsetof(MemoTable, presetSize) == 8 && offsetof(MemoTable, presetSpacing) == 20);

inline MemoRecord* MemoRecords(MemoTable* table)
{
    return reinterpret_cast<MemoRecord*>(reinterpret_cast<uint8_t*>(table) + kMemoHeaderBytes);
}
inline const MemoRecord* MemoRecords(const MemoTable* table)
{
    return reinterpret_cast<const MemoRecord*>(reinterpret_cast<const uint8_t*>(table) + kMemoHeaderBytes);
}
// The file's size for a count: 32 + 640 * count (and 8 + 348 * count in the
// old form), computed in 64 bits.
inline int64_t MemoFileBytes(int64_t count) { return kMemoHeaderBytes + int64_t{kMemoRecordBytes} * count; }
inline int64_t OldMemoFileBytes(int64_t count) { return kOldMemoHeaderBytes + int64_t{kOldMemoRecordBytes} * count; }

// The live table; null before loading.
extern MemoTable* g_memoTable;

// --- Blocks -------------------------------------------------------------------

// A zeroed block for count records plus one, count set, presets 8/16/24 and
// 0/6/8; null when out of memory.
MemoTable* AllocateMemoTable(int32_t count);
void FreeMemoTable(MemoTable* table);
// The memo settings a converted or repaired record falls back to (the
// settings image's memo text size and line spacing).
struct MemoSizeDefaults {
    int32_t size;
    int32_t spacing;
};
// The settings image's memo text size and line spacing.
MemoSizeDefaults MemoSettingsSizes();
// A record as the program writes it: a code of four code characters, a
// pane kind, period, date (or none), colour and preset it has, flags of 0
// or 1 and a text that ends within its field.
bool IsValidMemoRecord(const MemoRecord& memo);
// A new block in the 640-byte form from a file image of either form, every
// text cut to its limit (never within a character), old numeric codes
// converted, and fromDefault set on every record when asked. Null when the
// size does not fit the count of either form, the count is negative or too
// large, a text does not end within its field, a record fails
// IsValidMemoRecord, or memory is short; nothing is read past size.
MemoTable* UpgradeMemoTable(const void* image, int64_t size, const MemoSizeDefaults& defaults, bool fromDefault);

// --- File -----------------------------------------------------------------------

// What LoadMemoFile did, for the caller and the tests.
enum class MemoLoadSource : int { MainFile, Backup1, Backup2, Backup3, DefaultFile, Empty, OutOfMemory };
struct MemoLoadReport {
    MemoLoadSource source;
    bool damagedSetAside;        // memo.dat read whole but was unusable, and was moved
    int32_t keepError;           // it was unusable but could not be moved: the rename's error
    char keptName[64];           // where it went
};
// Start-up: memo.dat, BACKUP\memo01..03.dat, DEFAULTDATA\memo.dat, the first
// that is usable; nothing is written then. A memo.dat that reads but is
// unusable is moved aside to a dated name, so that no save writes over it,
// and the user is told in one message what was loaded instead and where
// the bad file went (or, when it could not be moved, that saves leave it).
// Only when nothing is usable is an empty table made; the next save (at
// the latest the exit's) writes it.
// False only when not even an empty table could be allocated.
bool LoadMemoFile();
MemoLoadReport LoadMemoFileReporting();
// Writes memo.dat (through a temporary file) and, only when that worked,
// rotates the backups. 0, the write's Win32 error, or kNothingSaved without
// a table (the backups' result is not part of it).
int32_t SaveMemoFile();
// The same with the file's result and the backups' apart.
TableSaveOutcome SaveMemoFileAndBackups();

// --- Operations on the table --------------------------------------------------

// Appends a copy of the record (or of memo sourceIndex when record is null),
// fromDefault 0, growing the block; selects it alone. Its index, or -1 when
// out of memory or the source does not exist (the table unchanged).
int32_t AppendMemo(const MemoRecord* record, int32_t sourceIndex);
// selected = 1 on that memo, 0 on every other (-1 clears them all).
void SelectMemo(int32_t index);
bool IsAnyMemoSelected();
int32_t FirstSelectedMemo();
// Removes every selected memo, keeping the last one removed for the undo.
// The number removed.
int32_t DeleteSelectedMemos();
// Start-up, and any later deletion of something else: nothing to restore.
void ClearMemoUndo();
bool HasMemoUndo();
// Appends the kept memo and selects it; false when nothing is kept or the
// table cannot grow (then the memo stays kept).
bool UndoMemoDeletion();

// Sizes: each preset pair within 1..32 and 0..32, else pair 0 takes the
// defaults and pairs 1 and 2 the table's presets.
void RepairMemoSizes(MemoRecord* memo, const MemoTable& table, const MemoSizeDefaults& defaults);
// The size and spacing a custom-size memo is drawn with: repaired, preset
// clamped to 0..2, size to 1..32 and spacing to 0..32.
void CustomMemoSize(const MemoRecord& memo, const MemoTable& table, const MemoSizeDefaults& defaults,
                    int32_t* size, int32_t* spacing);
// The selected memos take preset p (customSize set and sizes repaired when
// it was 0), or go back to the default size.
void ApplyMemoFontPreset(int preset, const MemoSizeDefaults& defaults);
void ClearMemoFontPreset();
// The colour number within 0..15 (0 for anything else).
int32_t MemoColourIndex(const MemoRecord& memo);

// --- Text -------------------------------------------------------------------

// Cuts a code page 932 text to at most limit bytes without splitting a
// two-byte character; returns the new length.
int32_t CutCp932Text(char* text, int32_t limit);
// The dialog's counter: "文字: %d bytes\n残り: %d bytes" (length, 511 -
// length); true when the text is too long (the counter is then red).
bool FormatMemoCounter(int32_t textBytes, char* out, size_t outSize);
