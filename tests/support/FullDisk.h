// A disk that is full while one named file of the data folder is written:
// from the open of that file's temporary (WriteWholeFile's "<name>.~tmp")
// until its close, every write takes nothing and reports no error, as a
// write to a full disk can. Installed through the platform's fault hook.
#pragma once

#include "observers/PlatformTestHooks.h"
#include "platform/Platform.h"
#include "stockdb/WholeFile.h"
#include "support/DataFolder.h"

#include <cstring>
#include <string>

struct FullDiskPlan {
    std::string name;   // the file, as its path ends ("stock.dat", "DAY\\1301")
    bool full = false;
    int writesRefused = 0;   // temporaries of the file opened while full
};

inline bool PathIsTemporaryOf(const char* path, const std::string& name)
{
    if (!path) return false;
    const std::string wanted = name + kUnfinishedWriteSuffix;
    const size_t length = strlen(path);
    if (length < wanted.size() || strcmp(path + length - wanted.size(), wanted.c_str()) != 0) return false;
    // The whole name: "xstock.dat" is not "stock.dat".
    return length == wanted.size() || path[length - wanted.size() - 1] == '\\';
}

inline int32_t FillDiskWhileWriting(FileOperation operation, const char* path, void* context)
{
    FullDiskPlan* plan = static_cast<FullDiskPlan*>(context);
    if (operation == FileOperation::Open && PathIsTemporaryOf(path, plan->name)) {
        plan->full = true;
        ++plan->writesRefused;
        g_platformTestHooks.writeRoomBytes = 0;
    } else if (operation == FileOperation::Close && plan->full) {
        plan->full = false;
        g_platformTestHooks.writeRoomBytes = -1;
    }
    return 0;
}

inline void StartFullDiskAt(FullDiskPlan* plan) { InstallFileFault(FillDiskWhileWriting, plan); }
inline void StopFullDisk()
{
    RemoveFileFault();
    g_platformTestHooks.writeRoomBytes = -1;
}
