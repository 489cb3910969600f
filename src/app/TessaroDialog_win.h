// Dialog 1524, the rung of a position-averaging ladder: share count with
// its spin, price, the amounts and the automatic-order options of a copy of
// the line's record. The caller writes the result back to the table.
#pragma once

#include "analysis/TrendLineTable.h"

#include <windows.h>

#include <cstdint>

struct TessaroDialogState {
    bool open;
    HWND window;
    int32_t side;            // 1 buy, 2 short
    int32_t mode;            // 1 new rung, 2 edit
    int32_t lineIndex;
    int32_t rungIndex;
    char caption[32];        // code page 932
    int32_t unit;            // the stock's trading unit, at least 1
    int32_t shares;
    int32_t price;
    bool isIndex;
    int stockIndex;
    TrendLineRecord copy;    // its orderState, hit and option bytes are edited
};

// Runs the dialog modally over owner: IDOK, IDCANCEL, IDC_RUNG_RELEASE or
// IDC_RUNG_ORDER_NOW. On OK and order-now state holds the rounded shares,
// the price on its tick and the edited copy. state->window is set while it runs.
int RunTessaroDialog(HWND owner, TessaroDialogState* state);
