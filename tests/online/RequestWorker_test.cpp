// The worker that every online request runs on: the waiting thread ends
// the wait by the deadlines and by the user's stop, whatever the worker
// does, and a worker that outlives the wait frees its own context.
#include "online/RequestRun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// What a test worker does: answer or not, send pieces at an interval, and
// hold until the test opens the gate.
struct Script {
    bool answer = false;
    int pieces = 0;           // pieces sent before holding
    int pieceIntervalMs = 0;
    std::atomic<bool> gate{false};
    std::atomic<bool> released{false};
    std::atomic<int> value{0};
};

std::atomic<int> s_releases{0};

void RunScript(void* context, RequestProgress* progress)
{
    Script* script = static_cast<Script*>(context);
    if (script->answer) NoteRequestAnswered(progress);
    for (int i = 0; i < script->pieces; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(script->pieceIntervalMs));
        NoteRequestBytes(progress, 100);
    }
    // Bounded, so that a fault of the wait cannot hang the test program.
    const Clock::time_point limit = Clock::now() + std::chrono::seconds(20);
    while (!script->gate.load() && Clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    script->value = 42;
}

void ReleaseScript(void* context)
{
    static_cast<Script*>(context)->released = true;
    ++s_releases;
}

// An empty value removes the variable.
void SetVariable(const char* name, const std::string& value)
{
#if defined(_WIN32)
    _putenv_s(name, value.c_str());
#else
    if (value.empty()) unsetenv(name);
    else setenv(name, value.c_str(), 1);
#endif
}

int s_pumps = 0;
int s_stopAfterPumps = -1;
void CountPump() { ++s_pumps; }
bool StopAfterSomePumps() { return s_stopAfterPumps >= 0 && s_pumps >= s_stopAfterPumps; }

class RequestWorker : public ::testing::Test {
protected:
    void SetUp() override
    {
        s_pumps = 0;
        s_stopAfterPumps = -1;
        const RequestWaitHooks hooks = {CountPump, StopAfterSomePumps};
        SetRequestWaitHooks(&hooks);
    }
    void TearDown() override
    {
        SetRequestWaitHooks(nullptr);
        OverrideRequestDeadlines(nullptr);
    }

    // Runs the script and measures the wait; the script's gate opens after.
    RequestEnd Run(Script& script, const RequestDeadlines& deadlines, int64_t* waitedMs)
    {
        const Clock::time_point start = Clock::now();
        const RequestEnd end = RunRequestOffThread(RunScript, &script, ReleaseScript, deadlines);
        *waitedMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        return end;
    }

    // A worker that was let go ends as soon as its gate opens.
    static bool WaitForAbandonedWorkers()
    {
        const Clock::time_point limit = Clock::now() + std::chrono::seconds(10);
        while (AbandonedRequestsAlive() != 0 && Clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return AbandonedRequestsAlive() == 0;
    }
};

TEST_F(RequestWorker, AFinishedRequestLeavesItsContextToTheCaller)
{
    Script script;
    script.answer = true;
    script.gate = true;
    int64_t waited = 0;
    EXPECT_EQ(Run(script, {5000, 5000, 5000}, &waited), RequestEnd::Finished);
    EXPECT_EQ(script.value.load(), 42);
    EXPECT_FALSE(script.released.load());
    EXPECT_EQ(AbandonedRequestsAlive(), 0);
}

// Each deadline on its own ends a worker that holds: the one that the
// worker's reports make the nearest.
TEST_F(RequestWorker, EachDeadlineEndsAHoldingWorker)
{
    struct Case {
        const char* name;
        bool answer;
        int pieces, pieceIntervalMs;
        RequestDeadlines deadlines;
        int64_t atLeastMs;
    };
    const Case cases[] = {
        {"no answer", false, 0, 0, {150, 5000, 5000}, 150},
        {"silent after answering", true, 0, 0, {5000, 150, 5000}, 150},
        {"pieces keep the read deadline off", true, 6, 60, {5000, 150, 5000}, 360},
        {"the whole transfer", true, 40, 20, {5000, 5000, 300}, 300},
    };
    for (const Case& c : cases) {
        Script script;
        script.answer = c.answer;
        script.pieces = c.pieces;
        script.pieceIntervalMs = c.pieceIntervalMs;
        const int before = s_releases.load();
        int64_t waited = 0;
        EXPECT_EQ(Run(script, c.deadlines, &waited), RequestEnd::TimedOut) << c.name;
        EXPECT_GE(waited, c.atLeastMs) << c.name;
        EXPECT_LT(waited, c.atLeastMs + 2000) << c.name;
        script.gate = true;
        ASSERT_TRUE(WaitForAbandonedWorkers()) << c.name;
        EXPECT_TRUE(script.released.load()) << c.name;
        EXPECT_EQ(s_releases.load(), before + 1) << c.name;
    }
}

TEST_F(RequestWorker, TheUsersStopEndsTheWaitAtOnce)
{
    Script script;
    s_stopAfterPumps = 3;
    int64_t waited = 0;
    EXPECT_EQ(Run(script, {60000, 60000, 60000}, &waited), RequestEnd::Stopped);
    EXPECT_LT(waited, 2000);
    EXPECT_EQ(s_pumps, 3);
    script.gate = true;
    ASSERT_TRUE(WaitForAbandonedWorkers());
    EXPECT_TRUE(script.released.load());
}

TEST_F(RequestWorker, DeadlinesFromTheEnvironmentAndTheTestSeam)
{
    struct Case {
        const char* text;
        bool valid;
        RequestDeadlines expected;
    };
    const Case cases[] = {
        {"100,200,300", true, {100, 200, 300}},
        {"1,1,3600000", true, {1, 1, 3600000}},
        {"0,200,300", false, {}},
        {"100,200", false, {}},
        {"100,200,300,", false, {}},
        {"100, 200,300", false, {}},
        {"-1,200,300", false, {}},
        {"100,200,3600001", false, {}},
        {"99999999999999999999,1,1", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        RequestDeadlines parsed = {7, 7, 7};
        EXPECT_EQ(ParseRequestDeadlines(c.text, &parsed), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(parsed.connectMs, c.expected.connectMs) << c.text;
            EXPECT_EQ(parsed.readMs, c.expected.readMs) << c.text;
            EXPECT_EQ(parsed.totalMs, c.expected.totalMs) << c.text;
        } else {
            EXPECT_EQ(parsed.connectMs, 7u) << c.text;
        }
    }
    const char* saved = getenv("VELMORA_NET_DEADLINES_MS");
    const std::string keep = saved ? saved : "";
    SetVariable("VELMORA_NET_DEADLINES_MS", "11,22,33");
    EXPECT_EQ(GetRequestDeadlines().readMs, 22u);
    SetVariable("VELMORA_NET_DEADLINES_MS", "nonsense");
    EXPECT_EQ(GetRequestDeadlines().totalMs, DefaultRequestDeadlines().totalMs);
    const RequestDeadlines seam = {1, 2, 3};
    OverrideRequestDeadlines(&seam);
    EXPECT_EQ(GetRequestDeadlines().totalMs, 3u);
    OverrideRequestDeadlines(nullptr);
    SetVariable("VELMORA_NET_DEADLINES_MS", keep);
}

}  // namespace
