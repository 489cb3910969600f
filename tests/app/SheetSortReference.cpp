/*
 * Puts the sheet's codes in key order by repeated search, in quadratic time. The picked codes
 * gather in a separate array and are copied back at the end, so keys[row] matches its original row
 * throughout. Selection flags and keys stay where they are.
 */
#include "app/SheetSortReference.h"

#include <cstring>
#include <vector>

void OrderRowsBySelection(StockSheet* sheet, const double* keys, bool ascending)
{
    const int count = sheet->rowCount;
    std::vector<uint8_t> taken(static_cast<size_t>(count), 0);
    std::vector<PackedStockCode> codes(static_cast<size_t>(count));
    for (int out = 0; out < count; ++out) {
        double best = ascending ? 2147483647.0 : -2147483647.0;
        int pick = -1;
        for (int row = 0; row < count; ++row) {
            if (taken[row]) continue;
            // Takes the first remaining row as a fallback, so a key that cannot beat the start
            // value, such as 2147483647 when ascending or a NaN, is still placed and pick is a
            // valid index below.
            if (pick < 0) pick = row;
            if (ascending ? keys[row] < best : keys[row] > best) {
                best = keys[row];
                pick = row;
            }
        }
        taken[pick] = 1;
        codes[out] = sheet->codes[pick];
    }
    if (count > 0) memcpy(sheet->codes, codes.data(), sizeof(PackedStockCode) * static_cast<size_t>(count));
}
