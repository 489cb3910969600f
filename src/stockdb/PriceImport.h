// Daily prices from the data service's price lists: the texts (one line per
// stock and day) packed in the month and day archives that the downloads
// leave in TMPDOWN, parsed into per-stock slots and merged into every
// stock's daily series. MergePriceRecord is the one rule by which any new
// bar enters a daily series: the archive import, the real-time quotes, the
// broker's daily prices and the past-price thread all go through it.
#pragma once

#include "stockdb/Codes.h"
#include "stockdb/Limits.h"
#include "stockdb/PriceRowCheck.h"
#include "stockdb/PriceSeries.h"

#include <cstddef>
#include <cstdint>

// A price list of one month holds at most this many days of one stock.
constexpr int kMonthSlotDays = 31;

// The bars of one stock read from a price list, in the order of the text.
struct MonthSlot {
    int32_t count;                      // 0..31
    DailyBar bars[kMonthSlotDays];
    uint16_t marketsSeen[kMonthSlotDays];   // a bit per market (1 << market) of the rows read for that day
    uint32_t disputed;                  // bit k: two rows of one market for bars[k]; the parse drops it
};
static_assert(sizeof(MonthSlot) == 816);

// One slot per stock-table index.
struct MonthSlots {
    MonthSlot slots[kMaxStocks];
};
static_assert(sizeof(MonthSlots) == 4080000);

// Market numbers of the price lists and the stock master (1..12), 0 = none.
constexpr int kMarketIndex = 6;         // "i": the indices, whose volume is in thousandths

// The file pattern of the downloaded archives, relative to the data root.
constexpr char kPriceArchiveFolder[] = "TMPDOWN";

// The field readers of the price lists. Each reads the field at *pos (up to
// ',', TAB or CR) and moves *pos as ReadCsvField does.
// Eight decimal digits yyyymmdd forming a calendar date, else 0.
PackedDate ParseDateField(const char* buffer, int64_t len, int64_t* pos);
// "tp" 1, "ts" 2, "tg" 3, "t" 4, "n" 5, "i" 6, "t1" 7, "t2" 8, "m" 9, "q" 10,
// "o" 11, "j" 12 ("n", "i", "m", "q", "o" and "j" with any second letter
// read the same); anything else 0.
int ParseMarketCode(const char* buffer, int64_t len, int64_t* pos);
// A four-character code, or "I" and a number for an index ("I1" "1050",
// "I101".."I148" "1051".."1098", a number written from "010" "1003", from
// "011" "1004"). Anything else, a code of more than four characters
// included, gives kInvalidStockCode.
PackedStockCode ParseStockCodeField(const char* buffer, int64_t len, int64_t* pos);
constexpr PackedStockCode kInvalidStockCode = 0xffffffff;

// What one parse found; the import reports refused lines.
struct PriceListCounts {
    int32_t priceLines;      // lines that begin with a digit
    int32_t refusedLines;    // of those, lines with a missing, over-long or malformed field
    int32_t unknownStocks;   // of those, lines of codes the stock table does not hold
    int32_t slotBars;        // bars held in the slots afterwards
    int32_t impossibleRows;  // of the well-formed lines, rows that cannot be prices (CheckDailyBar)
    int32_t byFault[kPriceRowFaultKinds];
    PackedDate firstImpossibleDate;
};

// Fills the slots of every stock in the table from a price-list text (lines
// ending in CR, LF or CR LF, a UTF-8 byte-order mark before the first
// skipped; eight fields: date, code, market, open, high, low, close,
// volume). A row that cannot be a price, or is dated after sourceDate (0:
// none) or today, or before sourceFirstDate (0: none), is refused and
// counted. Two rows of one code, day and market are both refused, and so
// is every later row of that code and day: the text does not say which is
// right, and the order of its lines must not decide. Drives the progress
// window and stops when it is cancelled. counts may be null. Returns 0.
int32_t ParsePriceListText(const char* text, int64_t len, MonthSlots* slots, PriceListCounts* counts = nullptr,
                           PackedDate sourceDate = 0, PackedDate sourceFirstDate = 0);

// True when a series loaded empty although the stock's file holds bars:
// its history could not be read, and storing a merged series would replace
// it. Every writer of single bars checks this before it saves.
bool DailyHistoryUnreadable(PackedStockCode code, const PriceSeries* loaded);

// Merges one bar into a daily series. live is 1 only for real-time and
// spreadsheet-link quotes; the archive import passes 0, 0. The caller's bar
// may be changed (prices of a quote in thousands multiplied back, or the
// stored bar handed back). A bar that cannot be a price (CheckDailyBar, up
// to today) is refused and counted in the run's tally, whatever path
// brought it. Returns true when the series changed.
bool MergePriceRecord(DailyBar* bar, PriceSeries* series, int live, int replaceWithoutVolume);

// Merges every non-empty slot into its stock's series (only the cached
// stocks while the price cache holds any), updates the records' bar counts
// and last bars, and raises LastPriceDate with the days of the reference
// index that reached its series.
void MergeMonthSlots(const MonthSlots* slots);

// Reads one price file (an archive, or a plain text when it is none),
// parses it and, unless cancelled, merges it and sets the prices-read flag.
// A damaged archive or a text with malformed lines is reported in a
// message; rows that cannot be prices (dated after the archive's own date
// among them) go to the run's tally of refused rows, told once at its end.
// Returns 1 while the run may go on, 0 when it was cancelled or the slots
// could not be made.
int32_t ReadPriceZipFile(const char* path);

// ReadPriceZipFile with the choice of reporting: the batch passes of an
// import run read the same files again and stay quiet. imported (may be
// null) tells whether the file held a text that was parsed.
int32_t ReadPriceFile(const char* path, bool report, bool* imported);

// The archives of TMPDOWN that an import run reads, in the order Windows
// lists them on its own file system (by name, letters folded), whatever
// the file system here.
constexpr int kMaxPriceArchives = 1024;   // twenty years of month files and the day files after them
struct PriceArchiveList {
    int count;
    bool imported[kMaxPriceArchives];   // set by ReadArchivesOnce
    char names[kMaxPriceArchives][kMaxPathBytes];
};
// A new list (free() releases it); null when out of memory.
PriceArchiveList* ListPriceArchives();
// "TMPDOWN\<name>" of the i-th archive.
void PriceArchivePath(const PriceArchiveList& list, int i, char* out);
// The first pass of a run: every archive merged into the reference index
// alone (or into every stock when the cache could not take it). Stops at
// the first file that asks the run to stop. Returns the number of files
// imported.
int ReadArchivesOnce(PriceArchiveList* list);
