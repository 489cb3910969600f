// The texts of the menu items that follow the state: the option items of
// a pane (5000 + bit), the sub-line items of a trend line (6000 + bit), the
// undo item and the font items. Code page 932; portable so that every text
// is checked natively.
#pragma once

#include "stockdb/IndicatorParamRecord.h"

#include <cstddef>
#include <cstdint>

constexpr int kMaxRuntimeItems = 20;   // the longest list: the candle pane's 18 bits
constexpr int kRuntimeItemBytes = 64;

// One entry of a list: a separator uses up its bit and has no text.
struct RuntimeMenuItem {
    int32_t bit;
    bool separator;
    char text[kRuntimeItemBytes];
};

// The option items of a pane kind with the periods of params and the
// period's unit word ("日", "週", "月"); the number of entries, 0 for a
// kind without options or out of range.
int PaneOptionMenuItems(int32_t kind, const IndicatorParams& params, const char* unit,
                        RuntimeMenuItem out[kMaxRuntimeItems]);
// The lines of a pane kind a trend line can watch (no separators); 0 for
// candles, Ichimoku, S-ROC and any other value.
int SubLineMenuItems(int32_t kind, const IndicatorParams& params, const char* unit,
                     RuntimeMenuItem out[kMaxRuntimeItems]);

// What the undo item says for an undo kind (0 nothing, 1 lines, 2 memo).
const char* UndoItemText(int32_t undoKind);
// "書体を指定(&S)...（face）", or without the brackets when no face is set.
// The face is read up to its field's size even when unterminated.
void FormatFontItemText(const char* face, size_t faceBytes, char* out, size_t size);
