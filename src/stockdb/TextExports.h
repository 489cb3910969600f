// The split table and the stock master as editable comma-separated texts
// (code page 932, lines ended by CR LF), and two small text tools of the
// downloads. The commands that choose the files are TextExportCommands_win.
#pragma once

#include "stockdb/SplitTable.h"
#include "stockdb/StockTable.h"

#include <cstdint>

// The header line of the split list is 84 bytes (86 with its CR LF).
constexpr int64_t kSplitListHeaderBytes = 84;

// --- Split list -------------------------------------------------------------
// "year,month,day,code,q.rr" per record, q.rr the shares after the split
// per old share (ratio 100 "2.00", -50 "0.50"). Returns the bytes written
// into out, or the room needed when size is too small (nothing written
// then).
int64_t FormatSplitListText(const SplitTable* table, char* out, int64_t size);
// Room FormatSplitListText needs for count records.
int64_t SplitListTextRoom(int32_t count);
// The per cent of added shares of a shares-per-old-share decimal, taken on
// its exact text: floor((r - 1) x 100), r in [0.01, 10000). False for any
// other text ("1.15" 15, "0.333" -67, "2" 100, "0.5" -50; "0.001", whose
// price factor would be zero, is refused).
bool ParseShareRatio(const char* text, int32_t* ratio);
// Reads the lines that begin with a digit into out (magic set, count from
// 0, at most 20,000): a valid calendar date, a code "0000".."ZZZZ" of four
// characters and a valid ratio; other lines are skipped. The number taken.
int32_t ParseSplitListText(const char* text, int64_t len, SplitTable* out);

// --- Stock master -----------------------------------------------------------
// "code,name,reading,short name,market,listed bits,sector,unit" per record.
int64_t FormatStockMasterText(const StockInfoFile* master, char* out, int64_t size);
int64_t StockMasterTextRoom(int32_t count);
// Rows of code (four characters, or an "I" index code), name, reading,
// short name, market, listed bits, sector and unit: a row whose code is out
// of range or whose name is empty is skipped; index codes ("1001".."109Z")
// get market 6 and listed bits 0x80; a row replaces the record of its code
// or is inserted in code order while fewer than 5,000 are held.
void ParseStockMasterText(StockInfoFile* master, const char* text, int64_t len);

// --- The file work of the four commands ----------------------------------------
// Each writes through a temporary file: a failed write leaves the old file.
int32_t ExportSplitListTextTo(const char* path);
int32_t ExportStockMasterTextTo(const char* path);
enum class TextImport { Done, NothingUsable, TooFewRecords, OutOfMemory, WriteFailed };
// A text with no valid line changes nothing; otherwise the live table is
// replaced and ken.dat written (a failed write puts the old table back).
// No recalculation mark is set.
TextImport ImportSplitListTextBytes(const char* text, int64_t len);
// Fewer than 5 records (as the merge refuses) writes nothing.
TextImport ImportStockMasterTextBytes(const char* text, int64_t len);

// --- Tools of the downloads -----------------------------------------------------
// Makes the data root current, creates NEWDATA2026 when missing and
// deletes every file in it. False when a file stayed.
bool EmptyNewDataFolder();
// From *pos + 1 to the character after the next line end (CR, CR LF or
// LF); 0 with *pos unchanged when the buffer ends first.
uint32_t SkipPastLineEnd(const char* buffer, int64_t* pos, int64_t length);
