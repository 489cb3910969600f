// The clock of the seam: the 64-bit time and the UTC time with milliseconds
// follow the test clock (its local time less its zone offset) like the
// local time and the tick count do, and the calendar conversions they
// share agree both ways.
#include "observers/PlatformTestHooks.h"
#include "platform/Platform.h"
#include "platform/PlatformHooks.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// The hooks are one global that outlives each test, so every override a test makes is undone here.
// Without the reset of clockOverride, a later test that compares against the real system time
// would still read the last row of the table.
class PlatformClock : public ::testing::Test {
protected:
    void TearDown() override
    {
        g_platformTestHooks.clockOverride = false;
        g_platformTestHooks.clockZoneSeconds = 0;
        g_platformTestHooks.clockMillisecond = 0;
    }
};

TEST_F(PlatformClock, TheTestClockGivesTheMomentAndTheUtcTime)
{
    // The clock is local time and zone is its offset in seconds east of UTC, so moment is the
    // local time less zone. At 9 * 3600, 09:05:07 on 1 December becomes 00:05:07 UTC the same day,
    // while 08:59:59 falls back to 23:59:59 on 30 November.
    struct Case {
        const char* id;
        LocalTime clock;
        int32_t zone;
        int millisecond;
        int64_t moment;
        UtcTime utc;
    };
    // The last number of a local time fits the weekday with Sunday as 0 (1 January 1970, a
    // Thursday, has 4); the last number of a UTC time is the millisecond. A negative zone is added
    // on: 20:00 on 28 February plus five hours gives 01:00 on the 29th. The -3600 row needs the
    // day rounded down, not toward zero.
    const Case cases[] = {
        {"epoch", {1970, 1, 1, 0, 0, 0, 4}, 0, 0, 0, {1970, 1, 1, 0, 0, 0, 0}},
        {"Japan, morning", {2026, 12, 1, 9, 5, 7, 2}, 9 * 3600, 123, 1796083507, {2026, 12, 1, 0, 5, 7, 123}},
        {"Japan, before the UTC midnight", {2026, 12, 1, 8, 59, 59, 2}, 9 * 3600, 999, 1796083199,
         {2026, 11, 30, 23, 59, 59, 999}},
        {"New York, leap day", {2024, 2, 28, 20, 0, 0, 3}, -5 * 3600, 5, 1709168400, {2024, 2, 29, 1, 0, 0, 5}},
        {"before 1970", {1969, 12, 31, 23, 0, 0, 3}, 0, 0, -3600, {1969, 12, 31, 23, 0, 0, 0}},
    };
    g_platformTestHooks.clockOverride = true;
    for (const Case& c : cases) {
        g_platformTestHooks.clock = c.clock;
        g_platformTestHooks.clockZoneSeconds = c.zone;
        g_platformTestHooks.clockMillisecond = c.millisecond;
        EXPECT_EQ(PlatformTime64(), c.moment) << c.id;
        const UtcTime utc = PlatformGetUtcTime();
        EXPECT_EQ(utc.year, c.utc.year) << c.id;
        EXPECT_EQ(utc.month, c.utc.month) << c.id;
        EXPECT_EQ(utc.day, c.utc.day) << c.id;
        EXPECT_EQ(utc.hour, c.utc.hour) << c.id;
        EXPECT_EQ(utc.minute, c.utc.minute) << c.id;
        EXPECT_EQ(utc.second, c.utc.second) << c.id;
        EXPECT_EQ(utc.millisecond, c.utc.millisecond) << c.id;
    }
}

TEST_F(PlatformClock, CalendarConversionsAgreeBothWays)
{
    // Each step adds 13 days and 3607 seconds, so the time of day shifts by 1:00:07 and the
    // samples vary in hour, minute and second as well as date. The walk starts 800 days before
    // 1970, which covers negative moments.
    for (int64_t moment = -86400LL * 800; moment < 86400LL * 365 * 500; moment += 86400LL * 13 + 3607) {
        const UtcTime utc = UtcTimeOf(moment, 0);
        ASSERT_EQ(Time64OfCalendar(utc.year, utc.month, utc.day, utc.hour, utc.minute, utc.second), moment) << moment;
    }
    // 2000 is divisible by 400 and has a 29 February, so two days lie between these dates; 2100 is
    // a century year without one, so only one does.
    EXPECT_EQ(Time64OfCalendar(2000, 3, 1, 0, 0, 0) - Time64OfCalendar(2000, 2, 28, 0, 0, 0), 2 * 86400);
    EXPECT_EQ(Time64OfCalendar(2100, 3, 1, 0, 0, 0) - Time64OfCalendar(2100, 2, 28, 0, 0, 0), 86400);
}

TEST_F(PlatformClock, TheSystemClockIsNearTheCRuntimesTime)
{
    // The clocks are read one after the other, so they may differ by a tick or a delay; five
    // seconds either way absorb that.
    const int64_t runtime = static_cast<int64_t>(time(nullptr));
    const int64_t moment = PlatformTime64();
    EXPECT_LE(runtime - 5, moment);
    EXPECT_LE(moment, runtime + 5);
    const UtcTime utc = PlatformGetUtcTime();
    const int64_t fromUtc = Time64OfCalendar(utc.year, utc.month, utc.day, utc.hour, utc.minute, utc.second);
    EXPECT_LE(moment - 5, fromUtc);
    EXPECT_LE(fromUtc, moment + 5);
    EXPECT_GE(utc.millisecond, 0);
    EXPECT_LE(utc.millisecond, 999);
}

}  // namespace
