/*
 * Sorts a typed text into one of the search outcomes. A well-formed code is looked up first, and
 * the stock names are tried just for a text that is no code, so a code missing from the table
 * comes back as UnknownCode and not as a name. The code in the result is meaningful for Code,
 * UnknownCode and Name and is 0 otherwise.
 */
#include "app/StockSearch.h"

#include "app/StockSearchTexts.h"
#include "stockdb/CsvText.h"
#include "stockdb/StockTable.h"

#include <cstdio>
#include <cstring>

const char* const kSearchErrorCaption = kTextSearchError;

namespace {

// Four single-byte characters at the least, four double-byte ones at the most. The upper bound
// also sizes the folding buffer.
constexpr int kMinCodeText = 4;
constexpr int kMaxCodeText = 8;

}  // namespace

int ParseStockCode(const char* text, int length, PackedStockCode* outCode)
{
    if (!text || length < kMinCodeText || length > kMaxCodeText) return 0;
    char folded[kMaxCodeText + 1] = {};
    if (!NormalizeToAscii(text, length, folded) || strlen(folded) != 4) return 0;
    if (!IsDigitChar(folded[0]) || !IsCodeChar(folded[1]) || !IsDigitChar(folded[2]) || !IsCodeChar(folded[3])) return 0;
    if (outCode) *outCode = TextToStockCode(folded);
    return 1;
}

StockSearchResult ClassifyStockSearch(const char* text)
{
    if (!text || !text[0]) return {StockSearchKind::Empty, 0};
    PackedStockCode code = 0;
    if (ParseStockCode(text, static_cast<int>(strlen(text)), &code))
        return {FindStockIndex(code) >= 0 ? StockSearchKind::Code : StockSearchKind::UnknownCode, code};
    const int matches = CountNameMatches(text);
    if (matches < 1) return {StockSearchKind::NoName, 0};
    if (matches > 1) return {StockSearchKind::ManyNames, 0};
    const int index = FindNextNameMatch(0, text);
    if (index < 0) return {StockSearchKind::NoName, 0};
    return {StockSearchKind::Name, g_stockTable->records[index].info.code};
}

void FormatUnknownCodeMessage(PackedStockCode code, char* out, size_t size)
{
    snprintf(out, size, kTextUnknownCode, StockCodeToText(code));
}

void FormatUnknownNameMessage(const char* text, char* out, size_t size) { snprintf(out, size, kTextUnknownName, text); }
