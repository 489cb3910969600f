// The native build has no wininet.dll: every WinINet error gets the
// fallback text.
#include "online/CommLog.h"

const char* SystemWinInetText(uint32_t) { return nullptr; }
