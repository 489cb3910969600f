// The search of the saved quote-information pages and what it shows in
// the stock sheets.
#pragma once

// Hands the stock sheets and the keyword dialog down to the search of the
// saved quote-information pages.
void InstallQuoteSearchHooks();
