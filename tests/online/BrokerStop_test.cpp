/*
 * Checks when broker calls are barred, how the user is told, and how the daily call budget is
 * spread. An error reply or a direct maintenance stop leaves a pending stop; handling it, directly
 * or through the idle pass or budget step, shows the message, switches the feeds off and writes
 * the stop file, which a restart reads back. Settings, stop state, clock and event log are global,
 * so the BrokerTest fixture resets them between tests and loops reset what their cases would
 * otherwise inherit.
 */
#include "BrokerTestSupport.h"

#include "observers/PlatformTestHooks.h"
#include "observers/UiEventLog.h"
#include "online/BrokerClient.h"
#include "online/BrokerFiles.h"
#include "online/BrokerStop.h"
#include "online/BrokerStopTexts.h"
#include "online/OnlineLinks.h"
#include "online/RealtimeFeed.h"
#include "platform/Ui.h"
#include "stockdb/PrivateSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The night stop includes 3:30:00 and excludes 5:30:00. The end is an absolute time: at 4:00 it
// lies 5400 seconds ahead, at 5:29:59 just one.
TEST_F(BrokerTest, NightStopAndStopUntilEdges)
{
    struct Case {
        int hour, minute, second;
        bool night;
        int64_t endAfter;     // seconds from now to the night stop's end
    };
    const Case cases[] = {
        {3, 29, 59, false, 0}, {3, 30, 0, true, 7200}, {4, 0, 0, true, 5400},
        {5, 29, 59, true, 1},  {5, 30, 0, false, 0},   {12, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        SetTimeOfDay(c.hour, c.minute, c.second);
        int64_t end = -1;
        EXPECT_EQ(IsNightStopTime(&end), c.night) << c.hour << ":" << c.minute << ":" << c.second;
        EXPECT_EQ(IsBrokerStopped(), c.night) << c.hour << ":" << c.minute << ":" << c.second;
        if (c.night) {
            EXPECT_EQ(end, PlatformTime64() + c.endAfter);
        }
    }
    // One second before the night window, so a stopped answer can come from nothing but the
    // stop-until time.
    SetTimeOfDay(3, 29, 59);
    SetStopUntilTime(PlatformTime64() + 1);
    EXPECT_TRUE(IsBrokerStopped()) << "a pending stop-until time";
    SetTimeOfDay(3, 30, 0);
    SetStopUntilTime(PlatformTime64());
    // Noon is outside the night window and long past the 3:30 stop-until time, so neither rule
    // applies.
    SetTimeOfDay(12, 0, 0);
    EXPECT_FALSE(IsBrokerStopped()) << "a stop that ended";
}

// Either number alone is enough to mean maintenance. The result codes form a range whose ends,
// 990002 and 990007, count while their neighbours 990001 and 990008 do not.
TEST(BrokerStopRules, MaintenanceCodes)
{
    struct Case {
        int32_t errorNumber, resultCode;
        bool maintenance;
    };
    const Case cases[] = {
        {9, 0, true},          {-12, 0, true},       {-62, 0, true},       {-11, 0, false}, {0, 0, false},
        {0, 990002, true},     {0, 990007, true},    {0, 990001, false},   {0, 990008, false}, {2, 990001, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsMaintenanceError(c.errorNumber, c.resultCode), c.maintenance) << c.errorNumber << " " << c.resultCode;
}

// The pause covers 8:00 up to but not including 9:00, the night stop, and days without trading: 5
// December 2026 is a Saturday, so 10:00 pauses there but would not on a weekday.
TEST_F(BrokerTest, PauseHourNightAndHolidays)
{
    struct Case {
        int day, hour, minute;
        bool pause;
    };
    const Case cases[] = {
        {1, 7, 59, false}, {1, 8, 0, true}, {1, 8, 59, true}, {1, 9, 0, false}, {1, 4, 0, true}, {5, 10, 0, true},
    };
    for (const Case& c : cases) {
        // The final zero is the zone offset, replacing the default of nine hours; the expected
        // answers follow the local hour.
        SetClock(2026, 12, c.day, c.hour, c.minute, 0, 0);
        EXPECT_EQ(IsRealtimePauseTime(), c.pause) << c.day << " " << c.hour << ":" << c.minute;
    }
}

// A maintenance reply at 10:00 stops every call until 10:30 and leaves the
// time in tb_stop.dat; a restart at 10:10 keeps the stop, one at 10:31 not.
TEST_F(BrokerTest, AStopSurvivesARestartOnlyWhileItLasts)
{
    struct Case {
        int minute;
        bool stopped;
    };
    SetTimeOfDay(10, 0, 0);
    g_privateSettings.realtimeFeedOn = 1;
    ASSERT_EQ(ClassifyBrokerErrorReply("{\"p_errno\":\"9\",\"p_err\":\"x\"}"), 1);
    // Taken while the clock still shows 10:00, because the loop below moves it. 1800 seconds later
    // is 10:30.
    const int64_t until = PlatformTime64() + 1800;
    HandleBrokerStop();
    const std::vector<uint8_t> file = ReadBytes(kBrokerStopFile);
    // The file holds the end time as decimal seconds followed by CR LF.
    EXPECT_EQ(std::string(file.begin(), file.end()), std::to_string(until) + "\r\n");
    const Case cases[] = {{10, true}, {29, true}, {31, false}};
    for (const Case& c : cases) {
        // Stands for the restart: the stop in memory is forgotten while the file stays, so the
        // answer below depends on what is loaded. At 10:31 the stored time is 60 seconds past and
        // is ignored.
        ResetBrokerStopState();
        SetTimeOfDay(10, c.minute, 0);
        LoadBrokerStopTime();
        EXPECT_EQ(IsBrokerStopped(), c.stopped) << "restart at 10:" << c.minute;
        if (c.stopped) {
            EXPECT_EQ(GetStopUntilTime(), until);
        }
    }
}

// The first line must be a plain number later than now; a time equal to now has already ended. A
// later time is capped at now + 1800, here 1001800, so a damaged file cannot block the broker for
// long. Twenty nines overflow 64 bits and are refused rather than capped.
TEST(BrokerStopRules, StopFileText)
{
    struct Case {
        const char* id;
        const char* text;
        bool restored;
        int64_t until;
    };
    const int64_t now = 1000000;
    const Case cases[] = {
        {"soon", "1000600\r\n", true, 1000600},
        {"no line break", "1000001", true, 1000001},
        {"past", "999999\r\n", false, 0},
        {"now", "1000000\r\n", false, 0},
        {"far future: at most half an hour", "99999999999\r\n", true, now + 1800},
        {"beyond 64 bits", "99999999999999999999\r\n", false, 0},
        {"negative", "-5\r\n", false, 0},
        {"text", "abc\r\n", false, 0},
        {"blank", "\r\n", false, 0},
        {"trailing junk", "1000600x\r\n", false, 0},
        {"second line ignored", "1000100\r\n2000000\r\n", true, 1000100},
    };
    for (const Case& c : cases) {
        int64_t until = 0;
        EXPECT_EQ(ReadBrokerStopText(c.text, strlen(c.text), now, &until), c.restored) << c.id;
        if (c.restored) {
            EXPECT_EQ(until, c.until) << c.id;
        }
    }
}

TEST_F(BrokerTest, AFarOffStopFileStopsForHalfAnHourAtMost)
{
    // A year is 31,536,000 seconds, which still fits an int before it is added to the 64-bit time.
    // The cap counts from the moment of loading.
    const std::string text = std::to_string(PlatformTime64() + 86400 * 365) + "\r\n";
    WriteBytes(kBrokerStopFile, text.data(), text.size());
    LoadBrokerStopTime();
    EXPECT_EQ(GetStopUntilTime(), PlatformTime64() + 1800);
}

TEST_F(BrokerTest, StopMessagesNameTheFeedsSwitchedOff)
{
    struct Case {
        const char* id;
        int hour, minute;
        bool maintenance;
        uint8_t realtime, history;
        std::string expected;
    };
    // Builds the expected text from the product's own format: the window's fixed 3:30 and 5:30,
    // then the time the stop ends.
    auto night = [](int hour, int minute) {
        char text[512];
        snprintf(text, sizeof text, kTextNightStop, 3, 30, 5, 30, hour, minute);
        return std::string(text);
    };
    // The end is half an hour after the stop and wraps at midnight, so a stop at 23:50 ends at
    // 0:20.
    auto maintenance = [](int hour, int minute, long code, const char* reason) {
        char text[1024];
        snprintf(text, sizeof text, kTextMaintenanceStopped, hour, minute, code, reason);
        return std::string(text);
    };
    auto names = [](const std::string& list) {
        char text[512];
        snprintf(text, sizeof text, kTextMenusUnchecked, list.c_str());
        return std::string(text);
    };
    // When both feeds were on, the real-time name comes before the history name.
    const std::string both = std::string(kTextRealtimeMenuName) + kTextMenuNameJoin + kTextHistoryMenuName;
    const Case cases[] = {
        {"night, both feeds", 4, 10, false, 1, 1, night(5, 30) + names(both)},
        {"night, no feed", 5, 0, false, 0, 0, night(5, 30)},
        {"maintenance, history only", 10, 0, true, 0, 1, maintenance(10, 30, -62, "reason") + names(kTextHistoryMenuName)},
        {"maintenance, real-time only", 23, 50, true, 1, 0, maintenance(0, 20, -62, "reason") + names(kTextRealtimeMenuName)},
    };
    for (const Case& c : cases) {
        // Without this a stop from the previous case would still be in force, and without clearing
        // the log its message would be counted again.
        ResetBrokerStopState();
        ResetUiEventLog();
        SetTimeOfDay(c.hour, c.minute, 0);
        g_privateSettings.realtimeFeedOn = c.realtime;
        g_privateSettings.autoPastFetchOn = c.history;
        g_privateSettings.brokerFetchAllowed = 1;
        // The two codes differ on purpose: the expected text shows -62, so the error number is
        // reported ahead of the result code. Night cases need no such call, since the clock alone
        // stops the broker.
        if (c.maintenance) StopBrokerForMaintenance(-62, 990003, "reason");
        HandleBrokerStop();
        EXPECT_EQ(g_uiEventLog.messages, 1) << c.id;
        EXPECT_EQ(g_uiEventLog.lastMessage, c.expected) << c.id;
        EXPECT_STREQ(g_uiEventLog.lastCaption, "Velmora22") << c.id;
        EXPECT_EQ(g_uiEventLog.lastStyle, kMsgIconExclamation) << c.id;
        // The flags are cleared whether or not a feed was on; the message names just those that
        // were.
        EXPECT_EQ(g_privateSettings.realtimeFeedOn, 0) << c.id;
        EXPECT_EQ(g_privateSettings.autoPastFetchOn, 0) << c.id;
        EXPECT_EQ(g_privateSettings.brokerFetchAllowed, 0) << c.id;
    }
    // A stop that is not pending tells until when.
    Remove(kBrokerStopFile);
    ResetBrokerStopState();
    ResetUiEventLog();
    SetTimeOfDay(14, 0, 0);
    // Sets an end time without making the stop pending: 900 seconds after 14:00 is 14:15.
    SetStopUntilTime(PlatformTime64() + 900);
    HandleBrokerStop();
    char text[512];
    snprintf(text, sizeof text, kTextStoppedUntil, 14, 15);
    EXPECT_STREQ(g_uiEventLog.lastMessage, text);
    EXPECT_FALSE(Exists(kBrokerStopFile)) << "only a pending stop is written";
}

// ProcessRealtimeQuotes handles the pending stop and clears it, so the second pass finds nothing
// to tell.
TEST_F(BrokerTest, TheIdlePassTellsAPendingStop)
{
    g_privateSettings.autoPastFetchOn = 1;
    ClassifyBrokerErrorReply("{\"p_errno\":\"-12\",\"p_err\":\"closed\"}");
    ProcessRealtimeQuotes();
    EXPECT_EQ(g_uiEventLog.messages, 1);
    EXPECT_FALSE(IsBrokerStopPending());
    EXPECT_EQ(g_privateSettings.autoPastFetchOn, 0);
    EXPECT_TRUE(Exists(kBrokerStopFile));
    ProcessRealtimeQuotes();
    EXPECT_EQ(g_uiEventLog.messages, 1) << "told once";
}

// The second stop comes 1000 ms after the first and is consumed silently: no message, yet nothing
// stays pending. The third follows 3000 ms after the second and is told.
TEST_F(BrokerTest, TwoStopsOneSecondApartGiveOneMessage)
{
    ClassifyBrokerErrorReply("{\"p_errno\":\"9\"}");
    RunBrokerBudgetStep();
    g_platformTestHooks.tickCount += 1000;
    ClassifyBrokerErrorReply("{\"p_errno\":\"9\"}");
    RunBrokerBudgetStep();
    EXPECT_EQ(g_uiEventLog.messages, 1);
    EXPECT_FALSE(IsBrokerStopPending());
    g_platformTestHooks.tickCount += 3000;
    ClassifyBrokerErrorReply("{\"p_errno\":\"9\"}");
    RunBrokerBudgetStep();
    EXPECT_EQ(g_uiEventLog.messages, 2) << "3 s later a stop is told again";
}

// At 14:00 there are 5400 seconds to the 15:30 close. With 1000 calls left the 675 needed at 8
// seconds fit; with 100 left the interval stretches to 5400 / 100 = 54 seconds. A slowDown of 1
// turns stretching on, 2 turns it off. With no calls left, or after the close, the plain interval
// stands, and an unset one counts as 8 seconds.
TEST_F(BrokerTest, PollInterval)
{
    struct Case {
        const char* id;
        int hour, minute, interval, slowDown, limit, calls;
        uint32_t expectedMs;
    };
    const Case cases[] = {
        {"unset interval", 10, 0, 0, 2, 10000, 0, 8000},
        {"plenty left", 14, 0, 8, 1, 10000, 9000, 8000},
        {"slow-down", 14, 0, 8, 1, 10000, 9900, 54000},
        {"slow-down off", 14, 0, 8, 2, 10000, 9900, 8000},
        {"none left", 14, 0, 8, 1, 10000, 10000, 8000},
        {"lunch", 12, 0, 5, 2, 10000, 0, 60000},
        {"lunch ends", 12, 30, 5, 2, 10000, 0, 5000},
        {"at most 600 s", 12, 0, 5, 1, 10000, 9996, 600000},
        {"after the close", 16, 0, 8, 1, 10000, 9999, 8000},
    };
    for (const Case& c : cases) {
        SetTimeOfDay(c.hour, c.minute, 0);
        g_privateSettings.pollIntervalSeconds = c.interval;
        g_privateSettings.slowDown = c.slowDown;
        g_privateSettings.dailyApiLimit = c.limit;
        g_privateSettings.apiCallsToday = c.calls;
        EXPECT_EQ(ComputePollInterval(), c.expectedMs) << c.id;
    }
}

// The hour from 8:00 needs no calls, and lunch from 11:30 to 12:30 is polled every 60 seconds
// unless the interval is longer. From 7:00 that is 23400 / 8 + 60 = 2985; at 120 seconds the lunch
// hour takes 30 calls, not 60.
TEST(BrokerStopRules, CallsNeededUntilTheClose)
{
    struct Case {
        int secondsOfDay, interval, needed;
    };
    const Case cases[] = {
        {7 * 3600, 8, 2985},           // 3600 + 9000 + 10800 s at 8 s, 3600 s of lunch at 60 s
        {14 * 3600, 8, 5400 / 8},
        {12 * 3600, 8, 10800 / 8 + 30},
        {16 * 3600, 8, 0},
        {10 * 3600, 120, (5400 + 10800) / 120 + 3600 / 120},
    };
    for (const Case& c : cases) EXPECT_EQ(CallsNeededUntilClose(c.secondsOfDay, c.interval), c.needed) << c.secondsOfDay;
}

// The budget's own steps need both feeds running; the feeds are stood in
// by the test until their threads exist.
int s_historyStops = 0, s_realtimeStops = 0;
bool s_feedsRun = true;
// Serves as the running check of both feeds, so one flag starts or ends them together.
bool FeedsRun() { return s_feedsRun; }
void CountHistoryStop() { ++s_historyStops; }
void CountRealtimeStop() { ++s_realtimeStops; }

TEST_F(BrokerTest, BudgetStepsGiveWayToTheRealtimeFeedThenStopAtTheLimit)
{
    // These counters are static and outlive a test, so a repeated run would start from old values.
    s_historyStops = s_realtimeStops = 0;
    s_feedsRun = true;
    // The real-time stop comes before the history stop. Both have the same signature, so a swap
    // would compile and count the wrong feed.
    g_brokerFeedHooks = {FeedsRun, FeedsRun, CountRealtimeStop, CountHistoryStop, nullptr};
    SetTimeOfDay(7, 0, 0);
    // Matches the fixture's date; with another day the step would zero the call count set below.
    g_privateSettings.apiCounterDay = PackDate(2026, 12, 1);
    g_privateSettings.pollIntervalSeconds = 8;
    g_privateSettings.slowDown = 1;
    g_privateSettings.dailyApiLimit = 5000;
    g_privateSettings.apiCallsToday = 2100;   // 2900 left of the 2985 needed
    g_privateSettings.realtimeFeedOn = 1;
    RunBrokerBudgetStep();
    EXPECT_EQ(s_historyStops, 1);
    EXPECT_EQ(s_realtimeStops, 0);
    char text[1024];
    // The figures are the interval, the closing time, the calls needed, made and allowed, and the
    // 2900 left.
    snprintf(text, sizeof text, kTextSlowDown, 8, 15, 30, 2985, 2100, 5000, 2900);
    EXPECT_STREQ(g_uiEventLog.lastMessage, text);
    EXPECT_STREQ(g_uiEventLog.lastCaption, kTextSlowDownCaption);
    RunBrokerBudgetStep();
    EXPECT_EQ(s_historyStops, 1) << "checked at most once a second";
    g_privateSettings.apiCallsToday = 5000;
    // A full second must pass before the budget is checked again. Now no call is left, so the
    // real-time feed stops too.
    g_platformTestHooks.tickCount += 1000;
    RunBrokerBudgetStep();
    EXPECT_EQ(s_realtimeStops, 1);
    EXPECT_EQ(g_privateSettings.realtimeFeedOn, 0);
    EXPECT_STREQ(g_uiEventLog.lastMessage, kTextLimitReached);
    EXPECT_STREQ(g_uiEventLog.lastCaption, kTextLimitCaption);
    s_feedsRun = false;
    const int shown = g_uiEventLog.messages;
    RunBrokerBudgetStep();
    EXPECT_EQ(g_uiEventLog.messages, shown) << "nothing runs: nothing to stop";
}

// A counter day other than today restarts the count. Counting a call merely marks a save as due;
// the next budget step writes the file and takes the mark.
TEST_F(BrokerTest, BudgetStepRollsTheDayAndSavesWhenDue)
{
    g_privateSettings.apiCounterDay = PackDate(2026, 11, 30);
    g_privateSettings.apiCallsToday = 49;
    RunBrokerBudgetStep();
    EXPECT_EQ(g_privateSettings.apiCallsToday, 0);
    EXPECT_EQ(g_privateSettings.apiCounterDay, PackDate(2026, 12, 1));
    // Counting starts from the zero set by the rollover, so the last of these is the 50th call and
    // makes the save due.
    for (int i = 0; i < 50; ++i) CountBrokerCall();
    EXPECT_FALSE(Exists("vlmra_p2.dat"));
    RunBrokerBudgetStep();
    EXPECT_TRUE(Exists("vlmra_p2.dat")) << "the 50th call's save";
    EXPECT_FALSE(TakeBrokerSaveDue());
}

}  // namespace
