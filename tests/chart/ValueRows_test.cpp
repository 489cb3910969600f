// The value rows of a bar: built from a small context whose every value is
// set by hand, so that each expected text can be checked on paper.
#include "LayoutTestSupport.h"

#include "analysis/ExtractConditions.h"
#include "analysis/Groups.h"
#include "analysis/SignalFile.h"
#include "chart/UiWords.h"
#include "chart/ValueRows.h"
#include "chart/ValueRowsTestTexts.h"
#include "chart/ValueSignals.h"
#include "stockdb/NumberFormat.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kBars = 100;
// The real-time quote's time: 14:35:07.
constexpr int32_t kQuoteTime = 14 << 16 | 35 << 8 | 7;

// Stands in for the loader of the program's text resources. An id outside the table gives false
// and leaves out untouched; a known word is cut to size by snprintf, with its zero.
bool LoadWord(int id, char* out, int size, void*)
{
    static const std::map<int, const char*> kWords = {
        {114, kTestDayWord},         {280, kTestWeekWord},       {113, kTestMonthWord},
        {160, kTestDailyAverage},    {275, kTestWeeklyAverage},  {276, kTestMonthlyAverage},
        {274, kTestPointer},         {277, kTestBaseLine},       {278, kTestConversionLine},
        {279, kTestSpan1},           {166, kTestSpan2},          {167, kTestLagging},
    };
    const auto found = kWords.find(id);
    if (found == kWords.end()) return false;
    snprintf(out, size, "%s", found->second);
    return true;
}

// A value row in a form that is easy to compare and print: the text fields become strings and the
// colour becomes the number of its palette entry.
struct Row {
    std::string label;
    std::string value;
    int entry;   // palette entry of its colour

    bool operator==(const Row&) const = default;
};

// GoogleTest prints with this operator, so a failed comparison shows rows in the same form as the
// expected tables are written.
std::ostream& operator<<(std::ostream& out, const Row& row)
{
    return out << "{\"" << row.label << "\", \"" << row.value << "\", " << row.entry << "}";
}

// Holds one chart with 100 daily bars and hand-set indicator series. Tests change single values,
// call Fill, and compare the result with rows written out by hand. The weekly series have
// parameters but no prices until a test calls FillPrices for them.
class ValueRowsTest : public ChartTest {
protected:
    void SetUp() override
    {
        ChartTest::SetUp();
        FillUiWordTable(LoadWord, nullptr);
        // The colours must differ from entry to entry, because Rows() finds the entry by looking
        // for its colour.
        for (int entry = 0; entry < kPaletteEntries; ++entry) g_settings.palette[entry] = TestPaletteColor(entry);
        g_stockTable->records[0].staleMark = kLastBarFinished;
        FillPrices(kPeriodDaily);
        IndicatorParams& params = ctx_->periods[kPeriodDaily].params;
        // Option bit k of a candle pane selects average k, so 0x1 is the 5-bar, 0x2 the 25-bar and
        // 0x4 the 75-bar average. Bar 50 is too early for the last one, which one case relies on.
        const uint16_t periods[] = {5, 25, 75, 100, 200, 300};
        for (int k = 0; k < 6; ++k) params.entries[kParamPriceAverage + k] = periods[k];
        params.entries[kParamVolumeAverage] = 5;
        params.entries[kParamVolumeAverage + 1] = 25;
        // The label carries the period, and the line starts once that many bars exist: at bar 8,
        // the ninth bar, the 9-bar RSI is there and the 14-bar one is not.
        params.entries[kParamRsi] = 14;
        params.entries[kParamRsi + 1] = 9;
        params.entries[kParamRsi + 2] = 22;
        params.entries[kParamDeviationAverage] = 25;
        params.entries[kParamDeviationSecond] = 5;
        params.entries[kParamBollinger] = 25;
        params.entries[kParamPsychological + 2] = 22;
        params.entries[kParamVolumeRatio] = 25;
        params.entries[kParamAdvanceDecline] = 25;
        // Copied after the daily set is complete, so the weekly labels show the same numbers and
        // differ in the word for the period.
        ctx_->periods[kPeriodWeekly].params = params;
        sources_ = {};
        sources_.chartCount = 1;
        sources_.charts[0] = {&slot_, ctx_.get(), false, 0};
        // Nothing is under the pointer, so the panel shows no pointer row until a test sets a
        // hover pane.
        sources_.hoverSlot = sources_.hoverPane = sources_.hoverBar = -1;
        sources_.selectedSlot = 0;
        sources_.selectedPane = 0;
    }

    // Bar i opens at 1000 + i, reaches 1100 + i and 900 + i and closes at
    // 1000 + i, with 10000 + 10 i shares; a few closes are set apart for the
    // change rows. The last three bars are dated 2024/5/29 to 5/31.
    void FillPrices(int period)
    {
        // Prices and indicator series of the period are all rewritten, so a test that sets single
        // values must do so after this call.
        PriceSeries& series = Series(period);
        series.code = kChartStock;
        series.count = kBars;
        for (int i = 0; i < kBars; ++i)
            series.bars[i] = DailyBar{AddBusinessDays(PackDate(2024, 1, 4), i), 1000 + i, 1100 + i, 900 + i, 1000 + i,
                                      10000 + 10 * i};
        // Replaces whatever the calendar gave for these bars. The last bar then falls on Friday,
        // May 31, the day from which dates beyond the data are counted.
        series.bars[97].date = PackDate(2024, 5, 29);
        series.bars[98].date = PackDate(2024, 5, 30);
        series.bars[99].date = PackDate(2024, 5, 31);
        series.bars[5].close = 1004;        // as bar 4: no change
        series.bars[10].close = 995;        // 14 below 1009
        series.bars[30].close = 300000;     // 298,971 above 1029: the rate needs 64 bits
        // Bar 40 is the one that feels this: its change from 0 is +1,040, but a rate would divide
        // by zero.
        series.bars[39].close = 0;          // no rate against it
        // Zero in each series of full length means that an indicator row reads 0 unless the test
        // has set a value, so a row taken from the wrong bar is easily noticed.
        for (int slot = 0; slot < kRealSeriesSlots; ++slot) FillReal(slot, kBars, 0, period);
        for (int slot = 0; slot < kIntSeriesSlots; ++slot) SetIntSeries(slot, kBars, 0, period);
    }

    void SetPane(int kind, uint32_t options)
    {
        slot_.paneKinds[0] = kind;
        slot_.paneOptions[0] = options;
    }

    // Fills for chart 0. With forWindow the date is the first row; for the panel it goes to
    // rows_.dateText instead and the rows begin with the values.
    std::vector<Row> Fill(int bar, bool forWindow, int pane = 0)
    {
        FillValueRows(sources_, 0, pane, bar, forWindow, &rows_);
        return Rows();
    }

    // A colour that is in no palette entry gives -1, which no expected row contains, so a wrong
    // colour fails the comparison rather than passing unnoticed.
    std::vector<Row> Rows() const
    {
        std::vector<Row> out;
        for (int i = 0; i < rows_.count; ++i) {
            const ValueRow& row = rows_.rows[i];
            int entry = -1;
            for (int e = 0; e < kPaletteEntries; ++e)
                if (TestPaletteColor(e) == row.color) entry = e;
            out.push_back(Row{row.label, row.value, entry});
        }
        return out;
    }

    // The references lead into the daily series of the context, so assigning through them changes
    // what the next Fill reads. Weekly values are set on the context directly.
    IntSeries& Int(int slot) { return *ctx_->periods[kPeriodDaily].intSeries[slot]; }
    RealSeries& Real(int slot) { return *ctx_->periods[kPeriodDaily].realSeries[slot]; }

    ValueSources sources_;
    ValueRows rows_;
};

// --- The price rows and the change ------------------------------------------------

struct PriceCase {
    const char* id;
    int bar;
    std::vector<Row> expected;
};

TEST_F(ValueRowsTest, PriceRowsShowTheBarAndItsChangeFromThePreviousClose)
{
    // The rate is the change times 10,000 divided by the previous close, cut to whole hundredths
    // of a percent. Bar 20: 10,000 / 1019 is 9, so 0.09%. Bar 30: 298,971 / 1029 gives 29054.51%,
    // and the product 2,989,710,000 is already past the 32-bit limit, which a change of 214,748
    // still keeps.
    const std::vector<PriceCase> cases = {
        {"no change: +0 and +0.00% in the plain colour", 5,
         {{kTestOpen, "1,005", 5}, {kTestHigh, "1,105", 5}, {kTestLow, "905", 5}, {kTestClose, "1,004", 5},
          {"", "+0", 5}, {"", "+0.00%", 5}, {"V", "10,050", 5}}},
        {"a fall: 14 of 1009 is 1.3875%, truncated", 10,
         {{kTestOpen, "1,010", 5}, {kTestHigh, "1,110", 5}, {kTestLow, "910", 5}, {kTestClose, "995", 5},
          {"", "-14", 7}, {"", "-1.38%", 7}, {"V", "10,100", 5}}},
        {"a rise of 1 yen", 20,
         {{kTestOpen, "1,020", 5}, {kTestHigh, "1,120", 5}, {kTestLow, "920", 5}, {kTestClose, "1,020", 5},
          {"", "+1", 6}, {"", "+0.09%", 6}, {"V", "10,200", 5}}},
        {"a change above 214,748 yen", 30,
         {{kTestOpen, "1,030", 5}, {kTestHigh, "1,130", 5}, {kTestLow, "930", 5}, {kTestClose, "300,000", 5},
          {"", "+298,971", 6}, {"", "+29054.51%", 6}, {"V", "10,300", 5}}},
        {"a previous close of 0: no rate", 40,
         {{kTestOpen, "1,040", 5}, {kTestHigh, "1,140", 5}, {kTestLow, "940", 5}, {kTestClose, "1,040", 5},
          {"", "+1,040", 6}, {"V", "10,400", 5}}},
        {"the first bar has no change", 0,
         {{kTestOpen, "1,000", 5}, {kTestHigh, "1,100", 5}, {kTestLow, "900", 5}, {kTestClose, "1,000", 5},
          {"V", "10,000", 5}}},
    };
    // Without option bits the candle pane adds no average or band, which leaves the price rows
    // alone.
    SetPane(kPaneCandles, 0);
    for (const PriceCase& c : cases) EXPECT_EQ(Fill(c.bar, false), c.expected) << c.id;
}

// A fall of 1 yen from 20,000 is 0.005%, below the hundredths: the rate is
// no change, never "-0.00%".
TEST_F(ValueRowsTest, AFallTooSmallForTheHundredthsShowsNoNegativeZeroRate)
{
    // One yen times 10,000 divided by 20,000 is 0.5 and is cut to 0. The row still has the falling
    // colour, because the colour follows the change of -1 and not the rounded rate.
    Series(kPeriodDaily).bars[61].close = 20000;
    Series(kPeriodDaily).bars[62].close = 19999;
    SetPane(kPaneCandles, 0);
    const std::vector<Row> expected = {{kTestOpen, "1,062", 5}, {kTestHigh, "1,162", 5}, {kTestLow, "962", 5},
                                       {kTestClose, "19,999", 5}, {"", "-1", 7},       {"", "+0.00%", 7},
                                       {"V", "10,620", 5}};
    EXPECT_EQ(Fill(62, false), expected);
}

// --- The date row -------------------------------------------------------------------

struct DateCase {
    const char* id;
    int bar;
    // Either kLastBarFinished or the time of the last quote, packed as hour, minute and second
    // like kQuoteTime. It concerns the last bar alone.
    int32_t staleMark;
    bool forecastShown;
    // How many bars at the end are forecast candles: with 2 of 100 bars these are 98 and 99, and
    // 97 is the last real one.
    int forecastCount;
    // When false, the slot gets a code without a record in the stock table, so no quote time can
    // be found and the last bar reads like an earlier one.
    bool knownStock;
    const char* date;
    const char* closeLabel;
};

TEST_F(ValueRowsTest, DateRowTellsAFinishedBarAQuoteAndForecastBars)
{
    const DateCase cases[] = {
        {"last bar, finished", 99, kLastBarFinished, false, 0, true, kTestFinalDate, kTestClose},
        {"last bar with a quote's time", 99, kQuoteTime, false, 0, true, "2024/5/31 14:35:07", kTestCurrent},
        {"last bar, forecast candles shown", 99, kQuoteTime, true, 2, true, kTestForecastLast, kTestCurrent},
        {"a forecast candle before the last", 98, kLastBarFinished, true, 2, true, kTestForecastBefore, kTestClose},
        {"a real bar before the forecast candles", 97, kLastBarFinished, true, 2, true, "2024/5/29", kTestClose},
        {"an earlier bar", 98, kQuoteTime, false, 0, true, "2024/5/30", kTestClose},
        {"a stock the table does not know", 99, kQuoteTime, false, 0, false, "2024/5/31", kTestClose},
    };
    SetPane(kPaneCandles, 0);
    for (const DateCase& c : cases) {
        // Each case sets the mark, the forecast fields and the code anew, so nothing carries over
        // from the case before.
        g_stockTable->records[0].staleMark = c.staleMark;
        sources_.charts[0].forecastShown = c.forecastShown;
        sources_.charts[0].forecastCount = c.forecastCount;
        slot_.code = c.knownStock ? kChartStock : PackCode('1', '2', '3', '4');
        const std::vector<Row> window = Fill(c.bar, true);
        // Must stop the test when rows are missing, since the lines below read elements 0 and 4.
        ASSERT_GE(window.size(), 5u) << c.id;
        EXPECT_EQ(window[0], (Row{c.date, "", 5})) << c.id;
        // Row 4 of the window is the close, after date, open, high and low. Its label changes to
        // the word for the current price when the last bar has a quote's time.
        EXPECT_EQ(window[4].label, c.closeLabel) << c.id;
        // The same bar is filled again for the panel, which must tell the same date through
        // dateText.
        Fill(c.bar, false);
        EXPECT_STREQ(rows_.dateText, c.date) << c.id;
        EXPECT_STREQ(rows_.title, kTestCandleTitle) << c.id;
    }
}

// --- The indicator rows -----------------------------------------------------------------

TEST_F(ValueRowsTest, HundredthsKeepTheSignOfSmallNegativeValues)
{
    struct Case {
        int32_t value;
        const char* text;
    };
    // The whole part of -50 is 0 and has no sign of its own, so the minus has to be written
    // separately. INT32_MIN is listed because its positive counterpart does not fit in 32 bits.
    const Case cases[] = {{-50, "-0.50"}, {1234, "12.34"}, {0, "0.00"}, {-1, "-0.01"}, {-150, "-1.50"},
                          {INT32_MIN, "-21474836.48"}, {INT32_MAX, "21474836.47"}};
    for (const Case& c : cases) {
        char text[kValueTextBytes];
        FormatHundredths(c.value, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.value;
    }
}

struct KindCase {
    const char* id;
    int kind;
    // Which lines of the pane are switched on; the meaning of the bits depends on the pane kind.
    // Kinds without optional lines get 0.
    uint32_t options;
    int period;
    int bar;
    std::vector<Row> expected;   // after the date row of the panel
};

TEST_F(ValueRowsTest, EachPaneKindListsItsLines)
{
    // Oscillator values are whole numbers in hundredths: -50 is shown as "-0.50" and 8000 as
    // "80.00".
    Int(kIntRsi).values[50] = -50;
    Int(kIntRsi + 1).values[50] = 1234;
    Int(kIntRsi + 1).values[8] = 1;
    Int(kIntDeviation).values[50] = 250;
    Int(kIntStochasticsK).values[50] = 8000;
    Int(kIntStochasticsD).values[50] = 7000;
    Int(kIntStochasticsSD).values[50] = 6000;
    Int(kIntMacdLine).values[50] = 120;
    Int(kIntMacdSignal).values[50] = 100;
    // Bars 49 and 50 both get a value because the delta row subtracts the previous bar: 20 - 30 is
    // -10, shown as "-0.10". The ADX pair below gives 3100 - 3000, or "1.00".
    Int(kIntMacdHistogram).values[49] = 30;
    Int(kIntMacdHistogram).values[50] = 20;
    Int(kIntPlusDi).values[50] = 2500;
    Int(kIntMinusDi).values[50] = 1500;
    Int(kIntAdx).values[49] = 3000;
    Int(kIntAdx).values[50] = 3100;
    Int(kIntSroc).values[50] = -75;
    // OBV is printed in hundredths too, so 123456 reads "1234.56" without a thousands comma,
    // unlike the volume average below, which is a plain count and reads "12,345".
    Int(kIntObv).values[50] = 123456;
    Int(kIntObvAverage).values[50] = 120000;
    Int(kIntVolumeRatio).values[50] = 15000;
    Int(kIntAdvanceDecline).values[50] = 9950;
    Int(kIntVolumeAverage).values[50] = 12345;
    // With this position the SAR row is expected in the colour of entry 62.
    Int(kIntParabolicPosition).values[50] = 1;
    // Daily averages, SAR and bands are cut to tenths, not rounded: 1234.56 gives "1,234.5" and
    // 1100.99 gives "1,100.9". The Ichimoku lines lose the fraction altogether, so 1020.7 gives
    // "1,020".
    Real(kRealPriceAverage).values[50] = 1234.56;
    Real(kRealParabolicSar).values[50] = 987.65;
    Real(kRealBollingerCentre).values[50] = 1050.0;
    Real(kRealBollingerUp1).values[50] = 1100.99;
    Real(kRealBollingerDown1).values[50] = 999.91;
    Real(kRealIchimokuBase).values[50] = 1020.7;
    Real(kRealIchimokuConversion).values[50] = 1030.2;
    // The leading spans are drawn 25 bars after the bar they were worked out at, so index 60 is
    // read for bar 85. At bar 50 the index would be 25, which has no span yet.
    Real(kRealIchimokuSpan1).values[60] = 1111.9;
    Real(kRealIchimokuSpan2).values[60] = 2222.1;
    // The lagging span is read 25 bars ahead: index 75 for bar 50. For bar 85 it would be index
    // 110, past the data, so that case expects no lagging row.
    Real(kRealIchimokuLagging).values[75] = 1075.0;
    // Must come before the two weekly values below, because it sets all weekly series to 0.
    FillPrices(kPeriodWeekly);
    ctx_->periods[kPeriodWeekly].intSeries[kIntRsi]->values[50] = 4321;
    ctx_->periods[kPeriodWeekly].realSeries[kRealPriceAverage + 1]->values[50] = 7.25;

    // The close of 1,050 is 1 above bar 49, and 10,000 / 1049 cut to a whole number is 9, so the
    // rate is +0.09%.
    const std::vector<Row> price50 = {{kTestOpen, "1,050", 5}, {kTestHigh, "1,150", 5}, {kTestLow, "950", 5},
                                      {kTestClose, "1,050", 5}, {"", "+1", 6},          {"", "+0.09%", 6},
                                      {"V", "10,500", 5}};
    // Puts the seven price rows of bar 50 in front of a case's own lines, since both the candle
    // and the Ichimoku pane begin with them.
    auto withPrices = [&](std::vector<Row> lines) {
        std::vector<Row> rows = price50;
        rows.insert(rows.end(), lines.begin(), lines.end());
        return rows;
    };
    // Rows are expected in the order the pane lists them: for the bands the upper one, the centre,
    // then the lower one. Averages whose period is longer than the bars so far are missing
    // altogether rather than shown as 0.
    const KindCase cases[] = {
        {"candles: first average, SAR falling, centre and one-sigma bands", kPaneCandles,
         0x1 | kOptionParabolic | kOptionBollingerCentre | kOptionBand1, kPeriodDaily, 50,
         withPrices({{kTestAverage5, "1,234.5", 19},
                     {"SAR", "987.6", 62},
                     {kTestPlus1Sigma, "1,100.9", 59},
                     {kTestBollingerLabel, "1,050.0", 58},
                     {kTestMinus1Sigma, "999.9", 59}})},
        {"candles: an average not yet reached is left out", kPaneCandles, 0x4, kPeriodDaily, 50, price50},
        {"candles weekly: the weekly average word", kPaneCandles, 0x2, kPeriodWeekly, 50,
         withPrices({{kTestAverage25Weekly, "7.2", 20}})},
        {"Ichimoku: base, conversion, spans 25 bars earlier, lagging 25 later", kPaneIchimoku, 0, kPeriodDaily, 85,
         {{kTestOpen, "1,085", 5}, {kTestHigh, "1,185", 5}, {kTestLow, "985", 5}, {kTestClose, "1,085", 5},
          {"", "+1", 6}, {"", "+0.09%", 6}, {"V", "10,850", 5}, {kTestBaseLine, "0", 12},
          {kTestConversionLine, "0", 13}, {kTestSpan1, "1,111", 14}, {kTestSpan2, "2,222", 15}}},
        {"Ichimoku at bar 50: no spans yet, the lagging span", kPaneIchimoku, 0, kPeriodDaily, 50,
         withPrices({{kTestBaseLine, "1,020", 12}, {kTestConversionLine, "1,030", 13}, {kTestLagging, "1,075", 16}})},
        {"volume and its first average", kPaneVolume, 0x1, kPeriodDaily, 50,
         {{"V", "10,500", 5}, {kTestVolumeAverage, "12,345", 25}}},
        {"RSI: -0.50 and 12.34", kPaneRsi, 0x3, kPeriodDaily, 50, {{kTestRsi14, "-0.50", 27}, {kTestRsi9, "12.34", 28}}},
        {"RSI: the first line before its period", kPaneRsi, 0x3, kPeriodDaily, 8, {{kTestRsi9, "0.01", 28}}},
        {"RSI weekly", kPaneRsi, 0x1, kPeriodWeekly, 50, {{kTestRsi14Weekly, "43.21", 27}}},
        {"deviation with its second average", kPaneDeviation, 0x1, kPeriodDaily, 50, {{kTestDeviation, "2.50", 33}}},
        {"stochastics", kPaneStochastics, 0, kPeriodDaily, 50,
         {{"%K", "80.00", 5}, {"%D", "70.00", 36}, {"%SD", "60.00", 37}}},
        {"MACD and the change of DIFF", kPaneMacd, 0, kPeriodDaily, 50,
         {{"MACD", "1.20", 38}, {"SIG", "1.00", 39}, {"DIFF", "0.20", 5}, {"DIFF-DELTA", "-0.10", 5}}},
        {"MACD at bar 0: no change", kPaneMacd, 0, kPeriodDaily, 0,
         {{"MACD", "0.00", 38}, {"SIG", "0.00", 39}, {"DIFF", "0.00", 5}}},
        {"DMI and the change of ADX", kPaneDmi, 0, kPeriodDaily, 50,
         {{"+DI", "25.00", 40}, {"-DI", "15.00", 41}, {"ADX", "31.00", 42}, {"ADX DELTA", "1.00", 5}}},
        {"S-ROC", kPaneSroc, 0, kPeriodDaily, 50, {{"S-ROC", "-0.75", 43}}},
        {"psychological line", kPanePsychological, 0x4, kPeriodDaily, 50, {{"22" + std::string(kTestDayWord), "0.00", 46}}},
        {"OBV", kPaneObv, 0, kPeriodDaily, 50, {{"OBV", "1234.56", 47}, {"OBV-EMA", "1200.00", 48}}},
        {"volume ratio", kPaneVolumeRatio, 0, kPeriodDaily, 50, {{kTestVolumeRatio, "150.00", 64}}},
        {"advance/decline ratio", kPaneAdvanceDecline, 0, kPeriodDaily, 50, {{kTestAdvanceDecline, "99.50", 65}}},
    };
    for (const KindCase& c : cases) {
        SetPane(c.kind, c.options);
        // The period belongs to the slot, not to the pane, so it has to be set for every case or a
        // weekly case would affect the next one.
        slot_.period = c.period;
        EXPECT_EQ(Fill(c.bar, false), c.expected) << c.id;
    }
}

// --- Beyond and before the data, the pointer row -------------------------------------------

TEST_F(ValueRowsTest, BeyondTheLastBarOnlyTheIchimokuLeadingSpansReachForTwentyFiveBars)
{
    // Bar 110 reads the spans of bar 110 - 25 = 85.
    Real(kRealIchimokuSpan1).values[85] = 1500.7;
    Real(kRealIchimokuSpan2).values[85] = 1600.2;
    // Bar 124 reads index 99, the last bar there is. Bar 125 would need index 100, so from there
    // on the spans are gone.
    Real(kRealIchimokuSpan1).values[99] = 1700;
    Real(kRealIchimokuSpan2).values[99] = 1800;
    // The pointer's value follows the format of the pane: 1234 reads "1,234" over prices, while
    // -50 reads "-0.50" over the RSI.
    sources_.pointerValue = 1234;
    SetPane(kPaneIchimoku, 0);
    // Bar 110 is 11 bars beyond the last: 2024/5/31 + 11 trading days.
    EXPECT_EQ(Fill(110, true), (std::vector<Row>{{"2024/6/17", "", 5},
                                                {kTestSpan1, "1,500", 14},
                                                {kTestSpan2, "1,600", 15},
                                                {"----", " ", 5},
                                                {kTestPointer, "1,234", 5}}));
    // Five rows are the date, two spans, the separator and the pointer row.
    EXPECT_EQ(Fill(124, true).size(), 5u) << "the 25th bar beyond still has its spans";
    EXPECT_EQ(Fill(125, true), (std::vector<Row>{{"2024/7/8", "", 5}, {"----", " ", 5}, {kTestPointer, "1,234", 5}}));
    SetPane(kPaneRsi, 0x7);
    sources_.pointerValue = -50;
    EXPECT_EQ(Fill(101, true), (std::vector<Row>{{"2024/6/4", "", 5}, {"----", " ", 5}, {kTestPointer, "-0.50", 5}}));
    // Before the data the date stays at the first bar's and no value rows appear; the pointer row
    // remains.
    EXPECT_EQ(Fill(-3, true), (std::vector<Row>{{"2024/1/4", "", 5}, {"----", " ", 5}, {kTestPointer, "-0.50", 5}}));
}

TEST_F(ValueRowsTest, PanelShowsThePointerRowOnlyInTheHoverPane)
{
    slot_.paneCount = 2;
    slot_.paneKinds[1] = kPaneSroc;
    sources_.pointerValue = 1234;
    // A pointer value is set but no pane is hovered, so the S-ROC row stands alone.
    Fill(50, false, 1);
    EXPECT_EQ(rows_.count, 1);
    sources_.hoverSlot = 0;
    sources_.hoverPane = 1;
    EXPECT_EQ(Fill(50, false, 1), (std::vector<Row>{{"S-ROC", "0.00", 43}, {kTestPointer, "12.34", 5}}));
    // The hover moves to the other pane of the same chart, so the slot alone must not be enough to
    // get the pointer row.
    sources_.hoverPane = 0;
    EXPECT_EQ(Fill(50, false, 1).size(), 1u);
}

TEST_F(ValueRowsTest, NegativeSlotOrPaneTakesTheSelectionAndItsLastBar)
{
    slot_.paneCount = 2;
    slot_.paneKinds[1] = kPaneVolume;
    sources_.selectedPane = 1;
    // The negative slot overrides the pane and bar passed with it: pane 1 and bar 99 are used
    // instead of pane 0 and bar 5, so the volume is 10,000 + 10 * 99 = 10,990.
    FillValueRows(sources_, -1, 0, 5, false, &rows_);
    EXPECT_EQ(Rows(), (std::vector<Row>{{"V", "10,990", 5}}));
    EXPECT_STREQ(rows_.dateText, kTestFinalDate);
    sources_.selectedSlot = -1;
    // Here the slot is valid and the pane is negative, which also leads to the selection; without
    // a selected chart the result is an empty table with an empty date.
    FillValueRows(sources_, 0, -1, 5, false, &rows_);
    EXPECT_EQ(rows_.count, 0) << "nothing is selected";
    EXPECT_STREQ(rows_.dateText, "");
}

// Slot and pane numbers kept from before a chart or pane was deleted.
TEST_F(ValueRowsTest, StaleSlotAndPaneNumbersFillNothing)
{
    struct Case {
        const char* id;
        int slot, pane, selectedSlot, selectedPane;
    };
    // The first four cases pass numbers that do not exist. The last two pass -1 and reach the bad
    // number through the selection, so the check has to come after the selection has been applied.
    const Case cases[] = {
        {"a deleted chart", 1, 0, 0, 0},          {"a chart past the three", 3, 0, 0, 0},
        {"a deleted pane", 0, 1, 0, 0},           {"a pane past the twelve", 0, 12, 0, 0},
        {"a stale selected chart", -1, -1, 2, 0}, {"a stale selected pane", -1, -1, 0, 5},
    };
    for (const Case& c : cases) {
        sources_.selectedSlot = c.selectedSlot;
        sources_.selectedPane = c.selectedPane;
        // Filled with rubbish first, so that a count of 0 and an empty title can come from the
        // call and not from an earlier state.
        memset(&rows_, 'x', sizeof rows_);
        FillValueRows(sources_, c.slot, c.pane, 5, true, &rows_);
        EXPECT_EQ(rows_.count, 0) << c.id;
        EXPECT_STREQ(rows_.title, "") << c.id;
    }
}

TEST_F(ValueRowsTest, StockWithoutBarsHasNoDateAndNoRows)
{
    Series(kPeriodDaily).count = 0;
    // The first two bars are made unreadable on purpose: code that looked at a bar in spite of the
    // count of 0 would produce a nonsense date or price.
    memset(Series(kPeriodDaily).bars, 0xff, sizeof(DailyBar) * 2);
    for (int bar : {-1, 0, 5}) {
        FillValueRows(sources_, 0, 0, bar, true, &rows_);
        EXPECT_EQ(rows_.count, 0) << bar;
        // The title comes from the pane, not from the bars, so it is there even without data.
        EXPECT_STREQ(rows_.title, kTestCandleTitle);
        // The path through the selection looks for the last bar, which an empty series does not
        // have.
        FillValueRows(sources_, -1, -1, 0, false, &rows_);
        EXPECT_STREQ(rows_.dateText, "");
    }
}

// --- GetChartBarDate ---------------------------------------------------------------------------

TEST_F(ValueRowsTest, ChartBarDateInsideBeforeAndBeyondEachPeriod)
{
    struct Case {
        const char* id;
        int period;
        int bar;
        PackedDate expected;
    };
    // Five bars of each period, dated by hand.
    const PackedDate dates[3][5] = {
        {PackDate(2024, 5, 27), PackDate(2024, 5, 28), PackDate(2024, 5, 29), PackDate(2024, 5, 30), PackDate(2024, 5, 31)},
        {PackDate(2024, 5, 2), PackDate(2024, 5, 10), PackDate(2024, 5, 17), PackDate(2024, 5, 24), PackDate(2024, 5, 31)},
        {PackDate(2024, 1, 31), PackDate(2024, 2, 29), PackDate(2024, 3, 29), PackDate(2024, 4, 30), PackDate(2024, 5, 31)},
    };
    for (int period = 0; period < 3; ++period) {
        PriceSeries& series = Series(period);
        series.count = 5;
        for (int i = 0; i < 5; ++i) series.bars[i].date = dates[period][i];
    }
    // Beyond the data a daily chart counts trading days, so Friday, May 31 is followed by Monday,
    // June 3. A weekly chart steps by 7 days: May 31 + 14 is June 14, and May 2 - 7 is April 25. A
    // monthly chart takes the last open day of the month. Before the data the daily chart stays at
    // its first date.
    const Case cases[] = {
        {"daily inside", kPeriodDaily, 2, PackDate(2024, 5, 29)},
        {"daily one beyond: over the weekend", kPeriodDaily, 5, PackDate(2024, 6, 3)},
        {"daily five beyond", kPeriodDaily, 9, PackDate(2024, 6, 7)},
        {"daily before: the first bar's date", kPeriodDaily, -2, PackDate(2024, 5, 27)},
        {"weekly inside", kPeriodWeekly, 0, PackDate(2024, 5, 2)},
        {"weekly two beyond", kPeriodWeekly, 6, PackDate(2024, 6, 14)},
        {"weekly one before", kPeriodWeekly, -1, PackDate(2024, 4, 25)},
        {"monthly one beyond: June 30 is a Sunday", kPeriodMonthly, 5, PackDate(2024, 6, 28)},
        {"monthly two beyond", kPeriodMonthly, 6, PackDate(2024, 7, 31)},
        {"monthly one before: the year's last open day", kPeriodMonthly, -1, PackDate(2023, 12, 29)},
    };
    for (const Case& c : cases) {
        slot_.period = c.period;
        EXPECT_EQ(GetChartBarDate(sources_, 0, c.bar), c.expected) << c.id;
    }
}

TEST_F(ValueRowsTest, ChartBarDateChecksTheChartNumberAndAnEmptySeries)
{
    // Shows first that the same call gives a date for good input, so that the zeros below mean a
    // refusal.
    EXPECT_NE(GetChartBarDate(sources_, 0, 0), 0u);
    for (int chart : {-1, 1, 3, 100}) EXPECT_EQ(GetChartBarDate(sources_, chart, 0), 0u) << chart;
    // A chart within the count may still have no view, and this must be checked before the series
    // is looked up.
    sources_.charts[0].view = nullptr;
    EXPECT_EQ(GetChartBarDate(sources_, 0, 0), 0u);
    // The view has to be put back, or the missing view would give the 0 and the empty series would
    // go untested.
    sources_.charts[0].view = ctx_.get();
    Series(kPeriodDaily).count = 0;
    for (int bar : {-1, 0, 1}) EXPECT_EQ(GetChartBarDate(sources_, 0, bar), 0u) << bar;
}

// --- Signals and scenarios ---------------------------------------------------------------------

class ValueSignalRowsTest : public ValueRowsTest {
protected:
    // The base SetUp comes first because it resets sources_; the signal file and the user's own
    // scenario table are attached afterwards. Both start zeroed, with no entries and no valid
    // scenarios.
    void SetUp() override
    {
        ValueRowsTest::SetUp();
        ASSERT_TRUE(AllocateGroupTables());
        file_ = std::make_unique<SignalSettings>();
        memset(file_.get(), 0, sizeof(SignalSettings));
        file_->magic = kSignalSettingsMagic;
        own_ = std::make_unique<ScenarioTable>();
        memset(own_.get(), 0, sizeof(ScenarioTable));
        own_->header = kScenarioTableHeader;
        sources_.signalFile = file_.get();
        sources_.ownScenarios = own_.get();
        SetPane(kPaneCandles, 0);
    }
    // The group tables are global and allocated in SetUp, so each test frees its own pair before
    // the base fixture is taken down.
    void TearDown() override
    {
        FreeGroupTables();
        ValueRowsTest::TearDown();
    }

    // An automatic group without conditions: every stock meets it.
    void MakeSignalGroup(int g, uint32_t kind, const char* name)
    {
        StockGroup& group = g_groupTable->groups[g];
        // Cleared in full first, so no bytes of an earlier name remain behind a shorter one.
        memset(group.name, 0, sizeof group.name);
        strncpy(group.name, name, sizeof group.name);
        group.automatic = 1;
        group.marketMask = 0xFFFF;   // every market
        group.conditionCount = 0;
        memset(group.markOperandFlags, 0, sizeof group.markOperandFlags);
        // The kind decides which mark the group gives, and 0 gives none; the tests use that to
        // silence groups.
        group.signalKind = kind;
    }
    SignalEntry* Entry(int e) { return &file_->entries[e]; }
    ScenarioTable* PluginTable() { return &file_->scenarioTable; }
    // The name as the record holds it: all 64 bytes may be used.
    static void SetScenario(ScenarioTable* table, int i, const char* name, int valid)
    {
        Scenario& record = table->scenarios[i];
        memset(record.name, 0, sizeof record.name);
        // A name of 64 characters fills the field and leaves no zero at the end, which strcpy
        // could not do without writing past it.
        memcpy(record.name, name, std::min<size_t>(strlen(name), sizeof record.name));
        record.valid = valid;
    }
    void SetPluginScenarioCount(int count) { file_->scenarioCount = count; }
    // Marks one bar and sets the count to the full length, so a test that wants a shorter buffer
    // must lower the count afterwards. Codes are signed but stored as bytes: -99 is kept as 157.
    void MarkBar(ScenarioCodeBuffer* marks, int bar, int8_t code)
    {
        marks->count = kBars;
        marks->codes[bar] = static_cast<uint8_t>(code);
    }
    std::vector<Row> SignalRows(int bar)
    {
        std::vector<Row> rows = Fill(bar, false);
        // Takes off open, high, low, close, change, rate and volume. This fits bars that have a
        // change and a rate; bar 0, for example, has just five price rows. The minimum keeps the
        // erase inside a shorter list.
        rows.erase(rows.begin(), rows.begin() + std::min<size_t>(7, rows.size()));   // the price rows
        return rows;
    }

    std::unique_ptr<SignalSettings> file_;
    std::unique_ptr<ScenarioTable> own_;
};

// The signal entries of a plug-in file match only once a file is loaded
// (the loaded file is the analysis' own); the groups are the user's.
TEST_F(ValueSignalRowsTest, SignalMarksNameTheirGroupsInMarkOrder)
{
    // Groups without conditions match any stock, so all kinds are cleared first to leave the
    // groups set up here as the sole matches.
    for (int g = 0; g < kGroupCount; ++g) g_groupTable->groups[g].signalKind = 0;
    MakeSignalGroup(40, 1, "GC");
    MakeSignalGroup(41, 4, "DC");
    MakeSignalGroup(42, 4, "DC2");
    MakeSignalGroup(43, 3, "SELL");
    // Kind 7 gives no row of its own. The other rows come by mark, strong sell, sell, then buy,
    // and not by group number: group 40 is last. Within one mark the lower group number goes
    // first.
    MakeSignalGroup(44, 7, "LOSS");
    EXPECT_EQ(SignalRows(50), (std::vector<Row>{{kTestStrongSell, "DC", 53},
                                                {kTestStrongSell, "DC2", 53},
                                                {kTestSell, "SELL", 54},
                                                {kTestBuy, "GC", 55}}));
    slot_.period = kPeriodWeekly;
    // Gives the weekly chart bars to show, so that the missing signals are due to the period and
    // not to an empty series.
    FillPrices(kPeriodWeekly);
    EXPECT_TRUE(SignalRows(50).empty()) << "signals are shown on daily charts only";
    slot_.period = kPeriodDaily;
    SetPane(kPaneRsi, 0);
    EXPECT_TRUE(Fill(50, false).empty()) << "nor in an indicator pane";
}

// Forty groups of one kind match, and the scenarios follow: the rows stop
// at the table's 32.
TEST_F(ValueSignalRowsTest, ManyMatchingSignalsStopAtTheTablesEnd)
{
    for (int g = 0; g < kGroupCount; ++g) g_groupTable->groups[g].signalKind = 0;
    // Forty rows of one mark alone are more than the table holds, so the limit is reached in the
    // middle of the signals.
    for (int g = 0; g < 40; ++g) {
        char name[8];
        snprintf(name, sizeof name, "G%d", g);
        MakeSignalGroup(50 + g, 4, name);
    }
    for (int i = 0; i < 16; ++i) {
        SetScenario(own_.get(), i, "S", 1);
        MarkBar(ctx_->marks.ownCodes[i], 50, -99);
    }
    // The hover adds the pointer row, so the longest form of the window's table is tested.
    sources_.hoverSlot = sources_.hoverPane = 0;
    // The second table lies directly behind the first and serves as a guard: a row written past
    // the end of the first would change its pattern.
    ValueRows guarded[2];
    memset(&guarded[1], 0x5a, sizeof guarded[1]);
    FillValueRows(sources_, 0, 0, 50, true, &guarded[0]);
    EXPECT_EQ(guarded[0].count, kValueRowCapacity);
    // The date, seven price rows, the separator and the pointer row take the first 10 places, so
    // G0 is at index 10 and index 31 holds G21.
    EXPECT_EQ(std::string(guarded[0].rows[kValueRowCapacity - 1].value), "G21");
    const uint8_t* after = reinterpret_cast<const uint8_t*>(&guarded[1]);
    for (size_t i = 0; i < sizeof guarded[1]; ++i) ASSERT_EQ(after[i], 0x5a) << "written past the table at " << i;
}

TEST_F(ValueSignalRowsTest, ScenarioRowsTellEachMarkCode)
{
    for (int g = 0; g < kGroupCount; ++g) g_groupTable->groups[g].signalKind = 0;
    // An own scenario's positive code is a group number, and the kind of that group chooses the
    // text: 30 leads to kind 5 and 31 to kind 8.
    g_groupTable->groups[30].signalKind = 5;
    g_groupTable->groups[31].signalKind = 8;
    file_->entryCount = 2;
    // Entry 0 has a kind although code 0 means no mark. If 0 were taken for an entry number, the
    // plug-in case with code 0 would show a row.
    Entry(0)->signalKind = 6;
    Entry(1)->signalKind = 7;
    struct Case {
        int8_t code;
        bool plugin;
        const char* text;   // null: no row
    };
    // Negative codes have fixed meanings, the same for own and plug-in scenarios where both are
    // tried (-99). Positive codes name a group for own scenarios and a file entry for plug-in
    // ones, so code 1 gives no row as group 1, whose kind is 0, but a row as entry 1 of kind 7.
    // Plug-in codes 2 and 12 lie past the two entries.
    const Case cases[] = {
        {-99, false, kTestHolding},        {-98, false, kTestEntryNextOpen},  {-8, false, kTestExitNextOpen},
        {-7, false, kTestExitNextOpen},    {-1, false, kTestExitNextOpen},    {-6, false, kTestProfitNextOpen},
        {-5, false, kTestProfitToday},     {-4, false, kTestLossNextOpen},    {-3, false, kTestLossToday},
        {-2, false, kTestExitNextClose},   {0, false, nullptr},               {30, false, kTestExitLong},
        {31, false, kTestLossCutShort},    {1, false, nullptr},               {124, false, nullptr},
        {-50, false, nullptr},             {0, true, nullptr},
        {1, true, kTestLossCutLong},       {2, true, nullptr},                {12, true, nullptr},
        {-99, true, kTestHolding},
    };
    for (const Case& c : cases) {
        // Both buffers are emptied for every case, since a mark left by the case before would add
        // a second row.
        memset(ctx_->marks.ownCodes[0], 0, sizeof(ScenarioCodeBuffer));
        memset(ctx_->marks.pluginCodes[0], 0, sizeof(ScenarioCodeBuffer));
        // The name stands in both tables but is valid in one, so a row can come from the table
        // under test alone.
        SetScenario(own_.get(), 0, kTestScenarioName, c.plugin ? 0 : 1);
        SetScenario(PluginTable(), 0, kTestScenarioName, c.plugin ? 1 : 0);
        SetPluginScenarioCount(c.plugin ? 1 : 0);
        MarkBar(c.plugin ? ctx_->marks.pluginCodes[0] : ctx_->marks.ownCodes[0], 50, c.code);
        const std::vector<Row> expected =
            c.text ? std::vector<Row>{{kTestScenarioName, c.text, 5}} : std::vector<Row>{};
        EXPECT_EQ(SignalRows(50), expected) << int(c.code) << (c.plugin ? " plug-in" : " own");
    }
}

TEST_F(ValueSignalRowsTest, ScenarioMarksThatDoNotReachTheBarAddNothing)
{
    for (int g = 0; g < kGroupCount; ++g) g_groupTable->groups[g].signalKind = 0;
    SetScenario(own_.get(), 3, kTestScenarioName, 1);
    MarkBar(ctx_->marks.ownCodes[3], 45, -99);
    MarkBar(ctx_->marks.ownCodes[3], 50, -99);
    // Lowered after MarkBar, which sets it to 100. With a count of 50 the last valid index is 49:
    // the mark at 50 is still stored but must be ignored, while the one at 45 counts.
    ctx_->marks.ownCodes[3]->count = 50;
    EXPECT_TRUE(SignalRows(50).empty());
    EXPECT_EQ(SignalRows(45).size(), 1u);
    SetScenario(own_.get(), 3, kTestScenarioName, 0);
    EXPECT_TRUE(SignalRows(45).empty()) << "an invalid scenario";
    // The mark is still there, so the missing table has to be noticed before the scenario's name
    // is read.
    sources_.ownScenarios = nullptr;
    EXPECT_TRUE(SignalRows(45).empty()) << "no table";
}

// Names from files may fill all 64 bytes without a zero, and may end in
// the first half of a double-byte character.
TEST(ValueRowNames, RecordNamesAreCopiedBoundedAndWhole)
{
    struct Case {
        const char* id;
        std::string source;   // the record's 64 bytes (shorter: zero-padded)
        // Includes the closing zero: 66 has room for all 64 bytes, and 3 leaves two bytes for
        // text.
        size_t outSize;
        std::string expected;
    };
    const std::string kanji = kTestKanjiName;   // two double-byte characters
    const std::string full64(64, 'a');
    // The 64th byte is the first half of a character whose second half does not exist. It has to
    // be dropped, or whoever reads the text next would take the closing zero for the second half.
    const std::string kanjiTail = std::string(63, 'b') + kanji.substr(0, 1);
    const std::string kanjiAcross = std::string(62, 'c') + kanji.substr(0, 2);
    // The cut depends on where characters begin. With room for two bytes, the two-byte character
    // in front fits whole, but after "x" there is one byte left and the character is dropped
    // completely.
    const Case cases[] = {
        {"plain", "abc", 66, "abc"},
        {"all 64 bytes, no zero", full64, 66, full64},
        {"a lead byte as the 64th byte", kanjiTail, 66, std::string(63, 'b')},
        {"a whole character at the end", kanjiAcross, 66, kanjiAcross},
        {"cut by a small field inside a character", "x" + kanji, 3, "x"},
        {"cut by a small field between characters", kanji, 3, kanji.substr(0, 2)},
    };
    for (const Case& c : cases) {
        char record[64] = {};
        memcpy(record, c.source.data(), std::min<size_t>(c.source.size(), 64));
        char out[66];
        // Without zeros in the output, a missing terminator shows up as extra letters in the
        // comparison.
        memset(out, 'z', sizeof out);
        CopyRecordName(record, sizeof record, out, c.outSize);
        EXPECT_EQ(std::string(out), c.expected) << c.id;
    }
}

TEST_F(ValueSignalRowsTest, SignalAndScenarioNamesWithoutTheirZeroStayInTheirFields)
{
    for (int g = 0; g < kGroupCount; ++g) g_groupTable->groups[g].signalKind = 0;
    MakeSignalGroup(40, 1, "");
    // Overwrites the empty name with 64 letters, leaving no zero in the field.
    memset(g_groupTable->groups[40].name, 'g', sizeof g_groupTable->groups[40].name);
    file_->entryCount = 1;
    memset(Entry(0)->name, 'e', sizeof Entry(0)->name);
    SetScenario(own_.get(), 0, std::string(64, 's').c_str(), 1);
    MarkBar(ctx_->marks.ownCodes[0], 50, -99);
    // The group name goes to the value and the scenario name to the label, so both fields of a row
    // must hold 64 characters and a zero.
    EXPECT_EQ(SignalRows(50), (std::vector<Row>{{kTestBuy, std::string(64, 'g'), 55},
                                                {std::string(64, 's'), kTestHolding, 5}}));
    char name[kValueTextBytes];
    memset(name, 'z', sizeof name);
    ASSERT_TRUE(SignalEntryName(file_.get(), 0, name, sizeof name));
    EXPECT_EQ(std::string(name), std::string(64, 'e'));
}

// An entry count beyond the file's 12 entries and codes naming entries or
// groups that do not exist are checked before anything is read.
TEST_F(ValueSignalRowsTest, EntryAndGroupNumbersAreCheckedBeforeReading)
{
    for (int g = 0; g < kGroupCount; ++g) g_groupTable->groups[g].signalKind = 0;
    // The count claims far more entries than the file has room for, so the bound has to be the
    // array's size and not the count alone.
    file_->entryCount = 1000;
    char name[kValueTextBytes];
    // Entry 12 is the first one past the array, although the count of 1000 would allow it.
    EXPECT_FALSE(SignalEntryName(file_.get(), 12, name, sizeof name));
    EXPECT_FALSE(SignalEntryName(file_.get(), -1, name, sizeof name));
    // A kind of 0 means no signal, so callers can use the answer for a bad number or a null file
    // without a further check.
    EXPECT_EQ(SignalEntryKind(file_.get(), 100), 0u);
    EXPECT_EQ(SignalEntryKind(nullptr, 0), 0u);
    SetPluginScenarioCount(1000);
    // The count from the file is brought into the range 0 to kMaxSignalScenarios, so a loop over
    // it stays inside the table.
    EXPECT_EQ(PluginScenarioCount(file_.get()), kMaxSignalScenarios);
    SetPluginScenarioCount(-5);
    EXPECT_EQ(PluginScenarioCount(file_.get()), 0);
    EXPECT_EQ(ScenarioAt(own_.get(), 16), nullptr);
    EXPECT_EQ(ScenarioAt(own_.get(), -1), nullptr);
    EXPECT_EQ(ScenarioAt(nullptr, 0), nullptr);
    // Own scenario codes 124 and 127 name no group.
    SetScenario(own_.get(), 0, kTestScenarioName, 1);
    // The largest code a signed byte can hold, and past the last group.
    MarkBar(ctx_->marks.ownCodes[0], 50, 127);
    EXPECT_TRUE(SignalRows(50).empty());
}

// --- The window's size and place ---------------------------------------------------------------

TEST(ValueWindowPlace, ClampedIntoTheClientAreaAndDockedToItsEdges)
{
    struct Case {
        const char* id;
        ValueWindowPlace place;
        int32_t width, height;   // client
        bool dockRight, dockBottom, dragging;
        int32_t x, y;
        bool changed;
    };
    // The limit is the client size minus the window size: 800 - 120 = 680 at the right, 600 - 80 =
    // 520 at the bottom. The left limit is 0 and the top limit 1. Docking moves the window to the
    // far limit, 1000 - 120 = 880, unless it is being dragged. For a window larger than the area
    // that limit is negative (300 - 500), and the left and top limits win.
    const Case cases[] = {
        {"inside: unchanged", {100, 50, 120, 80}, 800, 600, false, false, false, 100, 50, false},
        {"left of the area", {-30, 50, 120, 80}, 800, 600, false, false, true, 0, 50, true},
        {"above the area: y 1", {10, 0, 120, 80}, 800, 600, false, false, true, 10, 1, true},
        {"past the right edge", {750, 50, 120, 80}, 800, 600, false, false, true, 680, 50, true},
        {"past the bottom edge", {10, 590, 120, 80}, 800, 600, false, false, true, 10, 520, true},
        {"docked right, not dragging", {100, 50, 120, 80}, 1000, 600, true, false, false, 880, 50, true},
        {"docked bottom, not dragging", {100, 50, 120, 80}, 800, 700, false, true, false, 100, 620, true},
        {"docked while dragging: free", {100, 50, 120, 80}, 1000, 600, true, true, true, 100, 50, false},
        {"never placed (32767)", {32767, 0, 120, 80}, 800, 600, false, false, false, 680, 1, true},
        {"larger than the area: left and top", {50, 50, 500, 400}, 300, 200, true, true, false, 0, 1, true},
    };
    for (const Case& c : cases) {
        // Works on a copy, because the call writes the new place into its argument and returns
        // whether it differs from the old one.
        ValueWindowPlace place = c.place;
        EXPECT_EQ(ClampValueWindowPlace(&place, c.width, c.height, c.dockRight, c.dockBottom, c.dragging), c.changed)
            << c.id;
        EXPECT_EQ(place.x, c.x) << c.id;
        EXPECT_EQ(place.y, c.y) << c.id;
    }
    int32_t right, bottom;
    // Docked means that the window's far edge lies on the client's: 680 + 120 is 800. One pixel
    // less, as in the second call, is no longer docked.
    ValueWindowDocking({680, 520, 120, 80}, 800, 600, &right, &bottom);
    EXPECT_EQ(right, 1);
    EXPECT_EQ(bottom, 1);
    ValueWindowDocking({679, 10, 120, 80}, 800, 600, &right, &bottom);
    EXPECT_EQ(right, 0);
    EXPECT_EQ(bottom, 0);
}

// The panel is as wide as the widest value of any bar it can show, not
// only of the last one: a heavy day in the middle widens it.
TEST_F(ValueRowsTest, PanelWidthTakesTheWidestValueOfEveryBar)
{
    SetPane(kPaneVolume, 0);
    const int32_t usual = ValuePanelWidth(sources_, -1, FakeMeasurer(), kChartCaptionFont);
    Series().bars[30].volume = 1234567890;   // "1,234,567,890": 13 bytes beside the sample's 11
    const int32_t widened = ValuePanelWidth(sources_, -1, FakeMeasurer(), kChartCaptionFont);
    EXPECT_EQ(widened - usual, (13 - 11) * kFakeCharWidth);
    // The bar's own volume again, 10,000 + 10 * 30. The width must shrink with it, so a largest
    // value remembered from the call before would fail here.
    Series().bars[30].volume = 10300;
    EXPECT_EQ(ValuePanelWidth(sources_, -1, FakeMeasurer(), kChartCaptionFont), usual) << "worked out again";
}

// An index's daily volumes are kept in thousands: the rows give shares, as
// the stock sheet does, at the bar and at the pointer.
TEST_F(ValueRowsTest, AnIndexsVolumeReadsShares)
{
    SetStock(0, kChartStock, 6, 0);
    SetPane(kPaneVolume, 0);
    // The panel gives the pointer row in the hovered pane alone, and this test needs it to check
    // the pointer's value as well.
    sources_.hoverSlot = sources_.hoverPane = 0;
    // Times 1,000 this is 1,746,838,000, ten digits and still within 32 bits.
    sources_.pointerValue = 1746838;
    const std::vector<Row> rows = Fill(99, false);
    ASSERT_EQ(rows.size(), 2u);
    // Bar 99 holds 10,990, which stands for 10,990,000 shares.
    EXPECT_EQ(rows[0], (Row{"V", "10,990,000", 5}));
    EXPECT_EQ(rows[1].value, "1,746,838,000");
}

TEST_F(ValueRowsTest, RowsAreMeasuredByTheirWidestLabelAndValue)
{
    rows_ = {};
    rows_.count = 2;
    // The longest label is in the row without a value. The expected width is 16 + 40 from the
    // second row, so label and value are added row by row; the widest label plus the widest value
    // would give 24 + 40.
    strcpy(rows_.rows[0].label, "abc");       // 24 + 0
    strcpy(rows_.rows[1].label, "ab");        // 16 + 40
    strcpy(rows_.rows[1].value, "12345");
    const TextExtent extent = MeasureValueRows(rows_, FakeMeasurer(), kChartCaptionFont);
    // The 10 and the 8 are added once for the whole table, not for each row; in the height the 8
    // likewise comes once on top of the two lines.
    EXPECT_EQ(extent.width, 16 + 40 + 10 + 8);
    EXPECT_EQ(extent.height, 2 * kFakeLineHeight + 8);
}

}  // namespace
