/*
 * Puts the process-wide state behind the broker tests into a known condition and back, and
 * supplies helpers to set the clock, restore a stored session and wait for other threads. Waits
 * use the real steady clock, so the frozen test clock cannot stall them.
 */
#include "BrokerTestSupport.h"

#include "observers/PlatformTestHooks.h"
#include "observers/UiEventLog.h"
#include "online/BrokerClient.h"
#include "online/BrokerFeeds.h"
#include "online/BrokerFiles.h"
#include "online/BrokerStop.h"
#include "platform/Ui.h"
#include "stockdb/PrivateSettings.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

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
    // The result is dropped: the call is made to clear a due mark left by an earlier test.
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
    DataFolderTest::TearDown();
}

void BrokerTest::SetClock(int year, int month, int day, int hour, int minute, int second, int zoneSeconds)
{
    // Weekday of the date (Sakamoto), so that the clock is a whole LocalTime.
    static constexpr int kShift[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count with the previous year, which puts the leap day at the year's
    // end.
    const int y = month < 3 ? year - 1 : year;
    // Sunday is 0. For 1 December 2026: 2026 + 506 - 20 + 5 + 4 + 1 = 2522, and 2522 % 7 = 2, a
    // Tuesday.
    const int weekday = (y + y / 4 - y / 100 + y / 400 + kShift[month - 1] + day) % 7;
    g_platformTestHooks.clock = LocalTime{year, month, day, hour, minute, second, weekday};
    g_platformTestHooks.clockZoneSeconds = zoneSeconds;
}

// Date, weekday and zone stay as SetClock left them.
void BrokerTest::SetTimeOfDay(int hour, int minute, int second)
{
    g_platformTestHooks.clock.hour = hour;
    g_platformTestHooks.clock.minute = minute;
    g_platformTestHooks.clock.second = second;
}

void BrokerTest::UseSession(const std::string& base) { UseBrokerSession(base); }

std::string DecodedTarget(const std::string& target)
{
    std::string out;
    for (size_t i = 0; i < target.size(); ++i) {
        // An escape needs two characters after the percent sign; a shorter tail is copied
        // unchanged. In "a%20b" the blank is added and the index moves on to b.
        if (target[i] == '%' && i + 2 < target.size()) {
            out += static_cast<char>(strtol(target.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += target[i];
        }
    }
    return out;
}

bool BrokerTest::LoadStoredSession(const std::string& base, uint32_t requestNumber)
{
    // The hook holds a pointer into root_, so ForgetLocalFolder must clear it before that string
    // goes away.
    g_platformTestHooks.specialFolders[static_cast<int>(SpecialFolder::LocalAppData)] = root_.c_str();
    UseSession(base);
    g_brokerSession.requestNumber = requestNumber;
    WriteBytes(kBrokerAccessFile, &g_brokerSession, sizeof g_brokerSession);
    // Cleared after writing, so an open session below can come from nowhere but the file.
    g_brokerSession = BrokerSession{};
    LoadBrokerAccessFile();
    return g_brokerSession.open == 1;
}

void BrokerTest::ForgetLocalFolder()
{
    g_platformTestHooks.specialFolders[static_cast<int>(SpecialFolder::LocalAppData)] = nullptr;
}

// The condition is tested before the deadline, so success in the last step still counts. A step
// that blocks is not interrupted.
bool StepUntil(const std::function<bool()>& done, const std::function<void()>& step, int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void HeldRequest::Wait()
{
    // Set before waiting, so a test can see that the request arrived and then release it.
    asked = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (held && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
