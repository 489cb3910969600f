// What the broker tests share: a fresh data folder, the test clock at a
// chosen local time (with its zone offset), a zeroed session, counters and
// stop state, and the message boxes only recorded.
#pragma once

#include "support/BrokerSession.h"
#include "support/DataFolder.h"

#include "platform/Platform.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

class BrokerTest : public DataFolderTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Sets the test clock's local date and time (zone +9 h by default).
    static void SetClock(int year, int month, int day, int hour, int minute, int second, int zoneSeconds = 9 * 3600);
    static void SetTimeOfDay(int hour, int minute, int second);
    // A session whose URLs lead to base (request URL with the API mark).
    static void UseSession(const std::string& base);
    // Such a session as an earlier run stored it in tb_access.dat (below the
    // test's own local application folder), loaded again; false when it
    // did not load.
    bool LoadStoredSession(const std::string& base, uint32_t requestNumber);
    // The local application folder back to the user's.
    static void ForgetLocalFolder();
};

// A request target as the server read it, percent escapes undone.
std::string DecodedTarget(const std::string& target);

// Runs step until done() holds; false when the seconds passed first.
bool StepUntil(const std::function<bool()>& done, const std::function<void()>& step, int seconds = 10);

// A request that the test holds: it says it was asked, then waits while
// held (30 s at most, so that a failed test cannot hang).
struct HeldRequest {
    std::atomic<bool> held{false};
    std::atomic<bool> asked{false};
    void Wait();
};
// How long a feed's stop waits in the tests whose thread a held request
// keeps: the stop gives up on it all the same, without the real wait.
constexpr uint32_t kShortStopWaitMs = 300;

