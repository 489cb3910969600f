// The full recalculation of every stock's stored values: the refresh of all
// stocks with the advance/decline count, then the automatic groups. The
// recompute command, the time-back bar and the offer at start-up run it.
#pragma once

// Under the progress window: every stock recomputed, the advance/decline
// ratio finished and, unless the user cancelled, the automatic groups
// extracted again; then the charts' group lists are refreshed. Returns
// false when the recomputation did not complete: cancelled, refused while
// another one runs, or no worker could start. The ratio and the marks
// that ask for a recalculation are then left as they were.
bool RecalculateAllAndReextract();

// When the advance/decline files of the count just finished could not be
// written: one box naming them and why, and that the recalculation stays
// asked for and the exit writes them again.
void TellUnsavedRatioFiles();

// After a price import (the prices-read flag of the settings): when the
// recalculation-needed mark is set, asks the user and, on OK, runs
// RecalculateAllAndReextract.
void AskAndRecalculateAll();
