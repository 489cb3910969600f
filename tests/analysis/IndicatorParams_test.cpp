// The factory periods of the three parameter records.
#include "analysis/IndicatorParams.h"
#include "stockdb/SettingsImage.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks what ResetIndicatorParams writes into g_settings, using this table as the expected daily
// record. The fixture copies the settings image, fills the records with marker values and runs the
// reset before each test, then puts the copy back so that later tests see the settings unchanged.
// The weekly and monthly records are held against the same table from entry kPriceAverages on, as
// only their first entries have values of their own.
constexpr uint16_t kExpectedDaily[kParamSpare] = {
    5, 25, 75, 100, 150, 200, 6, 13, 14, 21, 27, 5, 9, 27, 6, 26, 75, 0, 0, 0, 5, 3, 3,
    12, 26, 9, 14, 14, 14, 13, 21, 6, 12, 24, 12, 25, 0, 25, 25, 3, 6, 9, 12, 15, 24,
};

class ResetIndicatorParamsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = g_settings;
        // Leftovers everywhere, so that the test sees what the reset writes.
        for (IndicatorParams& record : g_settings.indicatorParams)
            for (uint16_t& entry : record.entries) entry = 7777;
        // Overwrites the 7777 in the daily spare entries with a different number for each k, while
        // the other records keep 7777 there. After the reset 1000 + k is expected in all records,
        // so it has to leave the daily spares alone and copy them to the same positions elsewhere.
        for (int k = kParamSpare; k < kIndicatorParamCount; ++k)
            g_settings.indicatorParams[kPeriodDaily].entries[k] = static_cast<uint16_t>(1000 + k);
        ResetIndicatorParams();
    }
    void TearDown() override { g_settings = saved_; }

    const IndicatorParams& Record(int period) const { return g_settings.indicatorParams[period]; }

    SettingsImage saved_;
};

TEST_F(ResetIndicatorParamsTest, DailyRecordTakesTheFactoryPeriods)
{
    for (int k = 0; k < kParamSpare; ++k) EXPECT_EQ(Record(kPeriodDaily).entries[k], kExpectedDaily[k]) << "entry " << k;
}

TEST_F(ResetIndicatorParamsTest, OnlyThePriceAveragesDifferByPeriod)
{
    const uint16_t weekly[kPriceAverages] = {9, 13, 26, 52, 104, 13};
    const uint16_t monthly[kPriceAverages] = {6, 12, 24, 48, 60, 120};
    for (int k = 0; k < kPriceAverages; ++k) {
        EXPECT_EQ(Record(kPeriodWeekly).entries[k], weekly[k]) << "weekly average " << k;
        EXPECT_EQ(Record(kPeriodMonthly).entries[k], monthly[k]) << "monthly average " << k;
    }
    for (int k = kPriceAverages; k < kParamSpare; ++k) {
        EXPECT_EQ(Record(kPeriodWeekly).entries[k], kExpectedDaily[k]) << "weekly entry " << k;
        EXPECT_EQ(Record(kPeriodMonthly).entries[k], kExpectedDaily[k]) << "monthly entry " << k;
    }
}

TEST_F(ResetIndicatorParamsTest, SpareEntriesKeepTheDailyValuesInAllRecords)
{
    for (int period = 0; period < kChartPeriods; ++period)
        for (int k = kParamSpare; k < kIndicatorParamCount; ++k)
            EXPECT_EQ(Record(period).entries[k], 1000 + k) << "period " << period << " entry " << k;
}

TEST_F(ResetIndicatorParamsTest, RecordsLieInTheSettingsImageAsLittleEndianWords)
{
    const auto* image = reinterpret_cast<const uint8_t*>(&g_settings);
    const uint8_t dailyFirst[] = {5, 0, 25, 0, 75, 0, 100, 0};
    // Words are stored low byte first, so 25 reads as 25, 0. The records are 110 bytes apart,
    // which puts weekly entry 5 at 110 + 5 * 2 = 120 bytes past this offset.
    EXPECT_EQ(memcmp(image + 0x14B0, dailyFirst, sizeof dailyFirst), 0);
    // Weekly entry 5 (13 weeks) and monthly entry 5 (120 months).
    EXPECT_EQ(image[0x14B0 + 110 + 10], 13);
    EXPECT_EQ(image[0x14B0 + 220 + 10], 120);
}

}  // namespace
