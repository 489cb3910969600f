// What the credential tests share: a data folder with the user's special
// folders (local application data, documents, profile, desktop) in
// temporary folders of its own, and file times set by the test.
#pragma once

#include "support/DataFolder.h"

#include <cstdint>
#include <string>
#include <vector>

class CredentialFoldersTest : public DataFolderTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file under a special folder ("Local", "Documents", "Profile",
    // "Desktop") or the data folder ("Data"), making its folders.
    std::string Place(const std::string& where, const std::string& relative, const std::vector<uint8_t>& bytes);
    std::string Place(const std::string& where, const std::string& relative, const std::string& text);
    std::string UserFolder(const std::string& where) const;
    // The store's path as the program names it.
    std::string StorePath() const;

    std::string local_, documents_, profile_, desktop_;
};

// FILETIME counts: a moment in 2026 and one second.
constexpr uint64_t kFileTime2026 = 134100000000000000ull;
constexpr uint64_t kFileTimeSecond = 10000000ull;
void SetFileWriteTime(const std::string& path, uint64_t fileTime);
std::vector<uint8_t> FileBytes(const std::string& path);
// A path of the program's form ('\\') as the system's file calls take it.
std::string NativeTestPath(const std::string& path);
