// The communication log's native part: there is no wininet.dll, and every
// WinINet error gets the fallback text.
#include "online/CommLog.h"

const char* SystemWinInetText(uint32_t) { return nullptr; }
