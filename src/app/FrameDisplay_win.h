// What the frame's display on Windows asks of the windows above it: the
// mouse's cross-hair, the stock lists and the stock sheets. The frame
// installs them when it is made; until then the display does without.
#pragma once

#include "stockdb/Codes.h"

#include <windows.h>

struct FrameDisplayHooks {
    void (*refreshCrosshair)();
    void (*fillGroupMemberList)(int group, HWND list, PackedStockCode code);
    void (*redrawSheetsForStock)(PackedStockCode code);
};
void SetFrameDisplayHooks(const FrameDisplayHooks& hooks);
