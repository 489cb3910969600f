// The name a printed screen gets in the print queue: the screen pattern's
// menu text, then 【, then per chart of a known stock "code name (period)
// - market -", then 】.
#pragma once

#include "stockdb/ScreenPattern.h"

#include <cstddef>

struct UiWordTable;

constexpr size_t kPrintDocumentNameBytes = 256;

// menuText (code page 932) is cut at its first character below 32 (the TAB
// before a shortcut). A name too long for out is cut at a whole character
// and still ends with 】.
void BuildPrintDocumentName(const char* menuText, const ChartSlot* slots, int slotCount, const UiWordTable& words,
                            char (&out)[kPrintDocumentNameBytes]);
