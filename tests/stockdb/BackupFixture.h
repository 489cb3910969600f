// A data folder with a small market and a backup root of its own in a
// temporary folder (the environment's override), so that no test touches
// the user's documents.
#pragma once

#include "DailyPriceFixture.h"

#include "observers/PlatformTestHooks.h"
#include "stockdb/Backups.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

// An empty value removes the variable on both platforms: _putenv_s does so by itself, while setenv
// would keep it as an empty one, hence the separate branch.
inline void SetBackupRootVariable(const std::string& value)
{
#if defined(_WIN32)
    _putenv_s(kBackupRootVariable, value.c_str());
#else
    if (value.empty()) unsetenv(kBackupRootVariable);
    else setenv(kBackupRootVariable, value.c_str(), 1);
#endif
}

// Every file below a folder, by its path relative to it, with its bytes.
inline std::map<std::string, std::vector<char>> FilesBelow(const std::string& folder)
{
    std::map<std::string, std::vector<char>> files;
    namespace fs = std::filesystem;
    // A missing folder gives the same empty map as a folder without files.
    if (!fs::exists(folder)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Folders get no entry of their own, so an empty subfolder does not show in a comparison.
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        // Relative paths with forward slashes make the maps of two different folders directly
        // comparable, on Windows too.
        files[fs::relative(entry.path(), folder).generic_string()] =
            std::vector<char>(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

inline std::vector<std::string> FoldersIn(const std::string& folder)
{
    std::vector<std::string> names;
    namespace fs = std::filesystem;
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    // The order of a directory iteration is not specified, so sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

class BackupTest : public DailyPriceTest {
protected:
    void SetUp() override
    {
        DailyPriceTest::SetUp();
        backupRoot_ = MakeTemporaryFolder("velmora-backups");
        // Has to come before any backup call of a test, or the backups would go to the default
        // root.
        SetBackupRootVariable(backupRoot_);
        FillTenStocksWithFiles();
        WriteBytes("BASEDATA/ken.dat", std::vector<uint8_t>{1, 2, 3, 4});
        WriteBytes("BASEDATA/stockinf.dat", std::vector<uint8_t>(100, 7));
        // A file one level down lets tests see whether subfolders are included.
        std::filesystem::create_directories(FullPath("BASEDATA/sub"));
        WriteBytes("BASEDATA/sub/nested.txt", std::vector<uint8_t>{'x'});
        SetClock(2026, 1, 5, 9, 30, 0);
    }
    void TearDown() override
    {
        RemoveFolderTree(backupRoot_);
        DailyPriceTest::TearDown();
    }
    void SetClock(int year, int month, int day, int hour, int minute, int second)
    {
        // The hooks are global, so a test can call this again to let time pass between two
        // backups.
        g_platformTestHooks.clockOverride = true;
        g_platformTestHooks.clock = {year, month, day, hour, minute, second, 1};
    }
    std::string SetPath(const std::string& name) const { return backupRoot_ + "/" + name; }
    std::map<std::string, std::vector<char>> LiveFiles(const char* folder) const { return FilesBelow(FullPath(folder)); }

    std::string backupRoot_;
};
