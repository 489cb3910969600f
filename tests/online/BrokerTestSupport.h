// What the broker tests share: a fresh data folder, the test clock at a
// chosen local time (with its zone offset), a zeroed session, counters and
// stop state, and the message boxes only recorded.
#pragma once

#include "support/DataFolder.h"

#include "platform/Platform.h"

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
};

// The live session: open, its four URLs under base + "/e_api_v4r10/",
// sJsonOfmt "5", everything else zero.
void UseBrokerSession(const std::string& base);
