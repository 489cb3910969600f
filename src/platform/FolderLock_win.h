// One copy of the program per data folder. The lock is a named object of the
// session whose name comes from the folder's full path, compared without
// regard to case and to the way it is written ("c:\data\", "C:\Data",
// "C:\x\..\DATA" are one folder). The object holds the id of the process
// that took it, so that a second copy can find the first one's windows
// before its main window exists. The system drops the lock when the process
// ends, however it ends.
#pragma once

#include <cstddef>
#include <cstdint>

struct FolderLock {
    void* mapping = nullptr;   // the named object, while this process holds it
};

enum class FolderLockResult {
    Taken,          // this lock now holds the folder
    HeldElsewhere,  // another lock (of any process, this one too) holds it
    Unavailable,    // the system made no lock (name or object refused)
};

// holderProcess receives the id of the process holding the folder when
// HeldElsewhere (0 when it has not written it yet).
FolderLockResult TakeFolderLock(const char* folder, FolderLock* lock, uint32_t* holderProcess);
void ReleaseFolderLock(FolderLock* lock);

// The object's name for a folder (a fixed prefix and a hash of the folder's
// full, long, upper-case path); false when the path cannot be formed.
bool FolderLockName(const char* folder, wchar_t* out, size_t chars);
