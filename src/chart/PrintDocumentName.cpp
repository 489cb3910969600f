/*
 * Builds the name in one fixed buffer: each append measures what is already there and adds whole
 * characters while they fit. Everything before the closing bracket is held to a limit shortened by
 * that bracket's length, so a long list of charts can't crowd it out.
 */
#include "chart/PrintDocumentName.h"

#include "chart/ChartTitle.h"
#include "chart/PrintDocumentNameTexts.h"
#include "chart/UiWords.h"
#include "stockdb/CsvText.h"
#include "stockdb/StockTable.h"

#include <cstdio>
#include <cstring>

namespace {

// Appends whole characters of text while they fit before limit bytes
// (the zero included); stops at the first character below 32.
void AppendWhole(char* out, size_t limit, const char* text)
{
    size_t length = strlen(out);
    for (const char* p = text; static_cast<unsigned char>(*p) >= 32;) {
        // A lead byte directly before the zero counts as one byte, so p can't step over the end of
        // the text.
        const size_t width = IsLeadByte932(static_cast<unsigned char>(*p)) && p[1] ? 2 : 1;
        if (length + width + 1 > limit) break;
        memcpy(out + length, p, width);
        length += width;
        p += width;
    }
    out[length] = '\0';
}

}  // namespace

void BuildPrintDocumentName(const char* menuText, const ChartSlot* slots, int slotCount, const UiWordTable& words,
                            char (&out)[kPrintDocumentNameBytes])
{
    // The closing bracket always has its room.
    const size_t limit = sizeof out - strlen(kTextDocumentNameClose);
    out[0] = '\0';
    AppendWhole(out, limit, menuText ? menuText : "");
    AppendWhole(out, limit, kTextDocumentNameOpen);
    for (int slot = 0; slot < slotCount; ++slot) {
        const int index = FindStockIndex(slots[slot].code);
        // A slot whose code has no table entry adds nothing, not even a separator.
        if (index < 0) continue;
        const StockInfoRecord& info = g_stockTable->records[index].info;
        char code[5];
        StockCodeToBuffer(info.code, code);
        char chart[kPrintDocumentNameBytes];
        snprintf(chart, sizeof chart, kTextDocumentNameChart, code, info.name, PeriodWord(slots[slot], words),
                 MarketName(info.market, words));
        AppendWhole(out, limit, chart);
    }
    // Only this append may use the room held back above.
    AppendWhole(out, sizeof out, kTextDocumentNameClose);
}
