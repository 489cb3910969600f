// A command table's lookup of live ids and the window its handlers and
// rules act on: the one the command came to, the enclosing one again after
// a command that ran inside, none outside a dispatch.
#include "platform/CommandTable.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace {

std::vector<WindowRef> s_seenWindows;
int s_liveItems = 0;

void RecordWindow(int) { s_seenWindows.push_back(CommandWindow()); }

// Runs the inner row's command for a second window, then looks again.
void RunInnerCommand(int);

// Two windows as the table sees them: opaque, told apart by address.
int s_outerWindow = 0, s_innerWindow = 0;
WindowRef const kOuter = &s_outerWindow;
WindowRef const kInner = &s_innerWindow;

MenuItemState CheckedInOuter(int) { return {true, CommandWindow() == kOuter}; }

const CommandRow kRows[] = {
    {10, 10, RecordWindow, CheckedInOuter, 0},
    {20, 20, RunInnerCommand, nullptr, 0},
    {100, 199, RecordWindow, nullptr, 0},   // a run-time range of which s_liveItems are live
};
constexpr int kRowCount = static_cast<int>(std::size(kRows));

void RunInnerCommand(int)
{
    RecordWindow(0);
    RunCommandFor(kInner, kRows[0], 10);
    RecordWindow(0);
}

int LiveItems(const CommandRow& row) { return row.first == 100 ? s_liveItems : -1; }

struct LiveCase {
    int id;
    int liveItems;
    int row;   // index in kRows, -1 for none
};

TEST(CommandTableTest, OnlyTheLiveIdsOfARunTimeRangeHaveARow)
{
    const LiveCase cases[] = {
        {10, 0, 0}, {20, 0, 1}, {15, 5, -1}, {100, 0, -1}, {100, 1, 2},
        {102, 3, 2}, {103, 3, -1}, {199, 100, 2}, {200, 100, -1},
    };
    for (const LiveCase& c : cases) {
        s_liveItems = c.liveItems;
        const CommandRow* expected = c.row >= 0 ? &kRows[c.row] : nullptr;
        EXPECT_EQ(expected, FindLiveCommandRow(kRows, kRowCount, c.id, LiveItems)) << c.id << " of " << c.liveItems;
    }
}

TEST(CommandTableTest, HandlersSeeTheirCommandsWindowAndTheEnclosingOneComesBack)
{
    s_seenWindows.clear();
    EXPECT_EQ(nullptr, CommandWindow());
    RunCommandFor(kOuter, kRows[1], 20);
    EXPECT_EQ((std::vector<WindowRef>{kOuter, kInner, kOuter}), s_seenWindows);
    EXPECT_EQ(nullptr, CommandWindow()) << "none outside a dispatch";
}

TEST(CommandTableTest, RulesGiveTheStateForTheWindowAsked)
{
    EXPECT_TRUE(CommandStateFor(kOuter, kRows[0], 10).checked);
    EXPECT_FALSE(CommandStateFor(kInner, kRows[0], 10).checked);
    EXPECT_EQ(nullptr, CommandWindow());
}

}  // namespace
