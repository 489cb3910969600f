#include "chart/ChartTitle.h"

#include "chart/ChartTitleTexts.h"
#include "chart/PriceScale.h"
#include "chart/UiWords.h"
#include "stockdb/StockTable.h"

#include <cstdio>
#include <cstring>

const char* PeriodWord(const ChartSlot& slot, const UiWordTable& words)
{
    switch (SlotPeriod(slot)) {
    case kPeriodWeekly: return words.weeklyBars;
    case kPeriodMonthly: return words.monthlyBars;
    default: return words.dailyBars;
    }
}

// Texts of the word table are cut to their buffers and always terminated;
// a market number outside the table has no name.
const char* MarketName(int market, const UiWordTable& words)
{
    return market >= 0 && market < kMarketNameCount ? words.marketNames[market] : "";
}

void FormatChartTitle(const ChartSlot& slot, int stockIndex, bool showsForecastBars, PackedDate newestLoadedDate,
                      const UiWordTable& words, char out[kChartTitleBytes])
{
    out[0] = '\0';
    if (!g_stockTable || stockIndex < 0 || stockIndex >= g_stockTable->count) return;
    const StockRecord& record = g_stockTable->records[stockIndex];
    char market[64];
    const char* marketName = MarketName(record.info.market, words);
    if (record.stateFlags & kFinerTickFlag) snprintf(market, sizeof market, kTextTitleFinerTicks, marketName);
    else snprintf(market, sizeof market, "%s", marketName);
    char name[kStockNameBytes + 1] = {};
    strncpy(name, GetStockNameByIndex(stockIndex), kStockNameBytes);
    const char* code = StockCodeToText(record.info.code);
    const PackedDate date = newestLoadedDate;
    if (date == 0) {
        snprintf(out, kChartTitleBytes, kTextTitleNoPricesFormat, code, name, PeriodWord(slot, words), market,
                 record.info.tradingUnit);
        return;
    }
    int length = snprintf(out, kChartTitleBytes, kTextTitleFormat, code, name, PeriodWord(slot, words), market,
                          record.info.tradingUnit, DateYear(date), DateMonth(date), DateDay(date));
    if (length < 0 || length >= kChartTitleBytes) return;
    char* rest = out + length;
    const int room = kChartTitleBytes - length;
    // A record that does not describe the bar shown (its table was rebuilt,
    // or the file holds fewer bars than it says) knows no quote time of it:
    // the bar came from the file, where only finished bars are stored.
    const int32_t time = record.lastBarDate == date ? record.staleMark : kNoQuoteTime;
    if (showsForecastBars) snprintf(rest, room, "%s", kTextTitleForecast);
    else if (time == kNoQuoteTime) snprintf(rest, room, "%s", kTextTitleFinished);
    else snprintf(rest, room, " %02d:%02d:%02d ", time >> 16 & 0xff, time >> 8 & 0xff, time & 0xff);
}
