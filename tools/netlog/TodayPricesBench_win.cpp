// velmora_today_prices_bench [years]: today's prices of the 5,000-stock demo
// market fetched from the broker's local stand-in under Windows (Wine), in
// seconds, and the share of that time spent loading and saving the daily
// series (the same loads and saves, with the cache's writing, timed alone
// afterwards). Run it through
//   tests/online/run_with_standins.sh --wine build/windows/tools/velmora_today_prices_bench.exe
// Not part of the test run.
#include "demodata/DemoChart.h"
#include "observers/PlatformTestHooks.h"
#include "observers/UiEventLog.h"
#include "online/BrokerClient.h"
#include "online/BrokerFiles.h"
#include "online/RealtimeBatch.h"
#include "online/TodayPrices.h"
#include "platform/Platform.h"
#include "platform/Ui.h"
#include "stockdb/PriceCache.h"
#include "stockdb/StockTable.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

double Seconds(const LARGE_INTEGER& start)
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::string PriceReply()
{
    std::string text = "{\"p_errno\":\"0\",\"aCLMMfdsMarketPrice\":[";
    for (int i = 0; i < g_stockTable->count; ++i) {
        char code[5];
        BrokerCodeText(ToBrokerCode(g_stockTable->records[i].info.code), code);
        text += std::string(i ? "," : "") + "{\"sIssueCode\":\"" + code +
                "\",\"pDPP\":\"1234\",\"pDOP\":\"1200\",\"pDHP\":\"1250\",\"pDLP\":\"1190\",\"pDV\":\"100\",\"tDPP:T\":\"15:00\"}";
    }
    return text + "]}";
}

bool WriteStandInReply(const char* folder)
{
    namespace fs = std::filesystem;
    std::ofstream body(fs::path(folder) / "today_prices.json", std::ios::binary);
    body << PriceReply();
    std::ofstream table(fs::path(folder) / "replies.txt", std::ios::binary);
    table << "broker\tGET\t/e_api_v4r10/price/*\t200\t-\t0\treply\ttoday_prices.json\t-\n";
    return body.good() && table.good();
}

}  // namespace

int main(int argc, char** argv)
{
    const char* base = getenv("VELMORA_BROKER_URL");
    const char* folder = getenv("VELMORA_STANDIN_FOLDER");
    if (!base || !folder) {
        fprintf(stderr, "run through tests/online/run_with_standins.sh --wine\n");
        return 2;
    }
    g_uiRecordOnly = true;
    DemoMarketOptions options;
    options.stocks = kDemoFullStocks;
    options.years = argc > 1 ? atoi(argv[1]) : 2;
    options.lastDate = PackDate(2026, 12, 3);
    const std::string demo = OpenDemoMarket(options);
    if (demo.empty() || !WriteStandInReply(folder)) return 1;
    // Friday evening: the day is over and the walk stamps finished bars.
    g_platformTestHooks.clockOverride = true;
    g_platformTestHooks.clock = LocalTime{2026, 12, 4, 18, 0, 0, 5};
    snprintf(g_brokerSession.priceUrl, sizeof g_brokerSession.priceUrl, "%s/e_api_v4r10/price/", base);
    FlushAndFreeDailyCache();

    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    int32_t updated = 0;
    FetchTodayPricesForAll(&updated);
    // The series it saved sit in the price cache until they are written.
    FlushAndFreeDailyCache();
    const double total = Seconds(start);

    // The same loads and saves alone, from an empty cache as the run began.
    std::unique_ptr<PriceSeries> series(new PriceSeries);
    QueryPerformanceCounter(&start);
    for (int i = 0; i < g_stockTable->count; ++i) {
        const PackedStockCode code = g_stockTable->records[i].info.code;
        if (!IsStockCodeInRange(code)) continue;
        LoadDailySeries(code, series.get());
        SaveDailySeries(code, series.get());
    }
    FlushAndFreeDailyCache();
    const double seriesSeconds = Seconds(start);
    printf("%d stocks updated in %.2f s; loading and saving the series alone: %.2f s (%.0f%%)\n", updated, total,
           seriesSeconds, 100.0 * seriesSeconds / total);
    CloseDemoMarket(demo);
    return 0;
}
