/*
 * Sets a file's access and write times from a FILETIME count through utimensat.
 */
#include "CredentialTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

void SetFileWriteTime(const std::string& path, uint64_t fileTime)
{
    constexpr uint64_t kSeconds1601To1970 = 11644473600ull;
    const uint64_t units = fileTime - kSeconds1601To1970 * 10000000ull;
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(units / 10000000ull);
    // The remainder counts steps of 100 nanoseconds: 5000000 becomes 500000000, half a second.
    times[0].tv_nsec = times[1].tv_nsec = static_cast<long>(units % 10000000ull * 100);
    ASSERT_EQ(utimensat(AT_FDCWD, NativeTestPath(path).c_str(), times, 0), 0) << path;
}
