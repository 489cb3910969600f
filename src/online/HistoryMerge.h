// The past-price thread's portable steps: whether a local series lacks
// trading days, the merge of a fetched history with the newer local bars,
// and the splits a history reply lists.
#pragma once

#include "stockdb/Codes.h"
#include "stockdb/PriceSeries.h"
#include "stockdb/SplitTable.h"

#include <cstddef>
#include <cstdint>

constexpr int kFetchedHistoryBars = 5071;      // the most bars a history reply gives
constexpr int kSplitValueChars = 15;

// True when the stock must be fetched: an empty local series, or (unless
// the check date reached the reference date) a reference day up to the
// reference date that the local series lacks or does not reach.
bool IsHistoryIncomplete(const PriceSeries* local, const PriceSeries* reference, PackedDate referenceDate,
                         PackedDate checkDate);

// Appends the local bars newer than the fetched end (open of 1 yen or more)
// to fetched, dropping its oldest bars so that it never exceeds
// kFetchedHistoryBars.
void AppendNewerLocalBars(PriceSeries* fetched, const PriceSeries* local);

enum class HistoryMergeResult {
    Saved,
    LeftForLater,    // the local series could not be allocated or read: nothing written
    WriteFailed,
};
// Completes fetched with the stock's newer local bars and stores it through
// the price cache. Never stores it without the local bars it must keep.
HistoryMergeResult MergeFetchedHistory(PackedStockCode code, PriceSeries* fetched);

// The splits a history reply lists for code: every object with "pSPUO" not
// empty and not starting with '0', its "sDate" and "pSPUC". Values must be
// positive decimal numbers and the ratio above -100; others are skipped.
// Returns the records found (at most capacity).
int ScanHistorySplits(const char* text, size_t length, PackedStockCode code, SplitRecord* out, int capacity);
// Adds the records the table lacks (same code and date), while it has room.
// Returns how many were added.
int AddSplitRecords(SplitTable* table, const SplitRecord* records, int count);
