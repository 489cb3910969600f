// The run of a back-test on a hidden sheet: it starts only when the stock
// table and groups reached their files (reading older files back at the end
// would discard the live tables), an invalid scenario asks nothing of the
// tables, and a finished run reads the tables back once, pumps the
// messages meanwhile and leaves nothing running.
#include "observers/UiEventLog.h"
#include "simulator/BacktestRun_win.h"
#include "simulator/BacktestTextsTexts.h"
#include "simulator/EngineFixture.h"
#include "simulator/SimSheetFile.h"
#include "simulator/SimSheetWindow_win.h"
#include "simulator/SimulatorHooks.h"
#include "simulator/SimulatorWindows.h"
#include "chart/SharedGdi_win.h"
#include "platform/Ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string> s_calls;
bool s_bringResult = true;

bool Bring()
{
    s_calls.push_back("bring");
    return s_bringResult;
}
// The workers have ended and the progress dialog is gone; the run still
// counts as running, so that nothing starts while the tables come back.
void ReadBack()
{
    s_calls.push_back(BacktestProgressDialog() || !IsBacktestRunning() ? "read back out of place" : "read back");
}
void Pump(void*) { s_calls.push_back("pump"); }

class BacktestRunTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ASSERT_TRUE(CreateSharedGdiObjects());
        RegisterSimulatorClasses();
        FillStockTable({"1301", "2001", "3001", "5001", "7203"});
        g_uiRecordOnly = true;
        ResetUiEventLog();
        s_calls.clear();
        s_bringResult = true;
        g_backtestHooks = BacktestHooks{Bring, ReadBack, Pump, nullptr};
        ResetBacktestSettings();
        BuildDefaultScenarioTable(&g_scenarioTable);
        g_scenarioTable.scenarios[0] = BaseScenario();
        sheet_ = OpenSimSheet(nullptr, true);
        ASSERT_NE(sheet_, nullptr);
    }
    void TearDown() override
    {
        HWND windows[64];
        const int count = ListSimSheetWindows(windows, 64);
        for (int i = 0; i < count; ++i) DestroyWindow(windows[i]);
        g_backtestHooks = BacktestHooks{};
        g_uiRecordOnly = true;   // the test program's default: no box waits for a click
        DeleteSharedGdiObjects();
        EngineTest::TearDown();
    }
    SimSheet* Sheet() { return FindSimSheetView(sheet_)->sheet; }
    HWND sheet_ = nullptr;
};

TEST_F(BacktestRunTest, NoRunStartsWhenTheTablesCouldNotReachTheirFiles)
{
    s_bringResult = false;
    EXPECT_EQ(0, RunBacktest(sheet_));
    EXPECT_EQ(std::vector<std::string>{"bring"}, s_calls) << "nothing read back, nothing pumped";
    EXPECT_EQ(0, Sheet()->tradeCount);
    EXPECT_EQ(0u, Sheet()->scenario.valid) << "nothing was written into the sheet";
    EXPECT_FALSE(IsBacktestRunning());
}

TEST_F(BacktestRunTest, WithoutTheProgramsHooksNothingRunsAndTheUserIsTold)
{
    g_backtestHooks = BacktestHooks{};
    EXPECT_EQ(0, RunBacktest(sheet_));
    EXPECT_STREQ(kTextBacktestNotReady, g_uiEventLog.lastMessage);
    EXPECT_TRUE(s_calls.empty());
}

TEST_F(BacktestRunTest, AnInvalidScenarioTouchesNoTable)
{
    g_scenarioTable.scenarios[0].entryGroup = -1;
    EXPECT_EQ(0, RunBacktest(sheet_));
    EXPECT_TRUE(s_calls.empty());
    EXPECT_EQ(1, g_uiEventLog.messages) << "the validation message";
}

TEST_F(BacktestRunTest, AFinishedRunReadsTheTablesBackOnceAfterPumping)
{
    EXPECT_EQ(1, RunBacktest(sheet_));
    ASSERT_GE(s_calls.size(), 3u);
    EXPECT_EQ("bring", s_calls.front());
    EXPECT_EQ("read back", s_calls.back()) << "after the workers, before the run ends";
    EXPECT_EQ(1, std::count(s_calls.begin(), s_calls.end(), "read back"));
    EXPECT_GE(std::count(s_calls.begin(), s_calls.end(), "pump"), 1);
    EXPECT_FALSE(IsBacktestRunning());
    EXPECT_EQ(nullptr, BacktestProgressDialog()) << "the progress dialog is gone";
    EXPECT_EQ(1u, Sheet()->scenario.valid);
    EXPECT_EQ(kSimSheetMagic, Sheet()->magic);
    EXPECT_EQ(g_backtestSettings.purchaseAmount, Sheet()->settings.purchaseAmount);
}

TEST_F(BacktestRunTest, ASecondRunIsRefusedWhileOneRuns)
{
    // The pump of the first run tries to start a second one on another sheet.
    static HWND other = nullptr;
    other = OpenSimSheet(nullptr, true);
    static int nested = -1;
    g_backtestHooks.pumpMessages = [](void*) {
        if (nested < 0) nested = RunBacktest(other);
    };
    EXPECT_EQ(1, RunBacktest(sheet_));
    EXPECT_EQ(0, nested);
    EXPECT_EQ(0u, FindSimSheetView(other)->sheet->scenario.valid);
}

}  // namespace
