/*
 * Redirects the program's user folders, clock and sleeps through the global platform hooks, so
 * that a test finds its files in a temporary folder of its own. A derived fixture calls SetUp
 * before its own preparation and TearDown after its own cleanup, because the hooks must hold in
 * between. The file helpers then read back what the program left there, and the wait at the end
 * lets abandoned requests finish before a test goes on.
 */
#include "OnlineTestSupport.h"

#include "observers/PlatformTestHooks.h"
#include "observers/UiEventLog.h"
#include "online/CommLogTestTexts.h"
#include "online/RequestRun.h"
#include "platform/Ui.h"
#include "stockdb/WholeFile.h"
#include "support/DataFolder.h"

#include <chrono>
#include <cstring>
#include <thread>

void UserFoldersTest::SetUp()
{
    folder_ = MakeTemporaryFolder("velmora-online");
    // The hooks keep a bare pointer into folder_, so the string must not change until TearDown
    // clears them.
    g_platformTestHooks.specialFolders[static_cast<int>(SpecialFolder::LocalAppData)] = folder_.c_str();
    g_platformTestHooks.specialFolders[static_cast<int>(SpecialFolder::Desktop)] = folder_.c_str();
    g_platformTestHooks.specialFoldersMissing = false;
    g_platformTestHooks.clockOverride = true;
    g_platformTestHooks.clock = kTestMoment;
    g_platformTestHooks.tickCount = 100000;
    g_platformTestHooks.skipSleeps = true;
    g_platformTestHooks.sleptMilliseconds = 0;
    ResetUiEventLog();
}

void UserFoldersTest::TearDown()
{
    g_platformTestHooks.specialFolders[0] = g_platformTestHooks.specialFolders[1] = nullptr;
    g_platformTestHooks.specialFoldersMissing = false;
    g_platformTestHooks.clockOverride = false;
    g_platformTestHooks.skipSleeps = false;
    RemoveFolderTree(folder_);
}

std::string UserFoldersTest::LogPath() const { return folder_ + "\\Velmora22\\" + kExpectLogFile; }
std::string UserFoldersTest::OldPartPath() const { return folder_ + "\\Velmora22\\" + kExpectLogOldPart; }

std::string UserFoldersTest::FileText(const std::string& path)
{
    int64_t size = 0;
    char* block = LoadWholeFile(path.c_str(), &size, true);
    if (!block) return std::string();
    std::string text(block, static_cast<size_t>(size));
    FreeWholeFile(block);
    return text;
}

void UserFoldersTest::WriteFile(const std::string& path, const std::string& bytes)
{
    // A failed ASSERT leaves only this function; the calling test runs on, marked as failed.
    ASSERT_EQ(WriteWholeFile(path.c_str(), bytes.data(), static_cast<int64_t>(bytes.size())), 0) << path;
}

bool UserFoldersTest::AnyFileEndingIn(const std::string& folder, const char* suffix)
{
    struct Look {
        const char* suffix;
        bool found;
    } look = {suffix, false};
    PlatformListFolder(folder.c_str(), [](const char* name, bool, void* context) {
        Look* seen = static_cast<Look*>(context);
        const size_t length = strlen(name), tail = strlen(seen->suffix);
        // The name must be longer than the suffix: "a.tmp" with ".tmp" compares from index 1,
        // while a file named just ".tmp" does not count.
        if (length > tail && strcmp(name + length - tail, seen->suffix) == 0) seen->found = true;
        return !seen->found;
    }, &look);
    return look.found;
}

bool AbandonedRequestsEnded()
{
    // Real time, since the hooked clock stands still and would never reach the limit.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (AbandonedRequestsAlive() != 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return AbandonedRequestsAlive() == 0;
}
