/*
 * Sets a file's write time from a FILETIME count, through a handle opened for attributes only.
 */
#include "CredentialTestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>

void SetFileWriteTime(const std::string& path, uint64_t fileTime)
{
    HANDLE file = CreateFileW(std::filesystem::path(path).wstring().c_str(), FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    // FILETIME takes the count as two halves, the low 32 bits first.
    FILETIME time = {static_cast<DWORD>(fileTime), static_cast<DWORD>(fileTime >> 32)};
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
    CloseHandle(file);
}
