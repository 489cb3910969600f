#include "chart/UiWords.h"

#include "stockdb/CsvText.h"

#include <cstddef>

UiWordTable g_uiWords;

namespace {

struct UiWordSlot {
    int id;
    size_t offset;
    size_t size;
};
#define VELMORA_UI_WORD(id, field) {id, offsetof(UiWordTable, field), sizeof(UiWordTable::field)}
constexpr UiWordSlot kUiWordSlots[] = {
    VELMORA_UI_WORD(246, year),           VELMORA_UI_WORD(114, day),
    VELMORA_UI_WORD(113, month),          VELMORA_UI_WORD(280, week),
    VELMORA_UI_WORD(292, dailyBars),      VELMORA_UI_WORD(293, weeklyBars),
    VELMORA_UI_WORD(294, monthlyBars),    VELMORA_UI_WORD(274, indicatedValue),
    VELMORA_UI_WORD(256, thousand),       VELMORA_UI_WORD(145, million),
    VELMORA_UI_WORD(160, dailyAverage),   VELMORA_UI_WORD(275, weeklyAverage),
    VELMORA_UI_WORD(276, monthlyAverage), VELMORA_UI_WORD(277, baseLine),
    VELMORA_UI_WORD(278, conversionLine), VELMORA_UI_WORD(279, leadingSpan1),
    VELMORA_UI_WORD(166, leadingSpan2),   VELMORA_UI_WORD(167, laggingSpan),
    VELMORA_UI_WORD(282, period),         VELMORA_UI_WORD(284, change),
    VELMORA_UI_WORD(286, changeRate),
};
#undef VELMORA_UI_WORD
constexpr int kFirstMarketNameId = 1050;

void LoadUiWord(StringLoader load, void* context, int id, char* out, size_t size)
{
    char text[512];
    if (!load(id, text, sizeof text, context)) text[0] = 0;
    CopyCp932Cut(text, out, size);
}

}  // namespace

void FillUiWordTable(StringLoader load, void* context)
{
    g_uiWords = UiWordTable{};
    char* base = reinterpret_cast<char*>(&g_uiWords);
    for (const UiWordSlot& slot : kUiWordSlots) LoadUiWord(load, context, slot.id, base + slot.offset, slot.size);
    for (int market = 0; market < kMarketNameCount; ++market)
        LoadUiWord(load, context, kFirstMarketNameId + market, g_uiWords.marketNames[market],
                   sizeof g_uiWords.marketNames[market]);
}
