#include "analysis/SignalFile.h"

const SignalSettings* GetLoadedSignalSettings()
{
    return nullptr;
}
