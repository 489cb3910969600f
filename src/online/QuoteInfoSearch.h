// The search of the saved quote-information pages (the folder ZAZUVEZI of
// the data folder, one page per stock named after its code): the stocks
// whose page holds every one of up to five words become rows of a stock
// sheet. The words are split and matched here; the sheets, which belong to
// the main window, are reached through calls handed down at start-up.
#pragma once

#include "platform/Ui.h"
#include "stockdb/Codes.h"

#include <cstdint>

constexpr char kQuoteInfoFolder[] = "ZAZUVEZI";
constexpr int kMaxSearchKeywords = 5;
constexpr int kKeywordBytes = 256;
// Characters the keyword dialog takes.
constexpr int kKeywordTextLimit = 254;

struct QInfoSearchState {
    char keywordText[kKeywordBytes];   // kept between searches
    uint8_t keywordCount;
    char keywords[kMaxSearchKeywords][kKeywordBytes];
};
extern QInfoSearchState g_qinfoSearch;

// Splits keywordText at blanks and full-width blanks (code page 932) into at
// most five keywords; the count.
int SplitSearchKeywords(QInfoSearchState* state);
// The code of a page from the leading decimal digits of its file name: one
// to four digits give that number as a code ("7203.html" "7203", "12.htm"
// "0012"); no digits, or more than four, give false: such a name tells no
// code.
bool PageCodeFromName(const char* name, PackedStockCode* code);
// True when every keyword is found in the page's bytes.
bool PageHoldsAllKeywords(const QInfoSearchState& state, const char* page, int64_t size);

// What the search needs of the stock sheets and the dialog.
struct QuoteSearchCalls {
    WindowRef (*openHiddenSheet)();                 // a new empty sheet, not shown; null when none
    int (*sheetRowCount)(WindowRef sheet);
    void (*showSheet)(WindowRef sheet);
    void (*addStock)(WindowRef sheet, PackedStockCode code);   // scrolled to the new row
    void (*selectRows)(WindowRef sheet, int first, int last);  // and painted at once
    void (*destroySheet)(WindowRef sheet);
    int (*runKeywordDialog)();                      // 1 on OK (keywordText set)
};
extern QuoteSearchCalls g_quoteSearchCalls;

// One search into the given sheet, or a new one (null). Rows added, the
// new rows selected and the count told.
void SearchStockInfoPages(WindowRef sheet);
