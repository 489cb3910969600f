#include "BrokerTestSupport.h"

#include "online/BrokerClient.h"
#include "online/BrokerFiles.h"
#include "online/BrokerStop.h"
#include "platform/Ui.h"
#include "stockdb/PrivateSettings.h"

#include <cstdio>

void BrokerTest::SetUp()
{
    DataFolderTest::SetUp();
    g_platformTestHooks.clockOverride = true;
    g_platformTestHooks.tickCount = 100000;
    SetClock(2026, 12, 1, 10, 0, 0);
    g_brokerSession = BrokerSession{};
    g_privateSettings = PrivateSettingsImage{};
    ResetBrokerStopState();
    ResetBrokerFeedHooks();
    TakeBrokerSaveDue();
    ResetUiEventLog();
    g_uiRecordOnly = true;
}

void BrokerTest::TearDown()
{
    ResetBrokerStopState();
    ResetBrokerFeedHooks();
    TakeBrokerSaveDue();
    g_platformTestHooks.clockOverride = false;
    g_platformTestHooks.clockZoneSeconds = 0;
    g_platformTestHooks.clockMillisecond = 0;
    g_uiRecordOnly = true;   // the test program's state: no box waits for a click
    DataFolderTest::TearDown();
}

void BrokerTest::SetClock(int year, int month, int day, int hour, int minute, int second, int zoneSeconds)
{
    // Weekday of the date (Sakamoto), so that the clock is a whole LocalTime.
    static constexpr int kShift[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    const int y = month < 3 ? year - 1 : year;
    const int weekday = (y + y / 4 - y / 100 + y / 400 + kShift[month - 1] + day) % 7;
    g_platformTestHooks.clock = LocalTime{year, month, day, hour, minute, second, weekday};
    g_platformTestHooks.clockZoneSeconds = zoneSeconds;
}

void BrokerTest::SetTimeOfDay(int hour, int minute, int second)
{
    g_platformTestHooks.clock.hour = hour;
    g_platformTestHooks.clock.minute = minute;
    g_platformTestHooks.clock.second = second;
}

void BrokerTest::UseSession(const std::string& base)
{
    g_brokerSession = BrokerSession{};
    g_brokerSession.open = 1;
    snprintf(g_brokerSession.requestUrl, sizeof g_brokerSession.requestUrl, "%s/e_api_v4r10/request/", base.c_str());
    snprintf(g_brokerSession.masterUrl, sizeof g_brokerSession.masterUrl, "%s/e_api_v4r10/master/", base.c_str());
    snprintf(g_brokerSession.priceUrl, sizeof g_brokerSession.priceUrl, "%s/e_api_v4r10/price/", base.c_str());
    snprintf(g_brokerSession.eventUrl, sizeof g_brokerSession.eventUrl, "%s/e_api_v4r10/event/", base.c_str());
    snprintf(g_brokerSession.jsonFormat, sizeof g_brokerSession.jsonFormat, "5");
}
