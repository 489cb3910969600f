// The search box's rule for what the user typed: a stock code (four
// characters, full-width ones folded to ASCII) or a part of a stock name.
#pragma once

#include "stockdb/Codes.h"

#include <cstddef>
#include <cstdint>

// 1 when the text is a stock code: 4 to 8 bytes that leave exactly four
// ASCII letters and digits once full-width ones are folded and everything
// else dropped, the first and third a digit, the second and fourth in
// '0'..'Z'; outCode then holds it. 0 otherwise.
int ParseStockCode(const char* text, int length, PackedStockCode* outCode);

enum class StockSearchKind {
    Empty,         // nothing typed
    Code,          // a code of the stock table: code
    UnknownCode,   // a well-formed code the table does not hold
    Name,          // one stock's name, reading or short name holds the text: code
    NoName,        // no stock's does
    ManyNames,     // several do: the user chooses among them
};
struct StockSearchResult {
    StockSearchKind kind;
    PackedStockCode code;
};
StockSearchResult ClassifyStockSearch(const char* text);

// The search box's answers (code page 932), captioned kTextSearchErrorCaption.
void FormatUnknownCodeMessage(PackedStockCode code, char* out, size_t size);
void FormatUnknownNameMessage(const char* text, char* out, size_t size);
extern const char* const kSearchErrorCaption;
