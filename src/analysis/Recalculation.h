// The offer of a full recomputation at start-up.
#pragma once

// After a price import (the prices-read flag of the settings): asks, when
// the recalculation-needed mark is set, and recomputes every stock.
void AskAndRecalculateAll();
