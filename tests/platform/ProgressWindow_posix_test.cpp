// The progress window's state machine over the native display, which only
// records what it was told: open and close, stages and steps, the flags,
// the buttons, and that a closed window ignores every setter.
#include "platform/ProgressWindow.h"
#include "platform/ProgressWindow_posix.h"

#include <gtest/gtest.h>

namespace {

// Only the addresses of these two matter: they serve as distinct window references, and their
// values are never read here.
int s_mainWindow;
int s_otherWindow;

// The progress state and the display log are globals, so both are reset before each test and the
// counts start from zero. The main window reference is set afresh each time because the Cancel
// button's visibility depends on it.
class ProgressWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgressState();
        ResetProgressDisplayLog();
        SetMainWindowRef(&s_mainWindow);
    }
    // Many tests end with the window open, so it is closed here, while the main window reference
    // is still set.
    void TearDown() override
    {
        CloseProgressWindow();
        SetMainWindowRef(nullptr);
    }
    // A reference to the global, so each read shows what the latest call recorded. It is const; a
    // test that has to change the log goes through g_progressDisplayLog.
    const ProgressDisplayLog& log = g_progressDisplayLog;
};

TEST_F(ProgressWindowTest, TwoStagesHalfwayThroughTheSecondStandAtThreeQuarters)
{
    // The bar runs to 32000, so each of two stages is 16000 wide. No step count is set here, and
    // 50 still counts as half a stage: 16000 + 50 * 16000 / 100 = 24000, so an open starts with
    // 100 steps.
    OpenProgressWindow(&s_otherWindow, true, 0, 2);
    NextProgressStage();
    SetProgressStep(50);
    EXPECT_EQ(log.lastPosition, 24000);
}

TEST_F(ProgressWindowTest, StepBeyondTheCountStaysAtTheStageEnd)
{
    OpenProgressWindow(&s_otherWindow, false, 0, 2);
    SetProgressStepCount(10);
    // Step 25 is capped to 10 of 10, which is the end of the first stage, 16000. The step back
    // then gives 9 * 16000 / 10 = 14400.
    SetProgressStep(25);
    EXPECT_EQ(log.lastPosition, 16000);
    // The capped step was stored: one step back is 9 of 10, not 24.
    AdvanceProgressStep(-1);
    EXPECT_EQ(log.lastPosition, 14400);
}

TEST_F(ProgressWindowTest, NextStageAtTheLastStageKeepsTheBarFull)
{
    OpenProgressWindow(&s_otherWindow, false, 0, 2);
    // The first call reaches 16000 and the second 32000, the end of both stages; the third finds
    // no stage left and changes nothing.
    NextProgressStage();
    NextProgressStage();
    NextProgressStage();
    EXPECT_EQ(log.lastPosition, 32000);
    SetProgressStep(5);
    EXPECT_EQ(log.lastPosition, 32000);
}

TEST_F(ProgressWindowTest, AStepCountBelowOneCountsAsOne)
{
    OpenProgressWindow(&s_otherWindow, false, 0, 1);
    // The setter has to raise 0 to 1 itself: ComputeProgressPosition takes a count of 0 as no
    // steps set and would leave the bar at the stage start.
    SetProgressStepCount(0);
    SetProgressStep(1);
    EXPECT_EQ(log.lastPosition, 32000);
}

TEST_F(ProgressWindowTest, TheBarIsSentOnlyWhenItsPositionChanges)
{
    OpenProgressWindow(&s_otherWindow, false, 0, 1);
    SetProgressStepCount(100000);
    // Taken after the open and the step count, whose own positions would otherwise be counted.
    int sentBefore = log.positionsSent;
    // 32000 / 100000 of the bar per step: only every fourth step moves it.
    for (int i = 0; i < 100; ++i) AdvanceProgressStep(1);
    // The position is the step times 0.32, truncated: 3 steps still give 0 and the fourth gives 1.
    // A step raises it by one at most, so 100 steps reach 32 through exactly 32 different
    // positions, each sent once.
    EXPECT_EQ(log.positionsSent - sentBefore, 32);
    EXPECT_EQ(log.lastPosition, 32);
}

TEST_F(ProgressWindowTest, EverySetterPumpsMessages)
{
    OpenProgressWindow(&s_otherWindow, false, 0, 3);
    // Opening pumps as well, so the count is taken after it. The six calls below add one pump
    // each, including the one whose null text changes nothing.
    int pumps = log.pumps;
    NextProgressStage();
    SetProgressStepCount(4);
    SetProgressStep(1);
    AdvanceProgressStep(1);
    SetProgressText("a");
    SetProgressDetailText(nullptr);
    EXPECT_EQ(log.pumps - pumps, 6);
}

TEST_F(ProgressWindowTest, ANullTextKeepsTheLine)
{
    OpenProgressWindow(&s_otherWindow, false, 0, 1);
    SetProgressText("upper");
    SetProgressDetailText("lower");
    SetProgressText(nullptr);
    SetProgressDetailText(nullptr);
    EXPECT_STREQ(log.upperText, "upper");
    EXPECT_STREQ(log.lowerText, "lower");
}

TEST_F(ProgressWindowTest, CancelIsShownOnlyWhenAskedAndNotOwnedByTheMainWindow)
{
    // An owner equal to the reference given to SetMainWindowRef suppresses Cancel even when the
    // caller asks for it, so only the first row shows it.
    struct Case {
        void* owner;
        bool showCancel;
        bool shown;
    } cases[] = {
        {&s_otherWindow, true, true},
        {&s_otherWindow, false, false},
        {&s_mainWindow, true, false},
        {&s_mainWindow, false, false},
    };
    for (const Case& c : cases) {
        OpenProgressWindow(c.owner, c.showCancel, 0, 1);
        EXPECT_EQ(log.cancelShown, c.shown) << (c.owner == &s_mainWindow ? "main window" : "other") << ", asked "
                                            << c.showCancel;
        CloseProgressWindow();
    }
}

// The flag outlives the window so that a caller can still ask after the close whether the
// operation was cancelled. Each open clears it, and OK counts as a cancel just as Cancel does.
TEST_F(ProgressWindowTest, CancelStaysSetAfterTheCloseUntilTheNextOpen)
{
    OpenProgressWindow(&s_otherWindow, true, 0, 1);
    EXPECT_FALSE(IsProgressCancelled());
    OnProgressButton(kProgressCancelButton);
    EXPECT_TRUE(IsProgressCancelled());
    CloseProgressWindow();
    EXPECT_TRUE(IsProgressCancelled());
    OpenProgressWindow(&s_otherWindow, true, 0, 1);
    EXPECT_FALSE(IsProgressCancelled());
    OnProgressButton(kProgressOkButton);
    EXPECT_TRUE(IsProgressCancelled());
}

TEST_F(ProgressWindowTest, ADisabledCancelIgnoresOkAndCancelUntilEnabledAgain)
{
    // Escape and Enter arrive as Cancel and OK whatever the button's state.
    OpenProgressWindow(&s_otherWindow, true, 0, 1);
    DisableProgressCancel();
    OnProgressButton(kProgressCancelButton);
    OnProgressButton(kProgressOkButton);
    EXPECT_FALSE(IsProgressCancelled());
    EnableProgressCancel();
    OnProgressButton(kProgressCancelButton);
    EXPECT_TRUE(IsProgressCancelled());
    // A new open starts with Cancel enabled.
    DisableProgressCancel();
    // The window is still open from above, so this also shows that an open over an existing window
    // enables Cancel again.
    OpenProgressWindow(&s_otherWindow, true, 0, 1);
    OnProgressButton(kProgressOkButton);
    EXPECT_TRUE(IsProgressCancelled());
}

TEST_F(ProgressWindowTest, QuitButtonSetsItsFlagAndShowingItClearsIt)
{
    OpenProgressWindow(&s_otherWindow, true, 0, 1);
    EXPECT_FALSE(log.quitShown);
    // The quit button and the upper text line take turns: showing one hides the other, and hiding
    // the button brings the line back.
    ShowProgressQuitButton();
    EXPECT_TRUE(log.quitShown);
    EXPECT_TRUE(log.quitEnabled);
    EXPECT_FALSE(log.upperShown);
    OnProgressButton(kProgressQuitButton);
    EXPECT_TRUE(IsProgressQuitRequested());
    EXPECT_FALSE(IsProgressCancelled());
    // Showing the button again drops an earlier request, so a caller that reuses it does not see
    // the previous answer.
    ShowProgressQuitButton();
    EXPECT_FALSE(IsProgressQuitRequested());
    HideProgressQuitButton();
    EXPECT_FALSE(log.quitShown);
    EXPECT_FALSE(log.quitEnabled);
    EXPECT_TRUE(log.upperShown);
}

// Nothing is opened in this test, so any pump, position or text in the log could only come from a
// setter that failed to check for an open window.
TEST_F(ProgressWindowTest, AClosedWindowIgnoresEverySetter)
{
    NextProgressStage();
    SetProgressStepCount(3);
    SetProgressStep(2);
    AdvanceProgressStep(1);
    SetProgressText("x");
    SetProgressDetailText("y");
    ShowProgressQuitButton();
    DisableProgressCancel();
    EXPECT_FALSE(IsProgressWindowOpen());
    EXPECT_EQ(log.pumps, 0);
    EXPECT_EQ(log.positionsSent, 0);
    EXPECT_STREQ(log.upperText, "");
    EXPECT_FALSE(log.quitShown);
}

TEST_F(ProgressWindowTest, AFailedCreationLeavesTheOperationWithoutDisplayOrCancel)
{
    // Set after SetUp has reset the log and before the open, which is where the creation fails.
    g_progressDisplayLog.failCreate = true;
    OpenProgressWindow(&s_otherWindow, true, 0, 2);
    EXPECT_FALSE(IsProgressWindowOpen());
    // The open pumps once even when no window comes of it.
    EXPECT_EQ(log.pumps, 1);
    NextProgressStage();
    SetProgressText("x");
    EXPECT_EQ(log.positionsSent, 0);
    EXPECT_STREQ(log.upperText, "");
    // The program's windows must stay enabled here, since no progress window exists whose close
    // would enable them again.
    EXPECT_FALSE(log.ownWindowsDisabled);
    EXPECT_FALSE(IsProgressCancelled());
}

TEST_F(ProgressWindowTest, OpenDisablesTheProgramsWindowsAndCloseEnablesThem)
{
    OpenProgressWindow(&s_otherWindow, false, 0, 1);
    EXPECT_TRUE(log.ownWindowsDisabled);
    CloseProgressWindow();
    EXPECT_FALSE(log.ownWindowsDisabled);
    EXPECT_FALSE(log.exists);
}

TEST_F(ProgressWindowTest, ReopeningResetsStagesFlagsAndTextsInTheSameWindow)
{
    OpenProgressWindow(&s_otherWindow, true, 234, 2);
    NextProgressStage();
    SetProgressText("first run");
    OnProgressButton(kProgressCancelButton);
    // Opened over a window that is still there: creations stays at 1, while the title, text, flags
    // and stage are replaced. The bar was at 16000 and has to be sent back to 0; with four stages
    // the next one starts at 32000 / 4 = 8000.
    OpenProgressWindow(&s_otherWindow, false, 0, 4);
    EXPECT_EQ(log.creations, 1);
    EXPECT_EQ(log.titleStringId, 0);
    EXPECT_STREQ(log.upperText, "");
    EXPECT_FALSE(IsProgressCancelled());
    EXPECT_FALSE(log.cancelShown);
    EXPECT_EQ(log.lastPosition, 0);
    NextProgressStage();
    EXPECT_EQ(log.lastPosition, 8000);
}

}  // namespace
