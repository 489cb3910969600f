// The stand-ins for the system that the tests set: a chosen file operation
// made to fail, a disk that fills, the retry sleeps recorded instead of
// slept, a pretended memory load, a set clock and chosen special folders.
// Linking this file installs them through the platform's seams; each does
// nothing until a test sets it.
#pragma once

#include "platform/Platform.h"

#include <atomic>
#include <cstdint>

using FileFaultHook = int32_t (*)(FileOperation operation, const char* path, void* context);
struct PlatformTestHooks {
    FileFaultHook fileFault = nullptr;   // returns an error code to inject, 0 to go on
    void* fileFaultContext = nullptr;
    // The bytes the disk still takes, over all writes (-1: no limit). A
    // write beyond them takes what is left, then nothing, and reports no
    // error, as a write to a full disk can.
    std::atomic<int64_t> writeRoomBytes{-1};
    bool skipSleeps = false;             // record the sleeps instead of sleeping
    std::atomic<uint64_t> sleptMilliseconds{0};   // total of the recorded sleeps
    bool memoryOverride = false;
    MemoryStatus memory = {};
    bool clockOverride = false;
    LocalTime clock = {};
    std::atomic<uint32_t> tickCount{0};  // PlatformTickCount while clockOverride is set
    int32_t clockZoneSeconds = 0;        // the test clock's offset east of UTC
    int clockMillisecond = 0;            // the test clock's milliseconds
    // Special folders in place of the system's (index: SpecialFolder); the
    // native body has none other. missing makes every look-up fail.
    const char* specialFolders[kSpecialFolderKinds] = {nullptr, nullptr, nullptr, nullptr};
    bool specialFoldersMissing = false;
};
extern PlatformTestHooks g_platformTestHooks;
