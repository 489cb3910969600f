#include "platform/Platform.h"

#include <cstdio>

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
    if (g_platformTestHooks.clockOverride) g_platformTestHooks.tickCount += milliseconds;
    return true;
}

bool OverriddenSpecialFolder(SpecialFolder folder, char* out, size_t size, bool* found)
{
    const char* path = g_platformTestHooks.specialFolders[static_cast<int>(folder)];
    if (!g_platformTestHooks.specialFoldersMissing && !path) return false;
    *found = !g_platformTestHooks.specialFoldersMissing && path && snprintf(out, size, "%s", path) < static_cast<int>(size);
    if (!*found && size) out[0] = 0;
    return true;
}
