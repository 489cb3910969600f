// The result sheet's file (*.tsx): the first part of the SimSheet block up
// to its last trade, byte for byte; the older "nsTc" form that is still
// converted; the defaults of a new sheet and the default column widths
// file tsim_cellw.dat. Every file is checked and converted in a scratch
// block: a file that fails the checks changes nothing the caller holds.
#pragma once

#include "simulator/SimSheet.h"

#include <cstddef>
#include <cstdint>

constexpr uint32_t kOldSimSheetMagic = 0x6354736E;      // "nsTc": 16-bit codes, 232-byte trades
constexpr uint32_t kOldestSimSheetMagic = 0x6354736D;   // "msTc": refused
constexpr int64_t kSimSheetFixedBytes = offsetof(SimSheet, trades) + 4;   // 187,624
constexpr int64_t kSimSheetMaxFileBytes = sizeof(SimSheet);              // 2,587,624
constexpr int kTradeMinWidth = 10;
constexpr int kTradeMaxWidth = 256;
constexpr int kTradeGridColumns = 29;
constexpr int kRealGridColumns = 12;
constexpr int kMaxGroupIndex = 123;
constexpr char kSimCellWidthsFile[] = "tsim_cellw.dat";
constexpr int64_t kSimCellWidthsFileBytes = 260;

// The bytes a sheet of count trades takes on disk.
constexpr int64_t SimSheetFileBytes(int32_t count) { return kSimSheetFixedBytes + 240 * static_cast<int64_t>(count); }

// The parameters of the next back-test run (the menu's dialog changes them);
// a new sheet's simulators start from their purchase amount.
extern BacktestSettings g_backtestSettings;
// Scenario 0, 1,000,000 yen a trade, no gap rule, slippage on, the last 12
// months.
void ResetBacktestSettings();

// What reading a file's bytes gave; each failure has its one message.
enum class SimSheetRead {
    Loaded,
    Converted,     // the "nsTc" form, converted
    NotSheet,      // no known magic: "the file is old"
    Damaged,       // too large, cut short, or a count outside its room
    TooOld,        // "msTc"
    ReadError,
    NoMemory,
};
// The code page 932 message of a failed read (empty for a success).
const char* SimSheetReadMessage(SimSheetRead result);

constexpr int32_t kRealSimMinCapital = 10000;
constexpr int32_t kRealSimMaxCapital = 10000000;

// Simulator index (0..9) of a new sheet: 10 x the purchase amount as start
// capital (10,000,000 and a guide of 1,000,000 above that), the index as
// priority column, margin 30 %, interest 2.6 %, held stocks last, the whole
// period.
RealSimParams NewRealSimParams(int32_t purchaseAmount, int index);
// A sheet's simulators from a file, checked as the parameter dialog checks
// them: a priority column outside 0..15, a margin rate or interest not above
// 0, a negative fee, a start capital outside 10,000..10,000,000 or an
// account kind other than 0 and 1 gets the new-sheet value. The number of
// simulators changed.
int RepairRealSimParams(SimSheet* sheet);

// A new sheet: magic, widths (then tsim_cellw.dat when it is valid), the
// ten simulators' defaults from the purchase amount, the summary and
// graph rectangles, no anchor.
void InitSimSheet(SimSheet* sheet, int32_t purchaseAmount);
// The sums the grids scroll by.
int32_t SumTradeScrollWidth(const SimSheet& sheet);
int32_t SumRealScrollWidth(const SimSheet& sheet);

// Reads a file image into out, which the caller has zero-filled (every byte
// of it may be written, also on failure). The checks: magic, size within
// the fixed part and 2,587,624 bytes, TradeCount 0..10,000 with its trades
// inside the file, member counts 0..5,000, condition counts 0..20, every
// text ending within its field, an operand stride above 0. Then the
// fix-ups: old numeric codes, operand codes renumbered to 91 per timeframe,
// run-time fields reset, Modified 0. Last the records: the tested scenario
// passes IsValidScenario, every group member is a code of four code
// characters, and every trade has such a code, flags of 0 or 1, calendar
// dates, a positive entry price and share count, an exit price and days
// held not below 0 and a known exit reason. A failed check is Damaged.
SimSheetRead ParseSimSheetImage(const void* bytes, int64_t size, SimSheet* out);
// Reads the file and parses it into out (zero-filled by the caller).
SimSheetRead ReadSimSheetFile(const char* path, SimSheet* out);

// Sets HasPath and Path (false, nothing changed, when it does not fit).
bool SetSimSheetPath(SimSheet* sheet, const char* path);
// Writes the sheet's file image to path through a temporary file that
// replaces the old one only after a complete write: 0 or the Win32 error.
// The run-time words are written as zero. Nothing of the sheet changes.
int32_t WriteSimSheetFile(const char* path, const SimSheet& sheet);
// After a successful save: not modified, the path its own.
void MarkSimSheetSaved(SimSheet* sheet, const char* path);

// The magic is one of the three.
bool IsSimSheetMagic(uint32_t magic);
bool IsSimSheetFile(const char* path);
// The name ends in exactly ".tsx" (lower case).
bool HasSimSheetExtension(const char* path);
// The file-name part of a path (after the last '\' or '/').
const char* SimSheetFileName(const char* path);
// Why and up to which stock a partial result stops ("中止により7203まで");
// "" for a whole run. The length.
int FormatSheetPartialReason(const SimSheet& sheet, char* out, size_t size);
// The sheet window's title: format with the path's file name (a null path:
// format as it is), then the partial mark when the result is partial.
void FormatSimSheetTitle(const SimSheet& sheet, const char* format, const char* path, char* out, size_t size);
// The partial mark alone ("[部分結果: ...]"), "" for a whole run.
void FormatSheetPartialNote(const SimSheet& sheet, char* out, size_t size);
// A placement the window may take: its length field 44 (the screen test
// is the window's).
bool IsUsablePlacement(const SimPlacement& placement);

// tsim_cellw.dat: only a file of exactly 260 bytes is applied (each width
// held within 10..256); a file of another size is deleted; a read error
// leaves the sheet as it was. True when applied.
bool LoadSimCellWidths(SimSheet* sheet);
// 0 or the write's error.
int32_t SaveSimCellWidths(const SimSheet& sheet);
// A width the grids can use: within 10..256.
int32_t ClampColumnWidth(int32_t width);

// The name of group index of the live group table, or "?" for an index
// outside 0..123 (or no table).
const char* LiveGroupName(int32_t index);
