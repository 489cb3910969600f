#include "platform/Platform.h"

PlatformTestHooks g_platformTestHooks;

int32_t InjectedFileFault(FileOperation operation, const char* path)
{
    if (!g_platformTestHooks.fileFault) return 0;
    return g_platformTestHooks.fileFault(operation, path, g_platformTestHooks.fileFaultContext);
}

bool RecordSleepForTest(uint32_t milliseconds)
{
    if (!g_platformTestHooks.skipSleeps) return false;
    g_platformTestHooks.sleptMilliseconds += milliseconds;
    return true;
}
