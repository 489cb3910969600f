// The two texts that bring a new split list and a new stock master: the
// downloads leave them in NEWDATA2026 ("newken.txt", "pinfo.txt"). Each is
// turned into its table file (BASEDATA\ken.dat, BASEDATA\stockinf.dat),
// kept as a processed copy in PrevProcessedData so that the same text is
// not processed twice, and raises the marks that ask for a recalculation.
#pragma once

#include "stockdb/Codes.h"

#include <cstdint>

// A text of fewer lines is an error page or a broken download.
constexpr int64_t kMinInfoTextLines = 4000;
constexpr char kNewDataFolder[] = "NEWDATA2026";
constexpr char kSplitListText[] = "NEWDATA2026\\newken.txt";
constexpr char kStockMasterText[] = "NEWDATA2026\\pinfo.txt";
constexpr char kProcessedFolder[] = "PrevProcessedData";
constexpr char kProcessedSplitList[] = "PrevProcessedData\\ken.txt";
constexpr char kProcessedStockMaster[] = "PrevProcessedData\\pinfo.txt";
// LastPriceDate never falls before the first day the data service holds.
constexpr PackedDate kEarliestPriceDownloadDate = PackDate(2002, 6, 1);

// Both take a text of length bytes, turn its LFs into CRs in place and
// return 1 when the table was rebuilt and its file written, 0 when the text
// was skipped (too short, the processed copy already, nothing usable in it)
// or the table's file could not be written (that error is shown). Only a 1
// stamps the date, raises the marks and keeps the processed copy, so a
// text that failed is processed again next time. force skips the
// comparison with the processed copy.
uint32_t ProcessSplitListText(char* text, int64_t length, bool force);
uint32_t ProcessStockMasterText(char* text, int64_t length, bool force);

// Processes NEWDATA2026\newken.txt and NEWDATA2026\pinfo.txt of the data
// root, each only when it can be read whole; each output tells whether its
// table was rebuilt.
void ProcessDownloadedStockInfoFiles(bool* splitDone, bool* masterDone, bool force);

// 1 when the file exists, has exactly length bytes and the same bytes.
int32_t FileEqualsBuffer(const char* path, const void* buffer, int64_t length);

// The market word of a stock-master row ("tp" 1 .. "j" 12, exactly as
// written), 0 for any other word.
int MarketOfWord(const char* word, int64_t length);
// Looks the code up (refreshing the table's lookup cache) only when it is
// in range; -1 otherwise or when absent.
int FindStockIndexForValidCode(PackedStockCode code);
