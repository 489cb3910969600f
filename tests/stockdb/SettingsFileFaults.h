// Faults on one named file of the data folder for the settings tests,
// injected through the platform's test hook: its opens (after a number of
// good ones, as when another program takes the file for a moment), its
// reads, or the write, flush or replacement of a save.
#pragma once

#include "platform/Platform.h"
#include "support/DataFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

struct SettingsFaultPlan {
    const char* name;            // the path exactly as the code opens it
    FileOperation operation;
    int32_t error;
    int goodOpens = 0;           // Open: opens of the file that still succeed
    int opens = 0;
    bool lastOpenWasTheFile = false;
};

inline int32_t InjectPlannedFileFault(FileOperation operation, const char* path, void* context)
{
    SettingsFaultPlan* plan = static_cast<SettingsFaultPlan*>(context);
    bool isTheFile = path && strcmp(path, plan->name) == 0;
    switch (operation) {
    case FileOperation::Open:
        plan->lastOpenWasTheFile = isTheFile;
        if (!isTheFile || plan->operation != FileOperation::Open) return 0;
        return ++plan->opens > plan->goodOpens ? plan->error : 0;
    case FileOperation::Read:
        // Reads carry no path: they belong to the file opened last.
        return plan->operation == operation && plan->lastOpenWasTheFile ? plan->error : 0;
    case FileOperation::Replace:
    case FileOperation::Rename:
        return plan->operation == operation && isTheFile ? plan->error : 0;
    default:
        // Writes and flushes carry no path either; in these tests only the
        // save under test writes.
        return plan->operation == operation ? plan->error : 0;
    }
}

inline void StartFileFault(SettingsFaultPlan* plan) { InstallFileFault(InjectPlannedFileFault, plan); }
inline void StopFileFault() { RemoveFileFault(); }

// The read faults that a settings file that exists must survive: a read
// error, a file taken by another program after the size was looked up, and
// one held during every open of the load.
inline std::vector<SettingsFaultPlan> ReadFaultsOn(const char* name)
{
    return {
        {name, FileOperation::Read, kErrorReadFault},
        {name, FileOperation::Open, kErrorSharingViolation, 1},
        {name, FileOperation::Open, kErrorSharingViolation, 0},
    };
}

// The failures of a save: the temporary file cannot be written or flushed,
// or it cannot replace the old file.
inline std::vector<SettingsFaultPlan> SaveFaultsOn(const char* name)
{
    return {
        {name, FileOperation::Write, kErrorWriteFault},
        {name, FileOperation::Flush, kErrorWriteFault},
        {name, FileOperation::Replace, kErrorAccessDenied},
    };
}

inline const char* DescribeFault(const SettingsFaultPlan& plan)
{
    switch (plan.operation) {
    case FileOperation::Open: return plan.goodOpens ? "file taken after the size query" : "file held on every open";
    case FileOperation::Read: return "read fault";
    case FileOperation::Write: return "write fault";
    case FileOperation::Flush: return "flush fault";
    case FileOperation::Replace: return "replace refused";
    case FileOperation::Rename: return "rename refused";
    case FileOperation::Close: return "close";
    }
    return "?";
}

// Byte-for-byte comparison of two images that names the first difference
// instead of printing thousands of bytes.
template <typename Image>
::testing::AssertionResult SameImageBytes(const Image& expected, const Image& actual)
{
    const uint8_t* left = reinterpret_cast<const uint8_t*>(&expected);
    const uint8_t* right = reinterpret_cast<const uint8_t*>(&actual);
    size_t first = sizeof(Image), differing = 0;
    for (size_t i = 0; i < sizeof(Image); ++i) {
        if (left[i] == right[i]) continue;
        if (first == sizeof(Image)) first = i;
        ++differing;
    }
    if (!differing) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " bytes differ, the first at offset 0x" << std::hex << first
                                         << ": expected 0x" << int(left[first]) << ", got 0x" << int(right[first]);
}

inline std::vector<uint8_t> XorWithKey(const void* data, size_t size, uint8_t key)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    std::vector<uint8_t> out(bytes, bytes + size);
    for (uint8_t& byte : out) byte ^= key;
    return out;
}

// Bytes of a fixed pseudo-random sequence, the same for the same seed.
inline std::vector<uint8_t> PseudoRandomBytes(size_t size, uint32_t seed)
{
    std::vector<uint8_t> bytes(size);
    uint32_t state = seed;
    for (uint8_t& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(state >> 16);
    }
    return bytes;
}
