// The chart title: stock, period, market, unit and the date of the newest
// bar the chart loaded, then whether that bar is a forecast, final, or a
// quote of a time.
#include "LayoutTestSupport.h"

#include "app/Startup.h"
#include "chart/ChartTitle.h"
#include "chart/DrawTestTexts.h"
#include "chart/UiWords.h"

#include <cstring>

namespace {

// The newest bar the charts of these tests loaded.
constexpr PackedDate kLoaded = PackDate(2024, 3, 8);

class ChartTitleTest : public ChartTest {
protected:
    void SetUp() override
    {
        ChartTest::SetUp();
        memset(&words_, 0, sizeof words_);
        strcpy(words_.dailyBars, kTestDailyBars);
        strcpy(words_.weeklyBars, kTestWeeklyBars);
        strcpy(words_.monthlyBars, kTestMonthlyBars);
        strcpy(words_.marketNames[1], kTestMarket);
        StockRecord& record = g_stockTable->records[0];
        strcpy(record.info.name, kTestStockName);
        record.lastBarDate = kLoaded;
    }

    UiWordTable words_;
};

TEST_F(ChartTitleTest, NamesTheStockItsPeriodMarketUnitAndLatestBar)
{
    struct Case {
        const char* id;
        int period;
        int market;
        int unit;
        uint32_t flags;
        int32_t quoteTime;
        bool forecast;
        const char* expected;
    };
    const Case cases[] = {
        {"final daily bar", kPeriodDaily, 1, 100, 0, kNoQuoteTime, false, kTitleFinished},
        {"a quote time, finer ticks", kPeriodWeekly, 1, 100, kFinerTickFlag, 0x0E1E05, false, kTitleQuoteFinerTicks},
        // A forecast wins over the quote time; a market number outside the
        // word table has no name.
        {"forecast, unknown market", kPeriodMonthly, 40, 1000, 0, 0x0E1E05, true, kTitleForecastNoMarket},
    };
    for (const Case& c : cases) {
        StockRecord& record = g_stockTable->records[0];
        record.info.market = static_cast<int16_t>(c.market);
        record.info.tradingUnit = static_cast<int16_t>(c.unit);
        record.stateFlags = c.flags;
        record.staleMark = c.quoteTime;
        slot_.period = c.period;
        char title[kChartTitleBytes];
        FormatChartTitle(slot_, 0, c.forecast, kLoaded, words_, title);
        EXPECT_STREQ(title, c.expected) << c.id;
    }
}

// The date is the one of the bars the chart shows, whatever the record
// says: a table rebuilt from the stock master holds no date, and a price
// file may hold fewer bars than its record claims. A record that does not
// describe that bar knows no quote time of it: the bar came from the file.
TEST_F(ChartTitleTest, TheDateIsTheNewestLoadedBarsNeverTheRecordsAlone)
{
    struct Case {
        const char* id;
        PackedDate recordDate;
        int32_t staleMark;
        PackedDate loaded;
        const char* expected;
    };
    const Case cases[] = {
        {"rebuilt record: no date, no stale mark", 0, 0, kLoaded, kTitleFinished},
        {"a file cut before the record's date", PackDate(2025, 12, 12), kNoQuoteTime, kLoaded, kTitleFinished},
        {"the record's quote time of another bar", PackDate(2025, 12, 12), 0x0E1E05, kLoaded, kTitleFinished},
        {"no bars loaded", PackDate(2025, 12, 12), kNoQuoteTime, 0, kTitleNoPrices},
        {"no bars and a rebuilt record", 0, 0, 0, kTitleNoPrices},
    };
    for (const Case& c : cases) {
        StockRecord& record = g_stockTable->records[0];
        record.info.market = 1;
        record.info.tradingUnit = 100;
        record.stateFlags = 0;
        record.lastBarDate = c.recordDate;
        record.staleMark = c.staleMark;
        slot_.period = kPeriodDaily;
        char title[kChartTitleBytes];
        FormatChartTitle(slot_, 0, false, c.loaded, words_, title);
        EXPECT_STREQ(title, c.expected) << c.id;
    }
}

TEST_F(ChartTitleTest, AStockOutsideTheTableHasNoTitle)
{
    char title[kChartTitleBytes] = "x";
    FormatChartTitle(slot_, -1, false, kLoaded, words_, title);
    EXPECT_STREQ(title, "");
    FormatChartTitle(slot_, g_stockTable->count, false, kLoaded, words_, title);
    EXPECT_STREQ(title, "");
}

}  // namespace
