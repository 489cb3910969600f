// The order of the sheet's first sort: for each output row, the first
// remaining row strictly below (above) the best key so far, starting from
// +-2147483647. Kept as the tests' reference and the benchmark's baseline.
#pragma once

#include "app/SheetImage.h"

void OrderRowsBySelection(StockSheet* sheet, const double* keys, bool ascending);
