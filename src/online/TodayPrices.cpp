/*
 * Walks the stock table, asks the broker for current prices in batches and merges each usable
 * quote into its stock's daily series and table record. FetchTodayPricesForAll fixes the trading
 * day and gets the buffers, WalkTable gathers the codes, and SendBatch requests and stores them.
 * One Walk carries the state between these steps, while g_lastTodayPriceRun collects the result,
 * is cleared at the start and decides at the end what is saved and told. Each series is saved as
 * its quote is stored, the table only once after the walk.
 */
#include "online/TodayPrices.h"

#include "online/BrokerClient.h"
#include "online/BrokerLogin.h"
#include "online/BrokerStop.h"
#include "online/RealtimeBatch.h"
#include "online/TodayPricesTexts.h"
#include "platform/ProgressWindow.h"
#include "platform/PumpMessages.h"
#include "platform/Ui.h"
#include "stockdb/MarketCalendar.h"
#include "stockdb/PriceCache.h"
#include "stockdb/PriceImport.h"
#include "stockdb/PriceRowCheck.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"
#include "stockdb/StockTableFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

TodayPriceHooks g_todayPriceHooks = {FetchMarketPrices, OpenBrokerSession};
TodayPriceRun g_lastTodayPriceRun = {};

namespace {

constexpr int kProgressTitleStringId = 234;
constexpr int kMarketOpensHour = 9;
constexpr int kMarketClosedHour = 16;
// WalkTable puts these at the front of the first batch and skips them when it meets them in the
// table, so they are not requested twice.
constexpr PackedStockCode kLeadingIndices[] = {PackCode('1', '0', '0', '1'), PackCode('1', '0', '0', '2'),
                                               PackCode('1', '0', '0', '3')};

bool IsLeadingIndex(PackedStockCode code)
{
    for (const PackedStockCode index : kLeadingIndices)
        if (index == code) return true;
    return false;
}

int CountValidStocks()
{
    int count = 0;
    for (int i = 0; i < g_stockTable->count; ++i) count += IsStockCodeInRange(g_stockTable->records[i].info.code);
    return count;
}

struct Buffers {
    BrokerQuoteEntry* entries;
    PackedStockCode* codes;
    PriceSeries* series;
};

// After a partial failure the blocks that were obtained stay in the struct, so the caller must
// still call FreeBuffers, which copes with the null ones.
bool AllocateBuffers(Buffers* buffers)
{
    buffers->entries = static_cast<BrokerQuoteEntry*>(calloc(kTodayPriceBatch, sizeof(BrokerQuoteEntry)));
    buffers->codes = static_cast<PackedStockCode*>(calloc(kTodayPriceBatch, sizeof(PackedStockCode)));
    buffers->series = static_cast<PriceSeries*>(calloc(1, sizeof(PriceSeries)));
    return buffers->entries && buffers->codes && buffers->series;
}

void FreeBuffers(Buffers* buffers)
{
    free(buffers->entries);
    free(buffers->codes);
    free(buffers->series);
    *buffers = Buffers{};
}

// The request, and once more after a pause and a fresh login when it failed
// for another reason than a stop.
int32_t FetchWithRetry(const PackedStockCode* codes, int count, BrokerQuoteEntry* entries)
{
    int32_t result = g_todayPriceHooks.fetchMarketPrices(codes, count, entries, kTodayPriceBatch);
    if (result == kBrokerOk || result == kBrokerStopped) return result;
    PlatformSleep(kTodayPriceRetryMs);
    g_todayPriceHooks.openSession();
    // Only this second result counts now; it may again be kBrokerStopped, which SendBatch treats
    // like a stop on the first try.
    return g_todayPriceHooks.fetchMarketPrices(codes, count, entries, kTodayPriceBatch);
}

// One quote into its stock's series and record. A code the table does not
// hold gets nothing, and a history that could not be read is never
// replaced by the one bar: false then.
bool StoreQuote(const BrokerQuoteEntry& entry, const TodayPriceDay& wanted, PriceSeries* series)
{
    // The quote is matched by its own code, not by its place in the batch, so the order of the
    // reply does not matter.
    const PackedStockCode code = FromBrokerCode(entry.code);
    const int index = FindStockIndex(code);
    if (index < 0) return false;
    DailyBar bar = {wanted.day, entry.open, entry.high, entry.low, entry.current, entry.volume};
    // Refused before the record takes the bar as its last one.
    if (RefuseImpossibleBar(bar, LatestPossibleDate(0), code)) return false;
    LoadDailySeries(code, series);
    if (DailyHistoryUnreadable(code, series)) return false;
    series->code = code;
    // Neither a live quote nor a replacement that keeps the old volume: the
    // broker's bar of the day is whole.
    MergePriceRecord(&bar, series, 0, 0);
    // The record is changed only after the series is saved; otherwise a failed save would leave
    // the table naming a last bar that the series does not hold.
    if (SaveDailySeries(code, series) != 0) return false;
    StockRecord& record = g_stockTable->records[index];
    record.dailyBarCount = series->count;
    record.lastBarDate = wanted.day;
    record.staleMark = wanted.stamp;
    record.lastBar = bar;
    return true;
}

// A row the reply held but that could not be read as one quote goes to the
// run's tally, which the run tells at its end.
void NoteRefusedQuote(const BrokerQuoteEntry& entry, const TodayPriceDay& wanted)
{
    const PriceRowFault fault = static_cast<PriceRowFault>(entry.fault);
    NoteRefusedStockRows(fault, fault == PriceRowFault::Duplicate ? 2 : 1, wanted.day, FromBrokerCode(entry.code));
}

// An entry with a fault is tallied and not stored. One without a fault but with a zero date or
// price is passed over silently, so the result can be smaller than count even when nothing was
// refused.
int StoreBatch(const BrokerQuoteEntry* entries, int count, const TodayPriceDay& wanted, PriceSeries* series)
{
    int stored = 0;
    for (int i = 0; i < count; ++i) {
        if (entries[i].fault != 0) NoteRefusedQuote(entries[i], wanted);
        else if (entries[i].date != 0 && entries[i].current != 0) stored += StoreQuote(entries[i], wanted, series);
    }
    return stored;
}

// batchSize is the number of codes waiting in buffers.codes, done the batches finished, whether
// stored or failed. started is the tick of the first request, so the time spent before it does not
// distort the estimate.
struct Walk {
    TodayPriceDay wanted;
    Buffers buffers;
    int batchSize;
    int done;
    int total;
    uint32_t started;
};

void ShowTimeLeft(const Walk& walk)
{
    NextProgressStage();
    char text[96];
    FormatTimeLeft(PlatformTickCount() - walk.started, walk.done, walk.total, text, sizeof text);
    SetProgressText(text);
    PumpPendingMessages();
}

// Sends the batch gathered so far; false when the broker stopped the walk.
bool SendBatch(Walk* walk)
{
    if (walk->batchSize == 0) return true;
    if (walk->done == 0) walk->started = PlatformTickCount();
    // The buffer holds broker codes from here on; it is refilled from the start for the next
    // batch, and StoreQuote turns the codes of the reply back.
    ToBrokerCodes(walk->buffers.codes, walk->batchSize);
    const int32_t result = FetchWithRetry(walk->buffers.codes, walk->batchSize, walk->buffers.entries);
    // Counts a batch once, however many tries it took, and also when the broker stopped it.
    ++g_lastTodayPriceRun.batches;
    if (result == kBrokerStopped) {
        g_lastTodayPriceRun.stopped = true;
        return false;
    }
    if (result == kBrokerOk)
        g_lastTodayPriceRun.updated += StoreBatch(walk->buffers.entries, walk->batchSize, walk->wanted, walk->buffers.series);
    else
        ++g_lastTodayPriceRun.failed;
    // A failed batch is dropped as well, so the walk goes on with the next stocks instead of
    // sending the same codes again.
    walk->batchSize = 0;
    ++walk->done;
    ShowTimeLeft(*walk);
    return true;
}

void WalkTable(Walk* walk)
{
    for (const PackedStockCode index : kLeadingIndices) walk->buffers.codes[walk->batchSize++] = index;
    for (int i = 0; i < g_stockTable->count; ++i) {
        if (IsProgressCancelled()) {
            g_lastTodayPriceRun.cancelled = true;
            return;
        }
        const PackedStockCode code = g_stockTable->records[i].info.code;
        if (!IsStockCodeInRange(code) || IsLeadingIndex(code)) continue;
        walk->buffers.codes[walk->batchSize++] = code;
        // Sending at exactly kTodayPriceBatch keeps the next write inside the buffer. The first
        // batch holds the 3 indices and 117 stocks, later full ones 120 stocks.
        if (walk->batchSize == kTodayPriceBatch && !SendBatch(walk)) return;
    }
    // A cancel during the last full batch is not seen by the loop once the table has ended;
    // without this test the remaining codes would still be sent.
    if (IsProgressCancelled()) {
        g_lastTodayPriceRun.cancelled = true;
        return;
    }
    SendBatch(walk);
}

// Each failed request is in the log already (the client writes it); the
// user learns of them once, with their count.
void TellFailedBatches(int32_t failed)
{
    char text[512];
    snprintf(text, sizeof text, kTextTodayBatchesFailed, static_cast<int>(failed));
    ShowMessageText(GetMainWindowRef(), text, kProgramTitle, kMsgOk | kMsgIconExclamation);
}

}  // namespace

void ResetTodayPriceHooks() { g_todayPriceHooks = {FetchMarketPrices, OpenBrokerSession}; }

TodayPriceDay WantedTradingDay(const LocalTime& now)
{
    const PackedDate today = PackDate(now.year, now.month, now.day);
    // Before 9:00, or when today is a holiday, the day found lies before today, so its bar keeps
    // the finished mark whatever the hour.
    const PackedDate day = PreviousBusinessDay(now.hour < kMarketOpensHour ? PreviousCalendarDayOf(today) : today);
    TodayPriceDay wanted = {day, kLastBarFinished};
    // At 10:05:30 on a trading day the stamp is 10 << 16 | 5 << 8 | 30 = 656670.
    if (day == today && now.hour < kMarketClosedHour) wanted.stamp = now.hour << 16 | now.minute << 8 | now.second;
    return wanted;
}

// Rounds up and leaves room for the leading indices: 200 stocks give 323 / 120 = 2. No valid stock
// still gives 123 / 120 = 1, as the indices alone make a batch.
int TodayPriceStages(int validStocks) { return (validStocks + 123) / kTodayPriceBatch; }

void FormatTimeLeft(uint32_t elapsedMs, int done, int total, char* out, size_t size)
{
    if (!out || size == 0) return;
    // A done of 0 counts as 1 to avoid dividing by zero, and a done beyond total leaves 0 rather
    // than a wrapped unsigned number.
    const uint32_t batches = done > 0 ? static_cast<uint32_t>(done) : 1;
    const uint32_t left = total > done ? static_cast<uint32_t>(total - done) : 0;
    // Average time per batch times the batches left: 9000 ms after 3 of 10 gives 3000 * 7 / 1000 =
    // 21 seconds. The product is taken in 64 bits so that a long run cannot overflow it.
    const uint32_t seconds = static_cast<uint32_t>(static_cast<uint64_t>(elapsedMs / batches) * left / 1000);
    if (seconds < 60)
        snprintf(out, size, kTextSecondsLeft, static_cast<int>(seconds), done, total);
    else
        snprintf(out, size, kTextMinutesLeft, static_cast<int>(seconds / 60), static_cast<int>(seconds % 60), done,
                 total);
}

// The count and the run's result are cleared before the first early return, so a missing table or
// failed allocation reports zero stocks instead of the previous run's numbers.
void FetchTodayPricesForAll(int32_t* count)
{
    if (count) *count = 0;
    g_lastTodayPriceRun = TodayPriceRun{};
    if (!g_stockTable) return;
    Walk walk = {};
    walk.wanted = WantedTradingDay(PlatformGetLocalTime());
    walk.total = TodayPriceStages(CountValidStocks());
    OpenProgressWindow(GetMainWindowRef(), true, kProgressTitleStringId, walk.total);
    EnableProgressCancel();
    SetProgressDetailText(kTextFetchingTodayPrices);
    if (!AllocateBuffers(&walk.buffers)) {
        FreeBuffers(&walk.buffers);
        CloseProgressWindow();
        return;
    }
    WalkTable(&walk);
    const int32_t updated = g_lastTodayPriceRun.updated;
    if (count) *count = updated;
    if (updated > 0) {
        SaveStockTable(false);
        // A cancelled or stopped run keeps the bars it stored but does not move the date, since
        // part of the table was not asked for.
        if (!g_lastTodayPriceRun.cancelled && !g_lastTodayPriceRun.stopped) g_settings.lastPriceDate = GetTodayPacked();
    }
    FreeBuffers(&walk.buffers);
    CloseProgressWindow();
    // Told only after the progress window is closed. A stop takes precedence: failed batches
    // before it get no message of their own.
    if (g_lastTodayPriceRun.stopped) HandleBrokerStop();
    else if (g_lastTodayPriceRun.failed > 0) TellFailedBatches(g_lastTodayPriceRun.failed);
}
