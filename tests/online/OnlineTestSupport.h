// What the online tests share: a temporary folder standing in for the
// user's local application data and desktop folders, with the test clock
// set and the sleeps recorded.
#pragma once

#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <string>

class UserFoldersTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The log file and the old part, as the program names them.
    std::string LogPath() const;
    std::string OldPartPath() const;
    // The whole file as bytes ("" when missing).
    static std::string FileText(const std::string& path);
    static void WriteFile(const std::string& path, const std::string& bytes);
    // True when a file of the folder ends in the suffix (a temporary file
    // that should be gone).
    static bool AnyFileEndingIn(const std::string& folder, const char* suffix);

    std::string folder_;
};

// Waits (at most 20 s) until the requests that a wait let go have ended,
// which their servers' closing the connections brings about; true then.
bool AbandonedRequestsEnded();

constexpr LocalTime kTestMoment = {2026, 12, 1, 9, 5, 7, 2};
