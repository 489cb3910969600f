// A fresh data folder in a temporary directory for each test: DAY and
// BASEDATA exist, the data root points at it, the retry sleeps are only
// counted, and the stock table and price cache are empty.
#pragma once

#include "observers/PlatformTestHooks.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Paths relative to the data folder, with '\' or '/'.
    std::string FullPath(const std::string& relative) const;
    void WriteBytes(const std::string& relative, const void* data, size_t size) const;
    void WriteBytes(const std::string& relative, const std::vector<uint8_t>& data) const;
    std::vector<uint8_t> ReadBytes(const std::string& relative) const;
    bool Exists(const std::string& relative) const;
    void Remove(const std::string& relative) const;

    std::string root_;
};

// Installs or removes a file-fault hook of the platform seam (the fixture's
// tear-down removes it too).
void InstallFileFault(FileFaultHook hook, void* context);
void RemoveFileFault();
// A file-fault hook under which every rename is refused: a damaged file
// cannot be moved aside.
int32_t FailRenames(FileOperation operation, const char* path, void* context);

// The clock fixed at 2026-12-15 18:00:00, so that the kept copy of a damaged
// file has a known name ("..._damaged_20261215_180000.dat"); the fixture's
// tear-down frees the clock again.
void FixClockForKeptCopies();

// Makes a unique empty folder under the system's temporary folder.
std::string MakeTemporaryFolder(const char* prefix);
void RemoveFolderTree(const std::string& path);
