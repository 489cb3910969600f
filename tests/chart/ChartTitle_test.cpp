// The chart title: stock, period, market, unit and latest date, then
// whether the latest bar is a forecast, final, or a quote of a time.
#include "LayoutTestSupport.h"

#include "app/Startup.h"
#include "chart/ChartTitle.h"
#include "chart/DrawTestTexts.h"
#include "chart/UiWords.h"

#include <cstring>

namespace {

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
        record.lastBarDate = PackDate(2024, 3, 8);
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
        FormatChartTitle(slot_, 0, c.forecast, words_, title);
        EXPECT_STREQ(title, c.expected) << c.id;
    }
}

TEST_F(ChartTitleTest, AStockOutsideTheTableHasNoTitle)
{
    char title[kChartTitleBytes] = "x";
    FormatChartTitle(slot_, -1, false, words_, title);
    EXPECT_STREQ(title, "");
    FormatChartTitle(slot_, g_stockTable->count, false, words_, title);
    EXPECT_STREQ(title, "");
}

}  // namespace
