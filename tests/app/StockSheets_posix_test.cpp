// Quitting writes the changed price series; more than ten of them are
// written inside the progress window, which closes again afterwards.
#include "app/StockSheets.h"
#include "platform/ProgressWindow.h"
#include "platform/ProgressWindow_posix.h"
#include "stockdb/DailyPriceFixture.h"

#include <gtest/gtest.h>

namespace {

class SheetsExitTest : public DailyPriceTest {
protected:
    void SetUp() override
    {
        DailyPriceTest::SetUp();
        // Twelve stocks leave enough series for the larger test, which changes one more than the
        // quiet limit.
        FillStockTable({"1001", "1002", "1003", "1004", "1301", "1332", "1605", "1721", "1801", "1802", "1803", "1812"},
                       20);
        // Each series gets its own base price, 100 plus its index, so a file can be told from its
        // neighbours. The files must exist before ChangeSeries loads them.
        for (int i = 0; i < g_stockTable->count; ++i)
            WriteDayFile(*MakeSeries(CodeAt(i), 20, PackDate(2020, 1, 6), 100 + i));
        ResetProgressState();
        ResetProgressDisplayLog();
    }
    // Raises the first bar's high by 3 in the first count series and saves them. The saved series
    // stay dirty until the exit writes them, which is what both tests measure.
    void ChangeSeries(int count)
    {
        SeriesBuffer scratch = NewSeriesBuffer();
        for (int i = 0; i < count; ++i) {
            LoadDailySeries(CodeAt(i), scratch.get());
            scratch->bars[0].high += 3;
            ASSERT_EQ(SaveDailySeries(CodeAt(i), scratch.get()), 0);
        }
    }
};

TEST_F(SheetsExitTest, TenChangedSeriesAreWrittenWithoutAWindow)
{
    ChangeSeries(kQuietFlushLimit);
    EXPECT_EQ(CloseSheetsForExit(), 1);
    EXPECT_EQ(g_progressDisplayLog.creations, 0);
    EXPECT_EQ(CountDirtyDailySeries(), 0);
}

TEST_F(SheetsExitTest, ElevenChangedSeriesAreWrittenInsideTheProgressWindow)
{
    ChangeSeries(kQuietFlushLimit + 1);
    EXPECT_EQ(CloseSheetsForExit(), 1);
    EXPECT_EQ(g_progressDisplayLog.creations, 1);
    EXPECT_EQ(g_progressDisplayLog.titleStringId, 234);
    EXPECT_EQ(g_progressDisplayLog.lastPosition, kProgressBarEnd) << "one stage, done";
    EXPECT_FALSE(IsProgressWindowOpen());
    EXPECT_EQ(CountDirtyDailySeries(), 0);
    // Index 10 is the eleventh changed series. Its base is 110 and its high before the change 115,
    // so the file must now hold 118.
    EXPECT_EQ(ReadDayFileBytes(CodeAt(10))->bars[0].high, 100 + 10 + 5 + 3);
}

}  // namespace
