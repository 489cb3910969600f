// Native body: the codes are Win32's, which this system has no texts for.
#include "platform/FileErrors.h"

bool PlatformSystemErrorText(int32_t, char* out, size_t size)
{
    if (size) out[0] = 0;
    return false;
}
