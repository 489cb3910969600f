/*
 * Matches keywords against the bytes of saved pages and adds the stock of each matching page to a
 * sheet. SearchStockInfoPages drives one search: it counts the folder's entries for the progress
 * window, asks for the words, settles the sheet, walks the folder and reports. The walk hands
 * entries one by one to SearchEntry, which loads a page into the shared download buffer and tests
 * it there. The words live in g_qinfoSearch. Sheets and dialog are reached through
 * g_quoteSearchCalls, whose pointers must all be set or the search ends at once.
 */
#include "online/QuoteInfoSearch.h"

#include "online/OnlineLinks.h"
#include "online/QuoteInfoSearchTexts.h"
#include "platform/Platform.h"
#include "platform/ProgressWindow.h"
#include "stockdb/CsvText.h"
#include "stockdb/Limits.h"
#include "stockdb/WholeFile.h"

#include <cstdio>
#include <cstring>

QInfoSearchState g_qinfoSearch;
QuoteSearchCalls g_quoteSearchCalls;

namespace {

// The folder's own entries, which the listing counts and walks as steps.
constexpr const char* kOwnEntries[] = {".", ".."};
constexpr int kOwnEntryCount = 2;
constexpr int kMaxCodeDigits = 4;

// Length of the separator at p (a blank, or the two bytes of the
// full-width blank), else 0.
int SeparatorLength(const char* p, const char* end)
{
    if (*p == ' ') return 1;
    const char* wide = kTextFullWidthBlank;
    if (end - p >= 2 && p[0] == wide[0] && p[1] == wide[1]) return 2;
    return 0;
}

bool CountEntry(const char*, bool, void* context)
{
    ++*static_cast<int*>(context);
    return true;
}

// State of one walk, passed as the listing's context. A sheet the search opened itself
// (sheetIsNew) stays hidden until its first match, so a search without a match shows no empty
// sheet.
struct SearchWalk {
    WindowRef sheet;
    bool sheetIsNew;
    bool sheetShown;
    int step;
    int steps;
};

// The page of the entry in the download buffer's converted half; its size,
// or -1 when it cannot be read (a folder, gone, larger than the buffer).
int64_t ReadPage(const char* name, bool isFolder)
{
    if (isFolder || !g_downloadBuffer.converted) return -1;
    char path[kMaxPathBytes];
    if (snprintf(path, sizeof path, "%s\\%s", kQuoteInfoFolder, name) >= static_cast<int>(sizeof path)) return -1;
    const int64_t size = GetFileSizeByName(path);
    // The size is tested before reading because the buffer is fixed. Each page overwrites the one
    // before, so a page must be tested before the next entry is read.
    if (size < 0 || size > static_cast<int64_t>(kDownloadBufferBytes)) return -1;
    int64_t read = 0;
    if (ReadFileInto(path, g_downloadBuffer.converted, static_cast<int64_t>(kDownloadBufferBytes), &read) != 0)
        return -1;
    return read;
}

void AddMatchingStock(SearchWalk* walk, PackedStockCode code)
{
    if (walk->sheetIsNew && !walk->sheetShown) {
        g_quoteSearchCalls.showSheet(walk->sheet);
        walk->sheetShown = true;
    }
    g_quoteSearchCalls.addStock(walk->sheet, code);
}

bool SearchEntry(const char* name, bool isFolder, void* context)
{
    SearchWalk* walk = static_cast<SearchWalk*>(context);
    if (IsProgressCancelled()) return false;
    char detail[kMaxPathBytes + 64];
    // The step counts before the name is looked at, so entries without a code or a readable page
    // also move the bar, as CountPageEntries counted them.
    snprintf(detail, sizeof detail, kTextSearchProgress, ++walk->step, walk->steps, name);
    SetProgressDetailText(detail);
    AdvanceProgressStep(1);
    PackedStockCode code = 0;
    if (PageCodeFromName(name, &code)) {
        const int64_t size = ReadPage(name, isFolder);
        const char* page = reinterpret_cast<const char*>(g_downloadBuffer.converted);
        if (size >= 0 && PageHoldsAllKeywords(g_qinfoSearch, page, size)) AddMatchingStock(walk, code);
    }
    // False ends the listing, so a cancel during this page stops the walk here instead of at the
    // next entry.
    return !IsProgressCancelled();
}

// Every entry of the folder, its own two first; false when it cannot be listed.
bool WalkPages(SearchWalk* walk)
{
    for (int i = 0; i < kOwnEntryCount; ++i)
        if (!SearchEntry(kOwnEntries[i], true, walk)) return true;
    return PlatformListFolder(kQuoteInfoFolder, SearchEntry, walk);
}

// The entries of the folder, its own two included; 0 when there is no folder.
int CountPageEntries()
{
    MakeDataRootCurrent();
    if (!PlatformFolderExists(kQuoteInfoFolder)) return 0;
    int count = 0;
    if (!PlatformListFolder(kQuoteInfoFolder, CountEntry, &count)) return 0;
    // An existing but empty folder gives 2, so 0 is left to mean that there is no folder or that
    // it cannot be listed.
    return count + kOwnEntryCount;
}

bool HasSheetCalls()
{
    const QuoteSearchCalls& c = g_quoteSearchCalls;
    return c.openHiddenSheet && c.sheetRowCount && c.showSheet && c.addStock && c.selectRows && c.destroySheet &&
           c.runKeywordDialog;
}

bool AskKeywords()
{
    DisableOwnWindows();
    const int answer = g_quoteSearchCalls.runKeywordDialog();
    EnableOwnWindows();
    // A text of blanks alone splits into no keyword and ends the search like a cancel. This
    // matters because PageHoldsAllKeywords is true for every page when there are no keywords.
    return answer == 1 && g_qinfoSearch.keywordText[0] && SplitSearchKeywords(&g_qinfoSearch) > 0;
}

void TellOutcome(const SearchWalk& walk, int before)
{
    // New rows are found by comparing counts: 10 before and 13 after select rows 10 to 12 and
    // report 3.
    const int after = g_quoteSearchCalls.sheetRowCount(walk.sheet);
    if (after <= before) {
        if (walk.sheetIsNew) g_quoteSearchCalls.destroySheet(walk.sheet);
        ShowMessageText(GetMainWindowRef(), kTextSearchNoMatch, kProgramTitle, kMsgOk);
        return;
    }
    g_quoteSearchCalls.selectRows(walk.sheet, before, after - 1);
    char text[128];
    snprintf(text, sizeof text, kTextSearchFound, after - before);
    ShowMessageText(walk.sheet, text, kProgramTitle, kMsgOk);
}

}  // namespace

int SplitSearchKeywords(QInfoSearchState* state)
{
    // The words are copied without a terminator; this zero fill supplies it.
    memset(state->keywords, 0, sizeof state->keywords);
    state->keywordCount = 0;
    const char* p = state->keywordText;
    const char* end = p + strnlen(state->keywordText, sizeof state->keywordText);
    while (p < end && state->keywordCount < kMaxSearchKeywords) {
        const int separator = SeparatorLength(p, end);
        if (separator) {
            p += separator;
            continue;
        }
        // The scan steps over a two-byte character as a whole. Byte by byte, a second byte and the
        // character after it could together look like the full-width blank and split a word in the
        // middle.
        const char* start = p;
        while (p < end && !SeparatorLength(p, end)) p += IsLeadByte932(static_cast<unsigned char>(*p)) && p + 1 < end ? 2 : 1;
        memcpy(state->keywords[state->keywordCount++], start, static_cast<size_t>(p - start));
    }
    return state->keywordCount;
}

bool PageCodeFromName(const char* name, PackedStockCode* code)
{
    uint32_t number = 0;
    int digits = 0;
    for (; name[digits] >= '0' && name[digits] <= '9'; ++digits) {
        // A fifth digit fails before it is added, so the number stays at most 9999. On false *code
        // is left as it was.
        if (digits == kMaxCodeDigits) return false;
        number = number * 10 + static_cast<uint32_t>(name[digits] - '0');
    }
    if (digits == 0) return false;
    *code = NumberToStockCode(number);
    return true;
}

bool PageHoldsAllKeywords(const QInfoSearchState& state, const char* page, int64_t size)
{
    for (int k = 0; k < state.keywordCount; ++k) {
        // Each keyword is searched from the start of the page, so the order of the words does not
        // matter.
        int64_t at = 0;
        if (!FindTextForward(state.keywords[k], page, &at, size)) return false;
    }
    return true;
}

void SearchStockInfoPages(WindowRef sheet)
{
    if (!HasSheetCalls()) return;
    const int steps = CountPageEntries();
    if (steps == 0) {
        ShowMessageText(sheet, kTextSearchNoPages, kProgramTitle, kMsgOk);
        return;
    }
    if (!AskKeywords()) return;
    SearchWalk walk{sheet, sheet == nullptr, false, 0, steps};
    if (walk.sheetIsNew) walk.sheet = g_quoteSearchCalls.openHiddenSheet();
    if (!walk.sheet) return;
    const int before = g_quoteSearchCalls.sheetRowCount(walk.sheet);
    OpenProgressWindow(walk.sheet, true, 0, 1);
    SetProgressStepCount(steps);
    // The folder name is relative, so the data folder is made current again after the dialog and
    // the sheet calls.
    MakeDataRootCurrent();
    if (!IsProgressCancelled()) WalkPages(&walk);
    CloseProgressWindow();
    // This runs after a cancel too: the rows found until then stay, selected and counted.
    TellOutcome(walk, before);
}
