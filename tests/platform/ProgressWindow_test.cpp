// The bar arithmetic of the progress window: where a stage and a step put
// the bar, with the integer stage starts and the truncated step shares.
#include "platform/ProgressWindow.h"

#include <gtest/gtest.h>

namespace {

// Stages count from 0 and positions run from 0 to 32000. The step goes in and comes back through
// one pointer, so a row gives both the value passed and the value expected afterwards.
struct PositionCase {
    const char* name;
    int stage, stageCount, step, stepCount;
    int position;
    int storedStep;   // the step after the cap
};

// A stage starts at stage * 32000 / stageCount, multiplied before dividing: the last row starts at
// 6 * 32000 / 7 = 27428, not 6 * 4571 = 27426. Its step adds 99 * 4571 / 100 = 4525, giving 31953.
// A negative step is stored unchanged but does not pull the bar back.
const PositionCase kPositionCases[] = {
    {"opened", 0, 1, 0, 0, 0, 0},
    {"two stages, second half done", 1, 2, 50, 100, 24000, 50},
    {"three stages, stage starts on integer thirds", 1, 3, 0, 100, 10666, 0},
    {"three stages, second stage start", 2, 3, 0, 7, 21333, 0},
    // 1 x 10666 / 3 = 3555.33 truncated; the stage start is 10666, not 10666.67.
    {"three stages, one of three steps", 1, 3, 1, 3, 10666 + 3555, 1},
    {"three stages, two of three steps", 2, 3, 2, 3, 21333 + 7110, 2},
    {"step beyond the count ends the stage and is capped", 0, 2, 150, 100, 16000, 100},
    {"no step count set: the step does not move the bar", 1, 4, 40, 0, 8000, 40},
    {"last stage: the bar is full whatever the step", 3, 3, 80, 100, 32000, 80},
    {"stage beyond the count is the end", 5, 3, 0, 100, 32000, 0},
    {"a stage count below one counts as one", 0, 0, 50, 100, 16000, 50},
    {"a negative step leaves the stage start", 1, 2, -30, 100, 16000, -30},
    {"seven stages of 4571 each", 6, 7, 99, 100, 6 * 32000 / 7 + 99 * 4571 / 100, 99},
};

TEST(ProgressPosition, FollowsTheStageAndStepRule)
{
    for (const PositionCase& c : kPositionCases) {
        // The function writes the capped step through the pointer, so it gets a copy and the table
        // stays as it is.
        int step = c.step;
        EXPECT_EQ(ComputeProgressPosition(c.stage, c.stageCount, &step, c.stepCount), c.position) << c.name;
        EXPECT_EQ(step, c.storedStep) << c.name;
    }
}

TEST(ProgressPosition, NeverDecreasesWithinAStage)
{
    for (int stageCount = 1; stageCount <= 9; ++stageCount)
        for (int stage = 0; stage < stageCount; ++stage) {
            // Below the lowest position, so the first step of a stage passes.
            int previous = -1;
            for (int step = 0; step <= 13; ++step) {
                int value = step;
                int position = ComputeProgressPosition(stage, stageCount, &value, 13);
                EXPECT_GE(position, previous) << stageCount << " stages, stage " << stage << " step " << step;
                previous = position;
            }
            int next = 0;
            // A full stage may fall short of the next start through truncation but must not pass
            // it, or the bar would jump back. With three stages, the second ends at 10666 + 10666
            // = 21332 and the third starts at 21333.
            EXPECT_LE(previous, ComputeProgressPosition(stage + 1, stageCount, &next, 0));
        }
}

}  // namespace
