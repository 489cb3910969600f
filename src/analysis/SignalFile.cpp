#include "analysis/SignalFile.h"

#include <cstdlib>

namespace {
SignalSettings* s_block = nullptr;
}

const SignalSettings* GetLoadedSignalSettings()
{
    return nullptr;
}

bool AllocateSignalSettings(BufferAllocator allocator)
{
    if (!s_block) s_block = static_cast<SignalSettings*>(allocator.allocate(sizeof(SignalSettings), allocator.context));
    return s_block != nullptr;
}

void FreeSignalSettings()
{
    free(s_block);
    s_block = nullptr;
}

// Signal files are not read yet: the block stays empty, no file counts as
// loaded, and the chosen path in the settings is kept for when they are.
void InitSignalSettings() {}
